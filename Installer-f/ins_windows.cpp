// ins_windows: sprites of the installer's sheet, the modal preferences and
// licence windows, and sizes as text.
#include "ins_windows.h"

#include <cmath>

#include "UTL_convert.h"
#include "bk_event.h"
#include "bk_globals.h"
#include "bk_modal.h"
#include "bk_windows.h"
#include "butn.h"
#include "butn_button.h"
#include "butn_frame.h"
#include "butn_text.h"
#include "colr.h"
#include "http.h"
#include "ins_choose.h"
#include "ins_directory.h"
#include "ins_drive.h"
#include "ins_tidy.h"
#include "oglp.h"

// [SECTION] sprites

const int sheet_tex = 389;
const float sheet_unit = 1.0f / 1024.0f;

float INS_sprite_bottom(float t, float h, int hover, int pointer_inside, int held)
{
    // The looks are stacked h + 1 rows apart. For sprite_install, with t 166 and h 22, hovering
    // gives 166 - 23 = 143 and holding gives 166 - 46 = 120. With hover 0 the plain look stays
    // even under the pointer.
    if (!hover || !pointer_inside) return t;
    return held ? t - 2 * (h + 1) : t - (h + 1);
}

ins_sprite INS_icon_region(int i)
{
    // A negative index is clamped because its C++ remainder would be negative too and point left
    // of the sheet. Eight icons fill a row: icon 10 lies at s = 64 * 2 = 128, t = 66 + 64 = 130.
    if (i < 0) i = 0;
    return {float(64 * (i % 8)), float(66 + 64 * (i / 8)), 64, 64};
}

int interface_rect(float x, float y, float s, float t, float w, float h, int hover, int tint)
{
    // Colour 102 is shared by every sprite, so each call sets it again before drawing; without the
    // white case a sprite would keep the tint of the one drawn before it.
    if (tint == tint_green)
        colr.assign(102, 0.8f, 1.0f, 0.8f);
    else if (tint == tint_red)
        colr.assign(102, 1.0f, 0.8f, 0.8f);
    else
        colr.assign(102, 1.0f, 1.0f, 1.0f);
    int inside = mnw.mouse_x >= x && mnw.mouse_x <= x + w && mnw.mouse_y >= y && mnw.mouse_y <= y + h;
    float lo = INS_sprite_bottom(t, h, hover, inside, mnw.mouse_held);
    float hi = lo + h;
    OGL_2dquad(sheet_tex, 102, 1.0f, x, y, s * sheet_unit, lo * sheet_unit, x, y + h, s * sheet_unit,
               hi * sheet_unit, x + w, y + h, (s + w) * sheet_unit, hi * sheet_unit, x + w, y,
               (s + w) * sheet_unit, lo * sheet_unit, 1, 5);
    // The click does not depend on hover, so an icon drawn with hover 0 still reports one.
    return mnw.mouse_down && inside;
}

int interface_sprite(float x, float y, const ins_sprite& r, int hover, int tint)
{
    return interface_rect(x, y, r.s, r.t, r.w, r.h, hover, tint);
}

int interface_icon(float x, float y, int i)
{
    return interface_sprite(x, y, INS_icon_region(i), 0, tint_none);
}

// [SECTION] preferences window

static const char* const pref_boxes[5] = {
    "|run at full speed all the time, always totally saturating the CPU... typically leave this OFF, since the "
    "installer does not need that much CPU to download stuff!",
    "|re-name the Aerodeck folder to the latest version number when done with the update... typically leave this "
    "ON, so the installer can indicate the proper version number!",
    "|always ask you to pick your Aerodeck folder on startup... typically leave this OFF, since the installer will "
    "remember your current Skyrova folder after the first use.",
    "|manually set the number of download streams... typically leave this OFF, and the installer will find the "
    "best number of streams for you.",
    "|log installer actions... turn this on to output the installer file downloads and stuff to the file log.txt.",
};

