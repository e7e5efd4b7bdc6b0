// bk_nuke: the delete confirmation (MACIBM_nuke_alert, window 996): a modal
// question before something at a path is deleted, with two or three
// buttons. Its texts are string-table entries 611 and 612 (the message
// before and after the path) and 608, 609, 610 (the buttons' labels).
// Depends on: the windows module, the frame loop, the drawing and widget
// calls, mnw, stls. Does not: delete anything (the caller does), or answer
// to Return (only a click on a button answers).
// Threads: main thread only.
#pragma once

#include <string>

// 1, 2 or 3 for the first, second or third button, after which the main
// window (0) is current; also 3 when another window was made current
// without a button. with_third_button 0 shows two buttons only.
int MACIBM_nuke_alert(std::string path, int with_third_button);
