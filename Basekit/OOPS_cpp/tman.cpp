// tman: the reference table, binding, unloading, release and purge, the
// counts, and the blank texture. Loading is tman_load.cpp, the upload and
// failed loads tman_upload.cpp.
#include "tman.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>

#include "OGL_texbind.h"
#include "TEX_bind.h"
#include "UTL_thread.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "tman_internal.h"

// [SECTION] globals
tman_class tman;

// [SECTION] construction and lock
tman_class::tman_class()
{
    UTL_critical_section_create(&mutex);
}

tman_class::~tman_class()
{
    UTL_critical_section_destroy(&mutex);
}

// The mutex is recursive, so a thread that holds it may still call members that take it
// themselves, such as bind_ref; each lock needs its own unlock.
void tman_class::lock() { UTL_critical_section_lock(&mutex); }
void tman_class::unlock() { UTL_critical_section_unlock(&mutex); }

// The format must consume exactly one double, as "%f" does: ref 1130 gives "1130.000000". Text
// beyond 63 characters is cut off.
std::string tman_number(const char* format, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Growing can move the slots, so a reference into ref_dat taken before this call must not be used
// after it. A negative ref changes nothing.
void tman_class::grow_table(int ref)
{
    if (ref >= 0 && size_t(ref) >= ref_dat.size()) ref_dat.resize(size_t(ref) + 1);
}

// Looks the entry up by the slot's current name, so it has to run before that name is overwritten
// or reset. The caller holds the lock.
void tman_class::forget_name(int ref)
{
    if (ref < 0 || size_t(ref) >= ref_dat.size()) return;
    auto it = tex_hash.find(ref_dat[size_t(ref)].name);
    // Several manual refs may share a name; only this ref's own entry goes.
    if (it != tex_hash.end() && it->second == ref) tex_hash.erase(it);
}

// [SECTION] binding
void tman_class::bind_ref(int ref, int unit, int env_mode)
{
    tman_guard guard(*this);
    int name = 0;
    // Ref 0 goes through as GL name 0, which unbinds the unit, and is not reported as missing.
    if (ref != 0) {
        const bool inside = ref > 0 && size_t(ref) < ref_dat.size();
        const ref_dat_struct* slot = inside ? &ref_dat[size_t(ref)] : nullptr;
        if (slot && slot->state == tex_loaded) {
            name = slot->gl_id;
        } else {
            name = tman_blank_ref;
            // A slot waiting for the scenery loader shows the blank quietly;
            // anything else is reported once per ref, not every frame.
            if (!(slot && slot->state == tex_awaiting) && missing_reported.insert(ref).second)
                MACIBM_ALERT(0, "missing non-scenery texture - how?", "", "", slot ? slot->name : std::string(),
                             t_alert);
        }
    }
    TEX_bind_ref(name, unit, env_mode);
}

// [SECTION] the drawing calls' door
static void bind_for_drawing(int ref, int unit, int env_mode) { tman.bind_ref(ref, unit, env_mode); }

// Each field is read under the manager's lock, as its other readers do.
static bool loaded_at(int ref, int w, int h)
{
    tman_guard guard(tman);
    const bool inside = ref > 0 && size_t(ref) < tman.ref_dat.size();
    if (!inside || tman.ref_dat[size_t(ref)].state != tex_loaded) return false;
    // The sizes are stored as floats and compared as whole texels.
    return int(tman.ref_dat[size_t(ref)].tex_dx) == w && int(tman.ref_dat[size_t(ref)].tex_dy) == h;
}

// Fail mode 4 makes a failed load fatal; 100 is the load time that goes with the start-up progress
// line.
static void load_from_scratch(int ref, int flags, const char* name) { tman.load_texture(4, ref, flags, 100, name); }

static void forget_binds() { TEX_reset_bind(); }

const OGL_tex_manager* tman_ogl_side()
{
    // The initialisers are positional, so their order must match the fields of OGL_tex_manager.
    // Being static, the table stays valid after the return.
    static const OGL_tex_manager side = {bind_for_drawing, loaded_at, load_from_scratch, forget_binds};
    return &side;
}

// [SECTION] unloading, release, purge
void tman_class::unload_texture(int ref)
{
    tman_guard guard(*this);
    const bool inside = ref >= 0 && size_t(ref) < ref_dat.size();
    if (ref >= tman_first_dynamic) {
        stl_global = tman_number("%f", ref);
        MACIBM_ALERT(0, "Error: dynamic textures should be released, not unloaded.",
                     inside ? ref_dat[size_t(ref)].name : std::string(), stl_global, "", t_exit);
        return;
    }
    if (inside) unload_texture_internal(ref, 0);
}

// Expects the caller to hold the lock, and serves manual and dynamic refs alike; the checks on the
// kind of ref are in the callers.
void tman_class::unload_texture_internal(int ref, int)
{
    if (ref < 0 || size_t(ref) >= ref_dat.size()) return;
    ref_dat_struct& slot = ref_dat[size_t(ref)];
    // A slot whose load failed carries the shared name 925; deleting that would take the grey away
    // from every other slot showing it.
    if (slot.gl_id != 0 && slot.gl_id != tman_blank_ref) TEX_delete_texture(GLuint(slot.gl_id));
    // Both counts are judged from the slot's old fields, so they must be adjusted before the reset
    // below. A slot with vram 0 was not counted as loaded.
    if (slot.state == tex_loaded && slot.vram != 0) --loaded_count;
    if (slot.format != 0) --total_count;
    forget_name(ref);
    // The fresh slot has ref_count -1, so a later purge passes over it and a release of it raises
    // the alert.
    slot = ref_dat_struct();
}

// Only lowers the count; the texture stays loaded at 0 until purge_unused_texes runs. With two
// references, the releases give 1, then 0.
void tman_class::release_texture(int ref)
{
    tman_guard guard(*this);
    const bool inside = ref >= 0 && size_t(ref) < ref_dat.size();
    // A dynamic ref beyond the table is ignored quietly, which also keeps the indexing below in
    // range; a manual ref goes on to the alert, whether inside or not.
    if (ref >= tman_first_dynamic && !inside) return;
    const std::string name = inside ? ref_dat[size_t(ref)].name : std::string();
    stl_global = tman_number("%f", ref);
    if (ref < tman_first_dynamic) {
        MACIBM_ALERT(0, "Trying to release a manual texture - use unload_texture.", stl_global, name, "", t_exit);
        return;
    }
    ref_dat_struct& slot = ref_dat[size_t(ref)];
    if (slot.ref_count == -1) {
        MACIBM_ALERT(0, "Ref count is negative - was never reffed.", stl_global, name, "", t_exit);
        return;
    }
    if (--slot.ref_count < 0) MACIBM_ALERT(0, "Ref count went negative", stl_global, name, "", t_exit);
}

void tman_class::purge_unused_texes()
{
    tman_guard guard(*this);
    // Starts at 1130, so manual refs are never purged. Unloading resets slots in place without
    // resizing the table, so the loop stays valid.
    for (size_t ref = tman_first_dynamic; ref < ref_dat.size(); ++ref)
        if (ref_dat[ref].ref_count == 0) unload_texture_internal(int(ref), 0);
}

// [SECTION] counts
int tman_class::total_texes()
{
    tman_guard guard(*this);
    return total_count;
}

int tman_class::loaded_texes()
{
    tman_guard guard(*this);
    return loaded_count;
}

int tman_class::tot_vram()
{
    tman_guard guard(*this);
    // Window pixels times depth in bits, over 8, gives bytes: 1920 x 1080 at 32 is 8294400. The
    // sum is 64-bit so that it can be capped at INT32_MAX instead of overflowing.
    int64_t sum = int64_t(mnw.window_w) * mnw.window_h * mnw.window_depth / 8;
    for (const ref_dat_struct& slot : ref_dat) sum += slot.vram;
    return sum > INT32_MAX ? INT32_MAX : int(sum);
}

float tman_class::scale_rat() const { return tman_level_scale(mnw.tex_res_level); }

float tman_level_scale(int level)
{
    switch (level) {
    case 4: return 0.5f;
    case 3: return 0.25f;
    case 2: return 0.125f;
    case 1: return 0.0625f;
    case 0: return 0.03125f;
    default: return 1.0f;
    }
}

void tman_class::reset_bind() { TEX_reset_bind(); }

void tman_class::set_blend_level(int unit, float level) { TEX_set_blend_level(unit, level); }

// [SECTION] the blank texture
void tman_register_blank()
{
    // 8 x 8 mid grey, opaque: small enough to cost nothing, large enough for
    // any filter to give the same grey.
    static unsigned char grey[8 * 8 * 3];
    for (unsigned char& c : grey) c = 0x80;
    tman_guard guard(tman);
    tman.grow_table(tman_blank_ref);
    // Taken after grow_table, which could have moved the slot.
    ref_dat_struct& slot = tman.ref_dat[tman_blank_ref];
    tman.forget_name(tman_blank_ref);
    // Counted only when the slot was free, so registering again does not count it twice.
    if (slot.format == 0) ++tman.total_count;
    slot.name = "t_blank_gray";
    slot.state = tex_loaded;
    slot.format = GL_RGB;
    slot.flags = 0x401;
    slot.fail_mode = 0;
    slot.ref_count = -1;
    tman.tex_hash.emplace(slot.name, tman_blank_ref);
    tex_load_vars record;
    record.fail = 0;
    record.ref = tman_blank_ref;
    record.flags = 0x401;
    record.format = GL_RGB;
    record.bytes = 3;
    record.dx = record.dy = record.tex_dx = record.tex_dy = 8;
    record.name = slot.name;
    record.data = grey;
    // A result of 1 stands for pixels read from the scratch image, so the grey is uploaded as an
    // ordinary texture; 0 would take the failed-load path, which itself relies on this texture.
    tman.load_texture_ogl(&record, 1);
}

// [SECTION] tests
void tman_reset_for_tests()
{
    // GL names are dropped without being deleted, so this suits only a context that is being
    // replaced. The blank texture must be registered again afterwards.
    tman_guard guard(tman);
    tman.ref_dat.clear();
    tman.tex_hash.clear();
    tman.missing_reported.clear();
    tman.async_cursor = tman.loaded_count = tman.total_count = 0;
    tman.scene_fail = tman.plane_fail = tman.instl_fail = 0;
    tman.async_job = nullptr;
    tman.async_result = 0;
    tman.force_finish = nullptr;
    TEX_reset_bind();
}
