// butn_focus: the keyboard focus of the widgets (the focus id of the field
// that takes keys, 0 for none). The focus ring builds on it.
// Threads: main thread only.
#pragma once

extern int focus_id;  // (int)y + (int)x * 8192 of the focused field; 0 none

// Clears the keyboard focus.
void BTN_unfocus_any();
