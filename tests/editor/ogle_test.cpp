// The text-editing engine over fixed-width fake callbacks: every character
// is 10 units wide, every line 10 high; the logical area is the visible one
// moved by the scroll offset, with its own wrap width.

#include "OGLE.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

struct Drawn {
    std::string text;
    float x, y;
};

struct Fake {
    std::string text;
    float vis[4] = {0, 0, 100, 20};  // left, bottom, right, top
    float wrap = 100;
    float scroll[2] = {0, 0};
    float line_h = 10;
    float height = -1;
    int scroll_calls = 0;
    bool stuck_word_break = false;  // a broken callback that never advances
    std::vector<Drawn> strings;
    std::vector<std::vector<float>> boxes;
};

Fake& fake(OGLE_Rec* r)
{
    return *static_cast<Fake*>(OGLE_GetRef(r));
}

void vis_cb(OGLE_Rec* r, float b[4])
{
    for (int i = 0; i < 4; i++) b[i] = fake(r).vis[i];
}

void log_cb(OGLE_Rec* r, float b[4])
{
    Fake& f = fake(r);
    b[0] = f.vis[0] - f.scroll[0];
    b[1] = f.vis[1] - f.scroll[1];
    b[2] = b[0] + f.wrap;
    b[3] = f.vis[3] - f.scroll[1];
}

void height_cb(OGLE_Rec* r, float h) { fake(r).height = h; }

void scroll_cb(OGLE_Rec* r, const float o[2])
{
    fake(r).scroll[0] = o[0];
    fake(r).scroll[1] = o[1];
    fake(r).scroll_calls++;
}

void text_cb(OGLE_Rec* r, const char** b, const char** e)
{
    *b = fake(r).text.data();
    *e = *b + fake(r).text.size();
}

void replace_cb(OGLE_Rec* r, int s, int e, const char* b, const char* be)
{
    fake(r).text.replace(s, e - s, b ? std::string(b, be) : std::string());
}

float lh_cb(OGLE_Rec* r) { return fake(r).line_h; }
float measure_cb(OGLE_Rec*, const char* b, const char* e) { return 10.0f * (e - b); }

int fit_fwd_cb(OGLE_Rec*, const char* b, const char* e, float w)
{
    int n = 0;
    for (const char* p = b; p < e && w > 0; p++, n++) w -= 10;
    return n;
}

int fit_rev_cb(OGLE_Rec*, const char*, const char*, float) { return 0; }

void draw_string_cb(OGLE_Rec* r, const char* b, const char* e, float x, float y)
{
    fake(r).strings.push_back({std::string(b, e), x, y});
}

void draw_sel_cb(OGLE_Rec* r, const float box[4])
{
    fake(r).boxes.push_back({box[0], box[1], box[2], box[3]});
}

const char* next_word_end(const char* b, const char* e)
{
    while (b < e && std::isspace((unsigned char)*b)) b++;
    while (b < e && !std::isspace((unsigned char)*b)) b++;
    return b;
}

const char* word_cb(OGLE_Rec* r, const char* b, const char* e)
{
    return fake(r).stuck_word_break ? b : next_word_end(b, e);
}

const OGLE_Callbacks kFakeCbs = {vis_cb,     log_cb,     height_cb,      scroll_cb,     text_cb,
                                 replace_cb, lh_cb,      measure_cb,     fit_fwd_cb,    fit_rev_cb,
                                 draw_string_cb, draw_sel_cb, word_cb};

// One engine over one fake, repaginated.
struct Ed {
    Fake f;
    OGLE_Rec* r;
    explicit Ed(const std::string& text, float wrap = 100)
    {
        f.text = text;
        f.wrap = wrap;
        r = OGLE_Create(&kFakeCbs, &f);
        OGLE_Repaginate(r);
    }
    ~Ed() { OGLE_Destroy(r); }
    void select(int s, int e, int active)
    {
        r->sel_start = s;
        r->sel_end = e;
        r->active_end = active;
    }
};

std::string starts(const OGLE_Rec* r)
{
    std::string s;
    for (int v : r->line_starts) s += (s.empty() ? "" : ",") + std::to_string(v);
    return s;
}

}  // namespace

