// butn_text: the single-line text field over the shared editor record.

#include "butn_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "bk_alert.h"
#include "bk_globals.h"
#include "butn.h"
#include "butn_frame.h"
#include "butn_text_queue.h"
#include "colr.h"
#include "oglp.h"

// [SECTION] globals

int OGLE_x = 0;
int OGLE_y = 0;
int OGLE_entry_dx = 0;
float OGLE_dx = 0;
float OGLE_dy = 0;
std::string* OGLE_input = nullptr;
int OGLE_edit = 0;

namespace {

const float kLineHeight = 11.0f;  // px of the interface font's line
const int kMaskText = 0x1F4;      // delete, navigation, letters, digits, signs, printable
const int kBufferSize = 500;      // the C-buffer form's buffer, terminator included

// What the text fields share between frames.
struct text_field_state {
    OGLE_Rec* ogle = nullptr;   // the one editor record, made on the first call
    int focused_field_id = 0;   // focus id the record last served; 0 none
    BTN_key_queue queue;        // keys of all text fields
};
text_field_state tf;

// [SECTION] editor callbacks

float advance(char c)
{
    return OGL_char_adv[(unsigned char)c];
}

void OGLE_GetVisibleBounds(OGLE_Rec*, float b[4])
{
    b[0] = (float)OGLE_x;
    b[1] = (float)OGLE_y - 2;
    b[2] = (float)(OGLE_x + OGLE_entry_dx);
    b[3] = (float)OGLE_y - 2 + kLineHeight;
}

float OGLE_MeasureString(OGLE_Rec*, const char* b, const char* e)
{
    float w = 0;
    for (; b < e; b++) w += advance(*b);
    return w;
}

// NOTE: the wrap width is 1024 px past the field plus the text's own width,
// so however long the text grows it stays on one line.
void OGLE_GetLogicalBounds(OGLE_Rec* rec, float b[4])
{
    OGLE_GetVisibleBounds(rec, b);
    float text_w = OGLE_input ? OGLE_MeasureString(rec, OGLE_input->data(), OGLE_input->data() + OGLE_input->size()) : 0;
    b[0] -= OGLE_dx;
    b[1] -= OGLE_dy;
    b[2] += 1024 + text_w - OGLE_dx;
    b[3] -= OGLE_dy;
}

void OGLE_SetLogicalHeight(OGLE_Rec*, float) {}

void OGLE_ScrollTo(OGLE_Rec*, const float o[2])
{
    OGLE_dx = o[0];
    OGLE_dy = o[1];
}

void OGLE_GetText(OGLE_Rec*, const char** b, const char** e)
{
    static const char empty[1] = {0};
    *b = OGLE_input ? OGLE_input->data() : empty;
    *e = *b + (OGLE_input ? OGLE_input->size() : 0);
}

void OGLE_ReplaceTextFunc(OGLE_Rec*, int start, int end, const char* b, const char* e)
{
    OGLE_edit = 1;
    if (!OGLE_input) return;
    std::string& s = *OGLE_input;
    size_t from = std::min((size_t)std::max(start, 0), s.size());
    size_t to = std::min(std::max((size_t)std::max(end, 0), from), s.size());
    if (b && e > b)
        s.replace(from, to - from, b, (size_t)(e - b));
    else
        s.erase(from, to - from);
}

float OGLE_GetLineHeight(OGLE_Rec*)
{
    return kLineHeight;
}

int OGLE_FitStringFwd(OGLE_Rec*, const char* b, const char* e, float width)
{
    if (b >= e || width <= 0) return 0;
    int n = 0;
    for (const char* p = b; p < e; p++) {
        n++;
        width -= advance(*p);
        if (width <= 0) break;
    }
    return n;
}

int OGLE_FitStringRev(OGLE_Rec*, const char* b, const char* e, float width)
{
    if (b >= e) return 0;
    int n = 0;
    for (const char* p = e; p > b; p--) {
        n++;
        width -= advance(p[-1]);
        if (width <= 0) break;
    }
    return n;
}

// The engine places line i at its bottom edge; the font's text sits 2 px
// above it, so the first line lands where the field draws its text. Lines
// after the first (a line break in the caller's string) are drawn below it,
// outside the clip, instead of over it.
void OGLE_DrawString(OGLE_Rec*, const char* b, const char* e, float x, float y)
{
    OGL_string(45, x, y + 2, std::string(b, e), 9999, charset_UI_diff_space, 0);
}

void OGLE_DrawSelection(OGLE_Rec*, const float box[4])
{
    if (box[0] == box[2])
        OGL_line(45, colr.pulse, box[0], box[1], box[2], box[3]);
    else
        OGL_fillrect(8, 1, box[0], box[1], box[2] - box[0], box[3] - box[1]);
}

const char* OGLE_WordBreak(OGLE_Rec*, const char* b, const char* e)
{
    while (b < e && std::isspace((unsigned char)*b)) b++;
    while (b < e && !std::isspace((unsigned char)*b)) b++;
    return b;
}

}  // namespace

