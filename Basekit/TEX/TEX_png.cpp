// TEX_png: PNG reading and writing through libpng 1.6.
//
// NOTE: libpng reports errors by longjmp to the setjmp of the calling
// function. The functions that hold a setjmp (decode_png, encode_png) keep
// no C++ object with a destructor alive across a libpng call, and every
// value they need after a jump lives in the context record; the callbacks
// only record, and any alert is raised after the jump.
#include "TEX_png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_memory.h"

// [SECTION] types
// Gamma of the screen the images are prepared for, and the one assumed for
// a file that states none (together: no change).
static const double screen_gamma = 1.8;
static const double default_file_gamma = 1.0 / 1.8;
// libpng's own allocations for one chunk (text, profiles) stay below this.
static const png_alloc_size_t chunk_malloc_max = 8u << 20;
static const size_t max_warnings = 16;

// Everything one read or write needs; libpng's io and error pointers point
// here.
struct png_ctx {
    const unsigned char* cursor = nullptr;  // next byte to read
    const unsigned char* end = nullptr;     // one past the last byte
    std::string error;                      // message of the libpng error
    std::vector<std::string> warnings;      // messages of its warnings
    png_structp png = nullptr;
    png_infop info = nullptr;
    unsigned char** rows = nullptr;         // row pointers, from nedmalloc
    bool refused = false;                   // the read error is already set
};

// What the caller asked for and what the read gives back.
struct png_request {
    int format;
    int row_width;
    int power_of_two;
    int alpha_follows_file;
    unsigned char** data;
    size_t capacity;
    bool allocated;
    TEX_image_desc desc;
};

// [SECTION] callbacks
static void my_error(png_structp png, png_const_charp message)
{
    png_ctx* ctx = static_cast<png_ctx*>(png_get_error_ptr(png));
    try {
        ctx->error = message ? message : "";
    } catch (...) {
        // Out of memory while recording: the jump still happens.
    }
    png_longjmp(png, 1);
}

static void my_warning(png_structp png, png_const_charp message)
{
    png_ctx* ctx = static_cast<png_ctx*>(png_get_error_ptr(png));
    try {
        if (ctx->warnings.size() < max_warnings) ctx->warnings.push_back(message ? message : "");
    } catch (...) {
        // A warning that cannot be kept is dropped; reading goes on.
    }
}

static png_voidp my_malloc(png_structp, png_alloc_size_t size) { return nedpmalloc(nullptr, size); }

static void my_free(png_structp, png_voidp mem) { nedpfree(nullptr, mem); }

static void my_readbuf(png_structp png, png_bytep out, size_t n)
{
    png_ctx* ctx = static_cast<png_ctx*>(png_get_io_ptr(png));
    if (n > size_t(ctx->end - ctx->cursor)) png_error(png, "PNG Read Error, overran end of buffer!");
    std::memcpy(out, ctx->cursor, n);
    ctx->cursor += n;
}

static void log_warnings(const png_ctx& ctx, const std::string& path)
{
    for (auto& message : ctx.warnings) jer << "PNG warning! " << message << ", " << path << "\n";
}

// [SECTION] reading
// The transformations that turn the file's pixels into the requested layout;
// returns the format read.
static int set_transforms(png_structp png, png_infop info, int format, int alpha_follows_file)
{
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    double file_gamma = default_file_gamma;
    if (!png_get_gAMA(png, info, &file_gamma)) file_gamma = default_file_gamma;
    png_set_gamma(png, screen_gamma, file_gamma);

    if ((type == PNG_COLOR_TYPE_PALETTE && depth <= 8) || (type == PNG_COLOR_TYPE_GRAY && depth < 8) || trns)
        png_set_expand(png);
    if (depth == 16) png_set_strip_16(png);
    if (depth < 8) png_set_packing(png);

    const bool has_alpha = (type & PNG_COLOR_MASK_ALPHA) || trns;
    if (alpha_follows_file) {
        if (has_alpha && format == GL_RGB) format = GL_RGBA;
        if (!has_alpha && format == GL_RGBA) format = GL_RGB;
    }
    if (format == GL_RGBA && !has_alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (format != GL_RGBA && has_alpha) png_set_strip_alpha(png);

    const bool colour = (type & PNG_COLOR_MASK_COLOR) != 0;
    if (!colour && format != GL_ALPHA) png_set_gray_to_rgb(png);
    if (colour && format == GL_ALPHA) png_set_rgb_to_gray(png, PNG_ERROR_ACTION_NONE, -1, -1);
    png_set_interlace_handling(png);
    return format;
}

// Decodes into the request's buffer; 0 after a libpng error or a refusal.
static int decode_png(png_ctx* ctx, png_request* req, const std::string* name)
{
    png_structp png = ctx->png;
    png_infop info = ctx->info;
    if (setjmp(png_jmpbuf(png))) return 0;
    png_set_read_fn(png, ctx, my_readbuf);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, TEX_max_side, TEX_max_side);
    png_set_chunk_malloc_max(png, chunk_malloc_max);
    png_read_info(png, info);

    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    const int format = set_transforms(png, info, req->format, req->alpha_follows_file);
    const int bytes = TEX_bytes_per_pixel(format);
    png_read_update_info(png, info);
    // The transformations must give exactly the layout planned below.
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != bytes ||
        png_get_rowbytes(png, info) != size_t(bytes) * size_t(width))
        png_error(png, "Unexpected pixel layout after transformation");

    TEX_out_layout out;
    if (!TEX_plan_output(width, height, bytes, req->row_width, req->power_of_two, out)) {
        TEX_set_read_error("PNG image wider than its rows!", *name, "", "");
        ctx->refused = true;
        return 0;
    }
    ctx->rows = static_cast<unsigned char**>(nedmalloc(sizeof(unsigned char*) * size_t(height)));
    if (!ctx->rows) png_error(png, "Out of memory for row pointers");
    const bool clear = req->power_of_two && (out.pad > 0 || out.rows > height);
    if (!TEX_claim_output(*name, *req->data, req->capacity, out, clear, req->allocated)) {
        ctx->refused = true;
        return 0;
    }
    for (int i = 0; i < height; ++i) ctx->rows[i] = *req->data + out.row_bytes * size_t(height - 1 - i);
    png_read_image(png, ctx->rows);

    req->desc.format = format;
    req->desc.dx = width;
    req->desc.dy = height;
    req->desc.pad = out.pad;
    req->desc.has_mips = 0;
    return 1;
}

