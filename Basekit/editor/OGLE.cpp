// OGLE: the text-editing engine. Pure logic over the user's callbacks.
//
// NOTE: the callbacks belong to the user and are not trusted to be exact:
// positions they return are clamped into their range, a word break that
// makes no progress takes one character, and a line height that is not a
// positive number counts as 1, so no text or callback can make the engine
// loop, index outside the text or divide by zero.

#include "OGLE.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

// [SECTION] internal helpers

namespace {

struct Text {
    const char* b;
    int len;
};

struct Box {
    float l, b, r, t;
};

Text get_text(OGLE_Rec* rec)
{
    static const char empty[1] = {0};
    const char* b = nullptr;
    const char* e = nullptr;
    rec->cbs.GetText(rec, &b, &e);
    if (!b || !e || e < b) return {empty, 0};
    long n = e - b;
    return {b, n > INT_MAX ? INT_MAX : (int)n};
}

Box visible_bounds(OGLE_Rec* rec)
{
    float v[4] = {0, 0, 0, 0};
    rec->cbs.GetVisibleBounds(rec, v);
    return {v[0], v[1], v[2], v[3]};
}

Box logical_bounds(OGLE_Rec* rec)
{
    float v[4] = {0, 0, 0, 0};
    rec->cbs.GetLogicalBounds(rec, v);
    return {v[0], v[1], v[2], v[3]};
}

float line_height(OGLE_Rec* rec)
{
    float h = rec->cbs.GetLineHeight(rec);
    return (h > 0.0f && std::isfinite(h)) ? h : 1.0f;
}

// floor(v) as a line index, held within a range that cannot overflow.
int floor_line(double v)
{
    if (!(v > -1.0)) return -1;  // also NaN
    if (v > 1e9) return 1000000000;
    return (int)std::floor(v);
}

int ceil_line(double v)
{
    if (!(v > -1.0)) return -1;
    if (v > 1e9) return 1000000000;
    return (int)std::ceil(v);
}

int line_count(OGLE_Rec* rec)
{
    return (int)rec->line_starts.size();
}

// Start of line i; before the first line is 0, past the last the text end.
int line_start(OGLE_Rec* rec, int i, int len)
{
    if (i < 0) return 0;
    if (i >= line_count(rec)) return len;
    return std::min(std::max(rec->line_starts[i], 0), len);
}

float measure(OGLE_Rec* rec, const Text& t, int from, int to)
{
    if (to <= from) return 0.0f;
    return rec->cbs.MeasureString(rec, t.b + from, t.b + to);
}

int fit_fwd(OGLE_Rec* rec, const Text& t, int from, int to, float width)
{
    if (to <= from) return 0;
    int n = rec->cbs.FitStringFwd(rec, t.b + from, t.b + to, width);
    return std::min(std::max(n, 0), to - from);
}

bool is_break(char c)
{
    return c == '\n' || c == '\r';
}

bool is_space(char c)
{
    return std::isspace((unsigned char)c) != 0;
}

void normalize(OGLE_Rec* rec)
{
    if (rec->sel_end < rec->sel_start) {
        std::swap(rec->sel_start, rec->sel_end);
        rec->active_end = 1 - rec->active_end;
    }
    int len = get_text(rec).len;
    rec->sel_end = std::min(std::max(rec->sel_end, 0), len);
    rec->sel_start = std::min(std::max(rec->sel_start, 0), len);
}

void set_caret(OGLE_Rec* rec, int p)
{
    rec->sel_start = rec->sel_end = p;
}

// Characters on the line that starts at p: white space and words while they
// fit the wrap width; a line break ends the line and belongs to it.
int measure_line(OGLE_Rec* rec, const Text& t, int p, float wrap)
{
    int n = 0;
    float w = 0.0f;
    int cur = p;
    for (;;) {
        int q = cur;
        if (q < t.len && !is_break(t.b[q]))
            while (q < t.len && is_space(t.b[q]) && !is_break(t.b[q])) q++;
        w += measure(rec, t, cur, q);
        n += q - cur;
        if (q >= t.len) return n;
        if (is_break(t.b[q])) return n + 1;
        const char* we = rec->cbs.WordBreak(rec, t.b + q, t.b + t.len);
        int e = (we && we > t.b + q && we <= t.b + t.len) ? (int)(we - t.b) : q + 1;
        w += measure(rec, t, q, e);
        if (w > wrap) return n > 0 ? n : 1;
        n += e - q;
        cur = e;
        if (cur >= t.len) return n;
    }
}

// Position on line j nearest to x from its left edge (the character under
// x counted), or 0 / the text end for lines before / after the text.
// NOTE: a point past a line's break stays before the break; after it the
// caret would show at the start of the next line.
int pos_on_line(OGLE_Rec* rec, const Text& t, int j, float x)
{
    if (j < 0) return 0;
    if (j >= line_count(rec)) return t.len;
    int ls = line_start(rec, j, t.len);
    int le = line_start(rec, j + 1, t.len);
    int p = ls + fit_fwd(rec, t, ls, le, x);
    if (p == le && le > ls && is_break(t.b[le - 1])) p = le - 1;
    return p;
}

int vertical_adjust(OGLE_Rec* rec, int pos, int dir, float* sticky)
{
    Text t = get_text(rec);
    int i = OGLE_CharPosToLine(rec, pos);
    if (*sticky == -1.0f) *sticky = measure(rec, t, line_start(rec, i, t.len), pos);
    return pos_on_line(rec, t, i + dir, *sticky);
}

void draw_selection_box(OGLE_Rec* rec, float l, float b, float r, float t)
{
    const float box[4] = {l, b, r, t};
    rec->cbs.DrawSelection(rec, box);
}

// The selection is held within the text: its owner may have shortened it.
void draw_selection(OGLE_Rec* rec, const Text& t, const Box& L, float h, int first, int last)
{
    int s = std::min(rec->sel_start, t.len), e = std::min(rec->sel_end, t.len);
    for (int i = first; i < last; i++) {
        int ls = line_start(rec, i, t.len), le = line_start(rec, i + 1, t.len);
        if (le <= s) continue;
        float left, right;
        if (ls < s) {
            left = L.l + measure(rec, t, ls, s);
            right = e < le ? L.l + measure(rec, t, ls, e) : L.r;
        } else if (e > le) {
            left = L.l;
            right = L.r;
        } else if (ls < e) {
            left = L.l;
            right = L.l + measure(rec, t, ls, e);
        } else {
            break;
        }
        draw_selection_box(rec, left, L.t - (i + 1) * h, right, L.t - i * h);
    }
}

void draw_caret(OGLE_Rec* rec, const Text& t, const Box& L, float h, int first, int last)
{
    int s = std::min(std::max(rec->sel_start, 0), t.len);
    for (int i = first; i < last; i++) {
        int ls = line_start(rec, i, t.len), le = line_start(rec, i + 1, t.len);
        if (s < ls) break;
        if (s < le || (s == le && i == line_count(rec) - 1)) {
            float x = L.l + measure(rec, t, ls, s);
            draw_selection_box(rec, x, L.t - (i + 1) * h, x, L.t - i * h);
        }
    }
}

// [SECTION] keys

void key_backspace(OGLE_Rec* rec)
{
    int s = rec->sel_start, e = rec->sel_end;
    bool deleted = false;
    if (s < e) {
        OGLE_ReplaceText(rec, s, e, nullptr, nullptr);
        set_caret(rec, s);
        deleted = true;
    } else if (s > 0) {
        OGLE_ReplaceText(rec, s - 1, s, nullptr, nullptr);
        set_caret(rec, s - 1);
        deleted = true;
    }
    rec->active_end = 1;
    if (deleted) {
        normalize(rec);
        OGLE_RevealSelection(rec);
    }
}

// Left (dir -1) and Right (+1).
void key_horizontal(OGLE_Rec* rec, int dir, int shift)
{
    int s = rec->sel_start, e = rec->sel_end;
    if (shift) {
        if (rec->active_end == 0)
            rec->sel_start = s + dir;
        else
            rec->sel_end = e + dir;
    } else if (s == e) {
        set_caret(rec, s + dir);
    } else {
        set_caret(rec, dir < 0 ? s : e);
    }
    normalize(rec);
    OGLE_RevealSelection(rec);
}

// Up (dir -1) and Down (+1); the sticky column survives a series of them.
void key_vertical(OGLE_Rec* rec, int dir, int shift)
{
    int s = rec->sel_start, e = rec->sel_end;
    if (shift) {
        if (rec->active_end == 1)
            rec->sel_start = vertical_adjust(rec, s, dir, &rec->sticky_x);
        else
            rec->sel_end = vertical_adjust(rec, e, dir, &rec->sticky_x);
    } else if (s == e) {
        set_caret(rec, vertical_adjust(rec, s, dir, &rec->sticky_x));
    } else {
        set_caret(rec, dir < 0 ? s : e);
    }
    normalize(rec);
    OGLE_RevealSelection(rec);
}

void key_insert(OGLE_Rec* rec, char key)
{
    int s = rec->sel_start;
    OGLE_ReplaceText(rec, s, rec->sel_end, &key, &key + 1);
    set_caret(rec, s + 1);
    rec->active_end = 1;
    normalize(rec);
    OGLE_RevealSelection(rec);
}

// Control characters that have no command (Home, End, Page Up, Page Down,
// forward Delete, and 0 from a key pressed with a modifier) would land in
// the text as invisible bytes; a 0 would also cut a C string there.
bool insertable(unsigned char k)
{
    if (k == 127) return false;
    return k >= 0x20 || k == '\t' || k == '\n' || k == '\r';
}

}  // namespace