TEST(OgleLayout, NewRecordHasNoLinesUntilRepaginated)
{
    Fake f;
    OGLE_Rec* r = OGLE_Create(&kFakeCbs, &f);
    EXPECT_EQ(OGLE_CharPosToLine(r, 0), -1);
    EXPECT_EQ(r->sel_start, 0);
    EXPECT_EQ(r->sel_end, 0);
    EXPECT_EQ(r->active_end, 1);
    EXPECT_EQ(r->sticky_x, -1.0f);
    OGLE_Repaginate(r);
    EXPECT_EQ(starts(r), "0");
    EXPECT_EQ(OGLE_CharPosToLine(r, 0), 0);
    EXPECT_EQ(f.height, 10.0f);
    OGLE_Destroy(r);
    OGLE_Destroy(nullptr);
}

TEST(OgleLayout, PaginationTable)
{
    struct Case {
        const char* text;
        float wrap;
        const char* starts;
    } cases[] = {
        {"", 100, "0"},
        {"abc\ndef", 100, "0,4"},
        {"abc \ndef", 100, "0,5"},         // the space stays on its line
        {"abc\n", 100, "0"},               // no empty line after a final break
        {"\n\n", 100, "0,1"},
        {"a\r\nb", 100, "0,2,3"},          // CR and LF are two breaks
        {"abc def ghi", 70, "0,8"},        // "abc def" fits exactly; the space follows it
        {"abc def ghi", 60, "0,4,8"},
        {"abcdefghij", 30, "0,1,2,3,4,5,6,7"},  // one character per line until "hij" fits
        {"ab  cdefghij", 30, "0,4,5,6,7,8,9"},  // wide word after spaces starts a line
    };
    for (const Case& c : cases) {
        Ed ed(c.text, c.wrap);
        EXPECT_EQ(starts(ed.r), c.starts) << '"' << c.text << "\" wrap " << c.wrap;
    }
}

TEST(OgleLayout, RepaginationReusesAndDropsLineStarts)
{
    Ed ed("a\nb\nc\nd");
    EXPECT_EQ(starts(ed.r), "0,2,4,6");
    EXPECT_EQ(ed.f.height, 40.0f);
    ed.f.text = "ab\ncd";
    OGLE_Repaginate(ed.r);
    EXPECT_EQ(starts(ed.r), "0,3");
    EXPECT_EQ(ed.f.height, 20.0f);
}

TEST(OgleLayout, LineOfPosition)
{
    Ed ed("abc\ndef");
    const int pos[] = {-1, 0, 3, 4, 7, 100};
    const int line[] = {-1, 0, 0, 1, 1, 1};
    for (int i = 0; i < 6; i++) EXPECT_EQ(OGLE_CharPosToLine(ed.r, pos[i]), line[i]) << pos[i];
}

TEST(OgleLayout, PointToPosition)
{
    // Line 0 ("abc\n") spans y 10..20, line 1 ("def") y 0..10.
    Ed ed("abc\ndef");
    struct Case {
        float x, y;
        int pos;
    } cases[] = {
        {0, 15, 0},    {5, 15, 1},   {10, 15, 1},  {11, 15, 2},  // the character under the point counts
        {25, 5, 7},    {15, 5, 6},   {-50, 5, 4},                // x held to the left edge
        {500, 15, 3},                                            // past the line: before its break
        {500, 5, 7},   {5, 25, 0},   {5, -5, 7},                 // above: 0, below: the end
        {5, 20, 1},                                              // the top edge is line 0
    };
    for (const Case& c : cases) EXPECT_EQ(OGLE_CoordToCharPos(ed.r, c.x, c.y), c.pos) << c.x << "," << c.y;
}

namespace {
struct KeyCase {
    const char* text;
    int s, e, active;
    int key, shift;
    const char* out;
    int out_s, out_e, out_active;
};
}  // namespace

