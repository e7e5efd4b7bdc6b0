// io_zip: one-file zip archives for releases, and unpacking of any archive
// into a folder. The writer packs one file (or one symbolic link) under its
// bare name, its Unix mode in the upper 16 bits of the external attributes,
// its modification time in the entry's date, and its resource fork and
// Finder information (kept on this platform in the AppleDouble file "._"
// + name beside it) as an AppleDouble entry "__MACOSX/._" + name. The
// reader unpacks folders, plain files, links and AppleDouble entries.
//
// Safety of the reader: no entry leaves the containment root (by default
// the output folder). Names that are empty, absolute, hold "..", hold a NUL
// or are 256 characters or more are refused; entries never pass through a
// symbolic link; a link whose target leaves the root is refused. Each file
// or link is made under a temporary name in its own folder and renamed over
// the old one only once it is whole and its CRC checked, so a failure
// leaves the old file as it was; and only while that name still holds the
// file this run wrote through its descriptor (the link it made), compared
// just before the rename and at the new name just after it: another
// program may put anything under a name in a folder it can write, and the
// bytes checked are the descriptor's. Something else there is refused
// (20002) and never stays in place. Memory stays bounded whatever the entry's
// size: data is streamed in fixed chunks.
//
// Owns: nothing global but the location record of the last failure (see
// zip_last_failure). Depends on: minizip over zlib, POSIX, the log jer,
// app_path. Does not: create parent folders an archive holds no entry for,
// follow links inside the output folder, apply set-id bits or group and
// other write permission.
// Threads: any thread, one archive per call (or job): the failure record is
// the calling thread's, and the log lines go to the thread's log (jer_here).
#pragma once

#include <cstdint>
#include <string>

#include "unzip.h"

// Where one entry lands: the open folder that holds it, its last name
// component, and that folder's path below the containment root (used to
// resolve a link's relative target).
struct zip_entry_place {
    int         dir_fd = -1;     // folder of the entry, opened without following links
    std::string leaf;            // last component of the entry's name
    std::string below_root;      // that folder relative to the root, "" or ending in '/'
    std::string root;            // the containment root, absolute, normalised, no final '/'
    uint64_t    max_bytes = UINT64_MAX;  // most bytes the entry may write
};

// Unpacks every entry of the archive zip_path into out_dir. Both paths get
// app_path before them; out_dir names a folder ("" is the working folder).
// first_name, when not null, receives the first entry's name even if that
// entry fails. flag non-zero writes the first entry under the name the
// caller placed in *first_name instead of its own, and its AppleDouble
// record under "._" + that name. root is the containment root ("" means
// out_dir; prefixed with app_path like out_dir); out_dir must lie inside
// it. An entry that claims or holds more than max_entry_bytes is refused
// (20002) before a byte beyond that is written. Returns 0 or an error code
// (io_errcodes.h, errno values, minizip's negative codes). Entries before a
// failing one stay on disk.
int zip_to_file(std::string zip_path, std::string out_dir, std::string* first_name, int flag,
                std::string root = "", uint64_t max_entry_bytes = UINT64_MAX);

// The same unpacking a slice at a time, so a large entry does not hold up
// the caller's frame: zip_job_start opens the archive and the output folder
// (null and *err on failure, logged as zip_to_file logs it; first_name must
// outlive the job); each zip_job_step writes about budget more bytes (whole
// chunks of 256 KiB; other entries count nothing) and sets *done at the end
// or at a failure, whose code it returns; zip_job_end frees the job, and a
// file left half-written is removed (the old one stays).
struct zip_unpack_job;
zip_unpack_job* zip_job_start(std::string zip_path, std::string out_dir, std::string* first_name, int flag,
                              std::string root, uint64_t max_entry_bytes, int* err);
int zip_job_step(zip_unpack_job* job, uint64_t budget, bool* done);
void zip_job_end(zip_unpack_job* job);
// Asks the job (before its first step) to take the MD5 digest of the first
// entry's bytes as they are written, so a caller that checks the file need
// not read it back.
void zip_job_hash_first(zip_unpack_job* job);
// The first entry's digest, 32 lower-case hexadecimal digits, once it was
// written whole as a plain file of at least one byte; false otherwise (not
// asked, a link, an empty file, not finished, a failure).
bool zip_job_first_md5(const zip_unpack_job* job, std::string* hex);