// [SECTION] records

OGLE_Rec* OGLE_Create(const OGLE_Callbacks* cbs, void* ref)
{
    OGLE_Rec* rec = new OGLE_Rec;
    rec->cbs = *cbs;
    rec->ref = ref;
    return rec;
}

void OGLE_Destroy(OGLE_Rec* rec)
{
    delete rec;
}

void* OGLE_GetRef(OGLE_Rec* rec)
{
    return rec->ref;
}

void OGLE_GetSelection(OGLE_Rec* rec, int* start, int* end)
{
    if (start) *start = rec->sel_start;
    if (end) *end = rec->sel_end;
}

void OGLE_SetSelection(OGLE_Rec* rec, int start, int end)
{
    rec->sel_start = start;
    rec->sel_end = end;
    normalize(rec);
}

// [SECTION] layout

int OGLE_CharPosToLine(OGLE_Rec* rec, int pos)
{
    const std::vector<int>& ls = rec->line_starts;
    auto it = std::upper_bound(ls.begin(), ls.end(), pos);
    return (int)(it - ls.begin()) - 1;
}

int OGLE_CoordToCharPos(OGLE_Rec* rec, float x, float y)
{
    Box L = logical_bounds(rec);
    float h = line_height(rec);
    Text t = get_text(rec);
    if (!(x >= L.l)) x = L.l;  // NaN too
    if (x > L.r) x = L.r;
    int line = floor_line(((double)L.t - y) / h);
    return pos_on_line(rec, t, line, x - L.l);
}