// One pass of the preferences window's controls.
static void prefs_pass()
{
    OGL_plot_back_col();
    BTN_fillwin(1, 21);
    float nx = 0, ny = 0;
    BTN_subwin(0, 13, 10, 10, mnw.nominal_w - 20, 70, "Proxy (if you are behind a firewall with a Proxy)", &nx, &ny);
    BTN_subwin(0, 13, 10, 90, mnw.nominal_w - 20, mnw.nominal_h - 28 - 90, "General Preferences", &nx, &ny);
    int os = stg.download_os - 1;
    // The setting counts from 1 and the list from 0. A stored value outside 1 to 5 only shows the
    // first entry; the setting itself is not rewritten until the list reports a choice.
    if (os < 0 || os > 4) os = 0;
    if (BTN_textlist(200, 310, &os, "Macintosh-Windows-Linux Generic x86-Linux Pentium 3-Linux Athlon XP",
                     "Operating System to download Skyrova for:|(Install and copy the entire Skyrova folder to "
                     "another computer if you like)"))
        stg.download_os = os + 1;
    // This tick has no setting of its own: a stream count of 0 means automatic. The code after the
    // boxes turns the tick back into a count, so the next pass derives the same state.
    int manual = stg.stream_count != 0;
    // Values, heights and pref_boxes are matched by index, so a new box needs an entry at the same
    // place in all three and a larger loop bound.
    int* values[5] = {&stg.use_max_cpu, &stg.rename_folder, &stg.always_ask_dir, &manual, &stg.log_actions};
    const float ys[5] = {265, 230, 190, 150, 110};
    for (int i = 0; i < 5; ++i) BTN_bool(30, ys[i], values[i], pref_boxes[i], 0);
    if (!manual)
        stg.stream_count = 0;
    else {
        // A freshly ticked box arrives here with count 0 and starts at 1, before the range control
        // sees it.
        if (stg.stream_count < 1 || stg.stream_count > 4) stg.stream_count = 1;
        BTN_int_range(400, 150, &stg.stream_count, 1, 1, 4, "");
    }
    BTN_enterstring(85, 40, &http.proxy_host, 65, "-proxy host", 455, 0);
    BTN_enterstring(85, 20, &http.proxy_port, 65, "-proxy port", 455, 0);
    // Runs on each pass, so the numeric port follows the text while it is being typed.
    INS_take_proxy_port();
}

void INS_take_proxy_port()
{
    if (http.proxy_port.empty()) return;
    int port = str_to_int(http.proxy_port);
    // Only 1 to 65535 is kept: "8080" gives 8080, while "70000" gives 0.
    http.proxy_port_int = port > 0 && port < 65536 ? port : 0;
}

void handle_prefs()
{
    MACIBM_startwind(2);
    MACIBM_modal open("the preferences window");
    // The loop lasts as long as window 2 is the current one; if it did not open, no pass is made.
    while (mnw.current_window == 2 && !MACIBM_modal_quit_if_asked()) {
        prefs_pass();
        INS_drive_frame();
        MACIBM_event_proc();
    }
}

// [SECTION] licence

// The licence and the questions come after the install made its folders
// and before it installs anything: a quit there takes the empty folders
// back, as a refusal does, then ends the run.
static bool install_window_quit()
{
    // The folders must go first, because the call below may end the run and not come back.
    if (app_done) TIDY_remove_made_folders();
    return MACIBM_modal_quit_if_asked();
}

static const char* const licence_text[] = {
    "SKYROVA DEMO LICENCE AGREEMENT",
    "1. This demo of the Skyrova flight simulator is licensed, not sold, to you for your own use. You may "
    "install it on any computer you own or use.",
    "2. You may copy the demo whole and unchanged and give it away free of charge. You may not sell it, rent "
    "it out, or pass it off as your own work.",
    "3. The demo is provided as it is, without warranty of any kind. As far as the law allows, the maker is "
    "not liable for any loss or damage that comes from installing or using it.",
    "4. Skyrova is made for entertainment. Never use it for real navigation or flight training.",
    "5. Click AGREE to accept these terms and install, or DISAGREE to install nothing.",
};

// The count comes from the array's size, so a paragraph added to licence_text is drawn without
// further change. The texts are static and must not be freed.
const char* const* INS_licence_paragraphs(int* count)
{
    *count = int(sizeof(licence_text) / sizeof(licence_text[0]));
    return licence_text;
}

// Kept for the whole run: once it is 1, handle_EULA returns without opening the window, while a
// refusal leaves it 0 and the next call asks again.
static int agreed = 0;

void INS_forget_licence_answer() { agreed = 0; }

// One pass of the licence window: the text, DISAGREE and AGREE.
static void licence_pass()
{
    OGL_plot_back_col();
    BTN_fillwin(1, 21);
    BTN_frame2(16, 10, 50, mnw.nominal_w - 20, mnw.nominal_h - 78, "");
    int n = 0;
    const char* const* text = INS_licence_paragraphs(&n);
    float y = 250;
    // Each paragraph starts 6 below the height OGL_string returned for the one before, so wrapped
    // text pushes the rest down.
    for (int i = 0; i < n; ++i) y = OGL_string(46, 20, y, text[i], 440, charset_UI_diff_space, 0) - 6;
    if (interface_sprite(300, 10, sprite_disagree, 1, tint_green)) {
        agreed = 0;
        // Leaving window 1 is what ends the loop in handle_EULA, so the answer is set before it.
        MACIBM_startwind(0);
    } else if (interface_sprite(400, 10, sprite_agree, 1, tint_green)) {
        agreed = 1;
        MACIBM_startwind(0);
    }
}

int handle_EULA()
{
    if (agreed) return 1;
    MACIBM_startwind(1);
    // The window did not open. The answer is still 0 here, so this counts as a refusal.
    if (mnw.current_window != 1) return agreed;
    MACIBM_modal open("the licence");
    while (mnw.current_window == 1 && !install_window_quit()) {
        licence_pass();
        // A button has just closed the window, so no further frame is run for it.
        if (mnw.current_window != 1) break;
        INS_drive_frame();
        MACIBM_event_proc();
    }
    jer << (agreed ? "Licence agreed.\n" : "Licence not agreed: nothing is installed.\n");
    return agreed;
}

