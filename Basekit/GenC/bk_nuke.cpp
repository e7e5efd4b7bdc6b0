// bk_nuke: the delete confirmation.
#include "bk_nuke.h"

#include "bk_event.h"
#include "bk_globals.h"
#include "bk_windows.h"
#include "butn_button.h"
#include "butn_frame.h"
#include "oglp.h"

static const int nuke_window = 996;

// A button whose label is a string-table entry, centred on (x, y); true
// when clicked.
static bool entry_button(float x, float y, int entry)
{
    return BTN_action(x, y, 0, 0, 1, stls[entry], "-") != 0;
}

// Half the label's width in glyph advances (the button adds its ends).
static float half_label(int entry) { return (BTN_action_width(0, stls[entry]) - 21) / 2; }

// One pass: the message and the buttons; the chosen button, or 0.
static int nuke_pass(const std::string& path, int with_third_button)
{
    const float W = mnw.nominal_w, H = mnw.nominal_h;
    OGL_plot_back_col();
    BTN_fillwin(1, 21);
    OGL_string(43, 20, H - 40, stls[611] + path + " " + stls[612], W - 40, charset_UI_diff_space, 0);
    if (entry_button(20 + half_label(608), 60, 608)) return 1;
    if (entry_button(20 + half_label(609), 25, 609)) return 2;
    if (with_third_button && entry_button(W - half_label(610) - 20, 25, 610)) return 3;
    return 0;
}

int MACIBM_nuke_alert(std::string path, int with_third_button)
{
    MACIBM_startwind(nuke_window);
    while (mnw.current_window == nuke_window) {
        if (const int chosen = nuke_pass(path, with_third_button)) {
            MACIBM_startwind(0);
            return chosen;
        }
        MACIBM_event_proc();
    }
    return 3;
}
