// butn_text_num: the number fields and the character wheel.
//
// NOTE: a number field edits its value in whole units of its last decimal
// (tenths for one decimal): typed digits, arrows and rounding work on a
// 64-bit count of those units, so 2.3 held as a float (2.2999...) still
// shows 3 in its tenths, and ten-digit values do not overflow.

#include "butn_text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "bk_globals.h"
#include "butn.h"
#include "butn_frame.h"
#include "butn_text_queue.h"
#include "oglp.h"

// [SECTION] types and state

namespace {

// Each widget call runs one cycle: register in the focus ring, drain the queued keys, apply mouse
// steps, store the result in the caller's variable and draw. Number fields hold the value as an
// integer count for the length of the call, while the wheel edits the caller's characters in
// place. The integer, double and grid forms convert their arguments and end in the same float
// field. Widgets of one kind share one highlighted cell and one queue, so the cell index is
// clamped to the current widget's size before it is used.
const int kMaskNumber = 0xD0;  // navigation, digits, signs
const int kMaskWheel = 0x1F0;  // navigation, letters, digits, signs, other printable
const int kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40;
const int kMaxDigits = 15;                 // cells a field can have: 10^15 units stay exact in a double
// Stays below 2^53 (about 9.007e15), so each count converts to double and back without loss.
const int64_t kMaxUnits = 9000000000000000LL;
const char kWheelSymbols[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-";
const int kWheelCount = 38;

// The highlighted cell and key queue of one widget kind.
struct typing_state {
    int hot_digit = 0;     // highlighted cell, 0 leftmost
    BTN_key_queue queue;
};
typing_state num;    // every number field
typing_state wheel;  // every character wheel

// [SECTION] internal helpers

int64_t pow10i(int n)
{
    // A zero or negative n gives 1. Callers hold n to 15 or less, well inside 64 bits.
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The value as a count of units of 10^-decimals, rounded half away from zero.
int64_t to_units(double v, int decimals)
{
    double q = v * (double)pow10i(decimals);
    // NaN and huge values are caught before the cast, because converting a double that does not
    // fit int64_t is undefined.
    if (std::isnan(q)) return 0;
    // Half a unit away from zero, then truncation: 2.3f with one decimal is 22.9999995, becomes
    // 23.4999995 and is cut to 23; -2.3f gives -23.
    q += q >= 0 ? 0.5 : -0.5;
    if (q > (double)kMaxUnits) return kMaxUnits;
    if (q < -(double)kMaxUnits) return -kMaxUnits;
    return (int64_t)q;
}

double from_units(int64_t u, int decimals)
{
    return (double)u / (double)pow10i(decimals);
}

int wrap_cell(int hot, int cells)
{
    // Stepping left from cell 0 lands on the last cell, and stepping right from the last lands on
    // cell 0.
    if (hot < 0) return cells - 1;
    if (hot >= cells) return 0;
    return hot;
}

int to_int(float f)
{
    if (std::isnan(f)) return 0;
    // 2147483647 is not a float; the literal rounds to 2^31, so this test catches each value too
    // large for the cast below.
    if (f >= 2147483647.0f) return INT_MAX;
    if (f <= -2147483648.0f) return INT_MIN;
    return (int)f;
}

// A number field's geometry and value during one call.
struct number_field {
    // BTN_flt_range fills these members by position, so their order must match its braces.
    float x, y;
    int digits, decimals;
    float min, max;
    int64_t units;
    bool changed = false;

    // Units of cell k: 10^(digits - 1 - k).
    int64_t place(int k) const { return pow10i(digits - 1 - k); }

    void key(int ch, int vkey)
    {
        if (vkey == kVkLeft || vkey == kVkRight)
            num.hot_digit = wrap_cell(num.hot_digit + (vkey == kVkLeft ? -1 : 1), digits);
        // The cell may have been left by a longer field; outside this range place() would get a
        // wrong exponent.
        int hot = std::min(std::max(num.hot_digit, 0), digits - 1);
        if (vkey == kVkUp || vkey == kVkDown) {
            // Adding a whole place carries into its neighbours: 19.9 stepped up in the tenths cell
            // becomes 20.0. The range is applied later, in BTN_flt_range.
            units += vkey == kVkUp ? place(hot) : -place(hot);
            changed = true;
        }
        if (ch >= '0' && ch <= '9') {
            // The digit is replaced in the magnitude and the sign put back, since % on a negative
            // count would give a negative digit.
            bool negative = units < 0;
            int64_t u = negative ? -units : units;
            int64_t p = place(hot);
            // Removes the old digit and puts in the new one: 123 units with the middle cell hot
            // and '7' typed adds (7 - 2) * 10, giving 173.
            u += (ch - '0' - (u / p) % 10) * p;
            units = negative ? -u : u;
            // Typing moves on to the next cell, so a number can be entered left to right.
            num.hot_digit = wrap_cell(hot + 1, digits);
            changed = true;
        }
        if (ch == '+' && min < 0) {
            units = units < 0 ? -units : units;
            changed = true;
        }
        if (ch == '-' && max >= 0) {
            units = units > 0 ? -units : units;
            changed = true;
        }
    }

    bool on_row() const { return BTN_mouse_in(x, x + 10.0f * digits, y - 2, y + 8); }

    // Hover: cursor, help; a click above or below the row steps one cell.
    void mouse(const std::string& help)
    {
        // The active band reaches past the row on both sides to take in the arrows.
        if (!BTN_no_menu_open() || !BTN_mouse_in(x, x + 10.0f * digits, y - 18, y + 24)) return;
        const bool up = mnw.mouse_y > y + 3;
        mnw.cursor_kind = up ? 13 : 14;
        if (on_row()) BTN_set_help(help);
        // A click on the row itself picks the cell in BTN_flt_range and must not step the value
        // too.
        if (!mnw.mouse_down || on_row()) return;
        for (int k = 0; k < std::min(digits, 10); k++) {
            if (mnw.mouse_x >= x + 10.0f * k && mnw.mouse_x <= x + 10.0f * k + 10) {
                units += up ? place(k) : -place(k);
                changed = true;
                // Neighbouring cells share their edge; returning here lets a click on it step only
                // the left one.
                return;
            }
        }
    }
};

// The up and down arrows above and below each cell.
void draw_arrows(float x, float y, int cells)
{
    for (int k = 0; k < cells; k++) {
        float cx = x + 10.0f * k + 6;
        BTN_util_element(cx, y - 10, 90, 187, 7, 9, 0);
        BTN_util_element(cx, y + 18, 90, 206, 7, 9, 0);
    }
}

void draw_highlight(float x, float y, int hot)
{
    OGL_fillrect(8, 1, x + 10.0f * hot + 2, y - 2, 9, 11);
}

}  // namespace

// [SECTION] number fields

double BTN_number_max(int digits, int decimals)
{
    digits = std::min(std::max(digits, 1), 10);
    // For 3 digits and 1 decimal: 10 - 0.01 = 9.99, times 100 / 10, gives 99.9.
    double nines = 10.0 - std::pow(10.0, -(digits - 1));  // 9, 9.9, 9.99 ...
    return std::pow(10.0, digits - 1) / std::pow(10.0, decimals) * nines;
}

int BTN_flt_range(float x, float y, float* value, int digits, int decimals, float min, float max,
                  std::string label)
{
    digits = std::min(std::max(digits, 1), kMaxDigits);
    decimals = std::min(std::max(decimals, 0), kMaxDigits);
    const int id = BTN_focus_id(x, y);
    const bool clicked = BTN_no_menu_open() && BTN_clicked_in(x, x + 10.0f * digits, y - 2, y + 8);
    // The cell is set before the keys are read, so keys handled in this call act on the clicked
    // cell.
    if (clicked) num.hot_digit = (int)((mnw.mouse_x - 2 - x) / 10);
    const bool focused = num.queue.register_focus(id, kMaskNumber, clicked) != 0;
    if (focused) num.hot_digit = std::min(std::max(num.hot_digit, 0), digits - 1);

    number_field f{x, y, digits, decimals, min, max, to_units(*value, decimals)};
    // The queue is read even without focus, which removes this field's stale entries without
    // applying them.
    num.queue.read(id, focused, [&](int ch, int vkey, int) { f.key(ch, vkey); });

    std::string left, right, help;
    BTN_expand_label(label, &left, &right, &help);
    f.mouse(help);

    double v = from_units(f.units, decimals);
    // Clamping follows all keys and clicks, so a number may pass outside the range between two
    // keys of one call.
    if (std::isnan(v) || v < min) v = min;
    if (v > max) v = max;
    *value = (float)from_units(to_units(v, decimals), decimals);

    BTN_frame1(9, x + 5.0f * digits - 1, y + 3, 10.0f * digits + 15, 0);
    draw_arrows(x, y, digits);
    BTN_util_draw_label(x - 12, y, 0, left, 0);
    BTN_util_draw_label(x + 10.0f * digits + 12, y, 2, right, 0);
    if (focused) draw_highlight(x, y, num.hot_digit);
    OGL_number(45, x + 3, y, *value, digits, decimals, charset_UI_fixed_space);
    // Reports that a key or click acted, even when clamping brought back the former value.
    return f.changed ? 1 : 0;
}

int BTN_flt(float x, float y, float* value, int digits, int decimals, int allow_negative, std::string label)
{
    float max = (float)BTN_number_max(digits, decimals);
    return BTN_flt_range(x, y, value, digits, decimals, allow_negative ? -max : 0, max, label);
}

int BTN_int(float x, float y, int* value, int digits, int allow_negative, std::string label)
{
    float f = (float)*value;
    int r = BTN_flt(x, y, &f, digits, 0, allow_negative, label);
    *value = to_int(f);
    return r;
}

int BTN_int_range(float x, float y, int* value, int digits, float min, float max, std::string label)
{
    float f = (float)*value;
    int r = BTN_flt_range(x, y, &f, digits, 0, min, max, label);
    *value = to_int(f);
    return r;
}

int BTN_dob_range(float x, float y, double* value, int digits, int decimals, float min, float max,
                  std::string label)
{
    float f = (float)*value;
    int r = BTN_flt_range(x, y, &f, digits, decimals, min, max, label);
    // Written back only after input, so an untouched double keeps the precision that the float
    // copy lacks.
    if (r) *value = f;
    return r;
}

int BTN_fltij(float i, float j, float* value, int digits, int decimals, int allow_negative, std::string label)
{
    // Subtracting the cells' width puts the right edge at 75 * i + 75 for any digit count, so
    // fields in a column line up on the right.
    return BTN_flt(75 * i + 75 - 10.0f * digits, 50 * j + 25, value, digits, decimals, allow_negative, label);
}

int BTN_flt_rangeij(float i, float j, float* value, int digits, int decimals, float min, float max,
                    std::string label)
{
    return BTN_flt_range(75 * i + 75 - 10.0f * digits, 50 * j + 25, value, digits, decimals, min, max, label);
}

void BTN_display_number(float x, float y, float value, int digits, int decimals, const std::string& label)
{
    std::string left, right, help;
    BTN_expand_label(label, &left, &right, &help);
    BTN_frame1(9, x + 5.0f * digits - 1, y + 3, 10.0f * digits + 15, 0);
    BTN_util_draw_label(x - 12, y, 0, left, 0);
    BTN_util_draw_label(x + 10.0f * digits + 12, y, 2, right, 0);
    OGL_number(45, x + 4, y, value, digits, decimals, charset_UI_fixed_space);
}

// [SECTION] character wheel

int BTN_chars_index(unsigned char c)
{
    // The indices must follow the order of kWheelSymbols: space 0, '0' 1, '1' 2, 'A' 11, '-' 37.
    // Lower case shares the capitals' indices.
    if (c == ' ') return 0;
    if (c >= '1' && c <= '9') return 2 + (c - '1');
    if (c >= 'A' && c <= 'Z') return 11 + (c - 'A');
    if (c >= 'a' && c <= 'z') return 11 + (c - 'a');
    if (c == '-') return 37;
    return 1;
}

namespace {

char wheel_step(char c, int step)
{
    // Adding the count keeps the sum from going negative: a step of -1 from space gives 37, the
    // '-'.
    int i = (BTN_chars_index((unsigned char)c) + step + kWheelCount) % kWheelCount;
    return kWheelSymbols[i];
}

void wheel_key(char* text, int cells, int ch, int vkey)
{
    // A reference, so moves made here persist in the shared state until the next frame.
    int& hot = wheel.hot_digit;
    hot = std::min(std::max(hot, 0), cells - 1);
    if (vkey == kVkLeft || vkey == kVkRight) {
        hot = wrap_cell(hot + (vkey == kVkLeft ? -1 : 1), cells);
    } else if (vkey == kVkUp || vkey == kVkDown) {
        // Up goes back through the alphabet ('B' to 'A'), the same direction as a click above the
        // cell.
        text[hot] = wheel_step(text[hot], vkey == kVkUp ? -1 : 1);
    } else if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '-' ||
               ch == ' ') {
        // Letters are stored as capitals, the only case the wheel's alphabet holds.
        text[hot] = (char)(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
        hot = wrap_cell(hot + 1, cells);
    }
}

void wheel_cells(float x, float y, char* text, int cells, const std::string& help)
{
    const bool row_click = BTN_no_menu_open() && BTN_clicked_in(x, x + 10.0f * cells, y - 2, y + 8);
    bool stepped = false;
    for (int k = 0; k < cells; k++) {
        const float x1 = x + 10.0f * k, x2 = x1 + 10;
        // Drawn before the step below, so a clicked cell shows its new character on the next
        // frame.
        OGL_string(45, x1 + 2, y, std::string(1, text[k]), 9999, charset_UI_diff_space, 0);
        if (BTN_mouse_in(x1, x2, y - 2, y + 8)) BTN_set_help(help);
        // One click steps one cell at most, and a click on the row only selects.
        if (stepped || !mnw.mouse_down || row_click || !BTN_no_menu_open() || !BTN_mouse_in(x1, x2, y - 18, y + 24))
            continue;
        const bool up = mnw.mouse_y > y + 3;
        mnw.cursor_kind = up ? 13 : 14;
        text[k] = wheel_step(text[k], up ? -1 : 1);
        stepped = true;
    }
}

}  // namespace

void BTN_chars(float x, float y, char* text, int cells, std::string label)
{
    // Without cells, the clamps to cells - 1 would yield -1 as an index.
    if (!text || cells <= 0) return;
    const int id = BTN_focus_id(x, y);
    const bool clicked = BTN_no_menu_open() && BTN_clicked_in(x, x + 10.0f * cells, y - 2, y + 8);
    if (clicked) wheel.hot_digit = (int)((mnw.mouse_x - x) / 10);
    const bool focused = wheel.queue.register_focus(id, kMaskWheel, clicked) != 0;
    if (focused) wheel.hot_digit = std::min(std::max(wheel.hot_digit, 0), cells - 1);
    wheel.queue.read(id, focused, [&](int ch, int vkey, int) { wheel_key(text, cells, ch, vkey); });

    std::string left, right, help;
    BTN_expand_label(label, &left, &right, &help);
    BTN_frame1(9, x + 5.0f * cells + 1, y + 3, 10.0f * cells + 11, 0);
    draw_arrows(x, y, cells);
    BTN_util_draw_label(x - 6, y, 0, left, 0);
    if (focused) draw_highlight(x, y, wheel.hot_digit);
    wheel_cells(x, y, text, cells, help);
}
