// oglp_boxed: texts with a box behind them: a text centred on a point over
// a half-transparent gray box, and a text shown in the widgets' text-field
// box with a label on either side.
#include "oglp.h"

#include "butn.h"
#include "butn_frame.h"

// [SECTION] internal helpers
// The width of the text-field box for a text in a charset, px.
static float boxed_width(const std::string& text, int charset)
{
    if (charset == charset_UI_fixed_space) return 10.0f * float(text.size()) + 7;
    if (charset == charset_UI_diff_space) return float(OGL_text_width(text)) + 7;
    return 100;
}

// [SECTION] boxed texts
void OGL_gray_string(int colour, float x, float y, const std::string& text)
{
    const float h = float(OGL_text_width(text)) / 2;
    OGL_grayrect(x - h - 2, y - 2, x + h + 2, y + 8, 0.5f);
    OGL_string(colour, x - h, y, text, 9999.0f, charset_UI_diff_space, 0);
}

void OGL_boxed_string(float x, float y, const std::string& label, const std::string& text, int charset, int colour)
{
    std::string left, right, help;
    BTN_expand_label(label, &left, &right, &help);
    const float w = boxed_width(text, charset);
    BTN_frame1(9, x, y + 3, w, 0);
    BTN_util_draw_label(x - w / 2 - 8, y, 0, left, 0);
    BTN_util_draw_label(x + w / 2 + 8, y, 2, right, 0);
    OGL_string(colour, x - w / 2 + 4, y, text, 9999.0f, charset, 0);
}