TEST(OgleKeys, KeyTable)
{
    const KeyCase cases[] = {
        // backspace
        {"abc", 0, 0, 0, 8, 0, "abc", 0, 0, 1},
        {"abc", 2, 2, 1, 8, 0, "ac", 1, 1, 1},
        {"abcd", 1, 3, 0, 8, 1, "ad", 1, 1, 1},
        // left and right
        {"abc", 0, 0, 1, 0x1C, 0, "abc", 0, 0, 1},
        {"abc", 3, 3, 1, 0x1D, 0, "abc", 3, 3, 1},
        {"abc", 2, 2, 1, 0x1C, 0, "abc", 1, 1, 1},
        {"abc", 1, 2, 1, 0x1C, 0, "abc", 1, 1, 1},
        {"abc", 1, 2, 1, 0x1D, 0, "abc", 2, 2, 1},
        // shift extends the active end; crossing swaps the ends
        {"abc", 1, 1, 1, 0x1D, 1, "abc", 1, 2, 1},
        {"abc", 1, 2, 1, 0x1C, 1, "abc", 1, 1, 1},
        {"abc", 1, 1, 1, 0x1C, 1, "abc", 0, 1, 0},
        {"abc", 1, 2, 0, 0x1C, 1, "abc", 0, 2, 0},
        {"abc", 1, 2, 0, 0x1D, 1, "abc", 2, 2, 0},
        {"abc", 0, 3, 1, 0x1D, 1, "abc", 0, 3, 1},
        // up and down on one line go to the ends
        {"abc", 2, 2, 1, 0x1E, 0, "abc", 0, 0, 1},
        {"abc", 1, 1, 1, 0x1F, 0, "abc", 3, 3, 1},
        {"abc", 1, 2, 1, 0x1E, 0, "abc", 1, 1, 1},
        {"abc", 1, 2, 1, 0x1F, 0, "abc", 2, 2, 1},
        {"abc\ndef", 5, 5, 1, 0x1E, 1, "abc\ndef", 1, 5, 1},
        // characters replace the selection
        {"abc", 1, 2, 0, 'x', 0, "axc", 2, 2, 1},
        {"abc", 3, 3, 1, 'd', 1, "abcd", 4, 4, 1},
        {"", 0, 0, 1, ' ', 0, " ", 1, 1, 1},
        {"abc", 0, 0, 1, (char)0xE9, 0, "\xE9" "abc", 1, 1, 1},
        // control characters without a command are never inserted
        {"abc", 1, 1, 1, 0, 0, "abc", 1, 1, 1},
        {"abc", 1, 1, 1, 1, 0, "abc", 1, 1, 1},
        {"abc", 1, 1, 1, 4, 0, "abc", 1, 1, 1},
        {"abc", 1, 1, 1, 11, 0, "abc", 1, 1, 1},
        {"abc", 1, 1, 1, 12, 0, "abc", 1, 1, 1},
        {"abc", 1, 1, 1, 127, 0, "abc", 1, 1, 1},
        // a selection beyond the text (the text shrank) is clamped first
        {"abc", 5, 9, 1, 'x', 0, "abcx", 4, 4, 1},
        {"abc", 10, 10, 1, 8, 0, "ab", 2, 2, 1},
    };
    for (const KeyCase& c : cases) {
        Ed ed(c.text);
        ed.select(c.s, c.e, c.active);
        OGLE_Key(ed.r, (char)c.key, c.shift);
        SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(c.key) + " shift " +
                     std::to_string(c.shift) + " sel " + std::to_string(c.s) + "," + std::to_string(c.e));
        EXPECT_EQ(ed.f.text, c.out);
        EXPECT_EQ(ed.r->sel_start, c.out_s);
        EXPECT_EQ(ed.r->sel_end, c.out_e);
        EXPECT_EQ(ed.r->active_end, c.out_active);
        EXPECT_LE(ed.r->sel_end, (int)ed.f.text.size());
    }
}

