// ins_art: the installer's embedded artwork.
#include "ins_art.h"

#include <cstring>
#include <string>

#include "bk_alert.h"
#include "bk_globals.h"
#include "colr.h"
#include "tman.h"

// [SECTION] the embedded data
extern "C" {
extern const unsigned char t_installer_dat[], t_installer_dat_end[];
extern const unsigned char t_ins_back_1_dat[], t_ins_back_1_dat_end[];
extern const unsigned char t_ins_back_2_dat[], t_ins_back_2_dat_end[];
extern const unsigned char t_interface_dat[], t_interface_dat_end[];
}

namespace {

const ins_art_image* images()
{
    // NOTE: the sprite sheet is handed over as 1010 x 764 while its rows are
    // 1024 pixels long; the texture manager rounds both up to 1024 and
    // uploads rows of 1024, so sheet pixel (s, t) lands on (s/1024, t/1024).
    static const ins_art_image table[art_count] = {
        {t_installer_dat, size_t(t_installer_dat_end - t_installer_dat), 1010, 764, 1024, 1024, 1024, 389},
        {t_ins_back_1_dat, size_t(t_ins_back_1_dat_end - t_ins_back_1_dat), 1024, 768, 1024, 1024, 1024, 390},
        {t_ins_back_2_dat, size_t(t_ins_back_2_dat_end - t_ins_back_2_dat), 1024, 768, 1024, 1024, 1024, 391},
        {t_interface_dat, size_t(t_interface_dat_end - t_interface_dat), 512, 512, 512, 512, 512, 388},
    };
    return table;
}

// Swatch pixels of the interface sheet: colour id, column, stored row.
struct swatch {
    int id, col, row;
};
const swatch swatches[] = {
    {34, 319, 155}, {35, 319, 147}, {36, 319, 139}, {37, 319, 131}, {38, 319, 123},
    {40, 319, 115}, {41, 319, 107}, {42, 319, 99},  {43, 319, 91},  {45, 319, 83},
    {46, 319, 75},  {47, 319, 67},  {44, 395, 115},
};

}  // namespace

// [SECTION] access
const ins_art_image& ins_art_get(int id)
{
    if (id < 0 || id >= art_count) {
        MACIBM_ALERT(0, "Bad ins_art_get call!", "image " + std::to_string(id), "", "", t_exit);
        id = art_interface;  // not reached: the fatal alert ends the program
    }
    return images()[id];
}

// [SECTION] scratch image
void ins_art_to_scratch(int id)
{
    const ins_art_image& im = ins_art_get(id);
    const size_t texture_bytes = size_t(im.tex_w) * size_t(im.tex_h) * 4;
    if (scratch_array == nullptr || texture_bytes > scratch_array_bytes || im.bytes > texture_bytes) {
        MACIBM_ALERT(0, "Bad ins_art_to_scratch call!", "image " + std::to_string(id), "", "", t_exit);
        return;
    }
    std::memcpy(scratch_array, im.data, im.bytes);
    std::memset(scratch_array + im.bytes, 0, texture_bytes - im.bytes);
    scratch_dx = im.width;
    scratch_dy = im.height;
}

// [SECTION] interface colours
void ins_art_read_colours()
{
    const ins_art_image& sheet = ins_art_get(art_interface);
    if (scratch_array == nullptr || scratch_dx != sheet.width || scratch_dy != sheet.height) {
        MACIBM_ALERT(0, "Bad ins_art_read_colours call!", "the scratch image holds no interface sheet", "", "",
                     t_exit);
        return;
    }
    for (const swatch& s : swatches) {
        const unsigned char* p = scratch_array + (size_t(s.row) * size_t(sheet.row_pixels) + size_t(s.col)) * 4;
        colr.assign(s.id, p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    }
    const float* c35 = colr.colours[35];
    const float* c38 = colr.colours[38];
    colr.assign(39, (c35[0] + c38[0]) * 0.5f, (c35[1] + c38[1]) * 0.5f, (c35[2] + c38[2]) * 0.5f);
}

// [SECTION] registration
void recall_ins_texes()
{
    for (int id = 0; id < art_count; ++id) {
        ins_art_to_scratch(id);
        tman.load_texture(4, ins_art_get(id).tex_ref, 0x502, 100, "scratch_array:hardwired textures");
    }
}
