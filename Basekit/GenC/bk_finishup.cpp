// bk_finishup: shutdown and the language folder.
#include "bk_finishup.h"

#include "UTL_cmdline.h"
#include "bk_pace.h"
#include "bk_globals.h"
#include "bk_thread.h"
#include "io_folders.h"
#include "keys.h"
#include "plat_events.h"

static MACIBM_finishup_steps g_steps;

void MACIBM_set_finishup_steps(const MACIBM_finishup_steps& steps) { g_steps = steps; }
MACIBM_finishup_steps MACIBM_get_finishup_steps() { return g_steps; }

void MACIBM_finishup(int save)
{
    if (save) {
        if (!cmdline.has_option("--fps_test")) {
            if (g_steps.write_preferences) g_steps.write_preferences();
            keys.keys_io(1);
        }
        THREAD_shutdown();
    }
    if (g_steps.restore_display) g_steps.restore_display();
    remove_OS_temp_folder();
    const MACIBM_frame_counts f = MACIBM_frame_kind_counts();
    jer << "Frames: " << f.drawn << " drawn, " << f.predicted << " resting and not rasterised (" << f.mispredicted
        << " of them differed and the next was drawn at once), " << f.unseen << " while the window was hidden.\n";
    jer << "Frames while busy (the work moved the screen): " << f.busy << " in " << double(f.busy_us) * 1e-6
        << " s, " << f.busy_drawn << " drawn.\n";
    // A failed close leaves the stream failed; later writes are dropped.
    jer.close();
    PLAT_events_reset();
}

std::string MACIBM_setupforlang()
{
    static const char* const folders[7] = {"text/english/", "text/french/", "text/german/",
                                           "text/italian/", "text/spanish/", "text/portugese/",
                                           "text/korean/"};
    if (mnw._lang < 0 || mnw._lang > 6) return "";
    return folders[mnw._lang];
}

void IBM_turnoff() {}
