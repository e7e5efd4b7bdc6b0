// ins_directory: reading a release's directory file into the release model
// (sim_info) and comparing it with the destination folder by MD5: which
// current versions are up to date, and the kilobytes still to download and
// to install (stg.kb_to_fetch, stg.kb_to_install). Also the progress panel
// that keeps the screen alive while this runs inside one frame, the alert
// for a file format newer than this installer reads, and taking
// "directory.txt" out of the downloaded "directory.txt.zip".
// The directory file comes from outside: a record whose path is empty,
// absolute, holds "..", or is too long for the file functions is skipped
// with a log line; a missing or empty file is reported, never fatal.
// Depends on: the mapped reader (zmap), calc_file_md5 and the file
// operations (io_utils), the zip reader (io_zip), the release model
// (ins_release), the installer globals, the alert channel, the log jer, the
// web settings (ins_web). Does not: draw (the screen installs the panel's
// drawing), decide per file (that comes after the comparison).
// Threads: main thread only; with worker threads (THREAD_make_workers) the
// comparison's hashing is shared out to them while the panel goes on.
#pragma once

#include <string>

// The file the screen reads, in the temporary folder.
static const char* const dir_file_name = "directory.txt";
static const char* const dir_archive_name = "directory.txt.zip";

// What the files to install take on the destination's volume: each
// file's size rounded up to the volume's block size, kilobytes; set by
// read_directory beside stg.kb_to_install.
extern double dir_kb_on_disk;

// The longest place of a listed file below the destination, characters,
// of the last directory file read (whatever the destination): what a
// destination must leave room for.
extern size_t dir_longest_place;

// Reads the directory file at path into sim_info and compares every
// current version with the destination folder dest_dir_path. title is the
// first line of the progress panel. 3 when read and compared; 2 when the
// file is missing, empty or its header is refused (sim_info is then
// empty; a refused header has called new_format).
int read_directory(const std::string& path, std::string title);

// One state of the progress panel, laid out for the window: what the
// drawing needs, computed here so it holds no GL.
struct dir_progress_panel {
    float fraction = 0;       // 0.04..1 of the bar filled; 0.52 when low == high
    std::string title;        // first line
    std::string mode_text;    // "Currently SCANNING ..." or "Currently EXAMINING ..."
    std::string detail;       // the line's name or the local file
    float x0 = 0, y0 = 0;     // lower left of the 512 x 138 panel, window px
    float bar_left = 0, bar_right = 0, fill_end = 0;  // bar ends, window px
};

// Lays out and presents one panel: mode 0 reading, 1 comparing.
void dir_progress_bar(float low, float value, float high, int mode, std::string title, std::string detail);

// Lays out the panel without drawing it.
dir_progress_panel DIR_panel_layout(float low, float value, float high, int mode, const std::string& title,
                                    const std::string& detail);

// The panel's drawing, installed by the screen once GL is up (background,
// frame, bar, three lines, present). Null: nothing is drawn.
typedef void (*DIR_progress_draw)(const dir_progress_panel& panel);
void DIR_set_progress_draw(DIR_progress_draw draw);

// Tells the user that the server's files are newer than this installer
// reads, opens the maker's download page and ends the run (stg.phase 2,
// app_done 1).
void new_format(std::string path);

// Takes "directory.txt" out of the archive at zip_path into folder (which
// ends in '/'); nothing else the archive holds is kept. 0, or an error
// code for error_str.
int DIR_unpack_archive(const std::string& zip_path, const std::string& folder);
