// oglp: the drawing module: bitmap-font text (oglp_text.cpp), the flat
// primitives, viewport, clipping, blending modes and frame swap
// (oglp_2d.cpp), texts with a box behind them (oglp_boxed.cpp), and the
// 3-D primitives, background tiles and screenshot (oglp_3d.cpp). Coordinates are layout pixels, origin bottom left, y up;
// the layout calls add the current window's 2-D origin (mnw.origin_x/y).
// Every call states its full GL state through OGL_setstate, colours by the
// colour-id rule of colr and brackets its own glBegin/glEnd, except
// OGL_char, which emits into the caller's GL_QUADS batch.
// Owns: the global oglp (glyph scale) and the glyph width table. Depends
// on: the state cache, colr, the texture-bind door OGL_texbind, the camera
// zcam, mnw and ren, the platform swap; the boxed texts on the widgets'
// label and frame drawing; the background tiles and the screenshot on the
// texture manager, the image readers and the PNG writer. Does not: load
// textures, except the background tiles.
// Threads: main thread only, with the window's GL context current.
#pragma once

#include <string>

// The drawing module's record.
struct oglp_class {
    float glyph_scale = 1.0f;  // above 1 scales glyph quads (not their texels)
    int   back_dx = 0, back_dy = 0;  // background picture size, px (0..2048); 0 until loaded
    int   shot = -1;                 // number of the last screenshot file tried; -1 at start
};
extern oglp_class oglp;

// Charsets.
enum {
    charset_UI_diff_space = 100,   // proportional interface font, texture 388
    charset_UI_fixed_space = 102,  // the same glyphs 10 px apart
    charset_UI_menus_KOR = 103,    // 13 x 13 cells 15 px apart, texture 392
};

const float div_512 = 1.0f / 512.0f;  // texels of the 512 x 512 interface sheet to texture units

// Advance in pixels of each byte (2..11; 0 for bytes without a glyph).
// The one width table for drawing, the widgets' measuring and menu widths.
extern const unsigned char* const OGL_char_adv;
// Sum of the advances of a text, px.
int OGL_text_width(const std::string& text);

// ---- text ----
// Sets up a charset: GL state, colour, font texture; writes the cell origin
// and size in texels and returns the fixed advance (0: proportional). A bad
// charset is a fatal alert.
int OGL_strtex(int charset, int colour, float* s0, float* t0, float* cell_w, float* cell_h);
// One glyph quad at window coordinates, inside the caller's GL_QUADS batch.
void OGL_char(float x, float y, float s0, float t0, float cell_w, float cell_h, int code, int charset);
// One line at window coordinates; align 1 centres on x, 2 ends at x.
void str_one_line(int colour, float x, float y, const std::string& text, int charset, int align);
// Text at layout coordinates, on one line (width <= 0 or >= 9999) or wrapped
// at width, 10 px per line; returns the y of a following line.
float OGL_string(int colour, float x, float y, const std::string& text, float width, int charset, int align);
// A number with `digits` places, `decimals` of them after the point.
void OGL_number(int colour, float x, float y, float value, int digits, int decimals, int charset);
// The text OGL_number draws in the proportional charsets: the sign, then the
// digits with point and thousands commas, or "d.ddxe" when it does not fit.
std::string OGL_number_text(float value, int digits, int decimals);

// ---- 2-D primitives (layout coordinates) ----
void OGL_line(int colour, float alpha, float x1, float y1, float x2, float y2);
void OGL_fillrect(int colour, float alpha, float x, float y, float w, float h);
void OGL_framerect(int colour, float alpha, float x, float y, float w, float h);
void OGL_grayrect(float x1, float y1, float x2, float y2, float alpha);
void OGL_fillcircle(int colour, float cx, float cy, float r);
void OGL_framecircle(int colour, float cx, float cy, float r);
void OGL_arc(int colour, float cx, float cy, float r1, float r2, float a1, float a2);
// A quad through four corners (x, y, s, t each) with the texture ref bound
// on unit 0 when tex > 0.
void OGL_2dquad(int tex, int colour, float alpha, float x1, float y1, float s1, float t1, float x2, float y2,
                float s2, float t2, float x3, float y3, float s3, float t3, float x4, float y4, float s4,
                float t4, int units, int alpha_mode);
