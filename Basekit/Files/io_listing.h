// io_listing: listing one folder for the file browser, the scenery scan and
// the installer: entry names with a type code each, filtered by the kind the
// caller wants and sorted by name without regard to case.
// Owns nothing. Depends on: app_path, the alert channel; the command table
// above it through the lookup the shell installs (io_set_command_names).
// Does not: descend into sub-folders, or look paths up without regard to
// case.
// Threads: main thread.
#pragma once

#include <string>
#include <vector>

// Type codes of listed entries, and the wanted types callers ask for.
enum {
    file_type_any = 0,       // a file of no known kind; wanted: every entry
    file_type_folder = 1,    // a folder (a link to a folder is a file)
    file_type_bitmap = 2,    // .bmp, .png
    file_type_acf = 3,
    file_type_afl = 4,
    file_type_wpn = 5,
    file_type_wav = 6,
    file_type_obj = 7,
    file_type_fdr = 8,
    file_type_sit = 9,
    file_type_smo = 10,
    file_type_fms = 11,
    file_type_panel_free_bitmap = 12,  // wanted only: bitmaps outside the panel folder, no -1..-4 variant
    file_type_tra = 13,
    file_type_car = 14,
    file_type_spa = 15,
    file_type_reg = 16,
    file_type_dsf = 17,
    file_type_hgt = 18,
    file_type_txt = 19,
    file_type_nothing = 20,  // wanted only: an empty list
    file_type_commands = 21  // wanted only: the command table's next levels under the path
};

// Gives the entry folder + name its code from the name's extension (the
// last four characters, any case; folders too) and answers non-zero when it
// is listed for the wanted type. Names that are empty or begin with '.' are
// never listed; folders always are.
int opensave_takeit(const std::string& folder, const std::string& name, int wanted, int& code);

// Empties names and codes, then fills them with the listed entries of
// app_path + folder, sorted by name (ASCII letters folded to lower case,
// bytes compared unsigned, a name before the longer names it begins; equal
// names keep the order the system listed them in). folder must be empty,
// one character, or end in '/': else a fatal alert. A folder that cannot
// be read lists nothing. Returns the count.
int opensave_getitems(const std::string& folder, int wanted, std::vector<std::string>& names,
                      std::vector<int>& codes);

// The command table's next levels under a path, for file_type_commands.
// Installed by the shell.
typedef void (*io_command_names)(const std::string& path, std::vector<std::string>& out);
void io_set_command_names(io_command_names names);
