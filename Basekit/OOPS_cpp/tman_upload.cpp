// tman_upload: the second half of every load: the upload of every mip level
// with its wrap, filter and comparison settings, or, when nothing was read,
// the blank texture and what the fail mode asks for.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "OGL_extensions.h"
#include "OGL_state.h"
#include "TEX_bind.h"
#include "TEX_utils.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "tman.h"
#include "tman_internal.h"

// [SECTION] internal helpers
static bool is_compressed(int format) { return format >= TEX_DXT1_RGB && format <= TEX_DXT5; }

// These refs get GL_NEAREST for both filters in set_parameters, even when the load also uploads
// mip levels.
static bool nearest_ref(int ref)
{
    return ref == 388 || ref == 415 || ref == 421 || ref == 422 || (ref >= 423 && ref <= 438);
}

// Half float (0x800) wins over the sized format (0x1000) when both are set. BGR and BGRA describe
// only the order of the source bytes, so they map to the RGB and RGBA storage formats. Compressed
// formats fall to the default and pass through unchanged.
static GLint internal_format(int format, int flags)
{
    const bool half = flags & 0x800, sized = flags & 0x1000;
    switch (format) {
    case GL_RGB:
    case GL_BGR: return half ? GL_RGB16F_ARB : sized ? GL_RGB8 : GL_RGB;
    case GL_RGBA:
    case GL_BGRA: return half ? GL_RGBA16F_ARB : sized ? GL_RGBA8 : GL_RGBA;
    case GL_ALPHA: return half ? GL_ALPHA16F_ARB : GL_ALPHA;
    case GL_DEPTH_COMPONENT: return GL_DEPTH_COMPONENT24;
    default: return format;
    }
}

// Transparent texels take the mean colour of the opaque ones within two
// texels, so filtering at the edge of a cut-out does not pull in black.
static void bleed_alpha(unsigned char* data, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = data + (size_t(y) * size_t(w) + size_t(x)) * 4;
            // Only the colour of a clear texel is rewritten. Its alpha stays 0, so later texels
            // still skip it as a source, and the result does not depend on the scan order.
            if (p[3] != 0) continue;
            int sum[3] = {0, 0, 0}, n = 0;
            // The window is cut off at the image border and does not wrap: a corner texel looks at
            // 3 x 3 texels instead of 5 x 5.
            for (int j = std::max(0, y - 2); j <= std::min(h - 1, y + 2); ++j)
                for (int i = std::max(0, x - 2); i <= std::min(w - 1, x + 2); ++i) {
                    const unsigned char* q = data + (size_t(j) * size_t(w) + size_t(i)) * 4;
                    if (q[3] == 0) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += q[c];
                    ++n;
                }
            // With no visible texel in reach, the texel keeps its own colour, which also avoids a
            // division by zero.
            if (n)
                for (int c = 0; c < 3; ++c) p[c] = (unsigned char)(sum[c] / n);
        }
}

// Halves the float value as often as the int value halves; a power of two
// ends at 1.
static bool power_of_two(int n)
{
    // For 8, three halvings give 1.0. For 6, k runs 6, 3, 1, so two halvings leave 1.5 and the
    // test fails. Up to 2048 the closest miss is 1025, which ends at about 1.00098, still outside
    // the tolerance.
    float v = float(n);
    for (int k = n; k > 1; k /= 2) v /= 2;
    return n <= 1 || std::fabs(v - 1.0f) <= 0.0001f;
}

// [SECTION] failure
void tman_class::set_fail_flag_for(tex_fail_mode fail)
{
    // Fail modes other than 1 to 3 have no flag. A flag that is already nonzero keeps its value.
    int* flag = fail == 1 ? &scene_fail : fail == 2 ? &plane_fail : fail == 3 ? &instl_fail : nullptr;
    if (flag && *flag == 0) *flag = 1;
}

