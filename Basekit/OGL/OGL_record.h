// OGL_record: the recording layer between the program and GL. Every GL call
// the program makes passes through it: the functions it links to directly
// (listed in OGL_record_calls.h and wrapped at link time), the entry points
// loaded into glExt and glCore (OGL_record_proc), and so texGL, which holds
// the linked functions. On the frame loop's thread each call mixes its name
// and the values it passes (the numbers behind pointer arguments too) into
// a 64-bit signature of the frame; calls on other threads, texture uploads
// and client-array draws count as changes, whatever thread makes them.
// Frames of equal signature sent GL the same commands over the same texture
// contents and left the same matrices: the frame pacing (bk_pace) uses
// that to skip rasterising a frame that would not change the screen, and
// checks it afterwards.
// Owns: the signature being built, the change counter, whether the frame's
// primitives are being discarded. Depends on: GL only. Does not: decide
// anything about frames (bk_pace does), or hash texture bytes (an upload
// is a change).
// Threads: the wrapped calls on any thread; OGL_record_attach, take and
// set_discard on the frame loop's thread (the one with the main context).
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// [SECTION] the frame's side
// From now on the calling thread's GL calls make the frame signature; every
// other thread's calls (but questions) count as changes.
void OGL_record_attach();

// What the calls since the previous take sent to GL.
struct OGL_frame_calls {
    uint64_t signature = 0;  // calls, their values, the matrices after them, changes
    int reads = 0;           // framebuffer reads (glReadPixels, glCopyTex*)
    int undrawn_uses = 0;    // reads and swaps while the primitives were discarded
};
// Ends the signature being built and starts the next one.
OGL_frame_calls OGL_record_take();

// Turns GL_RASTERIZER_DISCARD on or off outside the signature; false when
// the context lacks it (GL before 3.0), which then draws as always.
bool OGL_record_set_discard(bool on);
bool OGL_record_discarding();
// A use of the frame's pixels while they were discarded (a swap in the
// middle of a frame): the frame counts as one whose picture is not shown.
void OGL_record_note_undrawn_use();

// [SECTION] the calls' side
enum OGL_rec_kind {
    OGL_rec_draw,    // changes what is drawn: mixed
    OGL_rec_get,     // a question: not mixed
    OGL_rec_read,    // reads the framebuffer: mixed and counted
    OGL_rec_upload,  // texture or buffer contents from client memory: a change
};

// Starts one call; true when its values are to be mixed.
bool OGL_rec_begin(OGL_rec_kind kind, uint64_t id);
void OGL_rec_mix(uint64_t v);
// A call whose effect cannot be hashed: the frame counts as changed.
void OGL_rec_change();

// n elements behind a pointer argument.
struct OGL_rec_array {
    const void* p;
    size_t bytes;
};
template <class T> OGL_rec_array OGL_rec_n(const T* p, long n)
{
    return OGL_rec_array{p, p && n > 0 ? size_t(n) * sizeof(T) : 0};
}
// How many values a light, material, light-model or texture-environment
// vector parameter holds.
int OGL_rec_param_count(GLenum pname);

void OGL_rec_mix_bytes(const void* p, size_t bytes);

inline void OGL_rec_mix_value(OGL_rec_array a) { OGL_rec_mix_bytes(a.p, a.bytes); }
template <class T> void OGL_rec_mix_value(T v)
{
    static_assert(std::is_arithmetic<T>::value, "pointer arguments are mixed through OGL_rec_n");
    uint64_t bits = 0;
    static_assert(sizeof(T) <= sizeof bits, "wide argument");
    __builtin_memcpy(&bits, &v, sizeof v);
    OGL_rec_mix(bits);
}
template <class... A> void OGL_rec_mix_all(A... a) { (OGL_rec_mix_value(a), ...); }

// Arguments of a loaded entry point: numbers are mixed; what a pointer
// points at is unknown here, so a pointer makes the call a change.
template <class T> void OGL_rec_mix_loaded(T v)
{
    if constexpr (std::is_pointer<T>::value) OGL_rec_change();
    else OGL_rec_mix_value(v);
}

// The name's identity in the signature, and its kind, for loaded entry
// points (by the name's form: glGet*, glIs* ask; buffer, program and texture
// image data upload; glReadPixels and glCopyTex* read).
uint64_t OGL_rec_name_id(const char* name);
OGL_rec_kind OGL_rec_kind_of(const char* name);

// One recording thunk per table slot (Slot is a pointer to the member that
// holds the entry point), calling the function the loader gave.
template <auto Slot, class F> struct OGL_rec_thunk;
template <auto Slot, class R, class... A> struct OGL_rec_thunk<Slot, R (*)(A...)> {
    static inline R (*real)(A...) = nullptr;
    static inline uint64_t id = 0;
    static inline OGL_rec_kind kind = OGL_rec_draw;
    static R call(A... a)
    {
        if (OGL_rec_begin(kind, id)) (OGL_rec_mix_loaded(a), ...);
        return real(a...);
    }
};

// The entry point `raw` (loaded under `name`) as the program should call
// it: through its recording thunk; null stays null.
template <auto Slot, class F> F OGL_record_proc(F raw, const char* name)
{
    if (!raw) return nullptr;
    using thunk = OGL_rec_thunk<Slot, F>;
    // NOTE: every context's loader gives the same functions; the slots are
    // written only when they differ, so threads already calling through a
    // thunk never see a write.
    if (thunk::real != raw) thunk::real = raw;
    if (!thunk::id) {
        thunk::kind = OGL_rec_kind_of(name);
        thunk::id = OGL_rec_name_id(name);
    }
    return &thunk::call;
}
