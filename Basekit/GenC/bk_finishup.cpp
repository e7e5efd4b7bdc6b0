// bk_finishup: shutdown and the language folder.
#include "bk_finishup.h"

#include "UTL_cmdline.h"
#include "bk_alert.h"
#include "bk_pace.h"
#include "bk_globals.h"
#include "bk_thread.h"
#include "io_folders.h"
#include "keys.h"
#include "plat_events.h"

// Optional steps: a program without preferences, or without a display to
// give back, leaves them out.
static MACIBM_hook<void (*)()> g_write_preferences("preferences written at the end", MACIBM_hook_optional);
static MACIBM_hook<void (*)()> g_restore_display("display given back at the end", MACIBM_hook_optional);

// Both steps are replaced in one call, null members included, so a caller changing just one starts
// from MACIBM_get_finishup_steps.
void MACIBM_set_finishup_steps(const MACIBM_finishup_steps& steps)
{
    g_write_preferences.set(steps.write_preferences);
    g_restore_display.set(steps.restore_display);
}

MACIBM_finishup_steps MACIBM_get_finishup_steps()
{
    MACIBM_finishup_steps steps;
    steps.write_preferences = g_write_preferences.get();
    steps.restore_display = g_restore_display.get();
    return steps;
}

void MACIBM_finishup(int save)
{
    // With save 0 the settings stay unwritten and the workers are not stopped here; everything
    // after this block still runs.
    if (save) {
        // The frame-rate test leaves preferences and key bindings untouched, yet its worker
        // threads are still shut down below.
        if (!cmdline.has_option("--fps_test")) {
            if (void (*write)() = g_write_preferences.get()) write();
            keys.keys_io(1);
        }
        // Comes ahead of the display step because worker contexts and their hidden windows may be
        // destroyed only after the workers are joined.
        THREAD_shutdown();
    }
    if (void (*restore)() = g_restore_display.get()) restore();
    remove_OS_temp_folder();
    const MACIBM_frame_counts f = MACIBM_frame_kind_counts();
    jer << "Frames: " << f.drawn << " drawn, " << f.predicted << " resting and not rasterised (" << f.mispredicted
        << " of them differed and the next was drawn at once), " << f.unseen << " while the window was hidden.\n";
    // busy_us counts microseconds: 2500000 is logged as 2.5 s.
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
    // Keeps the index inside the table: 2 gives "text/german/", while -1 or 7 gives an empty
    // string. A new language needs the array size and this bound raised together.
    if (mnw._lang < 0 || mnw._lang > 6) return "";
    return folders[mnw._lang];
}

void IBM_turnoff() {}
