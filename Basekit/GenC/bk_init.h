// bk_init: application start-up. MACIBM_init brings the process to the
// point where main can set up the installer: crash hooks, SIGTERM and
// SIGINT as quit requests, the working directory (the folder that holds
// the program, or the user's state folder when that one is read-only), the
// log "Log.txt" (locked: one run per working folder; never written through
// a link) with its header, the random and sine tables, the command
// line, the end of the run when there is no display, the thread layer,
// the display, the main window and GL context, the GL
// capabilities, one worker per processor with a shared context, the
// application's artwork, the empty menu table, and from then on alerts as
// GL windows.
// Owns: the artwork step pointer, the log's locked descriptor. Depends on:
// every shell module, the thread layer, the command line, glExt, the
// drawing module, the folders.
// Threads: main thread, once, before anything else.
#pragma once

#include <string>

// Start-up; a failure that stops it is a fatal alert (exit status 1). The
// program installs the hooks first (MACIBM_install_hooks, with its own
// part of them).
void MACIBM_init(int argc, const char* const* argv);

// Every hook through which the lower layers reach the shell, and the shell
// the program: bk_hooks.h.
#include "bk_hooks.h"

// Writes into *out the folder that holds the program (ending in '/'), sets
// g_case_sensitive and empties app_path (so with out == &app_path it ends
// empty).
void MACIBM_set_app_path(std::string* out);

// The application's step that turns its artwork into textures and takes
// the interface colours from it; run once the workers exist. An optional
// hook, installed with the others before MACIBM_init; null: none.
typedef void (*MACIBM_artwork_step)();
void MACIBM_set_artwork_step(MACIBM_artwork_step step);

// Whether the worker threads get GL contexts shared with the main one (the
// default, 1). An application whose worker calls never draw nor upload
// sets 0 before MACIBM_init: making a context per worker is a large part
// of the start-up's time, the more so on a loaded machine.
void MACIBM_set_workers_gl(int want_gl);

// ---- pieces of start-up, for tests ----
// The log header, from its first line to the data-path line.
std::string MACIBM_log_header();
// randrat from the generator seeded with 1; lookup_sin and lookup_cos.
void MACIBM_fill_tables();
