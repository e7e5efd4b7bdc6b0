// OGL_record: the recording layer between the program and GL.
#include "OGL_record.h"

#include <atomic>
#include <cstdio>
#include <cstring>

// [SECTION] state
// The signature being built on the frame loop's thread.
struct record_state {
    uint64_t hash = 0;          // the calls since the last take, mixed
    int reads = 0;              // framebuffer reads since the last take
    int undrawn_uses = 0;       // reads and swaps while discarding
    bool discarding = false;    // GL_RASTERIZER_DISCARD is on
    int discard_available = -1; // the context has it; -1 not yet asked
    std::atomic<uint64_t> changes{0};  // changes the hash cannot show, any thread
};
static record_state g_rec;
static thread_local bool t_attached = false;  // this thread's calls make the signature

// [SECTION] mixing
static uint64_t mixed(uint64_t h, uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 31);
}

void OGL_rec_mix(uint64_t v) { g_rec.hash = mixed(g_rec.hash, v); }

void OGL_rec_mix_bytes(const void* p, size_t bytes)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    OGL_rec_mix(bytes);
    for (; bytes >= 8; bytes -= 8, b += 8) {
        uint64_t v;
        std::memcpy(&v, b, 8);
        OGL_rec_mix(v);
    }
    uint64_t tail = 0;
    if (bytes) std::memcpy(&tail, b, bytes);
    OGL_rec_mix(tail);
}

void OGL_rec_change() { g_rec.changes.fetch_add(1, std::memory_order_relaxed); }

bool OGL_rec_begin(OGL_rec_kind kind, uint64_t id)
{
    if (!t_attached) {
        if (kind != OGL_rec_get) OGL_rec_change();
        return false;
    }
    switch (kind) {
    case OGL_rec_get: return false;
    case OGL_rec_read:
        ++g_rec.reads;
        if (g_rec.discarding) ++g_rec.undrawn_uses;
        break;
    case OGL_rec_upload: OGL_rec_change(); break;
    case OGL_rec_draw: break;
    }
    OGL_rec_mix(id);
    return true;
}

int OGL_rec_param_count(GLenum pname)
{
    switch (pname) {
    case GL_SPOT_DIRECTION: return 3;
    case GL_SPOT_EXPONENT:
    case GL_SPOT_CUTOFF:
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION:
    case GL_SHININESS:
    case GL_LIGHT_MODEL_LOCAL_VIEWER:
    case GL_LIGHT_MODEL_TWO_SIDE:
    case 0x81F8:  // GL_LIGHT_MODEL_COLOR_CONTROL
    case GL_TEXTURE_ENV_MODE:
    case 0x8501:  // GL_TEXTURE_LOD_BIAS
        return 1;
    default: return 4;  // colours, positions, the environment colour
    }
}

// [SECTION] names
// FNV-1a: a name's identity, the same in every run.
static constexpr uint64_t name_hash(const char* s)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (; *s; ++s) h = (h ^ uint8_t(*s)) * 0x100000001B3ull;
    return h;
}

uint64_t OGL_rec_name_id(const char* name) { return name ? name_hash(name) : 0; }

static bool starts(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

OGL_rec_kind OGL_rec_kind_of(const char* name)
{
    if (!name) return OGL_rec_draw;
    // NOTE: uploads first: glGenerateMipmap is no glGen* question.
    static const char* const uploads[] = {"glBufferData", "glBufferSubData", "glMapBuffer", "glUnmapBuffer",
                                          "glProgramString", "glCompressedTex", "glTexImage", "glTexSubImage",
                                          "glGenerateMipmap", "glShaderSource", "glLinkProgram"};
    for (const char* u : uploads)
        if (starts(name, u)) return OGL_rec_upload;
    if (starts(name, "glReadPixels") || starts(name, "glCopyTex")) return OGL_rec_read;
    if (starts(name, "glGet") || starts(name, "glIs") || starts(name, "glCheck") || starts(name, "glGen"))
        return OGL_rec_get;
    return OGL_rec_draw;
}

// [SECTION] the wrapped functions
// Each linked GL function: the linker sends the program's calls to
// __wrap_NAME, and __real_NAME is the library's function.
#define X(kind, ret, name, params, args, hashed)                   \
    extern "C" ret __real_##name params;                           \
    extern "C" ret __wrap_##name params                            \
    {                                                              \
        static constexpr uint64_t id = name_hash(#name);           \
        if (OGL_rec_begin(OGL_rec_##kind, id)) OGL_rec_mix_all hashed; \
        return __real_##name args;                                 \
    }
#include "OGL_record_calls.h"
#undef X

// [SECTION] the frame's side
void OGL_record_attach() { t_attached = true; }

// NOTE: matrix and stack operations are relative: the same commands from
// other matrices draw elsewhere. The matrices the frame leaves (the next
// frame's start) join its signature.
static void mix_matrices()
{
    static const GLenum matrices[] = {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX};
    static const GLenum depths[] = {GL_MODELVIEW_STACK_DEPTH, GL_PROJECTION_STACK_DEPTH, GL_TEXTURE_STACK_DEPTH,
                                    GL_ATTRIB_STACK_DEPTH, GL_CLIENT_ATTRIB_STACK_DEPTH, GL_MATRIX_MODE};
    for (GLenum m : matrices) {
        GLfloat v[16] = {};
        __real_glGetFloatv(m, v);
        OGL_rec_mix_bytes(v, sizeof v);
    }
    for (GLenum d : depths) {
        GLint v = 0;
        __real_glGetIntegerv(d, &v);
        OGL_rec_mix(uint64_t(v));
    }
}

OGL_frame_calls OGL_record_take()
{
    t_attached = true;
    mix_matrices();
    OGL_rec_mix(g_rec.changes.load(std::memory_order_relaxed));
    OGL_frame_calls out;
    out.signature = g_rec.hash;
    out.reads = g_rec.reads;
    out.undrawn_uses = g_rec.undrawn_uses;
    g_rec.hash = 0;
    g_rec.reads = g_rec.undrawn_uses = 0;
    return out;
}

static int gl_version_number()
{
    const GLubyte* v = __real_glGetString(GL_VERSION);
    int major = 0, minor = 0;
    if (!v || std::sscanf(reinterpret_cast<const char*>(v), "%d.%d", &major, &minor) != 2) return 0;
    return major * 100 + minor * 10;
}

bool OGL_record_set_discard(bool on)
{
    static const GLenum rasterizer_discard = 0x8C89;  // GL_RASTERIZER_DISCARD (GL 3.0)
    if (g_rec.discard_available < 0) g_rec.discard_available = gl_version_number() >= 300;
    if (!g_rec.discard_available) return false;
    if (on == g_rec.discarding) return true;
    if (on) __real_glEnable(rasterizer_discard);
    else __real_glDisable(rasterizer_discard);
    g_rec.discarding = on;
    return true;
}

bool OGL_record_discarding() { return g_rec.discarding; }

void OGL_record_note_undrawn_use() { ++g_rec.undrawn_uses; }