int TEX_load_png(const std::string& name, const unsigned char* begin, const unsigned char* end,
                 unsigned char*& data, size_t capacity, unsigned long format, int row_width,
                 int power_of_two, int alpha_follows_file, TEX_image_desc& desc)
{
    if (format != GL_RGB && format != GL_RGBA && format != GL_ALPHA)
        MACIBM_ALERT(0, "Illegal bits per pixel", "", "", "", t_exit);
    TEX_clear_read_error();
    if (!begin || end - begin < 8) {
        TEX_set_read_error("PING-FILE ERROR!", "File too short for a PNG", name, "");
        return 0;
    }
    if (png_sig_cmp(begin, 0, 8)) {
        TEX_set_read_error("PING-FILE ERROR!", "is_png=!png_sig_cmp(png_io_buf,0,8)", name, "");
        return 0;
    }
    png_ctx ctx;
    ctx.cursor = begin + 8;
    ctx.end = end;
    ctx.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &ctx, my_error, my_warning, nullptr, my_malloc,
                                       my_free);
    if (ctx.png) ctx.info = png_create_info_struct(ctx.png);
    if (!ctx.png || !ctx.info) {
        png_destroy_read_struct(ctx.png ? &ctx.png : nullptr, nullptr, nullptr);
        TEX_set_read_error("PING-FILE ERROR!", ctx.png ? "!info_ptr" : "!png_ptr", name, "");
        return 0;
    }
    png_request req{int(format), row_width, power_of_two, alpha_follows_file, &data, capacity, false, desc};
    int result = decode_png(&ctx, &req, &name);
    nedfree(ctx.rows);
    png_destroy_read_struct(&ctx.png, &ctx.info, nullptr);
    log_warnings(ctx, name);
    if (result) {
        desc = req.desc;
        return 1;
    }
    if (req.allocated) {
        nedfree(data);
        data = nullptr;
    }
    if (!ctx.refused) TEX_set_read_error("PNG error!", ctx.error, name, "");
    return 0;
}

// [SECTION] writing
static int encode_png(png_ctx* ctx, const TEX_image_desc* desc, const unsigned char* data, int bytes, FILE* file)
{
    png_structp png = ctx->png;
    png_infop info = ctx->info;
    if (setjmp(png_jmpbuf(png))) return 0;
    png_init_io(png, file);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, 0);
    png_set_compression_window_bits(png, 15);
    png_set_compression_method(png, 8);
    png_set_compression_buffer_size(png, 8192);
    png_set_gAMA(png, info, 1.0 / 1.8);
    const int type = bytes == 4 ? PNG_COLOR_TYPE_RGBA : bytes == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, png_uint_32(desc->dx), png_uint_32(desc->dy), 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = size_t(bytes) * size_t(desc->dx) + size_t(desc->pad);
    for (int r = 0; r < desc->dy; ++r) png_write_row(png, data + stride * size_t(desc->dy - 1 - r));
    png_write_end(png, info);
    return 1;
}

int TEX_save_png(const std::string& path, const TEX_image_desc& desc, const unsigned char* data)
{
    const int bytes = desc.format == GL_RGBA ? 4 : desc.format == GL_RGB ? 3 : desc.format == GL_ALPHA ? 1 : 0;
    if (!bytes) MACIBM_ALERT(0, "Illegal pixel format for png-write.", path, "", "", t_exit);
    const std::string full = app_path + path;
    std::string temp;
    FILE* file = TEX_begin_write(full, temp);
    if (!file) return 0;
    png_ctx ctx;
    ctx.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, my_error, my_warning);
    if (ctx.png) ctx.info = png_create_info_struct(ctx.png);
    int result = ctx.png && ctx.info ? encode_png(&ctx, &desc, data, bytes, file) : 0;
    png_destroy_write_struct(ctx.png ? &ctx.png : nullptr, ctx.info ? &ctx.info : nullptr);
    log_warnings(ctx, path);
    if (!TEX_end_write(file, temp, full, result != 0)) result = 0;
    if (!ctx.error.empty()) MACIBM_ALERT(0, "PNG error!", ctx.error, path, "", t_alert);
    return result;
}

void write_png_to_disk(std::string name, int width, int height, int bytes_per_pixel)
{
    const int bytes = bytes_per_pixel == 4 ? 4 : 3;
    if (!scratch_array || width < 1 || height < 1 || size_t(width) * size_t(height) * bytes > scratch_array_bytes)
        MACIBM_ALERT(0, "Bad write_png_to_disk call!", name, "", "", t_exit);
    TEX_image_desc desc;
    desc.format = bytes == 4 ? GL_RGBA : GL_RGB;
    desc.dx = width;
    desc.dy = height;
    TEX_save_png(name, desc, scratch_array);
}
