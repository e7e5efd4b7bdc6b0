// ins_drive: scripted user input for tests and the headless demo.
#include "ins_drive.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "TEX_png.h"
#include "TEX_utils.h"
#include "UTL_cmdline.h"
#include "bk_event.h"
#include "bk_globals.h"
#include "plat_events.h"
#include "ztim.h"

// [SECTION] script

std::vector<drive_step> INS_drive_parse(const std::string& script)
{
    std::vector<drive_step> steps;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] == '#') continue;
        size_t e = line.find_first_of(" \t", b);
        drive_step s;
        s.verb = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
        if (e != std::string::npos) {
            size_t t = line.find_first_not_of(" \t", e);
            if (t != std::string::npos) s.text = line.substr(t);
        }
        steps.push_back(s);
    }
    return steps;
}

// [SECTION] player

struct drive_state {
    std::vector<drive_step> steps;
    size_t at = 0;
    float step_started = -1;    // clock seconds the current step counts from: the end of the one before; -1 none yet
    float timeout = 120;
    int release_pending = 0;    // the mouse button is down since the last frame
    int release_x = 0, release_y = 0;
    int result = 0;
    std::string status;
    std::string panel;          // the information panel's lines, " | " between them
    std::string destination;    // the destination field's text
};
static drive_state drv;

void INS_drive_start()
{
    drv = drive_state();
    std::string path = cmdline.get_option("--drive");
    if (path.empty()) return;
    std::ifstream f(path, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    drv.steps = INS_drive_parse(text.str());
    std::string t = cmdline.get_option("--drive_timeout");
    if (!t.empty() && std::atof(t.c_str()) > 0) drv.timeout = float(std::atof(t.c_str()));
    jer << "Drive: " << drv.steps.size() << " steps from " << path << "\n";
}

void INS_drive_status_line(const std::string& status) { drv.status = status; }

void INS_drive_panel(const std::string& l1, const std::string& l2, const std::string& l3)
{
    if (!drv.steps.empty()) drv.panel = l1 + " | " + l2 + " | " + l3;
}

void INS_drive_destination(const std::string& shown)
{
    if (!drv.steps.empty()) drv.destination = shown;
}

int INS_drive_result() { return drv.result; }

// Window pixels (top-left origin) of a layout point of the current window.
static void window_point(float x, float y, int* px, int* py)
{
    float scale = mnw.scale > 0 ? mnw.scale : 1;
    *px = int(mnw.margin_x + (x + mnw.origin_x) * scale + 0.5f);
    *py = int(mnw.window_h - (mnw.margin_y + (y + mnw.origin_y) * scale) + 0.5f);
}

static void save_picture(const std::string& path)
{
    int w = mnw.window_w, h = mnw.window_h;
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    TEX_image_desc d;
    d.format = GL_RGBA;
    d.dx = w;
    d.dy = h;
    int r = TEX_save_png(path, d, pixels.data());
    jer << "Drive: picture " << path << (r == 1 ? " saved" : " not saved") << "\n";
}

// True when line begins with one of the alternatives of text, which are
// separated by " | " (two installers may see either of two screens).
static bool begins_with_any(const std::string& line, const std::string& text)
{
    for (size_t from = 0;;) {
        const size_t bar = text.find(" | ", from);
        const std::string want = text.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        if (line.compare(0, want.size(), want) == 0) return true;
        if (bar == std::string::npos) return false;
        from = bar + 3;
    }
}

// Plays the current step; true when it is done.
static bool play(const drive_step& s, float waited)
{
    if (s.verb == "wait_status") return begins_with_any(drv.status, s.text);
    if (s.verb == "wait_panel") return begins_with_any(drv.panel, s.text);
    if (s.verb == "wait_window") return mnw.current_window == std::atoi(s.text.c_str());
    if (s.verb == "wait_seconds") return waited >= float(std::atof(s.text.c_str()));
    if (s.verb == "click") {
        float x = 0, y = 0;
        std::istringstream(s.text) >> x >> y;
        int px = 0, py = 0;
        window_point(x, y, &px, &py);
        PLAT_inject_mouse_move(px, py);
        PLAT_inject_mouse_button(1, px, py);
        drv.release_pending = 1;
        drv.release_x = px;
        drv.release_y = py;
        return true;
    }
    if (s.verb == "key" && s.text == "return") {
        PLAT_inject_key(1, 40, 0, "", 0);
        PLAT_inject_key(0, 40, 0, "", 0);
        return true;
    }
    if (s.verb == "log_panel") {
        jer << "Drive: panel: " << drv.panel << "\n";
        jer << "Drive: destination: " << drv.destination << "\n";
        return true;
    }
    if (s.verb == "close") {
        PLAT_inject_close();
        return true;
    }
    if (s.verb == "shot") {
        // The picture is read from the frame being drawn: a frame that is
        // not rasterised waits for the next one, drawn in full.
        if (!MACIBM_frame_drawn()) {
            MACIBM_draw_next_frame();
            return false;
        }
        save_picture(s.text);
        return true;
    }
    jer << "Drive: unknown step '" << s.verb << "'\n";
    drv.result = 3;
    app_done = 1;
    return false;
}

void INS_drive_frame()
{
    if (drv.release_pending) {
        PLAT_inject_mouse_button(0, drv.release_x, drv.release_y);
        drv.release_pending = 0;
        return;  // one step a frame, and never during a press
    }
    if (drv.at >= drv.steps.size() || drv.result) return;
    if (drv.step_started < 0) drv.step_started = ztim.elapsed;
    const drive_step& s = drv.steps[drv.at];
    float waited = ztim.elapsed - drv.step_started;
    if (play(s, waited)) {
        jer << "Drive: " << s.verb << " " << s.text << " (after " << waited << " s, frame " << ztim.frame_count
            << ")\n";
        ++drv.at;
        // The next step counts from now, or from when this wait was due:
        // a frame that notices a wait late does not push the ones after it.
        drv.step_started = s.verb == "wait_seconds"
                               ? drv.step_started + std::max(0.0f, float(std::atof(s.text.c_str())))
                               : ztim.elapsed;
    } else if (waited > drv.timeout && !drv.result) {
        jer << "Drive: timed out at step " << drv.at + 1 << ": " << s.verb << " " << s.text << "; status was: "
            << drv.status << "\n";
        drv.result = 3;
        app_done = 1;
    }
}
