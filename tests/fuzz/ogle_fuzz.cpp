// Fuzz target: the text-editing engine driven by arbitrary typed keys,
// clicks, drags, pasted text (line breaks, zeros and control bytes
// included), selections from outside and wrap widths. The callbacks measure
// with the interface font's width table and read every byte they are given,
// so a range outside the text is caught; after each step the selection and
// the line starts must lie within the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "OGLE.h"
#include "oglp.h"

namespace {

struct Doc {
    std::string text;
    float wrap = 100;
    float scroll[2] = {0, 0};
};

Doc& doc(OGLE_Rec* r)
{
    return *static_cast<Doc*>(OGLE_GetRef(r));
}

void in_text(OGLE_Rec* r, const char* b, const char* e)
{
    const std::string& t = doc(r).text;
    if (b < t.data() || e > t.data() + t.size() || e < b) std::abort();
}

void vis(OGLE_Rec* r, float b[4])
{
    (void)r;
    b[0] = 0, b[1] = 0, b[2] = 80, b[3] = 33;
}

void logical(OGLE_Rec* r, float b[4])
{
    Doc& d = doc(r);
    b[0] = -d.scroll[0], b[1] = -d.scroll[1], b[2] = b[0] + d.wrap, b[3] = 33 - d.scroll[1];
}

void height(OGLE_Rec*, float) {}
void scroll(OGLE_Rec* r, const float o[2]) { doc(r).scroll[0] = o[0], doc(r).scroll[1] = o[1]; }

void text(OGLE_Rec* r, const char** b, const char** e)
{
    *b = doc(r).text.data();
    *e = *b + doc(r).text.size();
}

void replace(OGLE_Rec* r, int s, int e, const char* b, const char* be)
{
    std::string& t = doc(r).text;
    if (s < 0 || e < s || (size_t)e > t.size()) std::abort();
    t.replace(s, e - s, b ? std::string(b, be) : std::string());
}

float line_h(OGLE_Rec*) { return 11; }

float measure(OGLE_Rec* r, const char* b, const char* e)
{
    in_text(r, b, e);
    float w = 0;
    for (; b < e; b++) w += OGL_char_adv[(unsigned char)*b];
    return w;
}

int fit(OGLE_Rec* r, const char* b, const char* e, float w)
{
    in_text(r, b, e);
    int n = 0;
    for (; b < e && w > 0; b++, n++) w -= OGL_char_adv[(unsigned char)*b];
    return n;
}

void draw_string(OGLE_Rec* r, const char* b, const char* e, float, float) { measure(r, b, e); }
void draw_box(OGLE_Rec*, const float[4]) {}

const char* word(OGLE_Rec* r, const char* b, const char* e)
{
    in_text(r, b, e);
    while (b < e && *b == ' ') b++;
    while (b < e && *b != ' ' && *b != '\n') b++;
    return b;
}

const OGLE_Callbacks cbs = {vis, logical, height, scroll, text, replace, line_h,
                            measure, fit, fit, draw_string, draw_box, word};

// The selection is checked unless the owner changed the text behind the
// engine's back since the last step that normalises it.
void check(OGLE_Rec* r, bool selection)
{
    const int len = (int)doc(r).text.size();
    if (selection && (r->sel_start < 0 || r->sel_start > r->sel_end || r->sel_end > len)) std::abort();
    int prev = -1;
    for (int s : r->line_starts) {
        if (s <= prev || s > len) std::abort();
        prev = s;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Doc d;
    OGLE_Rec* r = OGLE_Create(&cbs, &d);
    OGLE_Repaginate(r);
    size_t i = 0;
    bool stale = false;
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const uint8_t op = next();
        switch (op % 8) {
        case 0: OGLE_Key(r, (char)next(), op & 8); break;
        case 1: OGLE_Click(r, (float)(int8_t)next(), (float)(int8_t)next(), op & 8); break;
        case 2: OGLE_Drag(r, (float)(int8_t)next() * 4, (float)(int8_t)next()); break;
        case 3: {
            int s = (int8_t)next(), e = (int8_t)next(), n = next() % 16;
            std::string paste;
            for (int k = 0; k < n; k++) paste += (char)next();
            OGLE_ReplaceText(r, s, e, paste.data(), paste.data() + paste.size());
            OGLE_SetSelection(r, r->sel_start, r->sel_end);
            break;
        }
        case 4: d.text.resize(d.text.size() / 2); break;  // the owner shortens the text
        case 5: OGLE_SetSelection(r, (int8_t)next(), (int8_t)next()); break;
        case 6: d.wrap = (float)(next() % 64); break;
        default: OGLE_Draw(r, 1); break;
        }
        if (op % 8 == 4 || op % 8 == 6) OGLE_Repaginate(r);
        if (op % 8 == 4) stale = true;
        if (op % 8 <= 3 || op % 8 == 5) stale = false;
        check(r, !stale);
    }
    OGLE_RevealSelection(r);
    OGLE_Destroy(r);
    return 0;
}
