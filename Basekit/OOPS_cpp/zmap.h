// zmap: zmap_class, read access to a whole file as one read-only memory
// mapping with a cursor, for every reader of the system's own files. Owns
// the mapping and the descriptor of one file (through io_map_class, which
// also holds the data-file header check and the text scanners), the
// byte-order reads, the parse-error log line, and the switch that lets the
// same object stand for the output file ouf.
// Depends on: io_map, bk_globals (jer), bk_alert, io_output (ouf_open).
// Does not: copy the file, lock, or report a missing or unreadable file
// (the caller decides what to tell the user).
// Threads: an object belongs to the thread that made it; write mode drives
// the one global ouf and is main-thread only.
#pragma once

#include <cstddef>
#include <string>

#include "io_map.h"
#include "io_output.h"
#include "io_utils.h"

class zmap_class : public io_map_class {
public:
    int io_mode = 0;  // 0 read (mapped file), 1 write (the output file ouf)

    // Maps app_path + path at once when path is not empty.
    explicit zmap_class(const std::string& path = std::string()) : io_map_class(path) {}

    // Copies count bytes at the cursor to destination and advances the
    // cursor; with swapped set, each whole 4-byte word is put into host
    // order. Reading past end is the fatal alert "Invalid read_n_rev read!".
    void read_n_rev(void* destination, long count);

    // Mode 0: maps path and checks its header of the given type against the
    // zero-ended version list. Mode 1: opens ouf on path through ouf_open
    // with the first listed version. 1 on success, 0 on failure.
    int io_file_open(int mode, std::string path, int* versions, int type);
    // Write mode: closes ouf. Read mode: nothing (the mapping stays).
    void io_file_close();

    // Logs the cursor's line number and the text of that line (parse errors).
    void TXT_jer_line();
};
