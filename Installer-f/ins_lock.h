// ins_lock: one installer per destination. An exclusive advisory lock
// (flock) on the destination folder's own descriptor, so nothing is left
// on disk and a crashed installer's lock goes with its process. The screen
// takes it before it compares the release with the folder and keeps it to
// the end of the transfer; a second installer on the same folder finds it
// taken, says so and writes nothing there.
// Owns: the locked folder's descriptor and path. Depends on: the log jer.
// Does not: make the folder (a destination that does not exist yet is
// locked once INSTALL has made it), or wait for a lock.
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

// Gives the lock up (nothing when none is held).
void LOCK_release();

// 1 while a lock is held on folder (same path, final '/' aside).
int LOCK_held_on(const std::string& folder);
