// ins_art: the installer's embedded artwork. Owns nothing mutable: the four
// images live in the program's constant data (ins_art_data.S), 8-bit RGBA,
// bottom row first:
//   - the installer's sprite sheet (buttons, logo, globe, picture panel),
//     texture 389, rows of 1024 pixels, 753 whole rows and 568 pixels;
//   - background 1 and background 2, textures 390 and 391, 1024 x 768;
//   - the interface sheet (widget sprites, frame cells, font, colour
//     swatches), texture 388, 512 x 512.
// It hands an image to the scratch image the texture manager uploads from,
// and reads the interface colours 34 to 47 from the interface sheet.
// Depends on: bk_globals (scratch image), colr (the colour table), the
// texture manager (recall_ins_texes), the alert channel for wrong calls.
// Does not: talk to GL itself.
// Threads: main thread only (the scratch image is shared with the loaders).
#pragma once

#include <cstddef>

// The images in the order the shell's start-up registers them.
enum ins_art_id {
    art_installer = 0,  // the sprite sheet, texture 389
    art_back_1,         // texture 390
    art_back_2,         // texture 391
    art_interface,      // texture 388
    art_count
};

// One embedded image as the texture manager is to receive it.
struct ins_art_image {
    const unsigned char* data;  // RGBA bytes, bottom row first
    size_t bytes;               // bytes stored in the program
    int    width, height;       // size handed to the texture manager, px
    int    row_pixels;          // pixels from one stored row to the next
    int    tex_w, tex_h;        // the texture it becomes: powers of two, px
    int    tex_ref;             // fixed texture ref, 388..391
};

// The image with that id (0 .. art_count - 1, in load order). A bad id is a
// fatal alert.
const ins_art_image& ins_art_get(int id);

// Copies the image into the scratch image and sets scratch_dx and
// scratch_dy to its size. Rows stay row_pixels apart, and everything after
// the image up to tex_w x tex_h pixels is cleared, so the texture's unused
// texels are transparent rather than whatever the scratch held.
void ins_art_to_scratch(int id);

// Sets colours 34 to 47 of colr from the interface sheet's swatches, read
// from the scratch image, which must hold the interface sheet (as
// recall_ins_texes leaves it). 39 is the mean of 35 and 38.
void ins_art_read_colours();

// Registers the four images as textures 388 to 391, in load order, each
// through the scratch image; leaves the interface sheet in the scratch image.
void recall_ins_texes();
