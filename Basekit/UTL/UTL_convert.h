// UTL_convert: the system's own integer and fixed-decimal text forms, used
// instead of the standard formatting functions because their output is seen
// on screen and in files. Depends on nothing.
// Threads: int_to_str and str_to_int on any thread; flt_to_str and
// get_path_with_path keep working text in function-local statics and are
// main-thread only.
#pragma once

#include <string>

// Writes value with at least min_digits digits (zero-filled, at most 10),
// '-' for negatives, '+' for others when force_plus is set. buf holds at
// least 12 characters.
void int_to_str(int value, char* buf, int min_digits, int force_plus);

// Fixed-decimal text: the integer part right-aligned in (digits - decimals)
// places, the fraction cut (not rounded) to decimals places. A negative
// decimals count leaves *out unchanged. Non-finite values read as 0.
void flt_to_str(float value, std::string* out, int digits, int decimals, int blank_sign);

// An optional sign and 1 to 9 digits; -1 for anything else.
int str_to_int(const std::string& text);

// The folder part of path, up to and including its last '/' (a final '/'
// of a path of 3 or more characters belongs to the last component).
void get_path_with_path(std::string& folder, const std::string& path);
// The last component cut by the latest get_path_with_path call.
const std::string& get_path_last_component();