// Puts one archived file in place, checked: the archive must hold the file
// leaf (and at most its AppleDouble record) and nothing else; the file is
// written under one temporary name of this process (".skyzip-PID-N.tmp")
// in folder, never more than max_bytes, its MD5 taken as it is written;
// only when that is md5_want, and the name still holds what this job
// wrote, is it renamed over leaf through the folder's descriptor (then
// its record over "._" + leaf). Anything else leaves nothing behind and
// the old file as it was. Paths get app_path before them; nothing is
// written outside root ("" means folder). A program gets mode 0755
// through the descriptor it was written with, before it is renamed into
// place: a mode set later by name would follow a link standing there (one
// the archive holds, or one another program put under the name) to
// whatever it points at.
struct zip_install_request {
    std::string archive;               // the downloaded archive
    std::string folder;                // the folder the file goes into, ending in '/'
    std::string leaf;                  // the file's name in it
    std::string root;                  // containment root
    uint64_t    max_bytes = UINT64_MAX;// most bytes the file may hold
    std::string md5_want;              // 32 lower-case hexadecimal digits
    bool        executable = false;    // the file is a program: mode 0755 whatever the archive says
};

// What one install job came to.
enum zip_install_status {
    zip_install_done = 0,      // the checked file replaced the old one
    zip_install_bad_archive,   // the archive is not the listed file (damaged, other, larger, extra entries)
    zip_install_write_failed,  // the file could not be written or renamed at its place
    zip_install_cancelled      // ended before its last step
};
struct zip_install_result {
    zip_install_status status = zip_install_done;
    int code = 0;       // 0, or the code that failed (io_errcodes.h, errno values, minizip's)
    bool link = false;  // the entry is a symbolic link: it has no mode of its own, none is set
    int mode_code = 0;  // 0, or the errno of setting an executable file's mode (the file is still put in place)
};

// The job a slice at a time, so that a caller can stop it between slices:
// zip_install_start never fails (a failure is kept for the end);
// zip_install_step writes about budget more bytes and is true once nothing
// is left to write; zip_install_end checks and renames when every step was
// done (else removes what was written) and frees the job. One thread at a
// time per job; jobs on different threads are independent.
struct zip_install_job;
zip_install_job* zip_install_start(const zip_install_request& request);
bool zip_install_step(zip_install_job* job, uint64_t budget);
zip_install_result zip_install_end(zip_install_job* job);
// All of it in one call.
zip_install_result zip_install_file(const zip_install_request& request);

// Opens an archive for reading by its full path (no app_path added), or
// null. Reads go by position (no seek calls between them), which halves
// the system calls of a small archive's unpacking.
unzFile zip_open_for_reading(const std::string& path);

// Makes the current entry (a link) at the place: reads its target text,
// refuses a target that leaves the root, and puts the link over whatever
// stands at the place. out_path is for the log. Called by zip_to_file.
int unzip_symlink(unzFile zip, const std::string& out_path, const unz_file_info64& info,
                  const zip_entry_place& place);

// Checks the current entry (an AppleDouble record; place.leaf is "._" +
// name) and keeps it as the AppleDouble file beside the file it belongs to.
// When that file does not exist the record is dropped and 0 returned; a
// malformed record is 20012. out_path is for the log. Called by zip_to_file.
int unzip_resource_fork(unzFile zip, const std::string& out_path, const unz_file_info64& info,
                        const zip_entry_place& place);

// Packs the file (or link, not followed) src_path into a new archive at
// zip_path; both get app_path before them. The archive is written under a
// temporary name and renamed over zip_path only when complete. Returns 0 or
// an error code: 20003 cannot create, 20005 fork of 2 GB or more, 20006 the
// source cannot be read or is empty, 20012 a malformed AppleDouble file.
int file_to_zip(std::string src_path, std::string zip_path);

// Source file and line of the last failure these routines reported (kept by
// this module; the log lines print them).
struct zip_failure_record {
    const char* file = "";  // source file name, never null
    int         line = -1;  // source line, -1 before any failure
};
const zip_failure_record& zip_last_failure();

// The AppleDouble start the reader requires (magic, version 2, zero
// filler), and the writer's 46-byte template up to the fork's length.
extern const unsigned char kAppleHeader[24];
extern const unsigned char kMagicCrap[46];