void OGLE_Repaginate(OGLE_Rec* rec)
{
    Text t = get_text(rec);
    Box L = logical_bounds(rec);
    float wrap = L.r - L.l;
    float h = line_height(rec);
    std::vector<int>& starts = rec->line_starts;
    if (starts.empty())
        starts.push_back(0);
    else
        starts[0] = 0;
    int p = 0;
    size_t idx = 0;
    for (;;) {
        p += measure_line(rec, t, p, wrap);
        idx++;
        if (p >= t.len) {
            starts.resize(idx);
            rec->cbs.SetLogicalHeight(rec, (float)idx * h);
            return;
        }
        if (idx < starts.size())
            starts[idx] = p;
        else
            starts.push_back(p);
    }
}

// [SECTION] drawing and scrolling

void OGLE_Draw(OGLE_Rec* rec, int caret)
{
    Box V = visible_bounds(rec), L = logical_bounds(rec);
    float h = line_height(rec);
    Text t = get_text(rec);
    int first = std::max(floor_line(((double)L.t - V.t) / h), 0);
    int last = std::min(ceil_line(((double)L.t - V.b) / h), line_count(rec));
    if (rec->sel_start < rec->sel_end) draw_selection(rec, t, L, h, first, last);
    for (int i = first; i < last; i++) {
        int ls = line_start(rec, i, t.len), le = line_start(rec, i + 1, t.len);
        rec->cbs.DrawString(rec, t.b + ls, t.b + le, L.l, L.t - (i + 1) * h);
    }
    if (caret && rec->sel_start == rec->sel_end) draw_caret(rec, t, L, h, first, last);
}