TEST(OgleKeys, VerticalMovesKeepTheColumn)
{
    // Lines "abcdef\n" 0..7, "ab\n" 7..10, "abcdef" 10..16.
    Ed ed("abcdef\nab\nabcdef");
    ed.select(15, 15, 1);
    const int up_down[] = {0x1E, 0x1E, 0x1F, 0x1F};
    const int expect[] = {9, 5, 9, 15};  // the short line holds the caret before its break
    for (int i = 0; i < 4; i++) {
        OGLE_Key(ed.r, (char)up_down[i], 0);
        EXPECT_EQ(ed.r->sel_start, expect[i]) << i;
        EXPECT_EQ(ed.r->sel_end, expect[i]) << i;
    }
    EXPECT_EQ(ed.r->sticky_x, 50.0f);
    OGLE_Key(ed.r, 0x1C, 0);  // any other key forgets the column: now 40
    EXPECT_EQ(ed.r->sticky_x, -1.0f);
    OGLE_Key(ed.r, 0x1E, 0);
    OGLE_Key(ed.r, 0x1E, 0);
    EXPECT_EQ(ed.r->sel_start, 4);
    ed.select(2, 2, 1);
    OGLE_Key(ed.r, 0x1E, 0);
    EXPECT_EQ(ed.r->sel_start, 0);  // up on the first line: the start
    ed.select(12, 12, 1);
    OGLE_Key(ed.r, 0x1F, 0);
    EXPECT_EQ(ed.r->sel_start, 16);  // down on the last line: the end
}

TEST(OgleMouse, ClickAndDrag)
{
    // "abcdef" on one line (y 10..20); x = 10 k + 5 falls on character k.
    struct Step {
        char op;  // 'c' click, 'x' click with extend, 'd' drag
        float x;
        int s, e, active;
    };
    struct Case {
        int s, e, active;
        std::vector<Step> steps;
    } cases[] = {
        {0, 0, 1, {{'c', 25, 3, 3, 1}}},
        {2, 4, 1, {{'x', 5, 1, 4, 0}}},                    // before the start: the start moves
        {2, 4, 1, {{'x', 45, 2, 5, 1}}},
        {2, 4, 1, {{'d', 5, 1, 2, 0}}},                    // the end dragged below the start: swapped
        {2, 4, 0, {{'d', 45, 4, 5, 1}}},                   // a drag across the end swaps
        {0, 0, 1, {{'c', 15, 2, 2, 1}, {'d', 45, 2, 5, 1}, {'d', 5, 1, 2, 0}, {'d', 35, 2, 4, 1}}},
    };
    for (const Case& c : cases) {
        Ed ed("abcdef");
        ed.select(c.s, c.e, c.active);
        ed.r->sticky_x = 30;
        for (const Step& st : c.steps) {
            if (st.op == 'd')
                OGLE_Drag(ed.r, st.x, 15);
            else
                OGLE_Click(ed.r, st.x, 15, st.op == 'x');
            SCOPED_TRACE(std::string(1, st.op) + " at " + std::to_string(st.x));
            EXPECT_EQ(ed.r->sel_start, st.s);
            EXPECT_EQ(ed.r->sel_end, st.e);
            EXPECT_EQ(ed.r->active_end, st.active);
            EXPECT_EQ(ed.r->sticky_x, -1.0f);
        }
    }
}

TEST(OgleEditing, ReplaceTextShiftsTheSelection)
{
    struct Case {
        int s, e;
        int start, end;
        const char* with;
        const char* text;
        int out_s, out_e;
    } cases[] = {
        {5, 7, 0, 2, "x", "xcdefghij", 4, 6},          // wholly before: shifted
        {5, 7, 1, 3, "wxyz", "awxyzdefghij", 7, 9},
        {4, 4, 4, 4, "xy", "abcdxyefghij", 6, 6},      // insertion at the caret
        {5, 7, 6, 8, "", "abcdefij", 5, 7},            // starts after the selection start: unchanged
        {3, 6, 2, 5, "", "abfghij", 3, 3},             // across the start: the end moves
        {3, 4, 2, 8, "", "abij", 2, 2},                // end fell below the start: both to the larger
        {3, 4, 2, 99, "", "ab", 2, 2},                 // an end past the text is clamped to it
        {0, 0, -5, 2, "Z", "Zcdefghij", 0, 0},
    };
    for (const Case& c : cases) {
        Ed ed("abcdefghij");
        ed.select(c.s, c.e, 1);
        const std::string with = c.with;
        OGLE_ReplaceText(ed.r, c.start, c.end, with.empty() ? nullptr : with.data(),
                         with.empty() ? nullptr : with.data() + with.size());
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " by \"" + with + '"');
        EXPECT_EQ(ed.f.text, c.text);
        EXPECT_EQ(ed.r->sel_start, c.out_s);
        EXPECT_EQ(ed.r->sel_end, c.out_e);
    }
}

