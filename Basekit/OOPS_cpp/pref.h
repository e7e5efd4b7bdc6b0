// pref: the preferences files: small tagged text files of one setting a
// line (a key, one blank, the value) after the data-file header (text,
// version 9001). Owns the global pref and the two preference sets: the
// installer's (set 11, "Skyrova Installer.prf" in the user's preferences
// folder) and the display preferences (set 10, "Resources/preferences/
// Res Aerodeck.prf" under the data-path prefix). A command-line option
// "--pref:<key>=<value>" overrides a setting for that run only: the file
// keeps the user's own value unless the setting is changed during the run
// (in the preferences window).
// Depends on: zmap (reading, header check), io_output (ouf_open), io_folders
// (the preferences folder), the command line, the log jer, and the records
// the settings live in: stg and mnw (bk_globals), the HTTP client's proxy
// fields, and the installer's destination (registered by the installer).
// Does not: keep lines of keys a set does not ask for (a write rewrites the
// whole file), check what a setting means (its owner does), or lock.
// Threads: main thread only (writing goes through the one global ouf).
#pragma once

#include <map>
#include <string>

// The preference sets.
enum {
    pref_set_display = 10,   // "Res Aerodeck.prf": window size, depth, language...
    pref_set_installer = 11  // "Skyrova Installer.prf": the installer's settings and proxy
};

const int pref_file_version = 9001;  // the header version of every preferences file

// One access to one preferences file: mode 0 loads the file's settings into
// a table; mode 1 opens the file for writing with its header (and keeps the
// settings it held before, for values that cannot be written).
class scan_class {
public:
    scan_class(const std::string& path, int mode);
    ~scan_class();
    scan_class(const scan_class&) = delete;
    scan_class& operator=(const scan_class&) = delete;

    // One integer setting. Read mode: "--pref:<key>" on the command line,
    // else the file's value, taken as a decimal number (leading blanks, a
    // sign, digits up to the first other byte; none reads as 0; beyond the
    // int range clamps to it) and stored; true when a value was found, false
    // (value unchanged) when not. Write mode: writes the line, false; a
    // one-run value still unchanged writes the file's own line instead.
    bool int_io(int* value, const char* key);
    // One string setting. Read mode: as int_io, the text taken unchanged;
    // a command-line value holding a line break is refused (logged, value
    // unchanged). Write mode: an empty value writes no line; a value holding
    // CR, LF or NUL would break the file, so it is logged and the file keeps
    // the value it held before. Answers as int_io.
    bool str_io(std::string* value, const char* key);

    int mode = 0;                                // 0 read, 1 write
    std::map<std::string, std::string> table;    // the file's settings (in write mode: as they were)
    // Settings the command line gave for this run only: key -> the value
    // the run took, as it would be written. Read mode adds to it; write mode
    // writes the file's own value (or no line) for a key still at that value.
    std::map<std::string, std::string>* one_run = nullptr;

private:
    bool override_or_table(const char* key, std::string* text) const;
    bool keeps_file_value(const char* key, const std::string& value);
};

class zmap_class;

// Loads the records from the map's cursor to its end into table: each
// line's first token is the key, the rest of the line after blanks is the
// value (trailing blanks kept); blank lines are skipped; a later key wins.
void PREF_scan_records(zmap_class& map, std::map<std::string, std::string>& table);

// The number a preference value stands for (see scan_class::int_io).
int PREF_read_number(const std::string& text);

class pref_class {
public:
    // set pref_set_installer or pref_set_display; mode 0 reads the set's
    // file into the settings, mode 1 writes the settings into the file.
    void IO_set(int set, int mode);
    // Kept for callers of the old interface: does nothing, answers 0.
    int IO_sta(int, int, std::string) { return 0; }

    // Where the installer keeps its destination ("_dest_dir_path"); set by
    // the installer's globals when it is linked in; null: key not handled.
    std::string* dest_dir_path = nullptr;
    // Sizes the display set stores for other products; kept between calls.
    int res_req_kvd[2] = {0, 0};  // "_x_res_req_KVD", "_y_res_req_KVD", px
    int res_req_gmr[2] = {0, 0};  // "_x_res_req_GMR", "_y_res_req_GMR", px
    int res_req_all[2] = {0, 0};  // "_x_res_req_ALL", "_y_res_req_ALL": mnw.req_w, req_h, px
};

extern pref_class pref;

// The path of the installer set's file: the user's preferences folder and
// "Skyrova Installer.prf"; empty when there is no preferences folder.
std::string PREF_installer_file_path();

// The settings "--pref:" gave for the run only, with the value each took
// (the files keep the user's own values of them). NOTE: kept apart from
// pref so that pref stays constant-initialised: the installer's globals
// set pref.dest_dir_path during static start-up.
std::map<std::string, std::string>& PREF_one_run_values();

// Writes the installer preferences (set 11). The shutdown step that saves
// the user's settings calls it.
void PREF_write_installer_prefs();
