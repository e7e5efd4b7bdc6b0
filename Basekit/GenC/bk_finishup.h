// bk_finishup: the one shutdown sequence (MACIBM_finishup) and the language
// folder (MACIBM_setupforlang). The caller ends the process afterwards.
// Depends on: the command line, the thread layer, the key bindings, the
// log, the folders (the run's temporary folder is removed), plat_events.
// Threads: main thread, except when the alert record reports off it.
#pragma once

#include <string>

// save non-zero: write the user's settings and stop the worker threads.
void MACIBM_finishup(int save);

// The language text folder for mnw._lang ("text/english/" ...), empty for
// an unknown language.
std::string MACIBM_setupforlang();

// Does nothing; kept as the platform's shutdown hook.
void IBM_turnoff();

// Steps that later layers add to the shutdown, each run in its place:
// writing the preferences (save only), and giving back the display and the
// windows. Each may be left null.
struct MACIBM_finishup_steps {
    void (*write_preferences)() = nullptr;  // the installer preferences and key bindings
    void (*restore_display)() = nullptr;    // colour depth back, windows disposed
};
void MACIBM_set_finishup_steps(const MACIBM_finishup_steps& steps);
// The steps as set, so that a layer can add its own and keep the others.
MACIBM_finishup_steps MACIBM_get_finishup_steps();