const OGLE_Callbacks OGLE_cbs = {
    OGLE_GetVisibleBounds, OGLE_GetLogicalBounds, OGLE_SetLogicalHeight, OGLE_ScrollTo,     OGLE_GetText,
    OGLE_ReplaceTextFunc,  OGLE_GetLineHeight,    OGLE_MeasureString,    OGLE_FitStringFwd, OGLE_FitStringRev,
    OGLE_DrawString,       OGLE_DrawSelection,    OGLE_WordBreak};

// [SECTION] the text field

namespace {

// Binds the shared record to the focused field and feeds it the mouse.
void serve_focused(int id, float x, float y, std::string* value, float width, bool clicked)
{
    OGLE_x = (int)x;
    OGLE_y = (int)y;
    OGLE_entry_dx = (int)width;
    OGLE_input = value;
    if (id != tf.focused_field_id) {
        OGLE_dx = OGLE_dy = 0;
        if (!clicked) OGLE_SetSelection(tf.ogle, 0, (int)std::min(value->size(), (size_t)1 << 30));
        OGLE_Repaginate(tf.ogle);
    }
    tf.focused_field_id = id;
    // The caller may have changed the string since the last frame.
    int s = 0, e = 0;
    OGLE_GetSelection(tf.ogle, &s, &e);
    OGLE_SetSelection(tf.ogle, s, e);
    if (mnw.mouse_down)
        OGLE_Click(tf.ogle, mnw.mouse_x, mnw.mouse_y, 0);
    else if (mnw.mouse_held)
        OGLE_Drag(tf.ogle, mnw.mouse_x, mnw.mouse_y);
}

void draw_field(float x, float y, const std::string& value, const std::string& label, float width, bool focused)
{
    std::string left, right, help;
    BTN_expand_label(label, &left, &right, &help);
    BTN_frame1(9, x + width / 2 - 2, y + 3, width + 10, 0);
    BTN_util_draw_label(x - 12, y, 0, left, 0);
    BTN_util_draw_label(x + width + 6, y, 2, right, 0);
    OGL_scissors(x - 1, y - 3, width + 2, 11);
    if (focused)
        OGLE_Draw(tf.ogle, 1);
    else
        OGL_string(45, x, y, value, 9999, charset_UI_diff_space, 0);
    OGL_scissors_end();
}

}  // namespace

int BTN_enterstring(float x, float y, std::string* value, int max_len, std::string label, float width,
                    int auto_focus)
{
    const int id = BTN_focus_id(x, y);
    if (!tf.ogle) tf.ogle = OGLE_Create(&OGLE_cbs, nullptr);
    const bool clicked = BTN_no_menu_open() && BTN_clicked_in(x, x + width, y, y + 8);
    const bool grab = clicked || (auto_focus && !wind_focus && focus_id == 0);
    const bool focused = tf.queue.register_focus(id, kMaskText, grab) != 0;
    OGLE_edit = 0;
    if (focused) serve_focused(id, x, y, value, width, clicked);

    // Keys that reach a field after it lost the focus (a Tab later in the
    // same event pump) are dropped: the record may serve another string.
    tf.queue.read(id, focused, [&](int ch, int, int flags) {
        if (ch > 0 && ch < 256) OGLE_Key(tf.ogle, (char)ch, flags & 1);  // one byte per character
    });

    draw_field(x, y, *value, label, width, focused);

    const size_t limit = (size_t)std::max(max_len, 0);
    if (OGLE_edit && value->size() > limit) {
        value->resize(limit);
        OGLE_Repaginate(tf.ogle);
    }
    return OGLE_edit;
}

int BTN_enterstring(float x, float y, char* value, int max_len, std::string label, float width, int auto_focus)
{
    // NOTE: the buffer holds 500 bytes; typing is held to 499 characters so
    // that no key can make the text overflow it.
    std::string text(value, strnlen(value, kBufferSize));
    int changed = BTN_enterstring(x, y, &text, std::min(max_len, kBufferSize - 1), label, width, auto_focus);
    if (OGLE_input == &text) OGLE_input = nullptr;  // the copy dies here
    if (text.size() > (size_t)kBufferSize - 1) {
        MACIBM_ALERT(0, "String too long!", text, "", "", t_exit);
        return changed;
    }
    std::memcpy(value, text.c_str(), text.size() + 1);
    return changed;
}
