// bk_hooks: the one place where the shell installs every hook through which
// a lower layer reaches a higher one (the alert channel's shutdown, log-only
// switch and passage to the main thread; exception records of worker
// threads; "--cmnds"; the command listing and region bitmaps of Files; the
// texture manager's side of the drawing calls; Return in a modal window,
// the folder chooser and the file browser's loop). A hook called before it
// is installed is a fatal alert in the test build and one log line in the
// release build (see MACIBM_hook in bk_alert.h).
// Owns: the remote command "Dump Memory Info". Depends on: the modules
// whose hooks it installs and those it installs into.
// Threads: main thread, before any other thread starts.
#pragma once

// MACIBM_init calls it first; a test or tool that runs the framework
// without MACIBM_init calls it itself.
void MACIBM_install_hooks();

// The remote command "Dump Memory Info": a memory report into app_path.
void DumpMemCmd();
