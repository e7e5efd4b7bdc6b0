// ins_leftovers: the installer's own temporary files that a run killed in
// the middle of a transfer leaves in the destination: ".skyzip-PID-N.tmp"
// (a file or its AppleDouble record being written by the zip layer for
// process PID, the only temporary a transfer makes) and, from older runs,
// ".skyrova-K.zip.part" (stream K's file, and "._" + that name). The
// comparison removes them from every folder it looks at, so they never
// count as the user's files.
// Only names of exactly these forms are touched, only regular files, and
// never through a link; a ".skyzip-" file of a process that still runs is
// left alone.
// Depends on: POSIX, the log jer. Does not: look into subfolders.
// Threads: main thread only.
#pragma once

#include <string>

// True when name is one of the forms above (the process id is not checked).
bool LEFT_is_own_temp_name(const std::string& name);

// Removes the leftovers from the folder (which ends in '/'); logs each.
// Returns how many were removed.
int LEFT_clean_folder(const std::string& folder);
