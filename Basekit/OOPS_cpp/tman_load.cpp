// tman_load: load requests, slot choice and registration, reading the
// scratch image or a file (found as .dds, .png, .bmp, decoded by content),
// and scaling to the resolution level.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "OGL_extensions.h"
#include "TEX_bind.h"
#include "TEX_bmp.h"
#include "TEX_dds.h"
#include "TEX_png.h"
#include "TEX_utils.h"
#include "UTL_cmdline.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "tman.h"
#include "tman_internal.h"
#include "zmap.h"

// [SECTION] globals
// Optional: a program without a start-up screen shows no loading lines.
static MACIBM_hook<tman_show_init_fn> g_show_init("texture loading lines on the start-up screen", MACIBM_hook_optional);

void tman_set_show_init(tman_show_init_fn fn) { g_show_init.set(fn); }

void tman_show_init(const std::string& line)
{
    if (const tman_show_init_fn show = g_show_init.get()) show(line, nullptr);
}

void tman_show_progress(const std::string& line, float fraction)
{
    if (const tman_show_init_fn show = g_show_init.get()) show(line, &fraction);
}

unsigned char* tman_decode_buffer()
{
    alignas(16) static unsigned char buffer[tman_decode_bytes];
    return buffer;
}

const int tex_max_dxy = 2048;

// [SECTION] internal helpers
static bool is_scratch(const std::string& name) { return name.compare(0, 13, "scratch_array") == 0; }

// Refs whose loads show no progress line: the interface sheets, the blank
// and the background tiles.
static bool quiet_ref(int ref)
{
    return ref == 0 || ref == 312 || ref == 388 || ref == 392 || (ref >= 423 && ref <= 438) ||
           ref == tman_blank_ref;
}

static void fatal_value(const char* line1, const std::string& name, int value)
{
    stl_global = tman_number("%1.0f", value);
    MACIBM_ALERT(0, line1, name, "value:", stl_global, t_exit);
}

static const char* const size_alert = "Trying to create a texture either less than 1 or greater than 2048!";

void check_dxy(int n, std::string name)
{
    if (n < 1 || n > tex_max_dxy) fatal_value(size_alert, name, n);
}

// [SECTION] requests
// The highest free dynamic slot, else the first slot past the table.
static int free_dynamic_slot(const std::vector<ref_dat_struct>& table)
{
    for (size_t ref = table.size(); ref-- > size_t(tman_first_dynamic);)
        if (table[ref].format == 0) return int(ref);
    return std::max(int(table.size()), tman_first_dynamic);
}

int tman_class::load_texture(tex_fail_mode fail, int ref, int flags, tex_load_time when, const std::string& name)
{
    if (name.empty()) return 0;
    if (when == 100 && !is_scratch(name) && !quiet_ref(ref)) tman_show_init("Loading bitmap " + name + ".");
    tman_guard guard(*this);
    if (when < 100 || when > 102) {
        fatal_value("Trying to create an invalid texture load_time!", name, when);
        return 0;
    }
    if (ref < 0 || ref >= tman_first_dynamic) {
        fatal_value("Trying to bind too low or high a manual_ref!", name, ref);
        return 0;
    }
    const bool dynamic = ref == 0;
    int slot = ref;
    if (dynamic) {
        auto found = tex_hash.find(name);
        if (found != tex_hash.end()) {
            const int s = found->second;
            ref_dat_struct& d = ref_dat[size_t(s)];
            if (d.ref_count >= 0) ++d.ref_count;  // a manual ref keeps its -1
            if (d.state == tex_loaded) return s;
            return load_texture_int(fail, s, flags, name, 0);
        }
        slot = free_dynamic_slot(ref_dat);
    }
    grow_table(slot);
    forget_name(slot);
    tex_hash.emplace(name, slot);
    ref_dat_struct& d = ref_dat[size_t(slot)];
    if (d.format == 0) {
        d = ref_dat_struct();
        d.name = name;
        d.state = tex_loaded;
        d.format = GL_RGBA;
        d.flags = flags;
        d.fail_mode = fail;
        d.ref_count = dynamic ? 1 : -1;
        ++total_count;
    }
    const int r = load_texture_int(fail, slot, flags, name, 0);
    return (!dynamic && r == 0) ? 0 : slot;
}

