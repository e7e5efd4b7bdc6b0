// ins_choose: the per-file decisions that follow the comparison: for every
// file of the release, fetch (download and unpack), nuke (delete the local
// file) or leave it alone, set on the current version's flags. A local copy
// that matches no signature of its file's history was changed by the user;
// before overwriting or deleting it the installer asks in the question
// window (window 997), whose answer may also cover every such file of the
// same folder.
// The question window's texts and button layout are computed here; its
// drawing and modal loop are installed by the screen through a seam
// (CHO_set_question), which tests also use to script the user's answers.
// Depends on: the release model (sim_info, want_this_f, REL_local_path),
// the installer globals, the log jer. Does not: touch the disk, or change
// sig_have, up_to_date or the totals of the comparison.
// Threads: main thread only.
#pragma once

#include <string>

// Answers of the question window.
enum {
    cho_act = 1,         // overwrite (or delete) this file
    cho_keep = 2,        // leave this file as the user has it
    cho_cancel = 3,      // cancel the whole installation
    cho_act_folder = 4,  // overwrite (or delete) every such file in this folder
    cho_keep_folder = 5  // keep every such file in this folder
};

// The question window's id and nominal size, layout units.
const int cho_window_id = 997;
const float cho_window_w = 700, cho_window_h = 146;

// Decides every history of sim_info. 1 when all are decided; 0 when the
// user cancelled (the histories from the cancelled one on keep their flags).
int choose_files();

// Asks about one changed file (deleting non-zero: the release drops it).
// Returns 1..5 (above); 3 also when no question window is installed.
int select_alert(std::string local_path, int deleting);

// One button of the question window.
struct cho_button {
    const char* label;
    float x, y, width;  // centre and width, layout units
    int answer;         // what a click returns
};
const int cho_button_count = 5;

// What the question window shows, in drawing and testing order.
struct cho_question {
    const char* first_line;
    std::string path;   // the local path, second line
    const char* third_line;
    cho_button buttons[cho_button_count];
};
cho_question CHO_question(const std::string& local_path, int deleting);

// The question window's modal loop (drawing, input, window changes),
// installed by the screen: shows the question and returns the answer.
// Null: select_alert answers 3 (nothing can be asked).
typedef int (*CHO_question_window)(const cho_question& question);
void CHO_set_question(CHO_question_window window);