void OGLE_RevealSelection(OGLE_Rec* rec)
{
    Box V = visible_bounds(rec), L = logical_bounds(rec);
    float h = line_height(rec);
    Text t = get_text(rec);
    int p = std::min(std::max(rec->active_end ? rec->sel_end : rec->sel_start, 0), t.len);
    int i = OGLE_CharPosToLine(rec, p);
    float x = L.l + measure(rec, t, line_start(rec, i, t.len), p);
    // The whole line of the active end comes into view, not only one of its
    // edges: scrolling its top to the visible bottom would still hide it.
    float top = L.t - (float)std::max(i, 0) * h;
    float bottom = top - h;
    const float now[2] = {V.l - L.l, V.b - L.b};
    float to[2] = {now[0], now[1]};
    if (x < V.l) to[0] = x - L.l;
    if (x > V.r) to[0] = x - L.l - (V.r - V.l);
    if (bottom < V.b) to[1] = bottom - L.b;
    if (top > V.t) to[1] = top - L.b - (V.t - V.b);
    if (to[0] != now[0] || to[1] != now[1]) rec->cbs.ScrollTo(rec, to);
}

// [SECTION] mouse

void OGLE_Click(OGLE_Rec* rec, float x, float y, int extend)
{
    rec->sticky_x = -1.0f;
    int p = OGLE_CoordToCharPos(rec, x, y);
    if (!extend) {
        set_caret(rec, p);
        rec->active_end = 1;
    } else if (p < rec->sel_start) {
        rec->sel_start = p;
        rec->active_end = 0;
    } else {
        rec->sel_end = p;
        rec->active_end = 1;
    }
    normalize(rec);
    OGLE_RevealSelection(rec);
}

void OGLE_Drag(OGLE_Rec* rec, float x, float y)
{
    rec->sticky_x = -1.0f;
    int p = OGLE_CoordToCharPos(rec, x, y);
    if (rec->active_end == 0)
        rec->sel_start = p;
    else
        rec->sel_end = p;
    normalize(rec);
    OGLE_RevealSelection(rec);
}

// [SECTION] editing

void OGLE_Key(OGLE_Rec* rec, char key, int shift)
{
    unsigned char k = (unsigned char)key;
    if (k != 0x1E && k != 0x1F) rec->sticky_x = -1.0f;
    // The text may have changed since the selection was last set.
    normalize(rec);
    switch (k) {
    case 8: key_backspace(rec); break;
    case 0x1C: key_horizontal(rec, -1, shift); break;
    case 0x1D: key_horizontal(rec, 1, shift); break;
    case 0x1E: key_vertical(rec, -1, shift); break;
    case 0x1F: key_vertical(rec, 1, shift); break;
    default:
        if (insertable(k)) key_insert(rec, key);
        break;
    }
}

