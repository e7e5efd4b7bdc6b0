// butn: what every immediate-mode widget shares: the interface sheet the
// sprites come from, the label syntax ("left|right{?help") and label
// drawing, single sprites, hit boxes against this frame's mouse, the help
// text a widget under the mouse leaves for the tooltip, and the close boxes
// of dialog windows. Frames and panels are in butn_frame, buttons, check
// boxes and pop-up lists in butn_button, the keyboard focus in butn_focus.
// Widgets keep no objects: each call draws from its arguments and the window
// record mnw, tests this frame's mouse and returns 1 on the frame of an
// interaction.
// Depends on: oglp (quads, text, widths), colr, the state cache, the texture
// bind door, mnw and stls. Does not: load the sheet (the texture manager
// does), or act on clicks it only reports.
// Threads: main thread only, inside a frame, with the GL context current.
#pragma once

#include <string>

const int BTN_sheet_ref = 388;     // the interface sheet, 512 x 512 texels
const int BTN_atlas_ref = 389;     // the installer's button atlas (panel type 20)
const int BTN_help_entry = 1802;   // stls entry of the pending mouse-help text

// Splits a label "left|right{?help" into its three parts (overwritten): the
// last '|' and the last '{' delimit them, the one character after '{' is
// skipped. No '|': all before '{' is the left part. A '{' before the last
// '|' leaves the right part empty.
void BTN_expand_label(const std::string& label, std::string* left, std::string* right, std::string* help);

// How BTN_util_draw_label lays out a label: the number of lines (0 draws
// nothing, 1 or 2) and their texts. A label longer than 12 characters (no
// limit when it starts with '-') breaks at the ' ', '-' or '/' nearest its
// middle, unless centred (align 1); the leading '-' is never drawn.
int BTN_label_lines(const std::string& label, int align, std::string lines[2]);

// Draws one already split label text at (x, y): align 0 ends it at x, 2
// starts it at x, 1 centres it; two lines go at y + 5 and y - 5. Colour 43,
// 80 when active. Other align values draw nothing.
void BTN_util_draw_label(float x, float y, int align, const std::string& label, int active);

// Draws the sheet rectangle centred on texel (s, t) with half sizes half_w
// and half_h, one pixel per texel, centred on (x, y), tinted with colour id
// `colour` (0: the sprite's own colours).
void BTN_util_element(float x, float y, float s, float t, float half_w, float half_h, int colour);

// The mouse lies in the closed box x1..x2, y1..y2 (layout pixels).
bool BTN_mouse_in(float x1, float x2, float y1, float y2);
// This frame's click: the mouse went down inside the closed box.
bool BTN_clicked_in(float x1, float x2, float y1, float y2);
// No menu is open, so buttons and check boxes take the mouse.
bool BTN_no_menu_open();

// Leaves `help` as the pending mouse-help text for the shell's tooltip.
void BTN_set_help(const std::string& help);

// Draws the close boxes of the current window (pressed look unless 0) and
// returns 1 when the mouse went down in one of them this frame; a hit in the
// left box returns before the right box is drawn.
int BTN_zap_boxes(int pressed);
