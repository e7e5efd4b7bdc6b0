// butn: labels, single sprites, hit boxes, help text and close boxes.
#include "butn.h"

#include <cstdlib>

#include "bk_globals.h"
#include "oglp.h"
#include "OGL_state.h"

// [SECTION] labels
void BTN_expand_label(const std::string& label, std::string* left, std::string* right, std::string* help)
{
    // For "Save|Load{?Store" the bar is at 4 and the brace at 9, giving "Save", "Load" and, from
    // position 11, "Store". The label must not be one of the output strings, as it is read again
    // after they are written.
    const size_t bar = label.rfind('|');
    const size_t brace = label.rfind('{');
    const size_t B = brace == std::string::npos ? label.size() : brace;
    if (bar == std::string::npos) {
        *left = label.substr(0, B);
        right->clear();
    } else {
        *left = label.substr(0, bar);
        // A '{' before the last '|' belongs to no part of its own.
        if (B > bar) *right = label.substr(bar + 1, B - bar - 1);
        else right->clear();
    }
    // A '{' as the last character has nothing after it to skip, and substr past the end would
    // throw, so the help is cleared instead.
    if (brace == std::string::npos || brace + 2 > label.size()) help->clear();
    else *help = label.substr(brace + 2);
}

static bool is_label_break(char c) { return c == ' ' || c == '-' || c == '/'; }

// The break position of a long label, or 0 when it stays on one line.
static size_t label_break(const std::string& label)
{
    // "Reset all settings" has 18 characters and a middle of 9. The spaces at 5 and 9 compete, and
    // 9 wins. The strict comparison keeps the earlier of two equally near breaks.
    const long n = long(label.size());
    const long half = n / 2;
    long best = 0;  // position 0 stands for "no break"
    for (long p = 1; p < n; ++p)
        if (is_label_break(label[size_t(p)]) && std::labs(p - half) < std::labs(best - half)) best = p;
    // A break at the last character would leave the second line empty, so the label stays whole.
    return best == n - 1 ? 0 : size_t(best);
}

int BTN_label_lines(const std::string& label, int align, std::string lines[2])
{
    lines[0].clear();
    lines[1].clear();
    // Both lines are already cleared here, so a result of 0 never leaves old text behind.
    if (label.empty() || align < 0 || align > 2) return 0;
    const bool dash = label[0] == '-';
    const size_t limit = dash ? 9999 : 12;
    const size_t p = (align != 1 && label.size() > limit) ? label_break(label) : 0;
    if (p == 0) {
        lines[0] = label.substr(dash ? 1 : 0);
        return 1;
    }
    // The break character at p goes into neither line, whether it is a space, '-' or '/'.
    lines[0] = label.substr(dash ? 1 : 0, p - (dash ? 1 : 0));
    lines[1] = label.substr(p + 1);
    return 2;
}

void BTN_util_draw_label(float x, float y, int align, const std::string& label, int active)
{
    std::string lines[2];
    const int count = BTN_label_lines(label, align, lines);
    // OGL_string's alignment: 0 starts at x, 1 centres, 2 ends at x.
    const int text_align = align == 0 ? 2 : align == 2 ? 0 : 1;
    const int colour = active ? 80 : 43;
    for (int i = 0; i < count; ++i) {
        // A label of just "-" counts as one line but has no text left once the dash is removed.
        if (lines[i].empty()) continue;
        const float ly = count == 1 ? y : y + 5.0f - 10.0f * float(i);
        OGL_string(colour, x, ly, lines[i], 9999, charset_UI_diff_space, text_align);
    }
}

// [SECTION] sprites
void BTN_util_element(float x, float y, float s, float t, float half_w, float half_h, int colour)
{
    // Position and size are in pixels, while the sheet rectangle is scaled from texels by div_512.
    // Both use the same half sizes, which keeps the sprite at one texel per pixel.
    OGL_2dquad_d(BTN_sheet_ref, colour, 1.0f, x - half_w, y - half_h, (s - half_w) * div_512, (t - half_h) * div_512,
                 2 * half_w, 2 * half_h, 2 * half_w * div_512, 2 * half_h * div_512, al_blend);
}

// [SECTION] mouse
bool BTN_mouse_in(float x1, float x2, float y1, float y2)
{
    // The edges count as inside, so two boxes sharing an edge both report a mouse lying exactly on
    // it.
    return mnw.mouse_x >= x1 && mnw.mouse_x <= x2 && mnw.mouse_y >= y1 && mnw.mouse_y <= y2;
}

bool BTN_clicked_in(float x1, float x2, float y1, float y2)
{
    return mnw.mouse_down && BTN_mouse_in(x1, x2, y1, y2);
}

bool BTN_no_menu_open() { return mnw.open_menu < 0; }

// There is one slot, so the last widget to set help in a frame wins.
void BTN_set_help(const std::string& help) { stls[BTN_help_entry] = help; }

// [SECTION] close boxes
int BTN_zap_boxes(int pressed)
{
    const float H = mnw.nominal_h, W = mnw.nominal_w;
    const float t = pressed ? 206.0f : 187.0f;  // sheet centre of the look's cell
    // Each box is 18 wide, so the right one spans W - 25 to W - 7 and mirrors the left one's
    // margin of 7.
    const float lefts[2] = {7.0f, W - 25.0f};
    for (float x1 : lefts) {
        // Centre H - 10 with half size 9 covers H - 19 to H - 1, the same box the click test uses.
        // Change the two together.
        BTN_util_element(x1 + 9.0f, H - 10.0f, 129.0f, t, 9.0f, 9.0f, 0);
        if (BTN_clicked_in(x1, x1 + 18.0f, H - 19.0f, H - 1.0f)) return 1;
    }
    return 0;
}