// Makes the slot borrow the blank texture's id and sizes, and returns 0 in every case. The caller
// must have checked r->ref against the table.
int tman_class::load_failed(tex_load_vars* r)
{
    ref_dat_struct& slot = ref_dat[size_t(r->ref)];
    // The texture the slot held before is gone for good: free it on the card.
    if (slot.gl_id == r->ref && r->ref != tman_blank_ref) TEX_delete_texture(GLuint(r->ref));
    // Undoes the increment in load_texture_ogl, which counts a slot when its vram goes from 0 to a
    // real size. This must run before vram is cleared below, or the count would stay too high.
    if (slot.state == tex_loaded && slot.vram != 0) --loaded_count;
    const bool have_blank = ref_dat.size() > size_t(tman_blank_ref);
    const ref_dat_struct blank = have_blank ? ref_dat[tman_blank_ref] : ref_dat_struct();
    slot.gl_id = have_blank ? blank.gl_id : 0;
    slot.dx = blank.dx;
    slot.dy = blank.dy;
    slot.tex_dx = blank.tex_dx;
    slot.tex_dy = blank.tex_dy;
    // NOTE: the slot keeps its own format: a format of 0 would mark it free
    // while its name still maps to it, and the counts would drift.
    slot.vram = 0;
    // Marking the failed slot as loaded takes it out of the waiting set, so neither the deferred
    // path nor force_load_tex tries the file again.
    slot.state = tex_loaded;
    // Fail mode 0 is silent: no flag and no log line.
    if (r->fail == 0) return 0;
    set_fail_flag_for(r->fail);
    if (r->fail == 4)
        MACIBM_ALERT(0, "Trying to load a texture that you do not have!", "This smacks of a mis-installed copy of Skyrova!",
                     "Please get a new download from the Skyrova web site. The missing file is:", r->name, t_exit);
    jer << "WARNING: we are missing the texture: " << r->name << ".\n";
    return 0;
}

// [SECTION] upload
struct upload_plan {
    // Decisions taken once per load and shared by the upload and the parameter setup. hw_mips and
    // halving exclude each other.
    bool compressed, mip, hw_mips, halving, in_place, bleed;
    GLint internal;
};

static upload_plan plan_upload(const ref_dat_struct& slot, const tex_load_vars& r, int io)
{
    upload_plan p;
    p.compressed = is_compressed(r.format);
    p.mip = r.flags & 0x8;
    p.hw_mips = p.mip && glExt.automini_avail && !p.compressed;
    p.halving = p.mip && !r.has_mips && !p.hw_mips;
    // Existing storage can be overwritten only if format and sides match and the slot owns its
    // texture. A slot showing the blank has another gl_id, so it gets a full TexImage2D.
    p.in_place = slot.state == tex_loaded && slot.format == r.format && int(slot.tex_dx) == r.tex_dx &&
                 int(slot.tex_dy) == r.tex_dy && slot.gl_id == r.ref;
    // The bytes test alone is not enough: load_any_into_scratch also reports 4 for compressed
    // formats other than DXT1 RGB, whose blocks cannot be edited as texels.
    p.bleed = r.bytes == 4 && io != 1 && !p.compressed && !r.has_mips;
    p.internal = internal_format(r.format, r.flags);
    return p;
}

static void upload_levels(const tex_load_vars& r, const upload_plan& p)
{
    GLint alignment = 4;
    texGL.GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows are packed: a row of 3-byte texels need not fill a 4-byte word.
    texGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int level = 0, width = r.tex_dx, height = r.tex_dy;
    unsigned char* data = r.data;
    for (;;) {
        TEX_image_desc desc;
        desc.format = r.format;
        desc.dx = width;
        desc.dy = height;
        const GLsizei bytes = GLsizei(TEX_bytes_needed_for_image(desc));
        // Must be set before the level is specified, because the driver builds the smaller levels
        // when the base level changes.
        if (p.hw_mips) texGL.TexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1);
        if (p.in_place && p.compressed)
            texGL.CompressedTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width, height, r.format, bytes, data);
        else if (p.in_place)
            texGL.TexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width, height, r.format, GL_UNSIGNED_BYTE, data);
        else if (p.compressed)
            texGL.CompressedTexImage2D(GL_TEXTURE_2D, level, r.format, width, height, 0, bytes, data);
        else
            texGL.TexImage2D(GL_TEXTURE_2D, level, p.internal, width, height, 0, r.format, GL_UNSIGNED_BYTE, data);
        // A full chain ends at 1 x 1: an 8 x 2 texture uploads 8 x 2, 4 x 1, 2 x 1 and 1 x 1 as
        // levels 0 to 3.
        if (width == 1 && height == 1) break;
        if (r.has_mips) {
            // The levels of a file's chain lie back to back, so the size of this one leads to the
            // next.
            data += bytes;
            width = std::max(1, width / 2);
            height = std::max(1, height / 2);
        } else if (p.halving) {
            // Shrinks the image in its own buffer, so the full-size pixels are gone afterwards. A
            // side already at 1 keeps factor 1.
            TEX_downscale(desc, data, width >= 2 ? 2 : 1, height >= 2 ? 2 : 1);
            width = desc.dx;
            height = desc.dy;
        } else {
            break;
        }
        ++level;
    }
    texGL.PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

