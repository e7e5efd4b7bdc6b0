// bk_alert_window: the GL form of an alert: the modal window 995 with the
// four lines (and, for a fatal alert, its source location) and one button.
// Start-up installs it into the alert channel once the GL window exists.
// Depends on: the windows module, the frame loop, the drawing module, the
// widget calls, bk_modal (a quit), glExt (to leave shaders and framebuffers), mnw, stls.
// Threads: main thread only (the alert channel calls it there).
#pragma once

#include <string>

// Shows the alert and returns once it is accepted (the button or Return).
// A fatal alert (type 2) returns with window 995 still current; the others
// make return_window current again and put the mouse back where it was.
// A quit (app_done) while it is open ends the run as EXIT does (bk_modal);
// a fatal alert then returns as if accepted.
void MACIBM_alert_window(int return_window, const std::string lines[4], int type, const std::string& location);