TEST(OgleEditing, ReplaceRepaginates)
{
    Ed ed("abc");
    const char nl[] = "\n";
    OGLE_ReplaceText(ed.r, 1, 1, nl, nl + 1);
    EXPECT_EQ(starts(ed.r), "0,2");
}

namespace {
std::string boxes(const Fake& f)
{
    std::string s;
    for (const auto& b : f.boxes) {
        s += "[";
        for (int i = 0; i < 4; i++) s += (i ? "," : "") + std::to_string((int)b[i]);
        s += "]";
    }
    return s;
}
}  // namespace

TEST(OgleDraw, CaretAndSelectionBoxes)
{
    // Logical area x 0..100; line i spans y 20 - 10 (i + 1) .. 20 - 10 i.
    struct Case {
        const char* text;
        int s, e;
        const char* boxes;
    } cases[] = {
        {"abc\ndef", 7, 7, "[30,0,30,10]"},    // caret at the very end: end of the last line
        {"abc\ndef", 4, 4, "[0,0,0,10]"},      // at a line start: that line, not the one before
        {"abc\ndef", 3, 3, "[30,10,30,20]"},
        {"abc\ndef", 1, 4, "[10,10,100,20]"},  // ends where the next line starts, begun here: to the right edge
        {"abc\ndef", 1, 7, "[10,10,100,20][0,0,30,10]"},
        {"abc\ndef", 0, 2, "[0,10,20,20]"},
        {"ab\ncd\nef", 1, 6, "[10,10,100,20][0,0,30,10]"},  // entered from above: to the end of its text
        {"abc\ndef", 5, 6, "[10,0,20,10]"},
    };
    for (const Case& c : cases) {
        Ed ed(c.text);
        ed.select(c.s, c.e, 1);
        OGLE_Draw(ed.r, 1);
        EXPECT_EQ(boxes(ed.f), c.boxes) << c.text << " " << c.s << ".." << c.e;
    }
    Ed ed("abc");
    OGLE_Draw(ed.r, 0);
    EXPECT_EQ(boxes(ed.f), "");  // no caret asked for
}

TEST(OgleDraw, OnlyVisibleLinesAreDrawn)
{
    Ed ed("a\nb\nc\nd");
    OGLE_Draw(ed.r, 0);
    ASSERT_EQ(ed.f.strings.size(), 2u);
    EXPECT_EQ(ed.f.strings[0].text, "a\n");
    EXPECT_EQ(ed.f.strings[0].y, 10.0f);
    EXPECT_EQ(ed.f.strings[1].text, "b\n");
    EXPECT_EQ(ed.f.strings[1].y, 0.0f);
    ed.f.strings.clear();
    ed.f.scroll[1] = -10;  // one line further down
    OGLE_Draw(ed.r, 0);
    ASSERT_EQ(ed.f.strings.size(), 2u);
    EXPECT_EQ(ed.f.strings[0].text, "b\n");
    EXPECT_EQ(ed.f.strings[0].y, 10.0f);
    EXPECT_EQ(ed.f.strings[1].text, "c\n");
}

