// io_output: ouf_open, which (re)opens the one output stream for the
// system's own data files (ouf, bk_globals) and writes the data-file header
// that the readers check, so every such file starts the same way.
// Depends on: bk_globals (ouf, app_path), bk_alert, io_utils (make_folder,
// path buffers), UTL_convert (get_path_with_path). Does not: write the magic
// word or the body, or close the file (callers do).
// Threads: main thread only (ouf is one global stream).
#pragma once

#include <string>

// Header types of the data files.
enum {
    hdr_binary = 10000,  // 'i' or 'a', then the version as 4 bytes in that byte order
    hdr_text = 10001     // "I" or "A" line, then "<version> version" line
};

// The copyright argument that writes no copyright text.
static const char* const no_copyright = "no-copyright-string";

// Opens ouf on app_path + path (a three-letter extension in lower case),
// truncating, and writes the header of type with version; text files then
// write floats in fixed notation. When the file cannot be created its folder
// is made (one level) and the open tried once more; a second failure shows
// an alert and answers 0 with ouf closed. 1 when the header is written.
int ouf_open(std::string path, int type, int version, std::string copyright);
