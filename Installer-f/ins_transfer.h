// ins_transfer: the transfer engine. It carries out the per-file decisions:
// downloads the archive of every file marked fetch over up to four polled
// streams (HTTP slots 2..5), unpacks it into the destination, deletes every
// file marked nuke, removes the folders those deletions emptied and, when
// asked, renames the destination folder to the release name. grab_files
// does one step of every active stream and returns at once; the screen
// calls it repeatedly for its slice of each frame. The number of streams
// follows the measured rate (or the "_stream_count" preference), and a
// failed download makes the stream pick another server (one that has not
// failed since it last worked, while there is one) and retry its own entry
// after a pause that doubles from 1 s up to 30 s, without a limit on the
// number of tries.
// Nothing from a server reaches the destination unchecked: an archive must
// hold exactly the listed file (plus its AppleDouble record), no entry may
// write more than the listed size, it is unpacked (with its record) under
// temporary names in the file's own folder with the destination as the
// containment root, and only a file whose MD5 is the one the directory
// lists replaces the installed one; anything else counts as a failed
// download, leaves nothing behind, and the user's old file stays as it was.
// An archive is unpacked on a worker thread, or without workers a slice
// (xfer_unpack_slice bytes) per step, so a large file does not hold up the
// frame. On a worker the stream does not wait for it: it downloads its
// next entry meanwhile (one call per stream at a time), and an entry whose
// archive the worker refuses is fetched again, from another server, before
// new ones. A failure to write the destination is shown once per kind and
// transfer.
// Owns: the stream table `next`. Depends on: the HTTP client (http), the
// zip reader, the file operations, the release model, the server choice,
// the installer globals and stg, the clock ztim, the alert channel, the log
// jer. Does not: draw, decide per file, or make folders (ins_dirs).
// Threads: main thread only; the unpacking of archives runs on the worker
// threads when there are any (each call has its own copies of what it
// reads, and its log lines are written to jer when the stream collects it).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

const int xfer_streams = 4;     // streams 0..3 use HTTP slots 2..5
const int xfer_first_slot = 2;  // slot of stream 0

struct zip_unpack_job;
struct xfer_worker_unpack;

// An archive a stream is unpacking, a slice per step, so a large file
// does not hold up the frame.
struct xfer_unpacking {
    zip_unpack_job* job = nullptr;  // the zip reader's job; null when none
    std::string archive;            // the downloaded archive
    std::string destination;        // the file it replaces
    std::string sig_want;           // the MD5 the directory lists
    uint64_t    max_bytes = 0;      // most bytes the file may hold
    std::string temp;               // the name it is written under, beside destination
    std::string written;            // the reader's first-name string (must outlive the job)
    xfer_worker_unpack* worker = nullptr;  // the worker's call doing all of it; null when none
    int         entry = -1;         // index into sim_info of the file it installs
    int         server = 0;         // server index the archive came from
};
const uint64_t xfer_unpack_slice = 1 << 20;  // bytes unpacked per stream step
const int xfer_entries_per_call = 8;          // most entries to fetch or delete a stream finishes per grab_files call
const int xfer_passes_per_call = 256;         // most entries of any kind it goes through per call

// The stream table: the screen resets it and reads its counters, the
// engine advances it.
struct next_class {
    int   hand_out = 0;                  // index into sim_info of the next entry to hand out
    int   all_done = 0;                  // the engine has finished; reset leaves it
    int   active[xfer_streams] = {};     // the stream is in use
    int   needs_file[xfer_streams] = {}; // the stream takes a new entry at its next step
    int   file_index[xfer_streams] = {}; // the entry the stream works on
    float start_time = 0;                // ztim.elapsed at the last reset, s
    float kb_in_flight = 0;              // zipped KB received of running downloads, summed per call
    float kb_done_zipped = 0;            // zipped KB of the entries installed since the reset
    float kb_done_expanded = 0;          // expanded KB of those entries
    float retry_wait[xfer_streams] = {}; // the stream's current pause after failures, s; 0 none
    float retry_at[xfer_streams] = {};   // ztim.elapsed when it may try again, s
    int   server[xfer_streams] = {};     // server index the stream's running download asks
    std::set<int> alerted;               // error codes already shown in this transfer
    xfer_unpacking unpacking[xfer_streams];  // the stream's archive being unpacked
    // With workers a stream downloads its next archive while a worker
    // unpacks its last one: it has two archive names and uses them in turn.
    int   archive_alt[xfer_streams] = {}; // which of the stream's two names the next download uses
    int   downloaded[xfer_streams] = {};  // the stream's archive is whole and waits for its worker call
    std::vector<int> redo;               // entries whose archive a worker refused: fetched again first
};
extern next_class next;

// Two streams wanting the first entry, counters 0, start time now. Cancels
// the downloads running on slots 2..5 and deletes their partial archives,
// and drops unpackings half-way with their temporaries (the files they
// would replace stay as they were).
void reset_streams();

// One step of every active stream. While work remains: stg.install_error
// (1 after an unpacking failure, which ends the transfer); 1 when every
// entry has been handled, after the clean-up and the rename.
int grab_files();

// What unpacking one archive came to.
enum xfer_unpack {
    xfer_unpacked = 0,    // the checked file replaced the installed one
    xfer_bad_archive = 1, // the archive is not the listed file: a failed download
    xfer_unpack_failed = 2 // the file could not be written here: alert, stg.install_error
};

// Unpacks archive (which must hold the file named by destination's last
// component, of at most max_bytes) next to destination, checks its MD5
// against sig_want, puts it in place, makes programs inside bundles
// executable, logs (with stg.log_actions) and deletes the archive.
xfer_unpack extract_and_delete_file(std::string archive, std::string destination, const std::string& sig_want,
                                    uint64_t max_bytes = UINT64_MAX);

// The most bytes a listed file may hold: its size is listed in kilobytes
// of 1000 bytes, rounded down.
uint64_t XFER_listed_limit(float size_kb);

// Waits up to us microseconds until a stream's connection can take its next
// step; the screen calls it between steps of its slice so that the main
// thread sleeps while nothing arrives. Workers' ends do not wake it: the
// screen waits at most xfer_wait_us at a time.
void XFER_wait(uint64_t us);
const uint64_t xfer_wait_us = 500;

// How many streams have their archive unpacked on a worker thread. With
// workers (THREAD_make_workers), a downloaded archive is unpacked, checked
// and put in place by a worker while the main thread goes on; the stream
// collects the outcome at a later step and reports it as the slices on
// the main thread would. Without workers the slices run here.
int XFER_unpacking();

// The streams wanted for a rate in KB/s: 9, 8, 6, 4 above 200, 150, 100
// and 50 KB/s, else 2; a non-zero stream_count preference instead.
int XFER_wanted_streams(float rate, int stream_count);

// The received fraction of a download, in 64 bits: (received * 100 /
// length) * 0.01; -0.01 while the length is unknown.
float XFER_fraction(long long received, long long content_length);
