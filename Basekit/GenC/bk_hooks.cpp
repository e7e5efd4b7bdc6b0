// bk_hooks: every hook through which a lower layer of the framework reaches
// a higher one, installed in one place, in the order the start-up meets
// them: the alert channel and the runtime first, then files, the drawing
// calls' texture door, the widgets' way back into the shell, and last the
// shell's way into the program.
#include "bk_hooks.h"

#include <GL/gl.h>

#include <cstdio>

#include "OGL_extensions.h"
#include "OGL_texbind.h"
#include "TEX_bmp.h"
#include "UTL_cmdline.h"
#include "UTL_debug.h"
#include "UTL_exce.h"
#include "UTL_remote_cmd.h"
#include "bk_alert.h"
#include "bk_alert_window.h"
#include "bk_display.h"
#include "bk_dialogs.h"
#include "bk_event.h"
#include "bk_finishup.h"
#include "bk_globals.h"
#include "bk_init.h"
#include "bk_modal.h"
#include "bk_memory.h"
#include "bk_thread.h"
#include "bk_windows.h"
#include "butn_opensave.h"
#include "butn_picker.h"
#include "cmnd.h"
#include "io_listing.h"
#include "io_locate.h"
#include "keys.h"
#include "tman.h"

// [SECTION] the remote command of the memory report
void DumpMemCmd() { dump_mem_stats("Remote Commanded Dump", jer, app_path); }

static UTL_remote_cmd dump_mem_now(remote_cmd_dump_memory, "Dump Memory Info", DumpMemCmd);

// [SECTION] hook bodies kept with the shell
// Crash: the log's pending lines go out before the crash note, which goes
// through the log's own descriptor (the file start-up checked and locked;
// -1 when the run keeps no log). Only the main thread writes the log, so
// only a crash there has lines to flush.
static int log_for_crash_note()
{
    if (THREAD_is_main_thread()) jer.rdbuf()->pubsync();
    return jer.rdbuf()->fd();
}

// The frame-rate test run only logs its alerts.
static bool alerts_only_logged() { return cmdline.has_option("--fps_test") != 0; }

static void print_command_table(const std::string& which)
{
    if (which == "all") {
        for (size_t i = 0; i < cmnd.paths.size(); ++i)
            std::printf("%-50s %s\n", cmnd.paths[i].c_str(), cmnd.descriptions[i].c_str());
        return;
    }
    std::vector<std::string> names;
    cmnd.get_cmds_in_path(which, names);
    for (const std::string& name : names) std::printf("%s\n", name.c_str());
}

static void command_names(const std::string& path, std::vector<std::string>& out)
{
    cmnd.get_cmds_in_path(path, out);
}

// REGION_BITMAP images: 8-bit alpha through the image readers.
static int load_region_bitmap(const std::string& path, unsigned char*& pixels, int* dx, int* dy, size_t* stride)
{
    TEX_image_desc desc;
    if (!TEX_load_any(path, pixels, 0, GL_ALPHA, 0, 0, desc)) return 0;
    *dx = desc.dx;
    *dy = desc.dy;
    *stride = size_t(desc.dx) + size_t(desc.pad);
    return 1;
}

// The widgets' folder button asks for folders only.
static int choose_a_folder(const char* message, const char* action_label, int pref_key, const char* start_location,
                           char* io_path, size_t io_path_size)
{
    return GetFilePathFromUser(choose_folder, message, action_label, pref_key, start_location, io_path, io_path_size);
}

// Worker threads get shared GL contexts once the extensions say the
// driver allows them (glExt.threaded_avail stays 0 before).
static int threaded_gl() { return glExt.threaded_avail; }

// [SECTION] installation
// The shell's way into the program; the shell's own finish-up step (the
// display given back, set by start-up) is kept.
static void install_program_hooks(const MACIBM_program_hooks& program)
{
    MACIBM_set_artwork_step(program.artwork);
    MACIBM_finishup_steps steps = MACIBM_get_finishup_steps();
    steps.write_preferences = program.write_preferences;
    MACIBM_set_finishup_steps(steps);
    MACIBM_set_end_run(program.end_run);
    MACIBM_set_app_update(program.app_update);
    MACIBM_frame_hold hold;
    hold.take = program.frame_take;
    hold.give = program.frame_give;
    MACIBM_set_frame_hold(hold);
    MACIBM_set_menu_handler(program.menu_handler);
}

void MACIBM_install_hooks(const MACIBM_program_hooks& program)
{
    // The alert channel: its shutdown, the frame-rate test's log-only
    // alerts, and alerts raised on worker threads.
    MACIBM_set_alert_shutdown(MACIBM_finishup);
    MACIBM_set_alert_log_only(alerts_only_logged);
    MACIBM_set_alert_forward(THREAD_forward_alert);
    // The crash handler: the log's pending lines, then its note through
    // the log's descriptor.
    UTL_debug_set_log_for_note(log_for_crash_note);
    // The runtime: alert records of worker threads, "--cmnds".
    UTL_exce_set_passage(THREAD_exce_passage());
    UTL_cmdline_set_lister(print_command_table);
    // Files: the command listing and the scenery library's region bitmaps.
    io_set_command_names(command_names);
    DSF_set_bitmap_loader(load_region_bitmap);
    // Threads: the worker threads' shared GL contexts.
    THREAD_gl_hooks gl_contexts;
    gl_contexts.threaded_avail = threaded_gl;
    gl_contexts.make_context_loader = MACIBM_make_context_loader;
    gl_contexts.set_context_loader = MACIBM_set_context_loader;
    THREAD_set_gl_hooks(gl_contexts);
    // Drawing: the texture manager's side of the drawing calls, and its
    // loading lines on the start-up screen (drawn once that screen is up).
    OGL_set_tex_manager(tman_ogl_side());
    tman_set_show_init(MACIBM_show_init);
    // Alerts as GL windows, once the shell's GL window exists (ogl_inited).
    MACIBM_set_alert_gl_form(MACIBM_alert_window);
    // Widgets: Return in a modal window, the folder chooser, and the file
    // browser's window switch, frame and quit handling.
    keys_set_modal_return(MACIBM_handleclick);
    BTN_set_folder_chooser(choose_a_folder);
    BTN_opensave_set_shell(MACIBM_startwind, MACIBM_event_proc);
    BTN_modal_hooks modal;
    modal.open = MACIBM_modal_push;
    modal.close = MACIBM_modal_pop;
    modal.quit_if_asked = MACIBM_modal_quit_if_asked;
    BTN_opensave_set_modal(modal);
    install_program_hooks(program);
}
