// ins_drive: plays a script of user input into the running installer, for
// the end-to-end tests and the headless demo: it waits for what a user
// would wait for (a status line, a window), then clicks and presses keys
// through the platform's input queue, exactly as a user's mouse and
// keyboard arrive, and can save a picture of the window. The script is a
// text file named with "--drive=FILE", one step a line:
//   wait_status TEXT   wait until the status line begins with TEXT, or
//                      with one of several texts separated by " | "
//   wait_panel TEXT    the same for the information panel's first line
//   wait_window N      wait until window N is current
//   wait_seconds S     let S seconds pass
//   click X Y          press and release the mouse at layout point (X, Y)
//   key return         press and release Return
//   close              the window manager's close request on the window
//   log_panel          write the information panel's three lines and the
//                      destination field to the log
//   shot PATH          save the window as a PNG picture
// A wait longer than 120 s (or "--drive_timeout=S") ends the run, logged,
// with exit status 3. Lines that are empty or begin with '#' are skipped.
// Each step's time counts from the end of the step before (a wait_seconds
// ends when it is due, any other step in the frame that played it), so
// the frames between steps count too and waits in a row take their sum by
// the wall clock; the log's "(after X s" of a step is that time.
// Owns: the script and its position. Depends on: the command line, the
// platform input queue, mnw, the log jer, GL (pictures), the PNG writer.
// Threads: main thread only, inside frames.
#pragma once

#include <string>
#include <vector>

// One step of a script.
struct drive_step {
    std::string verb;
    std::string text;  // the rest of the line
};

// Parses a script; unknown verbs are kept and refused when played.
std::vector<drive_step> INS_drive_parse(const std::string& script);

// Reads the script named on the command line, if any, and plays it from
// its first step.
void INS_drive_start();

// One frame of the script: called by the main screen and the modal windows
// once per pass. status is the main screen's current status line.
void INS_drive_frame();
void INS_drive_status_line(const std::string& status);
// The information panel's lines as the main screen drew them this frame.
void INS_drive_panel(const std::string& l1, const std::string& l2, const std::string& l3);
// The destination field as the main screen drew it this frame.
void INS_drive_destination(const std::string& shown);

// 0, or 3 when the script failed (the run then ends).
int INS_drive_result();
