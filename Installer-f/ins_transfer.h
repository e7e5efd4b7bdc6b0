// ins_transfer: the transfer engine. It carries out the per-file decisions:
// downloads the archive of every file marked fetch over up to four polled
// streams (HTTP slots 2..5), has the zip layer put it in place, deletes
// every file marked nuke, removes the folders those deletions emptied and,
// when asked, renames the destination folder to the release name.
// grab_files does one step of every active stream and returns at once; the
// transfer's own thread (ins_transfer_run) calls it as the connections
// are ready. The number of
// streams follows the measured rate (or the "_stream_count" preference).
// Each stream is one record whose state changes in one place.
// A failed download or a refused archive sets its entry aside: the entry
// waits its own pause (1 s, doubling up to 30 s, kept until the entry
// itself is installed, whatever other files do) while the stream goes on
// with other entries, and the current server is changed (to one that has
// not failed since it last worked, while there is one); with
// "_log_actions" each such failure is logged with the server, the file and
// the next server. A failed download also pauses its stream, so a dead
// connection is not asked for every entry in turn. There is no limit on the number of tries; once every
// server has refused an entry's archive, XFER_damaged_note names it.
// Nothing from a server reaches the destination unchecked: the zip layer's
// install job (zip_install_start) writes the file under a temporary name of
// this process, checks its size and MD5 and renames it into place; anything
// else counts as a failed download, leaves nothing behind, and the user's
// old file stays as it was.
// One unpack path: the install job runs on a worker thread when there are
// workers (the stream goes on downloading its next entry meanwhile, one
// call per stream at a time), else on this thread a slice
// (xfer_unpack_slice bytes) per step, so a large file does not keep the
// frame from the engine. A failure to write the destination is shown once per kind and
// transfer.
// Owns: the stream table `next`. Depends on: the HTTP client (http), the
// zip layer's install job, the file operations, the release model, the
// server choice, the installer globals and stg, the clock ztim, the alert
// channel, the log jer. Does not: draw, decide per file, or make folders
// (ins_dirs).
// Threads: one thread at a time: the main thread, or the transfer's own
// thread (ins_transfer_run) while the frame does not hold it; the install
// jobs run on the worker threads when there are any (each call has its own
// copies of what it reads, and its log lines are written to the log when
// the stream collects it). Its log lines go to jer_here(), its alerts to
// the calling thread's alert sink when it has one.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

const int xfer_streams = 4;     // streams 0..3 use HTTP slots 2..5
const int xfer_first_slot = 2;  // slot of stream 0

struct zip_install_job;
struct xfer_worker_unpack;
struct file_version_struct;

// What a stream is doing.
enum xfer_state {
    xfer_idle,        // not in use until the rate rule wants it
    xfer_wanting,     // takes an entry at its next step (with none left it stays so)
    xfer_working,     // works on its entry: a download runs in its slot
    xfer_downloaded,  // its archive is whole and waits until its worker call has ended
    xfer_installing   // its archive is put in place here, a slice per step
};

// An archive being put in place: the zip layer's job stepped on this
// thread, or a worker's call running it.
struct xfer_unpacking {
    zip_install_job*    job = nullptr;     // stepped here; null when none
    xfer_worker_unpack* worker = nullptr;  // the worker's call; null when none
    std::string archive;                   // the downloaded archive
    std::string destination;               // the file it replaces
    int         entry = -1;                // index into sim_info of the file it installs
    int         server = 0;                // server index the archive came from
};

// One stream: HTTP slot xfer_first_slot + its index, and two archive names
// in the temporary folder used in turn (one downloads while a worker reads
// the other).
struct xfer_stream {
    xfer_state     state = xfer_idle;
    int            entry = 0;        // index into sim_info of the entry it works on
    int            server = 0;       // server index its running download asks
    int            archive_alt = 0;  // which of its two archive names the next download uses
    float          retry_wait = 0;   // its pause after a failed download, s; 0 none
    float          retry_at = 0;     // ztim.elapsed when it may take an entry again, s
    xfer_unpacking unpacking;        // its archive being put in place
};

// An entry whose archive failed: it is tried again only after its own
// pause, whatever other files do.
struct xfer_retry {
    float         wait = 0;         // its current pause, s
    float         at = 0;           // ztim.elapsed when it may be tried again, s
    bool          set_aside = false;// waiting for `at`; no stream holds it
    std::set<int> refused_by;       // servers whose archive of it was refused
};

const uint64_t xfer_unpack_slice = 1 << 20;  // bytes unpacked per stream step
const int xfer_entries_per_call = 8;          // most entries to fetch or delete a stream finishes per grab_files call
const int xfer_passes_per_call = 256;         // most entries of any kind it goes through per call

