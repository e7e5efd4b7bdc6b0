// ins_windows: the pieces of the installer's interface beside the main
// screen's logic: the regions of the installer's sprite sheet (buttons with
// their labels, the logo, the icon grid) and their drawing, the modal
// preferences and licence windows, the licence text, and sizes as text.
// Depends on: the texture manager's sheet 389 (registered by ins_art), the
// drawing module, the widgets and the shell's windows (for the two modal
// windows; bk_modal: a quit in a modal window ends the run as EXIT does,
// after the licence and the questions take back the install's empty
// folders, ins_tidy), the HTTP client's proxy settings, stg. Does not: change the
// installer's phase (the screen does), or write the preferences file.
// Threads: main thread only, inside a frame.
#pragma once

#include <string>

// A region of the sprite sheet, in sheet pixels (the sheet is addressed as
// 1024 x 1024: pixel (s, t) lies at texture coordinates s/1024, t/1024).
struct ins_sprite {
    float s, t, w, h;
};

const ins_sprite sprite_destination = {513, 166, 126, 22};
const ins_sprite sprite_install = {640, 166, 83, 22};
const ins_sprite sprite_exit = {780, 166, 51, 22};
const ins_sprite sprite_disagree = {832, 166, 85, 22};
const ins_sprite sprite_agree = {918, 166, 59, 22};
const ins_sprite sprite_buy_online = {822, 235, 116, 22};
const ins_sprite sprite_logo = {644, 33, 128, 86};

// Tints of interface_rect.
enum { tint_none = 0, tint_green = 1, tint_red = 2 };

// The sheet rows a button shows: its own look, the hover look h + 1 rows
// lower when the pointer is on it, the pressed look 2 x (h + 1) lower while
// the button is also held. Returns the bottom row.
float INS_sprite_bottom(float t, float h, int hover, int pointer_inside, int held);

// The region of icon i of the sheet's 64 x 64 grid.
ins_sprite INS_icon_region(int i);

// Draws the sheet region (s, t, w, h) at (x, y), w x h, and returns 1 when
// the mouse went down this frame inside it (edges included).
int interface_rect(float x, float y, float s, float t, float w, float h, int hover, int tint);
int interface_sprite(float x, float y, const ins_sprite& r, int hover, int tint);
// Icon i at (x, y), no hover, no tint.
int interface_icon(float x, float y, int i);

// The modal preferences window (window 2); returns when it is closed.
void handle_prefs();

// The HTTP client's numeric proxy port from the typed one (0 when it is
// not a port number); an empty typed port changes nothing.
void INS_take_proxy_port();

// The licence agreement: 1 when the user agrees (now, or earlier in this
// run), 0 when the user disagrees or the window could not open.
int handle_EULA();
// The licence answer of this run (tests put it back).
void INS_forget_licence_answer();

// The question window about a changed file (window 997): its modal loop;
// the answer, or cancel when the window is taken away.
struct cho_question;
int INS_question_window(const cho_question& question);

// Draws and presents the panel that shows the directory being read.
struct dir_progress_panel;
void INS_draw_reading_panel(const dir_progress_panel& panel);

// The licence agreement's paragraphs, drawn one after the other.
const char* const* INS_licence_paragraphs(int* count);

// Kilobytes (of 1000 bytes) as text: "12.3 Meg" below 1000 megabytes, else
// "1.2 Gig" (also for a value that is not a number); the further decimals
// are cut.
void set_size_str(double kilobytes, std::string* out);
// The same, except that below a tenth of a megabyte it is whole kilobytes
// ("24 KB", cut), so a small size never reads "0.0 Meg".
std::string INS_size_text(double kilobytes);

// A value given in tenths as text with one decimal, its further decimals
// cut, as flt_to_str writes it with `digits` places (" 7.5", "12.3",
// "100.0"). The cut is made in double, forgiving only the last bits a
// division and a multiplication may take off a whole tenth: flt_to_str
// cuts a float, and the float nearest a tenth may lie below it (12.4f), or
// a value just under a tenth round up to it (99.99999 to 100).
std::string INS_tenths_text(double tenths, int digits);
