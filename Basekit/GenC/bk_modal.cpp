// bk_modal: the open modal windows and the end of the run on a quit.
#include "bk_modal.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "bk_alert.h"
#include "bk_finishup.h"
#include "bk_globals.h"

// [SECTION] state
struct modal_state {
    std::vector<const char*> open;       // names of the open modal windows, innermost last
    bool ending = false;                 // the end-of-run step is under way
    std::string quit_line;               // the last quit line built
};
static modal_state g_modal;
// The program's end of the run; optional: without it, finishup only.
static MACIBM_hook<MACIBM_end_run_step> g_end_run("end of the run", MACIBM_hook_optional);

// [SECTION] open modal windows
MACIBM_modal::MACIBM_modal(const char* what) { MACIBM_modal_push(what); }
MACIBM_modal::~MACIBM_modal() { MACIBM_modal_pop(); }

void MACIBM_modal_push(const char* what) { g_modal.open.push_back(what); }

void MACIBM_modal_pop()
{
    if (!g_modal.open.empty()) g_modal.open.pop_back();
}

const char* MACIBM_modal_open() { return g_modal.open.empty() ? nullptr : g_modal.open.back(); }

const char* MACIBM_quit_line()
{
    const char* what = MACIBM_modal_open();
    g_modal.quit_line = what ? std::string("Quit requested while ") + what + " was open.\n"
                             : "Quit requested: the window was closed or the program was told to stop.\n";
    return g_modal.quit_line.c_str();
}

// [SECTION] the end of the run
void MACIBM_set_end_run(MACIBM_end_run_step step) { g_end_run.set(step); }

void MACIBM_end_run_now()
{
    g_modal.ending = true;
    int status = 0;
    if (const MACIBM_end_run_step end_run = g_end_run.get())
        status = end_run();
    else
        MACIBM_finishup(1);
    std::exit(status);
}

bool MACIBM_modal_quit_if_asked()
{
    if (!app_done) return false;
    if (g_modal.ending) return true;
    MACIBM_end_run_now();
}

void MACIBM_modal_reset_for_tests()
{
    g_modal = modal_state();
    g_end_run.set(nullptr);
}
