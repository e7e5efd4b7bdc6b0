// ins_lock: one installer per destination, and none inside or around it.
// Advisory locks (flock) on folders' own descriptors, so nothing is left on
// disk and a crashed installer's locks go with its process: the destination
// exclusive, every existing folder above it shared, up to the root (a
// folder that cannot be opened is passed over). Two installers on sibling
// folders share their parents; one whose destination is inside, or holds,
// a held destination finds a lock it cannot take. The paths are the real
// ones, so a link to the folder or a path through ".." finds the same locks.
// The screen takes them before it compares the release with the folder and
// keeps them to the end of the transfer, the end-of-install rename
// included; a second installer on the same folder, or on one inside or
// above it, finds them taken, says so and writes nothing there.
// Also the screen's steps around the lock: the comparison under the lock,
// INSTALL's first step, and the undoing of an install that did not start.
// Owns: the locked folders' descriptors and the destination's path, whether
// another installer holds the destination (and which folder), whether the
// last comparison ran locked.
// Depends on: the installer globals and stg, the directory reading
// (read_directory), the destination's folders (INS_make_destination), the
// made-folder list (ins_tidy), the log jer. Does not: draw, or wait for a
// lock (a folder that is taken is tried again on the next frame).
// Threads: main thread only, except LOCK_rename_destination.
#pragma once

#include <string>

enum {
    lock_held = 0,    // this installer holds the folder's lock (and the shared ones above it)
    lock_busy = 1,    // another process holds it, or one inside or above it
    lock_absent = 2,  // the folder does not exist (yet); the existing ones above it are held
    lock_failed = 3   // the folder cannot be opened or locked (not a folder, no access)
};

// What one line on screen and in the log says when the folder is taken.
const char* const LOCK_busy_text =
    "Another Skyrova Installer is working on this folder. Wait until it ends, or choose another destination.";

// Takes the lock of folder (a path, with or without its final '/') and the
// shared locks above it, giving up the locks of any other folder first;
// holding it already answers lock_held. All or nothing: when one is taken
// by another process, none is kept. Never blocks.
int LOCK_take(const std::string& folder);

// Gives the locks up (nothing when none is held); the next INSTALL then
// compares again under fresh locks.
void LOCK_release();

// The end-of-install rename of the held destination base + old_name to
// base + new_name, one folder level: the destination's lock goes with the
// folder. Nothing that already has the new name is ever replaced (EEXIST),
// so a folder another installer holds keeps its name. 0 or the error.
// Touches no state: the transfer's thread calls it while the main thread
// holds the locks.
int LOCK_rename_destination(const std::string& base, const std::string& old_name, const std::string& new_name);

// 1 while a lock is held on folder (same path, final '/' aside).
int LOCK_held_on(const std::string& folder);

// [SECTION] the screen's steps

// 1 while another installer holds the destination, or a folder inside or
// above it that it holds (as last tried): the screen says LOCK_busy_text,
// the log names the folder waited for, and INSTALL stays off.
int LOCK_busy();

// The destination changed: the old folder's lock is given up.
void LOCK_forget();

// The comparison of the release with dest_dir_path (stg.dir_state 3 or 2,
// logged with its sizes) run with the folder locked, so no other installer
// changes it between what the comparison finds and what the transfer does.
// A folder another installer holds, or one inside or above it that it holds,
// is left for the next frame (stg.dir_state stays 1); one that does not
// exist yet is compared as empty, the existing folders above it held, and
// is locked by LOCK_for_install once made.
void LOCK_compare_destination();

// INSTALL's first step: the destination folder made and locked before
// anything goes into it; the folders that exist are taken again before any
// is made, since one made since the comparison may be another installer's.
// A comparison made before the folder existed is made again under the
// lock, since another installer may have filled it meanwhile. False when
// the install cannot go on: the folder cannot be made (shown), it or one
// above it is taken (LOCK_busy; the comparison waits for it), or the new
// comparison failed.
bool LOCK_for_install();

// An install that did not start: the empty folders it made are taken back,
// and the lock with the folder when the folder itself went.
void LOCK_undo_install_start();