// [SECTION] sizes

std::string INS_tenths_text(double tenths, int digits)
{
    // The tiny factor lifts 122.9999999999999 to just over 123, so it is cut to 123, not 122.
    // Adding half a tenth then gives 12.35, which is written as 12.3; copysign pushes negative
    // values away from zero in the same way.
    const double cut = std::trunc(tenths * (1 + 1e-12));
    std::string out;
    // The middle of the tenth, which the float's rounding cannot leave.
    flt_to_str(float(cut / 10 + std::copysign(0.05, cut)), &out, digits, 1, 0);
    return out;
}

void set_size_str(double kilobytes, std::string* out)
{
    // Dividing by 100 turns kilobytes into tenths of a megabyte: 12345 gives 123.45, cut to 123
    // and shown as "12.3 Meg". From 1e6 on the tenths are of a gigabyte.
    if (kilobytes < 1e6) *out = INS_tenths_text(kilobytes / 100, 2) + " Meg";
    else *out = INS_tenths_text(kilobytes / 1e5, 2) + " Gig";
}

std::string INS_size_text(double kilobytes)
{
    // A small update would read "0.0 Meg": below a tenth of a megabyte the
    // size is shown in whole kilobytes, cut like the megabytes are.
    if (kilobytes >= 0 && kilobytes < 100) return std::to_string(int(kilobytes)) + " KB";
    // 100 KB is the first size to get here, as one tenth of a megabyte. Negative values and NaN
    // come here too, since they fail the test above, which also keeps NaN out of the int
    // conversion.
    std::string s;
    set_size_str(kilobytes, &s);
    return s;
}

// [SECTION] question window and reading panel

int INS_question_window(const cho_question& q)
{
    MACIBM_startwind(cho_window_id);
    // Zero stands for "not answered yet", so a button's answer must not be 0 or its click would
    // leave the loop running.
    int answer = 0;
    MACIBM_modal open("the question window");
    while (!answer && mnw.current_window == cho_window_id && !install_window_quit()) {
        OGL_plot_back_col();
        BTN_fillwin(1, 21);
        OGL_string(46, 20, cho_window_h - 40, q.first_line, 0, charset_UI_diff_space, 0);
        OGL_string(45, 20, cho_window_h - 52, q.path, 0, charset_UI_diff_space, 0);
        OGL_string(46, 20, cho_window_h - 64, q.third_line, 0, charset_UI_diff_space, 0);
        // All the buttons are drawn on each pass, even after one of them has reported a click.
        for (const cho_button& b : q.buttons)
            if (BTN_action(b.x, b.y, b.width, 0, 0, b.label, "-")) answer = b.answer;
        if (!answer) {
            INS_drive_frame();
            MACIBM_event_proc();
        }
    }
    // Closed only if it is still the current window, so a window that has taken its place stays
    // open.
    if (mnw.current_window == cho_window_id) MACIBM_startwind(0);
    if (!answer) answer = cho_cancel;  // the window was taken away: nothing is assumed
    jer << "Question about " << q.path << ": answer " << answer << "\n";
    return answer;
}

void INS_draw_reading_panel(const dir_progress_panel& p)
{
    // The panel's positions are in screen coordinates while drawing is relative to the window's
    // origin, so the origin is taken off each x and y.
    float x = p.x0 - mnw.origin_x, y = p.y0 - mnw.origin_y;
    // The backdrop covers the full 1024 x 768 screen; its texture is used up to 0.75 because 768 /
    // 1024 = 0.75.
    OGL_2dquad(390, 49, 1, -mnw.origin_x, -mnw.origin_y, 0, 0, -mnw.origin_x, 768 - mnw.origin_y, 0, 0.75f,
               1024 - mnw.origin_x, 768 - mnw.origin_y, 1, 0.75f, 1024 - mnw.origin_x, -mnw.origin_y, 1, 0, 1, 5);
    BTN_frame2(20, x, y, 512, 138, "");
    OGL_string(46, x + 30, y + 110, p.title, 452, charset_UI_diff_space, 0);
    OGL_string(46, x + 30, y + 80, p.mode_text, 452, charset_UI_diff_space, 0);
    OGL_string(45, x + 30, y + 65, p.detail, 452, charset_UI_diff_space, 0);
    float left = p.bar_left - mnw.origin_x, right = p.bar_right - mnw.origin_x, end = p.fill_end - mnw.origin_x;
    BTN_frame1(4, (left + right) * 0.5f, y + 30, right - left, 0);
    // BTN_frame1 is given the bar's centre and width. A filled part narrower than 8 is left out,
    // so the bar looks empty at the start.
    if (end - left >= 8) BTN_frame1(5, (left + end) * 0.5f, y + 30, end - left, 0);
    OGL_sbuff();
}
