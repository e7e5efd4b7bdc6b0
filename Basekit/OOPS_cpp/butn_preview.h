// butn_preview: the file browser's background and preview panel,
// stand_io_dialog: drawn on every pass of the browser, it paints the dialog's
// background and panels and, in the open dialog, previews the selected item:
// for a vehicle file (".acf") four texts of its header and its icon image
// (loaded into texture 404), for a flight record (".fdr") its comment line.
// The last previewed path is kept with what was read from it, so a file is
// read once when the selection moves onto it and drawn from memory after.
// The readers of the two file kinds work on a mapped file alone (no GL), so
// they can be tested and fuzzed by themselves.
// Owns: the preview cache (last path, vehicle header block, icon flag,
// comment). Depends on: zmap (the files and their headers), tman (the icon
// and its record, under the manager's lock), butn_frame (background and
// panels), butn_list (the panel geometry io_dx), oglp, app_path, the log.
// Does not: list folders or take input (butn_opensave does).
// Threads: main thread only, inside a frame.
#pragma once

#include <string>

class zmap_class;

const int BTN_preview_icon_ref = 404;     // the texture the vehicle icon goes into
const int BTN_veh_block_bytes = 2092;     // the vehicle header block, from byte 5 of the file
const int BTN_preview_text_max = 499;     // longest comment kept, bytes

// What the preview read last; it lives for the whole program.
struct BTN_preview_cache {
    std::string old_path;                          // the path previewed on the last pass of an open dialog
    unsigned char top_of_veh[BTN_veh_block_bytes]; // the last vehicle header block; zero when unread
    int has_tex = 0;                               // 404 when the last vehicle icon loaded, else 0
    std::string comment;                           // the last flight record's comment; empty for none
    int file_reads = 0;                            // files opened for a preview since the program began
};

// The vehicle file's header check and block: true when the header is a
// known binary vehicle header and the whole block follows it, with the
// block copied as stored; else the block is all zero.
bool BTN_preview_read_vehicle(zmap_class& map, unsigned char (&top)[BTN_veh_block_bytes]);
// The text of the block at offset: up to its first NUL, never past the
// block's end; empty for an offset outside the block.
std::string BTN_preview_vehicle_text(const unsigned char (&top)[BTN_veh_block_bytes], int offset);
// The comment of a flight record: its text header (version 1), then the
// record whose keyword is "COMM" (any case): the rest of its line after the
// comma, leading blanks removed, cut to BTN_preview_text_max bytes. Empty
// when the header is refused or no such record comes.
std::string BTN_preview_read_comment(zmap_class& map);
// The icon beside a vehicle file: the name without a four-character
// extension, then "_icon.png".
std::string BTN_preview_icon_name(const std::string& path);
// Whether the file layer can take the path and its icon's name without a
// fatal alert: short enough, and no ':' or '\' in a relative path.
bool BTN_preview_path_ok(const std::string& path);

// The background, the panels and the preview of path (the selected item,
// relative to the application folder; "-" for none) for window 998 (open:
// with preview) or 999 (save: background and first panel only).
void stand_io_dialog(int window, int file_type, std::string path);

// The cache, for tests; reset forgets everything (the icon texture stays).
const BTN_preview_cache& BTN_preview_state();
void BTN_preview_reset();