void OGLE_ReplaceText(OGLE_Rec* rec, int start, int end, const char* begin, const char* end_ptr)
{
    int len = get_text(rec).len;
    start = std::min(std::max(start, 0), len);
    end = std::min(std::max(end, start), len);
    if (!begin || !end_ptr || end_ptr < begin) begin = end_ptr = nullptr;
    long added = end_ptr - begin;
    if (added > INT_MAX - len) return;  // the text could no longer be indexed
    int d = (int)added - (end - start);
    int s = rec->sel_start;
    if (start <= s && end <= s) {
        rec->sel_start += d;
        rec->sel_end += d;
    } else if (start <= s && s < end) {
        rec->sel_end += d;
        if (rec->sel_end < s) rec->sel_start = rec->sel_end = std::max(s + d, start);
    }
    rec->cbs.ReplaceText(rec, start, end, begin, end_ptr);
    OGLE_Repaginate(rec);
}

// [SECTION] the class form

OGLE::OGLE()
{
    static const OGLE_Callbacks table = {
        GetVisibleBoundsCB, GetLogicalBoundsCB, SetLogicalHeightCB, ScrollToCB, GetTextCB,
        ReplaceTextCB,      GetLineHeightCB,    MeasureStringCB,    FitStringFwdCB, FitStringRevCB,
        DrawStringCB,       DrawSelectionCB,    WordBreakCB};
    rec_ = OGLE_Create(&table, this);
}

OGLE::~OGLE()
{
    OGLE_Destroy(rec_);
}

static OGLE* self(OGLE_Rec* rec)
{
    return static_cast<OGLE*>(OGLE_GetRef(rec));
}

void OGLE::GetVisibleBoundsCB(OGLE_Rec* r, float b[4]) { self(r)->GetVisibleBounds(b); }
void OGLE::GetLogicalBoundsCB(OGLE_Rec* r, float b[4]) { self(r)->GetLogicalBounds(b); }
void OGLE::SetLogicalHeightCB(OGLE_Rec* r, float h) { self(r)->SetLogicalHeight(h); }
void OGLE::ScrollToCB(OGLE_Rec* r, const float o[2]) { self(r)->ScrollTo(o); }
void OGLE::GetTextCB(OGLE_Rec* r, const char** b, const char** e) { self(r)->GetText(b, e); }
void OGLE::ReplaceTextCB(OGLE_Rec* r, int s, int e, const char* b, const char* be)
{
    self(r)->ReplaceText(s, e, b, be);
}
float OGLE::GetLineHeightCB(OGLE_Rec* r) { return self(r)->GetLineHeight(); }
float OGLE::MeasureStringCB(OGLE_Rec* r, const char* b, const char* e) { return self(r)->MeasureString(b, e); }
int OGLE::FitStringFwdCB(OGLE_Rec* r, const char* b, const char* e, float w) { return self(r)->FitStringFwd(b, e, w); }
int OGLE::FitStringRevCB(OGLE_Rec* r, const char* b, const char* e, float w) { return self(r)->FitStringRev(b, e, w); }
void OGLE::DrawStringCB(OGLE_Rec* r, const char* b, const char* e, float x, float y)
{
    self(r)->DrawString(b, e, x, y);
}
void OGLE::DrawSelectionCB(OGLE_Rec* r, const float box[4]) { self(r)->DrawSelection(box); }
const char* OGLE::WordBreakCB(OGLE_Rec* r, const char* b, const char* e) { return self(r)->WordBreak(b, e); }

void OGLE::Draw(int draw_caret) { OGLE_Draw(rec_, draw_caret); }
void OGLE::Key(char key, int shift) { OGLE_Key(rec_, key, shift); }
void OGLE::Click(float x, float y, int extend) { OGLE_Click(rec_, x, y, extend); }
void OGLE::Drag(float x, float y) { OGLE_Drag(rec_, x, y); }
void OGLE::Repaginate() { OGLE_Repaginate(rec_); }
void OGLE::RevealSelection() { OGLE_RevealSelection(rec_); }
void OGLE::GetSelection(int* start, int* end) { OGLE_GetSelection(rec_, start, end); }
void OGLE::SetSelection(int start, int end) { OGLE_SetSelection(rec_, start, end); }
void OGLE::DoReplaceText(int start, int end, const char* begin, const char* end_ptr)
{
    OGLE_ReplaceText(rec_, start, end, begin, end_ptr);
}