static void set_parameters(const tex_load_vars& r, const upload_plan& p)
{
    const GLint clamp = glExt.tex_clamp_avail ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    // 0x10 clamps both directions, while 0x20 clamps S alone.
    texGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (r.flags & 0x30) ? clamp : GL_REPEAT);
    texGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (r.flags & 0x10) ? clamp : GL_REPEAT);
    if (glExt.aniso_avail) texGL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    const bool nearest = nearest_ref(r.ref);
    // Without mip levels the filter must not ask for them: GL's default minifying filter does, and
    // would leave the texture incomplete.
    texGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        nearest ? GL_NEAREST : p.mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    texGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    if (r.format == GL_DEPTH_COMPONENT) {
        texGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        texGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

// Binds the ref on unit 0 through the cache, with 2-D texturing on while
// it binds as the state cache expects.
static void bind_for_upload(int ref)
{
    // The binding outlives this call, and upload_levels and set_parameters rely on it. Disabling
    // texturing again does not undo it.
    const int saved = num_units;
    num_units = 1;
    if (saved == 0) texGL.Enable(GL_TEXTURE_2D);
    TEX_bind_ref(ref, 0, 0);
    num_units = saved;
    if (saved == 0) texGL.Disable(GL_TEXTURE_2D);
}

int tman_class::load_texture_ogl(tex_load_vars* r, int io)
{
    // load_texture_int already holds this recursive lock, but load_scenery_async_finalize arrives
    // without it.
    tman_guard guard(*this);
    if (r->ref < 0 || size_t(r->ref) >= ref_dat.size()) {
        MACIBM_ALERT(0, "(manual_ref>=ref_dat.size()!",
                     "maybe we tried to load some texture thatis not avail, and we have not loaded the t_blank_gray yet?",
                     "", "", t_exit);
        return 0;
    }
    if (io == 0) return load_failed(r);
    ref_dat_struct& slot = ref_dat[size_t(r->ref)];
    // The plan compares the new image with what the slot held, so it must be made before the
    // fields below are overwritten.
    const upload_plan p = plan_upload(slot, *r, io);
    if (slot.vram == 0) ++loaded_count;
    // The smaller levels add 1/4 + 1/16 + ..., about a third: 256 x 256 at 4 bytes with mips is
    // 262144 * 1.33, stored as 348651.
    float vram = float(r->tex_dx) * float(r->tex_dy) * float(r->bytes) * (p.mip ? 1.33f : 1.0f);
    slot.name = r->name;
    slot.state = tex_loaded;
    slot.gl_id = r->ref;
    slot.dx = float(r->dx);
    slot.dy = float(r->dy);
    slot.tex_dx = float(r->tex_dx);
    slot.tex_dy = float(r->tex_dy);
    slot.format = r->format;
    slot.flags = r->flags;
    slot.vram = int(vram);
    missing_reported.erase(r->ref);
    if (p.bleed) bleed_alpha(r->data, r->tex_dx, r->tex_dy);
    // With 0x2000 TEX_get_scale keeps the exact image size, so sides that are not powers of two
    // are expected.
    if (!(r->flags & 0x2000)) {
        if (!power_of_two(r->tex_dx) || !power_of_two(r->tex_dy))
            MACIBM_ALERT(0, "load_tex: Trying to read a texture that is not a power of 2!", r->name, "", "", t_exit);
    }
    // power_of_two accepts 0 and negative sides, so the range needs its own check.
    check_dxy(r->tex_dx, r->name);
    check_dxy(r->tex_dy, r->name);
    bind_for_upload(r->ref);
    upload_levels(*r, p);
    if (p.compressed) {
        GLint compressed = 0, size = 0;
        texGL.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_ARB, &compressed);
        if (compressed) {
            texGL.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &size);
            // The driver's figure covers level 0 alone, hence the same mip factor. If the driver
            // did not store the texture compressed, the estimate above stands.
            slot.vram = int(float(size) * (p.mip ? 1.33f : 1.0f));
        }
    }
    set_parameters(*r, p);
    return r->ref;
}