int tman_class::load_texture_int(tex_fail_mode fail, int ref, int flags, const std::string& name, int)
{
    tman_guard guard(*this);
    // The decode buffer is about to be reused: let a deferred job finish.
    if (force_finish && !is_scratch(name)) force_finish->finish();
    if (flags < 0 || flags > 0x3FFF) {
        fatal_value("Trying to bind an invalid filter type!", name, flags);
        return 0;
    }
    texGL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxtexdim);
    tex_load_vars record;
    record.fail = fail;
    record.ref = ref;
    record.flags = flags;
    record.name = name;
    const int io = load_texture_io(&record);
    return load_texture_ogl(&record, io);
}

// [SECTION] reading
// Format, bytes per pixel and alpha rule of a colour mode (flags & 7).
static bool colour_mode(int mode, tex_load_vars* r)
{
    static const struct { int format, bytes, alpha; } modes[8] = {
        {0, 0, 0},        {GL_RGB, 3, 0},   {GL_RGBA, 4, 0},  {GL_ALPHA, 1, 0},
        {GL_RGB, 3, 1},   {GL_RGBA, 4, 1},  {GL_DEPTH_COMPONENT, 1, 0}, {GL_RGB, 3, 0},
    };
    if (mode == 0) return false;
    r->format = modes[mode].format;
    r->bytes = (signed char)modes[mode].bytes;
    r->alpha_follows_file = modes[mode].alpha;
    return true;
}

int tman_class::load_texture_io(tex_load_vars* r)
{
    r->format = GL_RGB;
    r->bytes = 3;
    r->alpha_follows_file = 0;
    r->has_mips = 0;
    if (!colour_mode(r->flags & 7, r)) {
        MACIBM_ALERT(0, "BAD color enum for tman - see tman for valid colors!  We cannot pass 0.", "", "", "",
                     t_exit);
        return 0;
    }
    int io = 0;
    if (r->name.empty()) {
        io = 0;
    } else if (is_scratch(r->name)) {
        check_dxy(scratch_dx, r->name);
        check_dxy(scratch_dy, r->name);
        TEX_get_scale(r->name, r->ref, r->flags, scratch_dx, scratch_dy, &r->dx, &r->dy, &r->tex_dx, &r->tex_dy, 1);
        r->data = scratch_array;
        io = 1;
    } else if (load_any_into_scratch(r->name, r->ref, r->flags, r->format, r->has_mips, r->bytes,
                                     r->alpha_follows_file, &r->dx, &r->dy, &r->tex_dx, &r->tex_dy)) {
        r->data = tman_decode_buffer();
        io = 2;
    }
    if (r->flags & 0x200) r->data = scratch_array;
    return io;
}

// Maps the texture file: ".dds" (unless "--no_dds"), then ".png", then
// ".bmp" in place of a four-character extension; a name without one is
// tried unchanged each time. name ends as the path last tried.
static bool open_texture_file(std::string& name, zmap_class& map)
{
    const bool has_ext = name.size() > 4 && name[name.size() - 4] == '.';
    const std::string stem = has_ext ? name.substr(0, name.size() - 4) : name;
    auto with = [&](const char* ext) { return has_ext ? stem + ext : stem; };
    if (!cmdline.has_option("--no_dds")) name = with(".dds");
    if (map.retry(name)) return true;
    name = with(".png");
    if (map.retry(name)) return true;
    name = with(".bmp");
    return map.retry(name) != nullptr;
}

enum file_kind { kind_none, kind_dds, kind_bmp, kind_png };

static file_kind kind_of(const unsigned char* b, const unsigned char* e)
{
    static const unsigned char png_sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (e - b <= 7) return kind_none;
    if (!std::memcmp(b, "DDS ", 4)) return kind_dds;
    if (b[0] == 'B' && b[1] == 'M') return kind_bmp;
    if (!std::memcmp(b, png_sig, 8)) return kind_png;
    return kind_none;
}

static uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
static int32_t le32(const unsigned char* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

// The sides a file's header announces; a file is outside input, so a side
// outside 1..2048 refuses the file (logged) instead of ending the program.
static bool sides_ok(const std::string& name, int64_t w, int64_t h)
{
    if (w >= 1 && w <= tex_max_dxy && h >= 1 && h <= tex_max_dxy) return true;
    jer << size_alert << " " << name << " value: " << (w >= 1 && w <= tex_max_dxy ? h : w) << "\n";
    return false;
}

// Checks the header's sides of a BMP or PNG before any pixel is decoded.
// Headers too short to hold them are left to the readers to refuse.
static bool header_sides_ok(const std::string& name, file_kind kind, const unsigned char* b, const unsigned char* e)
{
    if (kind == kind_png && e - b >= 24 && !std::memcmp(b + 12, "IHDR", 4)) return sides_ok(name, be32(b + 16), be32(b + 20));
    if (kind == kind_bmp && e - b >= 26) return sides_ok(name, le32(b + 18), le32(b + 22));
    return true;
}

// Rows of a reduced or exact-size image are moved to tex_dx pixels apart,
// and the texels around the image are cleared, so that the upload, which
// reads rows of tex_dx texels, sees the image as laid out.
static void repack_rows(TEX_image_desc& desc, unsigned char* data, int bytes, int tex_dx, int tex_dy)
{
    const size_t old_stride = size_t(bytes) * size_t(desc.dx) + size_t(desc.pad);
    const size_t new_stride = size_t(bytes) * size_t(tex_dx);
    const int rows = std::min(desc.dy, tex_dy);
    const size_t row = size_t(bytes) * size_t(std::min(desc.dx, tex_dx));
    if (new_stride < old_stride)
        for (int y = 0; y < rows; ++y) std::memmove(data + y * new_stride, data + y * old_stride, row);
    else if (new_stride > old_stride)
        for (int y = rows; y-- > 0;) std::memmove(data + y * new_stride, data + y * old_stride, row);
    for (int y = 0; y < rows; ++y) std::memset(data + y * new_stride + row, 0, new_stride - row);
    std::memset(data + size_t(rows) * new_stride, 0, size_t(tex_dy - rows) * new_stride);
    desc.pad = int(new_stride - row);
}

// A BMP or PNG image into dest, reduced to the scaled size.
static bool read_picture(const std::string& name, file_kind kind, const zmap_class& map, unsigned char* dest,
                         size_t capacity, int flags, int bytes, int alpha, TEX_image_desc& desc, int* dx, int* dy,
                         int* tex_dx, int* tex_dy)
{
    if (!header_sides_ok(name, kind, map.begin, map.end)) return false;
    const unsigned long format = bytes == 1 ? GL_ALPHA : bytes == 4 ? GL_RGBA : GL_RGB;
    unsigned char* data = dest;
    const int ok = kind == kind_bmp ? TEX_load_bmp(name, map.begin, map.end, data, capacity, format, 0, 1, desc)
                                    : TEX_load_png(name, map.begin, map.end, data, capacity, format, 0, 1, alpha, desc);
    if (!ok || !sides_ok(name, desc.dx, desc.dy)) return false;
    const int got = TEX_bytes_per_pixel(desc.format);
    const float f = 1.0f / TEX_get_scale(name, 0, flags, desc.dx, desc.dy, dx, dy, tex_dx, tex_dy, 2);
    const bool reduce = f != 1.0f;
    if (reduce) TEX_downscale(desc, dest, std::min(int(f), desc.dx), std::min(int(f), desc.dy));
    if (reduce || size_t(got) * size_t(desc.dx) + size_t(desc.pad) != size_t(got) * size_t(*tex_dx))
        repack_rows(desc, dest, got, *tex_dx, *tex_dy);
    return true;
}

// A DDS chain into dest from the level of the scaled size down, turned
// upside down level by level (DDS rows run top-down).
static bool read_dds(const std::string& name, const zmap_class& map, unsigned char* dest, size_t capacity, int flags,
                     TEX_image_desc& desc, int* dx, int* dy, int* tex_dx, int* tex_dy)
{
    const unsigned char* level = nullptr;
    if (!TEX_load_dds(name, map.begin, map.end, level, desc, (flags & 0x2000) ? 1 : 0)) return false;
    if (!desc.has_mips) {
        jer << "DDS texture without a whole mip chain: " << name << "\n";
        return false;
    }
    if (!sides_ok(name, desc.dx, desc.dy)) return false;
    float f = 1.0f / TEX_get_scale(name, 0, flags, desc.dx, desc.dy, dx, dy, tex_dx, tex_dy, 2);
    while (f > 1.0f) {
        TEX_image_desc one = desc;
        one.has_mips = 0;
        level += TEX_bytes_needed_for_image(one);
        desc.dx = std::max(1, desc.dx / 2);
        desc.dy = std::max(1, desc.dy / 2);
        f /= 2;
    }
    const size_t bytes = TEX_bytes_needed_for_image(desc);
    if (desc.dx != *tex_dx || desc.dy != *tex_dy || bytes > capacity || level > map.end ||
        bytes > size_t(map.end - level)) {
        jer << "DDS texture chain does not fit its texture: " << name << "\n";
        return false;
    }
    std::memcpy(dest, level, bytes);
    TEX_flip_y(desc, dest);
    return true;
}

int load_any_into_scratch(std::string name, int, int flags, int& format, int& has_mips, signed char& bytes,
                          int alpha_follows_file, int* dx, int* dy, int* tex_dx, int* tex_dy)
{
    if (bytes < 1 || bytes > 4) {
        fatal_value("Trying to bind too low or high a number of bytes!", name, bytes);
        return 0;
    }
    const bool to_scratch = (flags & 0x200) != 0;
    unsigned char* dest = to_scratch ? scratch_array : tman_decode_buffer();
    const size_t capacity = to_scratch ? scratch_array_bytes : tman_decode_bytes;
    zmap_class map;
    if (!open_texture_file(name, map)) return 0;
    const file_kind kind = kind_of(map.begin, map.end);
    TEX_image_desc desc;
    bool ok = false;
    if (kind == kind_dds) ok = read_dds(name, map, dest, capacity, flags, desc, dx, dy, tex_dx, tex_dy);
    else if (kind != kind_none)
        ok = read_picture(name, kind, map, dest, capacity, flags, bytes, alpha_follows_file, desc, dx, dy, tex_dx,
                          tex_dy);
    else jer << "Texture file of no known kind: " << name << "\n";
    if (!ok) return 0;
    format = desc.format;
    has_mips = desc.has_mips;
    const int per_pixel = TEX_bytes_per_pixel(desc.format);
    bytes = (signed char)(per_pixel ? per_pixel : desc.format == TEX_DXT1_RGB ? 3 : 4);
    return 1;
}

// [SECTION] scaling
float TEX_get_scale(std::string name, int, int flags, int sw, int sh, int* dx, int* dy, int* tex_dx, int* tex_dy,
                    int source_kind)
{
    // The source sides are checked first: every step below divides by them.
    check_dxy(sw, name);
    check_dxy(sh, name);
    float s = tman_level_scale(mnw.tex_res_level);
    if (flags & 0x40) s = std::min(2 * s, 1.0f);
    if (flags & 0x80) s = std::min(s / 2, 1.0f);
    if (flags & 0x100) s = 1;
    if (source_kind == 1) s = 1;
    if (double(s) < 1.0 / sw) s = float(1.0 / sw);
    if (double(s) < 1.0 / sh) s = float(1.0 / sh);
    // Before the capabilities are read the card's limit is unknown: the
    // largest side any texture may have stands in for it.
    const int max_side = glExt.max_tex_size > 0 ? glExt.max_tex_size : tex_max_dxy;
    while (s * sw > max_side || s * sh > max_side) s /= 2;
    *dx = std::max(1, int(s * sw));
    *dy = std::max(1, int(s * sh));
    *tex_dx = (flags & 0x2000) ? *dx : TEX_next_pow2(*dx);
    *tex_dy = (flags & 0x2000) ? *dy : TEX_next_pow2(*dy);
    check_dxy(*dx, name);
    check_dxy(*dy, name);
    check_dxy(*tex_dx, name);
    check_dxy(*tex_dy, name);
    return s;
}
