// io_map: io_map_class, read access to a whole file as one read-only
// memory mapping with a cursor: the mapping, the data-file header check
// (check_file) and the two text scanners every text reader uses. zmap_class
// (the readers' class, with byte-order reads and the write mode) builds on
// it; readers below the widgets' folder use it directly.
// Only regular files are mapped: a folder, a FIFO or a device reads as not
// found. The mapping has no terminating zero: every read is bounded by end.
// Depends on: bk_globals (app_path, g_case_sensitive, jer, stl_global),
// bk_alert, findPath, io_utils (path buffers), io_output (header kinds).
// Does not: copy the file, lock, or report a missing or unreadable file
// (the caller decides what to tell the user).
// Threads: an object belongs to the thread that made it.
#pragma once

#include <cstddef>
#include <string>

#include "io_output.h"
#include "io_utils.h"

// The full platform form of a data path in buf: app_path before it, the
// rule that the program's own relative paths use '/' only, the 499-character
// limit, and the case fix while g_case_sensitive is set. False after the
// fatal alert for a refused path.
bool zmap_full_path(const std::string& path, char (&buf)[io_path_buf_size]);

// Opens a regular file read-only, without waiting on a FIFO, and gives its
// length. -1 for a missing or unreadable path and for anything that is not
// a regular file (a folder, a FIFO, a device): they all read as not found.
int zmap_open_regular(const char* c_path, size_t* length);

class io_map_class {
public:
    // Readers read and move these directly.
    int         swapped = 0;   // 1 when a binary file's byte order differs from the host's
    std::string map_name;      // label shown by the bad-type alert of check_file
    const unsigned char* begin = nullptr;   // first mapped byte; null when nothing is mapped
    const unsigned char* cursor = nullptr;  // read position, begin <= cursor <= end
    const unsigned char* end = nullptr;     // one past the last mapped byte; null when nothing is mapped
    int         fd = -1;       // descriptor of the open file; -1 when none

    // Maps app_path + path at once when path is not empty.
    explicit io_map_class(const std::string& path = std::string());
    ~io_map_class();
    io_map_class(const io_map_class&) = delete;
    io_map_class& operator=(const io_map_class&) = delete;

    // Releases the current mapping, then maps app_path + path. Answers begin:
    // null when the file is missing, unreadable, empty or not a regular file.
    const unsigned char* retry(const std::string& path);

    // Checks the data-file header from the first byte: hdr_binary or
    // hdr_text, the zero-ended list of accepted versions, an optional magic
    // word, an optional string for the rest of the version line. Answers the
    // file's version, or 0 when the header is not accepted; the cursor is
    // then on the body (accepted) or where the check stopped.
    int check_file(int type, const int* versions, const char* magic, std::string* rest);
    // One token: skips blanks, takes bytes up to a blank, line end, NUL or
    // the end; the ending byte is not consumed. out may be null.
    void TXT_str_scan_space(std::string* out);
    // The rest of the line: skips blanks, takes bytes up to a line end, NUL
    // or the end, then moves over every line end, NUL and blank that
    // follows. out may be null.
    void TXT_str_scan_eoln(std::string* out);

protected:
    void release();
    void skip_blanks();
    void skip_line_ends();
};