TEST(OgleDraw, RevealScrollsTheActiveEndIntoView)
{
    Ed ed("abcdefghij", 1000);
    ed.f.vis[2] = 50;
    ed.f.vis[3] = 10;
    ed.select(0, 10, 1);
    OGLE_RevealSelection(ed.r);
    EXPECT_EQ(ed.f.scroll[0], 50.0f);
    EXPECT_EQ(ed.f.scroll_calls, 1);
    OGLE_RevealSelection(ed.r);
    EXPECT_EQ(ed.f.scroll_calls, 1);  // already in view: no call
    ed.r->active_end = 0;             // the start is active now
    OGLE_RevealSelection(ed.r);
    EXPECT_EQ(ed.f.scroll[0], 0.0f);
    EXPECT_EQ(ed.f.scroll_calls, 2);

    Ed lines("a\nb\nc", 1000);
    lines.f.vis[3] = 10;  // one line shows
    lines.select(4, 4, 1);
    OGLE_RevealSelection(lines.r);
    EXPECT_EQ(lines.f.scroll[1], -20.0f);
    OGLE_Draw(lines.r, 1);
    ASSERT_EQ(lines.f.strings.size(), 1u);
    EXPECT_EQ(lines.f.strings[0].text, "c");
    EXPECT_EQ(boxes(lines.f), "[0,0,0,10]");
    lines.select(0, 0, 1);
    OGLE_RevealSelection(lines.r);
    EXPECT_EQ(lines.f.scroll[1], 0.0f);
}

TEST(OgleEditing, BrokenCallbacksCannotHangOrOverrun)
{
    Ed ed("abc def");
    ed.f.stuck_word_break = true;
    ed.f.line_h = 0;
    OGLE_Repaginate(ed.r);  // terminates: one character per step
    EXPECT_EQ(starts(ed.r), "0");
    OGLE_Click(ed.r, 1e30f, -1e30f, 0);
    EXPECT_EQ(ed.r->sel_end, 7);
    OGLE_Key(ed.r, 'x', 0);
    EXPECT_EQ(ed.f.text, "abc defx");
    OGLE_Draw(ed.r, 1);

    // The owner shortens the text behind the engine's back: drawing stays
    // within what is left.
    Ed cut("abcdef");
    cut.select(2, 6, 1);
    cut.f.text = "ab";
    OGLE_Draw(cut.r, 1);
    EXPECT_EQ(boxes(cut.f), "");
    cut.select(5, 5, 1);
    OGLE_Draw(cut.r, 1);
    EXPECT_EQ(boxes(cut.f), "[20,10,20,20]");
}

namespace {
// The class form over the same fake geometry.
class FakeEditor : public OGLE {
public:
    std::string text;
    std::vector<std::string> drawn;
    void GetVisibleBounds(float b[4]) override { b[0] = 0, b[1] = 0, b[2] = 100, b[3] = 10; }
    void GetLogicalBounds(float b[4]) override { b[0] = 0, b[1] = 0, b[2] = 100, b[3] = 10; }
    void SetLogicalHeight(float) override {}
    void ScrollTo(const float[2]) override {}
    void GetText(const char** b, const char** e) override
    {
        *b = text.data();
        *e = *b + text.size();
    }
    void ReplaceText(int s, int e, const char* b, const char* be) override
    {
        text.replace(s, e - s, b ? std::string(b, be) : std::string());
    }
    float GetLineHeight() override { return 10; }
    float MeasureString(const char* b, const char* e) override { return 10.0f * (e - b); }
    int FitStringFwd(const char* b, const char* e, float w) override { return fit_fwd_cb(nullptr, b, e, w); }
    int FitStringRev(const char*, const char*, float) override { return 0; }
    void DrawString(const char* b, const char* e, float, float) override { drawn.emplace_back(b, e); }
    void DrawSelection(const float[4]) override {}
    const char* WordBreak(const char* b, const char* e) override { return next_word_end(b, e); }
};
}  // namespace

TEST(OgleClass, ForwardsToTheFunctionInterface)
{
    FakeEditor ed;
    ed.text = "hello";
    ed.Repaginate();
    ed.SetSelection(9, 1);  // swapped and clamped
    int s = -1, e = -1;
    ed.GetSelection(&s, &e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 5);
    ed.Key('J', 0);
    EXPECT_EQ(ed.text, "hJ");
    ed.Click(5, 5, 0);
    ed.DoReplaceText(0, 0, "<", nullptr);  // null end: nothing inserted
    EXPECT_EQ(ed.text, "hJ");
    ed.Draw(1);
    ASSERT_EQ(ed.drawn.size(), 1u);
    EXPECT_EQ(ed.drawn[0], "hJ");
}
