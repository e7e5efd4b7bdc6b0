// bk_hooks: the one place where every hook through which a lower layer
// reaches a higher one is installed: the framework's own (the alert
// channel's shutdown, log-only switch, passage to the main thread and GL
// form; the crash note's log flush; exception records of worker threads;
// "--cmnds"; the command listing and region bitmaps of Files; the worker
// threads' GL contexts; the texture manager's side of the drawing calls and
// its loading lines; Return in a modal window, the folder chooser and the
// file browser's loop), and the program's, which it hands over in one
// record. A required hook called before it is installed is a fatal alert in
// the test build and one log line in the release build; an optional one is
// skipped without a word (see MACIBM_hook in bk_alert.h).
// Owns: the remote command "Dump Memory Info". Depends on: the modules
// whose hooks it installs and those it installs into.
// Threads: main thread, before any other thread starts.
#pragma once

// The program's side: what the shell calls back in the program on top.
// Every member is an optional hook: a program (a tool, a test) without
// artwork, preferences or a screen of its own leaves it null.
struct MACIBM_program_hooks {
    void (*artwork)() = nullptr;            // its artwork as textures, once the workers exist
    void (*write_preferences)() = nullptr;  // its preferences, at a saving finish-up
    int (*end_run)() = nullptr;             // what follows its main loop, on a quit in a modal window
    void (*app_update)() = nullptr;         // its screen, every frame no dialog is up
    void (*frame_take)() = nullptr;         // its hold on the frame's work (MACIBM_frame_hold)
    void (*frame_give)() = nullptr;
    void (*menu_handler)(int code) = nullptr;  // a picked item of its menus (MACIBM_set_menu_handler)
};

// A program calls it first, before MACIBM_init; a test or tool that runs
// the framework without MACIBM_init calls it too. Installing again puts
// every hook back (the program's as given).
void MACIBM_install_hooks(const MACIBM_program_hooks& program = MACIBM_program_hooks());

// The remote command "Dump Memory Info": a memory report into app_path.
void DumpMemCmd();