// The stream table: the screen resets it and reads its counters, the
// engine advances it.
// The kilobyte counters are doubles: a float adds
// whole kilobytes exactly only up to 2^24 (16 GiB), and a full release is
// tens of gigabytes. NOTE: the received count (kb_done_zipped,
// kb_in_flight) counts each archive as the total to download
// (stg.kb_to_fetch) does, at least 1 KB (REL_counted_kb), not by its
// listed size alone: sizes are listed truncated to whole kilobytes, 0
// for most small files, so the received count would stop short of the
// total and the time left would never reach 0.
struct next_class {
    int    hand_out = 0;                 // index into sim_info of the next entry to hand out
    int    all_done = 0;                 // the engine has finished; reset leaves it
    xfer_stream stream[xfer_streams];    // the streams
    float  start_time = 0;               // ztim.elapsed at the last reset, s
    double kb_in_flight = 0;             // counted zipped KB received of running downloads, summed per call
    double kb_expanded_in_flight = 0;    // the counted expanded KB those received bytes stand for
    double kb_done_zipped = 0;           // counted zipped KB of the entries installed since the reset
    double kb_done_expanded = 0;         // listed expanded KB of those entries
    double kb_done_counted = 0;          // their expanded KB as the release's totals count it (REL_counted_kb)
    std::set<int> alerted;               // error codes already shown in this transfer
    std::map<int, xfer_retry> retries;   // entries that failed, by index into sim_info
};
extern next_class next;

// Two streams wanting the first entry, counters 0, start time now. Cancels
// the downloads running on slots 2..5 and deletes their partial archives,
// and drops unpackings half-way with their temporaries (the files they
// would replace stay as they were).
void reset_streams();

// One step of every active stream. 0 while work remains; 1 (from
// stg.install_error) after an unpacking failure, which ends the transfer
// unfinished at the end of the call that met it (no stream takes another
// entry, next.all_done stays 0); 1 when every entry has been handled,
// after the clean-up and the rename.
int grab_files();

// What unpacking one archive came to.
enum xfer_unpack {
    xfer_unpacked = 0,    // the checked file replaced the installed one
    xfer_bad_archive = 1, // the archive is not the listed file: a failed download
    xfer_unpack_failed = 2 // the file could not be written here: alert, stg.install_error
};

// Puts the file of archive (which must hold the file named by
// destination's last component, of at most max_bytes) in place after
// checking its MD5 against sig_want, makes programs inside bundles
// executable (the written file itself; a link is left as it is), logs
// (with stg.log_actions) and deletes the archive.
xfer_unpack extract_and_delete_file(std::string archive, std::string destination, const std::string& sig_want,
                                    uint64_t max_bytes = UINT64_MAX);

// The most bytes a listed file may hold: its size is listed in kilobytes
// of 1000 bytes, rounded down.
uint64_t XFER_listed_limit(float size_kb);

// Waits up to us microseconds until a stream's connection can take its next
// step; the transfer's thread calls it between steps so that it sleeps
// while nothing arrives. Workers' ends do not wake it: the thread waits at
// most xfer_wait_us at a time.
void XFER_wait(uint64_t us);
const uint64_t xfer_wait_us = 500;

// Where the engine's alerts go on the calling thread: null (the default)
// shows each at once; the transfer's own thread keeps them for the main
// thread.
// The sink keeps the place in the source the alert names.
typedef void (*xfer_alert_sink)(const std::string lines[4], const char* file, int line);
void XFER_set_alert_sink(xfer_alert_sink sink);

// How many streams have their archive put in place on a worker thread.
int XFER_unpacking();

// The installed kilobytes the transfer stands at: the expanded size of the
// files installed since the reset plus, for each running download, the
// same share of its file as it has received of its archive. It is the one
// quantity of the progress figures and reaches the release's kilobytes to
// install exactly when the last file is in place.
double XFER_progress_kb();

// The one rule of the counters, as the totals of the comparison count
// (REL_counted_kb): what an entry adds once its file is in place, and
// while `fraction` (0..1) of its archive has arrived (to the in-flight
// counts, which every call sums afresh).
void XFER_count_installed(const file_version_struct& v);
void XFER_count_arriving(const file_version_struct& v, double fraction);

// Once every server has refused the archive of an entry: "The file F could
// not be installed from any of the N servers: ..."; else empty.
std::string XFER_damaged_note();

// The streams wanted for a rate in KB/s: 9, 8, 6, 4 above 200, 150, 100
// and 50 KB/s, else 2; a non-zero stream_count preference instead.
int XFER_wanted_streams(float rate, int stream_count);

// The received fraction of a download, in 64 bits: (received * 100 /
// length) * 0.01; -0.01 while the length is unknown.
float XFER_fraction(long long received, long long content_length);