// Emits the four vertices of an axis-parallel textured rectangle into the
// caller's GL_QUADS batch: (s, t) at (x, y), then up, right, down.
void OGL_quad_st(float x, float y, float w, float h, float s, float t, float ds, float dt);
// An axis-parallel textured quad at (x, y), w x h, texture (s, t) + (ds, dt).
void OGL_2dquad_d(int tex, int colour, float alpha, float x, float y, float s, float t, float w, float h,
                  float ds, float dt, int alpha_mode);
// The whole window in colour 34.
void OGL_plot_back_col();

// ---- texts with a box (layout coordinates) ----
// The text centred on x over a half-transparent gray box, charset 100.
void OGL_gray_string(int colour, float x, float y, const std::string& text);
// The text in the widgets' text-field box centred on (x, y + 3), with the
// left and right parts of the widget label beside the box.
void OGL_boxed_string(float x, float y, const std::string& label, const std::string& text, int charset, int colour);

// ---- 3-D primitives (inside the caller's projection; no GL state, no colour) ----
// Texture coordinate pairs of the quads.
extern const float st00[2], st01[2], st10[2], st11[2];
// Two vertices, inside the caller's GL_LINES batch.
void OGL_3dline(float x1, float y1, float z1, float x2, float y2, float z2);
// The quad's normal, then p1..p4 with st11, st10, st00, st01, inside the
// caller's GL_QUADS batch.
void OGL_3dquad(const float* p1, const float* p2, const float* p3, const float* p4);
// The same normal, then p1 (s1, t1), p2 (s1, t2), p3 (s2, t2), p4 (s2, t1).
void OGL_3dquad_st(const float* p1, const float* p2, const float* p3, const float* p4, float s1, float t1,
                   float s2, float t2);
// A box standing on (x, y, z), w x h x d, turned a degrees about z.
void OGL_cube(float x, float y, float z, float w, float h, float d, float s1, float s2, float t1, float t2, float a);
// A wheel of radius r, 2 r wide, on the x axis around (x, y, z).
void OGL_disc(float x, float y, float z, float r);

// ---- background picture and screenshot ----
const int oglp_back_tile_ref = 423;  // tiles 423..438: 423 + 4 x row + column, row 0 at the bottom
// Before the first window only: reads "Resources/bitmaps/intro.png" (at most
// 2048 x 2048) and makes the sixteen 512 x 512 tiles. A missing, damaged or
// too large picture is the fatal mis-installed alert.
void OGL_make_back_tex();
// Draws the tiles behind the current window (window pixels).
void OGL_plot_back_tex();
// Reads the window's centred pixels (at most 2048 x 2048) into the scratch
// image as RGB; with save, also writes them to the next free
// "screenshot_N.png".
void OGL_screenshot(int save);

// ---- window and frame ----
void OGL_viewport(int mode, float left, float vp_left, float bottom, float vp_bottom, float right,
                  float vp_right, float znear, float top, float vp_top, float zfar, float divisor,
                  int keep_aspect);
void OGL_screensize(int mode, float x1, float y1, float x2, float y2);
void OGL_pix_specs(int unused);
void OGL_scissors(float x, float y, float w, float h);
void OGL_scissors_end();
void OGL_glow_colors();  // additive blending
void OGL_nrml_colors();  // normal blending
void OGL_poly_offset(int n);
void OGL_setspec(float s);
// Ends the frame: the end-of-frame colour, then the swap.
void OGL_sbuff();
// Ends a frame that is not shown the same way, without the swap (and
// without a flush: the caller decides).
void OGL_sbuff_unswapped();
void OGL_printer();
