// ins_lock: one installer per destination. An exclusive advisory lock
// (flock) on the destination folder's own descriptor, so nothing is left
// on disk and a crashed installer's lock goes with its process. The screen
// takes it before it compares the release with the folder and keeps it to
// the end of the transfer; a second installer on the same folder finds it
// taken, says so and writes nothing there.
// Also the screen's steps around the lock: the comparison under the lock,
// INSTALL's first step, and the undoing of an install that did not start.
// Owns: the locked folder's descriptor and path, whether another installer
// holds the destination, whether the last comparison ran locked.
// Depends on: the installer globals and stg, the directory reading
// (read_directory), the destination's folders (INS_make_destination), the
// made-folder list (ins_tidy), the log jer. Does not: draw, or wait for a
// lock (a folder that is taken is tried again on the next frame).
// Threads: main thread only.
#pragma once

#include <string>

enum {
    lock_held = 0,    // this installer holds the folder's lock
    lock_busy = 1,    // another process holds it
    lock_absent = 2,  // the folder does not exist (yet)
    lock_failed = 3   // the folder cannot be opened or locked (not a folder, no access)
};

// What one line on screen and in the log says when the folder is taken.
const char* const LOCK_busy_text =
    "Another Skyrova Installer is working on this folder. Wait until it ends, or choose another destination.";

// Takes the lock of folder (a path, with or without its final '/'), giving
// up the lock of any other folder first; holding it already answers
// lock_held. Never blocks.
int LOCK_take(const std::string& folder);

// Gives the lock up (nothing when none is held); the next INSTALL then
// compares again under a fresh lock.
void LOCK_release();

// 1 while a lock is held on folder (same path, final '/' aside).
int LOCK_held_on(const std::string& folder);

// [SECTION] the screen's steps

// 1 while another installer holds the destination (as last tried): the
// screen says LOCK_busy_text and INSTALL stays off.
int LOCK_busy();

// The destination changed: the old folder's lock is given up.
void LOCK_forget();

// The comparison of the release with dest_dir_path (stg.dir_state 3 or 2,
// logged with its sizes) run with the folder locked, so no other installer
// changes it between what the comparison finds and what the transfer does.
// A folder another installer holds is left for the next frame (stg.dir_state
// stays 1); one that does not exist yet is compared as empty and locked by
// LOCK_for_install once made.
void LOCK_compare_destination();

// INSTALL's first step: the destination folder made and locked before
// anything goes into it; a comparison made before the folder existed is
// made again under the lock, since another installer may have filled it
// meanwhile. False when the install cannot go on: the folder cannot be made
// (shown), it is taken (LOCK_busy; the comparison waits for it), or the
// new comparison failed.
bool LOCK_for_install();

// An install that did not start: the empty folders it made are taken back,
// and the lock with the folder when the folder itself went.
void LOCK_undo_install_start();
