// butn_slider: the dragging controls: the vertical scroll bar
// BTN_vert_slider (arrows, paging, a draggable thumb, arrows that repeat
// while held), the horizontal value slider and gauge BTN_horz_slider, the
// row-and-column tab BTN_tab and the direction dial plot_dir.
// Each control's hit logic is a function of its own that reads this frame's
// mouse state and changes the value but draws nothing (BTN_vert_slider_hit,
// BTN_horz_slider_hit, BTN_tab_hit, BTN_dir_heading), so lists built on the
// slider and tests can drive it without GL; the widget calls draw around it.
// Owns: the grab flags of the four vertical slider slots (kept for the run).
// Depends on: butn (sprites, labels, hit boxes, help text), butn_frame
// (rails), oglp (text, numbers, quads), mnw (mouse, held flags), ztim (the
// 0.2-second flag), the alert channel for wrong calls.
// Does not: scroll anything itself; callers hold the values.
// Threads: main thread only, inside a frame.
#pragma once

#include <string>

const int BTN_slider_slots = 4;  // vertical sliders one screen can show at once

// What the vertical slider's logic found this frame.
struct BTN_vslider_hit {
    bool  live = false;    // max > min: the slider acts and shows a thumb
    float thumb_y = 0;     // thumb centre from the value at entry, px
    int   grab = 0;        // the slot's grab flag after this frame
};

// The vertical slider's logic for *value in min..max (min at the top) on a
// rail from y_bottom to y_top at x: grab, arrows and paging on a press or
// on the repeat tick of a held button, the drag of a grabbed thumb, and the
// clamp. An empty range (max <= min) leaves the value alone. A slot outside
// 0..3 is the fatal alert "Too many sliders!".
BTN_vslider_hit BTN_vert_slider_hit(int slider, float x, float y_bottom, float y_top, int min, int max, int* value);
// The thumb's centre for a value: max at the bottom, held on the rail.
float BTN_vert_slider_thumb_y(float y_bottom, float y_top, int min, int max, int value);
// The slot's grab flag (1 while its thumb is dragged).
int BTN_vert_slider_grabbed(int slider);
// Forgets every grab (a screen that starts afresh; tests).
void BTN_vert_slider_release_all();

// The arrows and the thumb of a live slider as its logic left them,
// tinted colour 47 while grabbed (the rail is BTN_frame0's).
void BTN_vert_slider_sprites(float x, float y_bottom, float y_top, const BTN_vslider_hit& hit);

// A vertical scroll bar: the rail (x and the rail's centre must be whole
// pixels), then the logic above, then the arrows and the thumb, tinted
// colour 47 while grabbed. Returns the slot's grab flag.
int BTN_vert_slider(int slider, float x, float y_bottom, float y_top, int min, int max, int* value);

// The horizontal slider's bounds kept at least 0.01 apart (min >= max moves
// min, a gap below 0.01 moves max).
void BTN_horz_slider_bounds(float* min, float* max);
// Its logic: with the button held inside the slider's box widened by 20 px,
// *value follows the mouse between the bounds; returns 1 then, else 0.
int BTN_horz_slider_hit(float x, float y, float width, float min, float max, float* value);
// A horizontal slider from x to x + width at y for *value in min..max; the
// rail up to the value is filled in colour id `colour` (12: no fill);
// interactive 0 makes a gauge that ignores the mouse and shows no thumb.
// Returns 1 on a frame in which the mouse set the value.
int BTN_horz_slider(float x, float y, float width, int colour, float min, float max, float* value, int interactive,
                    std::string label, std::string caption);

// A tab's centre in the grid along the top of a window `window_h` high.
void BTN_tab_centre(int column, int row, float window_h, float* cx, float* cy);
// Its logic: a press in its box (50 px left, 40 px right of the centre, 13
// up and down) sets *current to value and returns 1.
int BTN_tab_hit(int column, int row, int* current, int value);
// A tab of the grid: selected while *current is value; a click selects it.
int BTN_tab(int column, int row, int* current, int value, std::string label);

// The dial's logic: with the button held within 30 px of (x, y), *heading
// becomes the mouse's direction, 0 up, 90 right, in 0..360; returns 1 then.
int BTN_dir_heading(float x, float y, float* heading);
// A direction dial centred on (x, y) showing *heading and setting it from
// the mouse; variant 0 has its own needle.
void plot_dir(float x, float y, float* heading, int variant);
