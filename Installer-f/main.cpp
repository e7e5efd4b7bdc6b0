// main: the installer's entry point. Starts the shell (log, window, GL,
// workers, artwork), logs the standard folders, sets the default
// destination and the installer's start values, reads the installer
// preferences, takes "-path FOLDER" or asks for the folder when the
// preferences say so, then runs one frame after another until the user
// leaves, and shuts down (writing the preferences); a quit while a modal
// window is open shuts down the same way.
#include <unistd.h>

#include <string>

#include "bk_event.h"
#include "bk_finishup.h"
#include "bk_globals.h"
#include "bk_init.h"
#include "bk_modal.h"
#include "ins_art.h"
#include "ins_choose.h"
#include "ins_directory.h"
#include "ins_drive.h"
#include "ins_globals.h"
#include "ins_screen.h"
#include "ins_start.h"
#include "ins_transfer.h"
#include "ins_transfer_run.h"
#include "ins_web.h"
#include "ins_windows.h"
#include "http.h"
#include "pref.h"

// The embedded artwork as textures, and the interface colours taken from
// the interface sheet it leaves in the scratch image.
static void register_artwork()
{
    recall_ins_texes();
    ins_art_read_colours();
}

static void write_preferences() { pref.IO_set(pref_set_installer, 1); }

// The folder the program was started in, ending in '/' (start-up moves
// the working directory to the program's folder).
static std::string start_folder()
{
    char buf[4096];
    if (!getcwd(buf, sizeof(buf))) return "/";
    std::string s = buf;
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// The stored destination comes from a file: only an absolute folder is
// taken, and it ends in '/'.
static void check_stored_destination(const std::string& fallback)
{
    if (dest_dir_path.empty() || dest_dir_path[0] != '/' || dest_dir_path.size() > dest_path_limit) {
        if (dest_dir_path != fallback) jer << "Stored destination refused: " << dest_dir_path.substr(0, 200) << "\n";
        dest_dir_path = fallback;
    } else if (dest_dir_path.back() != '/') {
        dest_dir_path += '/';
    }
}

// The end of every run: after the main loop, and on a quit while a modal
// window is open. Archives still being unpacked on the workers are let
// finish first.
static int end_run()
{
    XRUN_stop_and_reset();
    MACIBM_finishup(1);
    return INS_drive_result();
}

// What the shell calls back in the installer. Its screen runs only in
// frames no dialog is up in, so it is first drawn by the main loop, after
// the set-up below; the folder chooser and the alerts of the set-up are
// dialogs.
static MACIBM_program_hooks installer_hooks()
{
    MACIBM_program_hooks hooks;
    hooks.artwork = register_artwork;
    hooks.write_preferences = write_preferences;
    hooks.end_run = end_run;
    hooks.app_update = APP_update;
    hooks.frame_take = XRUN_take;
    hooks.frame_give = XRUN_give;
    return hooks;
}

int main(int argc, char** argv)
{
    const std::string started_in = start_folder();
    MACIBM_install_hooks(installer_hooks());
    MACIBM_set_workers_gl(0);  // the workers unpack and hash; all drawing is on this thread
    MACIBM_init(argc, argv);
    INS_log_standard_folders();
    INS_set_default_paths();
    INS_set_start_values();
    WEB_take_command_line();
    pref.dest_dir_path = &dest_dir_path;
    const std::string default_dest = dest_dir_path;
    pref.IO_set(pref_set_installer, 0);
    check_stored_destination(default_dest);
    INS_take_proxy_port();
    if (INS_take_path_argument(argc, argv, started_in) == 0 && stg.always_ask_dir) pick_dest_path();
    if (INS_refused_destination().empty()) jer << "Destination: " << dest_dir_path << "\n";
    else jer << "Destination: none until one is chosen (the folder given with -path was refused).\n";

    DIR_set_progress_draw(INS_draw_reading_panel);
    CHO_set_question(INS_question_window);
    INS_drive_start();
    while (!app_done) MACIBM_event_proc();
    MACIBM_end_run_now();
}
