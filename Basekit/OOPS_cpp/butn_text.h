// butn_text: the widgets that take typed input: the single-line text field
// (BTN_enterstring, over the shared OGLE editor record), the number fields
// (BTN_flt_range and its adapters, BTN_display_number) and the character
// wheel (BTN_chars). Immediate mode like every widget: the caller keeps the
// value and calls again every frame; each call registers in the focus ring,
// applies the keys queued for it, draws and reports a change.
// Owns: the text fields' binding of the shared editor record (the OGLE_*
// globals below), and each widget kind's key queue and highlighted cell.
// Depends on: the OGLE engine, the focus ring (butn_focus), labels and frames
// (butn, butn_frame), oglp text and primitives, colr, mnw, stls.
// Does not: keep per-field state between frames beyond the above; keys
// queued for a field that lost the focus are dropped, never applied.
// Threads: main thread only, inside a frame, with the GL context current.
#pragma once

#include <string>

#include "OGLE.h"

// The focused text field's binding of the shared editor record.
extern int OGLE_x;                // x of the focused field, px (truncated)
extern int OGLE_y;                // y of the focused field, px (truncated)
extern int OGLE_entry_dx;         // width of the focused field, px (truncated)
extern float OGLE_dx;             // horizontal scroll of its text, px
extern float OGLE_dy;             // vertical scroll of its text, px
extern std::string* OGLE_input;   // the string being edited; null before the first focus
extern int OGLE_edit;             // the text was replaced during this call
extern const OGLE_Callbacks OGLE_cbs;  // the text field's side of the engine

// A one-line text field at (x, y) (where the text starts), width px wide,
// editing *value, cut to max_len characters after an edit. auto_focus takes
// the focus when nothing has it. Returns 1 when the text changed this call.
int BTN_enterstring(float x, float y, std::string* value, int max_len, std::string label, float width,
                    int auto_focus);
// The same over a 500-byte C buffer. Typing stops at 499 characters; a
// buffer holding no terminator in its 500 bytes is the fatal alert
// "String too long!".
int BTN_enterstring(float x, float y, char* value, int max_len, std::string label, float width,
                    int auto_focus);

// ---- number fields: `digits` 10 px cells, `decimals` of them after the point ----
// Returns 1 when a click or key changed the value this frame; the value is
// clamped into min..max and rounded to the decimals on every call.
int BTN_flt_range(float x, float y, float* value, int digits, int decimals, float min, float max,
                  std::string label);
// Range from the digits: max 9, 99.9, 999 ... (-max..max with allow_negative).
int BTN_flt(float x, float y, float* value, int digits, int decimals, int allow_negative, std::string label);
int BTN_int(float x, float y, int* value, int digits, int allow_negative, std::string label);
int BTN_int_range(float x, float y, int* value, int digits, float min, float max, std::string label);
int BTN_dob_range(float x, float y, double* value, int digits, int decimals, float min, float max,
                  std::string label);
// On the 75 x 50 grid: x = 75 i + 75 - 10 digits, y = 50 j + 25.
int BTN_fltij(float i, float j, float* value, int digits, int decimals, int allow_negative, std::string label);
int BTN_flt_rangeij(float i, float j, float* value, int digits, int decimals, float min, float max,
                    std::string label);
// The number field's box and value, read-only.
void BTN_display_number(float x, float y, float value, int digits, int decimals, const std::string& label);
// The largest value of a field of `digits` cells with `decimals` decimals
// (digits held within 1..10).
double BTN_number_max(int digits, int decimals);

// The character wheel: `cells` characters of text, each cycling through
// space, 0-9, A-Z and '-'.
void BTN_chars(float x, float y, char* text, int cells, std::string label);
// Index 0..37 of a character in the wheel's alphabet (unlisted: 1, as '0').
int BTN_chars_index(unsigned char c);
