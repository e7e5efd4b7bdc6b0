// UTL_cmdline: the program's arguments as a map of options, echoed to the
// log; "--cmnds", "-h" and "--help" print and end the process at once.
// Owns: the global cmdline. Depends on: the log jer; the command table
// above it through the lister the shell installs (UTL_cmdline_set_lister).
// Threads: filled on the main thread before other threads exist; the
// queries only read and may run on any thread afterwards.
#pragma once

#include <map>
#include <string>

class UTL_cmdline {
public:
    // Process arguments; the first (the program's path) is skipped.
    void init_unix(int argc, const char* const* argv);
    // One command-line string, cut at white space.
    void init_win(const char* line);
    // Answers "--cmnds", "-h" and "--help" (prints and exits with 0).
    void init_common();

    // The parsing halves of init_unix and init_win, without init_common.
    void parse_unix(int argc, const char* const* argv);
    void parse_win(const char* line);

    int has_option(const char* key) const;
    std::string get_option(const char* key) const;

    // Forget every option (tests and a second start-up in one process).
    void clear() { options_.clear(); }

private:
    void take(const std::string& key, const std::string& value);
    std::map<std::string, std::string> options_;  // key -> value, "" when none
};

extern UTL_cmdline cmdline;

// The text "-h" prints, line ends included.
const char* UTL_cmdline_help_text();


// Prints the command table for "--cmnds": "all" every path with its
// description, else the names under one path. Installed by the shell.
typedef void (*UTL_cmdline_lister)(const std::string& which);
void UTL_cmdline_set_lister(UTL_cmdline_lister lister);
