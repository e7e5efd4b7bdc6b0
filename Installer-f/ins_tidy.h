// ins_tidy: taking back the folders an install made when it installed
// nothing (the licence refused, a question cancelled, a transfer that
// failed before its first file), so the destination is left as it was.
// The folders are those make_folder really made while the noting was on,
// so a folder that existed before is never among them; of those, only the
// ones still empty are removed, deepest first.
// Owns: the list of folders made by the current install. Depends on: the
// folder-noting of io_utils, the log jer. Does not: remove files, or any
// folder it did not see made.
// Threads: main thread only.
#pragma once

#include <string>

// Starts a fresh list and notes every folder made until TIDY_stop_noting.
void TIDY_start_noting();
void TIDY_stop_noting();

// Removes the noted folders that are empty, children before parents, and
// forgets the list; logs how many went. Answers that number.
int TIDY_remove_made_folders();

// The same for the noted folders inside folder (a real path) only: the
// folder itself and those above it stay, as another installer holds them.
int TIDY_remove_made_folders_inside(const std::string& folder);
