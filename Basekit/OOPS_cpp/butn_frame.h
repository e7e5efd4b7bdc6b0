// butn_frame: bars and panels stretched from cells of the interface sheet:
// horizontal three-slice bars (BTN_frame1: the menu bar, title bar,
// buttons, progress track and fill, slider rail and fill, field and pop-up
// boxes), the vertical bar (BTN_frame0, the scroll rail), nine-slice panels
// (BTN_frame2, types 11 to 20), the whole-window frame and sub-panels.
// The piece layout is exposed without GL (BTN_bar_pieces, BTN_panel_pieces)
// so it can be checked without drawing.
// Depends on: butn (sheet, close boxes), oglp, colr, the state cache, the
// texture bind door, mnw and stls, the alert channel for wrong calls.
// Does not: keep state between calls.
// Threads: main thread only, with the GL context current for drawing.
#pragma once

#include <string>
#include <vector>

// One quad of a sliced bar or panel: screen rectangle in layout pixels
// (window origin not added) and sheet rectangle in texels.
struct BTN_piece {
    float x0, y0, x1, y1;  // screen, px
    float s0, t0, s1, t1;  // sheet, texels (1/1024 units for panel type 20)
};

// The pieces BTN_frame1 draws for a bar, left to right; empty for a width
// too small to draw, or a type that is not a bar (0..5, 7..10).
std::vector<BTN_piece> BTN_bar_pieces(int type, float x_centre, float y_centre, float width);
// The pieces BTN_frame0 draws for the vertical bar (type 6), bottom to top.
std::vector<BTN_piece> BTN_vbar_pieces(float x_centre, float y_centre, float height);
// The pieces BTN_frame2 draws for a panel (types 11..20), row by row from
// the bottom; empty for another type.
std::vector<BTN_piece> BTN_panel_pieces(int type, float x, float y, float w, float h);

// A horizontal bar of `type` centred on (x_centre, y_centre), `width` wide,
// tinted with colour id `colour`. Another type is a fatal alert.
void BTN_frame1(int type, float x_centre, float y_centre, float width, int colour);
// The vertical bar (type 6 only), 20 px wide; the centre must be whole
// pixels. Wrong calls are fatal alerts.
void BTN_frame0(int type, float x_centre, float y_centre, float height);
// A panel around the rectangle (x, y, w, h) with its title; type 11 adds
// the close boxes in dialog windows. Another type is a fatal alert.
void BTN_frame2(int type, float x, float y, float w, float h, const std::string& title);
// The frame of the whole current window (type 11 with close boxes, else
// 12), titled with stls[0]; inner 1 adds a title bar, 21 nothing, another
// value an inner panel of that type.
void BTN_fillwin(int with_close_boxes, int inner);
// A sub-panel: a negative x or y becomes 10, a negative w or h reaches to
// 10 px from the right edge or to 28 px + reserve below the top. Writes
// where the next panel to the right and above starts.
void BTN_subwin(float reserve, int type, float x, float y, float w, float h, const std::string& title,
                float* next_x, float* next_y);
