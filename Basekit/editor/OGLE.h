// OGLE: a small text-editing engine. It keeps the selection, breaks the
// text into lines, maps points to character positions and back, applies
// editing keys, clicks and drags, and draws selection, text and caret.
// Owns: nothing global; each OGLE_Rec holds its own line starts and
// selection. Depends on: nothing but the 13 callbacks its user supplies,
// which own the text, the geometry, the font and all drawing.
// Does not: store text, draw, or know about GL or fonts.
// Positions are character offsets 0..text length; coordinates are floats
// in the user's units, y up; a box is four floats left, bottom, right, top.
// Threads: one record is used by one thread at a time; no shared state.
#pragma once

#include <vector>

struct OGLE_Rec;

// The user's side of the engine, in this order; each gets the record first.
struct OGLE_Callbacks {
    // The visible area.
    void (*GetVisibleBounds)(OGLE_Rec* rec, float bounds[4]);
    // The whole text's area: lines start at its left, its top is the top of
    // the first line, its width is the wrap width.
    void (*GetLogicalBounds)(OGLE_Rec* rec, float bounds[4]);
    // The text's height (line count x line height) after each repagination.
    void (*SetLogicalHeight)(OGLE_Rec* rec, float height);
    // Scroll so the visible area's left and bottom lie at the logical
    // area's left and bottom plus the pair.
    void (*ScrollTo)(OGLE_Rec* rec, const float offset[2]);
    // The current text; the pointers are not kept across text changes.
    void (*GetText)(OGLE_Rec* rec, const char** begin, const char** end);
    // Replace characters start..end by begin..end (null or equal: delete).
    void (*ReplaceText)(OGLE_Rec* rec, int start, int end, const char* begin, const char* end_ptr);
    float (*GetLineHeight)(OGLE_Rec* rec);
    // Width of the characters when drawn.
    float (*MeasureString)(OGLE_Rec* rec, const char* begin, const char* end);
    // Characters from begin that reach width (the crossing one counted).
    int (*FitStringFwd)(OGLE_Rec* rec, const char* begin, const char* end, float width);
    // The same from the end backwards (the engine itself never calls it).
    int (*FitStringRev)(OGLE_Rec* rec, const char* begin, const char* end, float width);
    // Draw the characters as one line; (x, y) is the line's bottom left.
    void (*DrawString)(OGLE_Rec* rec, const char* begin, const char* end, float x, float y);
    // Draw a selection box; left = right is the caret.
    void (*DrawSelection)(OGLE_Rec* rec, const float box[4]);
    // The end of the next word after any leading white space.
    const char* (*WordBreak)(OGLE_Rec* rec, const char* begin, const char* end);
};

// One editor. The selection always satisfies 0 <= start <= end <= length
// after a change through the engine.
struct OGLE_Rec {
    OGLE_Callbacks cbs;            // copy of the table given at creation
    void* ref = nullptr;           // the user's value
    std::vector<int> line_starts;  // offset of each line's first character; [0] is 0
    int sel_start = 0;             // characters
    int sel_end = 0;               // characters
    int active_end = 1;            // 1: the end moves with extend/drag/shift, 0: the start
    float sticky_x = -1.0f;        // kept column while moving up/down; -1 none
};

OGLE_Rec* OGLE_Create(const OGLE_Callbacks* cbs, void* ref);
void OGLE_Destroy(OGLE_Rec* rec);  // null does nothing
void* OGLE_GetRef(OGLE_Rec* rec);
void OGLE_GetSelection(OGLE_Rec* rec, int* start, int* end);  // null pointers skipped
void OGLE_SetSelection(OGLE_Rec* rec, int start, int end);    // then normalised
void OGLE_Draw(OGLE_Rec* rec, int draw_caret);                // the visible lines
void OGLE_RevealSelection(OGLE_Rec* rec);                     // scrolls to the active end
void OGLE_Click(OGLE_Rec* rec, float x, float y, int extend);
void OGLE_Drag(OGLE_Rec* rec, float x, float y);
// Keys: 8 backspace, 0x1C..0x1F left, right, up, down; a control character
// without a command (0, Home 1, End 4, Page Up 11, Page Down 12, forward
// Delete 127 ...) is ignored; any other character replaces the selection.
void OGLE_Key(OGLE_Rec* rec, char key, int shift);
void OGLE_Repaginate(OGLE_Rec* rec);
// Replaces start..end (clamped to the text) and shifts the selection.
void OGLE_ReplaceText(OGLE_Rec* rec, int start, int end, const char* begin, const char* end_ptr);

// Internal steps, public for the engine's own tests.
int OGLE_CharPosToLine(OGLE_Rec* rec, int pos);  // -1 before the first repagination
int OGLE_CoordToCharPos(OGLE_Rec* rec, float x, float y);

// The same engine as a class: derive, implement the 13 operations, and
// drive it through the non-virtual members.
class OGLE {
public:
    OGLE();
    virtual ~OGLE();
    OGLE(const OGLE&) = delete;
    OGLE& operator=(const OGLE&) = delete;

    virtual void GetVisibleBounds(float bounds[4]) = 0;
    virtual void GetLogicalBounds(float bounds[4]) = 0;
    virtual void SetLogicalHeight(float height) = 0;
    virtual void ScrollTo(const float offset[2]) = 0;
    virtual void GetText(const char** begin, const char** end) = 0;
    virtual void ReplaceText(int start, int end, const char* begin, const char* end_ptr) = 0;
    virtual float GetLineHeight() = 0;
    virtual float MeasureString(const char* begin, const char* end) = 0;
    virtual int FitStringFwd(const char* begin, const char* end, float width) = 0;
    virtual int FitStringRev(const char* begin, const char* end, float width) = 0;
    virtual void DrawString(const char* begin, const char* end, float x, float y) = 0;
    virtual void DrawSelection(const float box[4]) = 0;
    virtual const char* WordBreak(const char* begin, const char* end) = 0;

    void Draw(int draw_caret);
    void Key(char key, int shift);
    void Click(float x, float y, int extend);
    void Drag(float x, float y);
    void Repaginate();
    void RevealSelection();
    void GetSelection(int* start, int* end);
    void SetSelection(int start, int end);
    void DoReplaceText(int start, int end, const char* begin, const char* end_ptr);

    static void GetVisibleBoundsCB(OGLE_Rec* rec, float bounds[4]);
    static void GetLogicalBoundsCB(OGLE_Rec* rec, float bounds[4]);
    static void SetLogicalHeightCB(OGLE_Rec* rec, float height);
    static void ScrollToCB(OGLE_Rec* rec, const float offset[2]);
    static void GetTextCB(OGLE_Rec* rec, const char** begin, const char** end);
    static void ReplaceTextCB(OGLE_Rec* rec, int start, int end, const char* begin, const char* end_ptr);
    static float GetLineHeightCB(OGLE_Rec* rec);
    static float MeasureStringCB(OGLE_Rec* rec, const char* begin, const char* end);
    static int FitStringFwdCB(OGLE_Rec* rec, const char* begin, const char* end, float width);
    static int FitStringRevCB(OGLE_Rec* rec, const char* begin, const char* end, float width);
    static void DrawStringCB(OGLE_Rec* rec, const char* begin, const char* end, float x, float y);
    static void DrawSelectionCB(OGLE_Rec* rec, const float box[4]);
    static const char* WordBreakCB(OGLE_Rec* rec, const char* begin, const char* end);

private:
    OGLE_Rec* rec_;
};
