// ins_transfer: the four-stream transfer engine.
//
// Index of this file:
//   [SECTION] globals
//   [SECTION] small helpers
//   [SECTION] counters
//   [SECTION] stream states
//   [SECTION] reset
//   [SECTION] putting an archive in place
//   [SECTION] on the workers
//   [SECTION] failures and retries
//   [SECTION] one entry
//   [SECTION] stream count
//   [SECTION] completion
//   [SECTION] one call
#include "ins_transfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <sstream>
#include <vector>

#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_thread.h"
#include "http.h"
#include "ins_globals.h"
#include "ins_lock.h"
#include "ins_release.h"
#include "ins_serverlist.h"
#include "io_errors.h"
#include "io_listing.h"
#include "io_utils.h"
#include "io_zip.h"
#include "ztim.h"

// [SECTION] globals
next_class next;
static thread_local xfer_alert_sink g_alert_sink = nullptr;  // this thread's, or null: shown at once

void XFER_set_alert_sink(xfer_alert_sink sink) { g_alert_sink = sink; }

// [SECTION] small helpers
static std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

static std::string leaf_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Stream k's archives: "k.zip", and "k+4.zip" for the download that runs
// while a worker unpacks the other.
static std::string stream_archive(int k, int alt) { return temp_path + char('0' + k + alt * xfer_streams) + ".zip"; }

static file_version_struct& version_of(int entry) { return sim_info[size_t(entry)].versions.back(); }

uint64_t XFER_listed_limit(float size_kb)
{
    if (!(size_kb >= 0)) return 0;
    return uint64_t(double(size_kb) + 1) * 1000;
}

float XFER_fraction(long long received, long long content_length)
{
    if (content_length < 0) return -0.01f;
    if (content_length == 0) return 0;
    return float(received * 100 / content_length) * 0.01f;
}

// [SECTION] counters
// Each archive and file counts as the comparison's totals count it, so
// the received count meets stg.kb_to_fetch and the installed one
// stg.kb_to_install when the last file is in place.
void XFER_count_installed(const file_version_struct& v)
{
    next.kb_done_zipped += REL_counted_kb(v.zip_kb);
    next.kb_done_expanded += v.size_kb;
    next.kb_done_counted += REL_counted_kb(v.size_kb);
}

void XFER_count_arriving(const file_version_struct& v, double fraction)
{
    next.kb_in_flight += fraction * REL_counted_kb(v.zip_kb);
    next.kb_expanded_in_flight += fraction * REL_counted_kb(v.size_kb);
}

// [SECTION] stream states
static const char* state_name(xfer_state s)
{
    switch (s) {
    case xfer_idle: return "idle";
    case xfer_wanting: return "wanting";
    case xfer_working: return "working";
    case xfer_downloaded: return "downloaded";
    case xfer_installing: return "installing";
    }
    return "?";
}

// The one place a stream's state changes; with "_log_actions" each change
// is logged with the entry it concerns.
static void set_state(int k, xfer_state to)
{
    xfer_stream& s = next.stream[k];
    if (s.state == to) return;
    if (stg.log_actions) {
        jer_here() << "Stream " << k << ": " << state_name(s.state) << " -> " << state_name(to);
        if (to != xfer_idle && to != xfer_wanting && size_t(s.entry) < sim_info.size())
            jer_here() << " (" << version_of(s.entry).path << ")";
        jer_here() << ".\n";
    }
    s.state = to;
}

// [SECTION] reset
static void abandon_unpack(xfer_unpacking& u);

void reset_streams()
{
    for (int k = 0; k < xfer_streams; ++k) {
        abandon_unpack(next.stream[k].unpacking);
        // NOTE: a download left running would be unpacked into whichever
        // entry the stream takes next; it is dropped with its archive.
        down_class*& slot = http.slots[xfer_first_slot + k];
        delete slot;
        slot = nullptr;
        for (int alt = 0; alt < 2 && !temp_path.empty(); ++alt) (void)delete_file(stream_archive(k, alt));
    }
    const int all_done = next.all_done;
    next = next_class();
    next.all_done = all_done;
    next.stream[0].state = next.stream[1].state = xfer_wanting;
    next.start_time = ztim.elapsed;
}

// [SECTION] putting an archive in place
// A full or read-only destination fails every stream and file the same
// way: each kind of failure is shown once in a transfer.
static void report_unpack_failure(int r, const std::string& archive, const std::string& destination)
{
    stg.install_error = 1;
    if (!next.alerted.insert(r).second) {
        jer_here() << "The installer cannot extract " << destination << " either: " << error_str(r) << "\n";
        return;
    }
    const std::string lines[4] = {"The installer cannot extract a file.", "Error: " + error_str(r),
                                  "Compressed File: " + archive, "Destination: " + destination};
    const int here = __LINE__;
    if (g_alert_sink) g_alert_sink(lines, __FILE__, here);
    else __MACIBM_alert(0, lines[0], lines[1], lines[2], lines[3], t_alert, __FILE__, here);
}

// What the disk work of one unpacking came to.
struct unpack_outcome {
    zip_install_status status = zip_install_cancelled;
    int r = 0;  // putting the file in place: 0 or the code that failed
    int c = 0;  // making a program executable: 0 (also when there was nothing to set) or its errno
    bool link = false;  // the file put in place is a link: no mode was set
    int d = 0;  // deleting the archive
};

// A program inside an application bundle is made executable.
static bool is_program(const std::string& destination)
{
    return destination.find("Contents/MacOS/") != std::string::npos;
}

// The zip layer's job for an unpacking; nothing outside the destination
// folder is written. A program's mode is set by the job, through the
// descriptor it writes the file with, never by name afterwards.
static zip_install_job* begin_unpack(const xfer_unpacking& u, const std::string& sig_want, uint64_t max_bytes)
{
    zip_install_request request;
    request.archive = u.archive;
    request.folder = folder_of(u.destination);
    request.leaf = leaf_of(u.destination);
    request.root = dest_dir_path;
    request.max_bytes = max_bytes;
    request.md5_want = sig_want;
    request.executable = is_program(u.destination);
    return zip_install_start(request);
}

// Ends the job (checked, made executable when a program, and renamed; or
// cleared away), then deletes the archive. It reads only u, so a worker
// may do it.
static unpack_outcome end_unpack(xfer_unpacking& u)
{
    unpack_outcome o;
    const zip_install_result result = zip_install_end(u.job);
    u.job = nullptr;
    o.status = result.status;
    o.r = result.code;
    o.c = result.mode_code;
    o.link = result.link;
    if (o.status != zip_install_cancelled) o.d = delete_file(u.archive);
    return o;
}

// Main thread: the alert and the log lines of one unpacking, in the order
// the work happened. An abandoned transfer (alert false) only logs.
static xfer_unpack finish_report(const xfer_unpacking& u, const unpack_outcome& o, bool alert)
{
    if (alert && o.status == zip_install_write_failed) report_unpack_failure(o.r, u.archive, u.destination);
    if (stg.log_actions) {
        jer_here() << "EXPANDING file " << u.destination << ", with result=" << o.r << ".\n";
        // Only a file put in place had its attributes set (or had nothing
        // to set: 0); a refused or failed one is not there at all. A link
        // has no mode of its own: a program shipped as one is left as it
        // is, and said so.
        if (o.status == zip_install_done)
            jer_here() << "CHMODING  file " << u.destination << ", with result=" << o.c << ".\n";
        if (o.status == zip_install_done && o.link && is_program(u.destination))
            jer_here() << "Not made executable: " << u.destination
                       << " is a symbolic link, which has no mode of its own.\n";
        jer_here() << "DELETING  file " << u.archive << ", with result=" << o.d << ".\n";
    }
    if (o.status == zip_install_done) return xfer_unpacked;
    return o.status == zip_install_bad_archive ? xfer_bad_archive : xfer_unpack_failed;
}

xfer_unpack extract_and_delete_file(std::string archive, std::string destination, const std::string& sig_want,
                                    uint64_t max_bytes)
{
    xfer_unpacking u;
    u.archive = archive;
    u.destination = destination;
    u.job = begin_unpack(u, sig_want, max_bytes);
    while (!zip_install_step(u.job, UINT64_MAX)) {
    }
    return finish_report(u, end_unpack(u), true);
}

// [SECTION] on the workers
// One archive put in place by a worker while the main thread goes on: the
// call works on its own copies, writes its log lines into its own buffer,
// and stops between slices when a reset abandons it. At most one per
// stream; the archive it reads is the one of the stream's two names that
// the stream's next download does not use.
struct xfer_worker_unpack {
    xfer_unpacking    u;                // the stream's unpacking, copied
    std::atomic<bool> abandon{false};   // a reset asks the call to stop
    unpack_outcome    outcome;          // what it did
    std::ostringstream log;             // its log lines, for jer
    THREAD_call*      call = nullptr;
};

static void* unpack_on_worker(void* arg)
{
    xfer_worker_unpack* w = static_cast<xfer_worker_unpack*>(arg);
    jer_capture(&w->log);
    while (!w->abandon.load() && !zip_install_step(w->u.job, xfer_unpack_slice)) {
    }
    w->outcome = end_unpack(w->u);
    jer_capture(nullptr);
    return w;
}

static void start_on_worker(xfer_unpacking& u)
{
    xfer_worker_unpack* w = new xfer_worker_unpack;
    w->u = u;
    u.job = nullptr;
    u.worker = w;
    w->call = THREAD_run_async(unpack_on_worker, w);
}

// The worker's call once it has run (waiting up to wait_ms, -1 for ever):
// its lines logged, and reported with alert as the stream's outcome.
static bool collect_from_worker(xfer_unpacking& u, int wait_ms, bool alert, xfer_unpack* out)
{
    xfer_worker_unpack* w = u.worker;
    if (!THREAD_is_done(w->call, wait_ms)) return false;
    THREAD_cleanup(w->call);
    jer_here() << w->log.str();
    if (w->outcome.status != zip_install_cancelled) *out = finish_report(w->u, w->outcome, alert);
    else *out = xfer_unpack_failed;
    delete w;
    u = xfer_unpacking();
    return true;
}

// Drops an unpacking half-way (a reset): a worker's call stops at its next
// slice (or has finished: its file is whole and checked); nothing is left
// beside the destination, and the old file is as it was.
static void abandon_unpack(xfer_unpacking& u)
{
    if (u.worker) {
        u.worker->abandon = true;
        xfer_unpack ignored = xfer_unpacked;
        collect_from_worker(u, -1, false, &ignored);
        return;
    }
    if (u.job) (void)zip_install_end(u.job);
    u = xfer_unpacking();
}

void XFER_wait(uint64_t us) { http.wait_for_slots(xfer_first_slot, xfer_streams, int64_t(us)); }

int XFER_unpacking()
{
    int n = 0;
    for (const xfer_stream& s : next.stream) n += s.unpacking.worker ? 1 : 0;
    return n;
}

// [SECTION] failures and retries
// The entry failed on server (its download, or its archive when refused):
// the server counts as failed and another is chosen; the entry is set
// aside for its own pause, which doubles with each of its failures.
// NOTE: the red panel (stg.server_fail) may be cleared by another stream's
// success within the same call, before any frame shows it; the log line
// says every failure.
static void entry_failed(int entry, int server, bool refused)
{
    stg.server_fail = 1;
    SRV_server_failed(server);
    SRV_choose_after_failure(srv_weighted);
    xfer_retry& retry = next.retries[entry];
    retry.wait = SRV_next_pause(retry.wait);
    retry.at = ztim.elapsed + retry.wait;
    retry.set_aside = true;
    if (refused) retry.refused_by.insert(server);
    if (stg.log_actions && server >= 0 && server < max_servers && size_t(entry) < sim_info.size())
        jer_here() << "Server " << server_name[server] << " failed for " << version_of(entry).path
                   << (refused ? " (its archive was refused)" : " (the download failed)") << "; next server "
                   << server_name[stg.server_index] << ", this file again in " << std::lround(retry.wait)
                   << " s.\n";
}

// A failed download: its entry is set aside, and the stream itself waits
// as long before it takes another, so a dead connection is not asked for
// every entry in turn. What arrived of the archive goes: another stream
// may fetch the entry, and this one may not use the name again.
static void download_failed(int k)
{
    xfer_stream& s = next.stream[k];
    (void)delete_file(stream_archive(k, s.archive_alt));
    entry_failed(s.entry, s.server, false);
    s.retry_wait = SRV_next_pause(s.retry_wait);
    s.retry_at = ztim.elapsed + s.retry_wait;
    set_state(k, xfer_wanting);
}

// An entry set aside whose pause is over, or -1.
static int due_retry()
{
    for (auto& e : next.retries)
        if (e.second.set_aside && ztim.elapsed >= e.second.at) return e.first;
    return -1;
}

static bool retries_waiting()
{
    for (const auto& e : next.retries)
        if (e.second.set_aside) return true;
    return false;
}

std::string XFER_damaged_note()
{
    const int servers = std::max(1, stg.server_count);
    for (const auto& e : next.retries) {
        if (int(e.second.refused_by.size()) < servers || size_t(e.first) >= sim_info.size()) continue;
        return "The file " + REL_relative_path(version_of(e.first).path) + " could not be installed from any of the " +
               std::to_string(servers) + " servers: the archive they send is damaged. I keep trying every " +
               std::to_string(int(std::lround(e.second.wait))) + " seconds.";
    }
    return std::string();
}

// [SECTION] one entry
// What a stream's step came to.
enum entry_step {
    step_running,  // the entry is not finished (a download runs, or waits for its worker)
    step_finished, // the entry is handled; the stream may take another
    step_set_aside // the entry failed and waits for its pause; the stream may take another
};

static void nuke_entry(const std::string& destination)
{
    stg.file_action = 0;
    const int r = delete_file(destination);
    if (stg.log_actions)
        jer_here() << "now we want to nuke a file: DELETING  file " << destination << ", with result=" << r << ".\n";
    // Every folder that held the file, strictly inside the destination.
    std::string folder = folder_of(destination);
    while (folder.size() > dest_dir_path.size()) {
        deleted_files.insert(folder);
        folder = folder_of(folder.substr(0, folder.size() - 1));
    }
}

// What a put-in-place (or refused) archive of entry from server comes to.
static entry_step unpack_result(int entry, int server, xfer_unpack u)
{
    if (u == xfer_bad_archive) {
        entry_failed(entry, server, true);
        return step_set_aside;
    }
    SRV_server_worked(server);
    stg.server_fail = 0;
    if (u == xfer_unpacked) {
        file_version_struct& v = version_of(entry);
        v.up_to_date = 1;
        XFER_count_installed(v);
        next.retries.erase(entry);
    }
    return step_finished;
}

// A whole archive not yet in place counts as received in full.
static void count_received(const file_version_struct& v) { XFER_count_arriving(v, 1); }

// One slice of the stream's unpacking on this thread; the frame goes on
// between slices.
static entry_step continue_unpack(int k)
{
    xfer_unpacking& u = next.stream[k].unpacking;
    if (!zip_install_step(u.job, xfer_unpack_slice)) {
        count_received(version_of(u.entry));
        return step_running;
    }
    const int entry = u.entry, server = u.server;
    const xfer_unpack result = finish_report(u, end_unpack(u), true);
    u = xfer_unpacking();
    return unpack_result(entry, server, result);
}

// The stream's whole archive goes to its zip job: on a worker once the
// stream's previous call has ended (the stream then moves on), else here.
static entry_step start_unpack(int k, const std::string& destination)
{
    xfer_stream& s = next.stream[k];
    xfer_unpacking& u = s.unpacking;
    const file_version_struct& v = version_of(s.entry);
    const bool workers = THREAD_worker_count() > 0;
    if (u.worker) {
        set_state(k, xfer_downloaded);
        count_received(v);
        return step_running;
    }
    u = xfer_unpacking();
    u.archive = stream_archive(k, s.archive_alt);
    u.destination = destination;
    u.entry = s.entry;
    u.server = s.server;
    u.job = begin_unpack(u, v.sig_want, XFER_listed_limit(v.size_kb));
    if (!workers) {
        set_state(k, xfer_installing);
        return continue_unpack(k);
    }
    start_on_worker(u);
    s.archive_alt ^= 1;
    return step_finished;
}

static entry_step fetch_entry(int k, const file_version_struct& v, const std::string& source,
                              const std::string& destination)
{
    xfer_stream& s = next.stream[k];
    stg.file_action = 1;
    if (s.state == xfer_downloaded) return start_unpack(k, destination);
    if (s.state == xfer_installing) return continue_unpack(k);
    const int slot = xfer_first_slot + k;
    if (!http.slots[slot]) s.server = stg.server_index;
    const int r = http.net_check(slot, server_name[stg.server_index], source, stream_archive(k, s.archive_alt));
    if (r == 0) {
        const down_class* d = http.slots[slot];
        stg.file_fraction = d ? XFER_fraction(d->received, d->content_length) : 0;
        XFER_count_arriving(v, std::max(0.0f, stg.file_fraction));
        return step_running;
    }
    if (r != 1) {
        download_failed(k);
        return step_set_aside;
    }
    s.retry_wait = 0;
    return start_unpack(k, destination);
}

// What stream k's worker call came to, once it has ended: the entry is
// installed, or set aside when its archive was refused.
static void collect_unpacked(int k)
{
    xfer_unpacking& u = next.stream[k].unpacking;
    if (!u.worker) return;
    const int entry = u.entry, server = u.server;
    xfer_unpack result = xfer_unpacked;
    if (!collect_from_worker(u, 0, true, &result)) return;
    (void)unpack_result(entry, server, result);
}

// The archives handed to workers are received in full.
static void count_handed_to_workers()
{
    for (const xfer_stream& s : next.stream)
        if (s.unpacking.worker) count_received(version_of(s.unpacking.entry));
}

// One step of stream k on its entry.
static entry_step step_entry(int k)
{
    xfer_stream& s = next.stream[k];
    const file_version_struct& v = version_of(s.entry);
    const std::string source = server_path[stg.server_index] + v.path + ".zip";
    const std::string destination = REL_local_path(v.path);
    crnt_file_path = source;
    crnt_file_name = leaf_of(source);
    if (path_has_no_file(v.path)) {
        // The reader never stores such a path; should one get here, it names
        // no file to fetch or delete.
        jer_here() << "Transfer: passing over " << v.path << ": the path has no file.\n";
        return step_finished;
    }
    if (v.nuke) {
        nuke_entry(destination);
        return step_finished;
    }
    if (v.fetch) return fetch_entry(k, v, source, destination);
    stg.file_action = v.up_to_date ? 2 : 3;
    return step_finished;
}

// [SECTION] stream count
int XFER_wanted_streams(float rate, int stream_count)
{
    if (stream_count != 0) return stream_count;
    if (rate > 200) return 9;
    if (rate > 150) return 8;
    if (rate > 100) return 6;
    if (rate > 50) return 4;
    return 2;
}

// After stream k finished an entry: one more stream, the same, or one fewer.
// The rate is the screen's, each archive counted as at least 1 KB: a
// release of small files then gets its four streams.
static void adapt_streams(int k)
{
    const double seconds = std::max(1.0f, ztim.elapsed - next.start_time);
    const float rate = float((next.kb_done_zipped + next.kb_in_flight) / seconds);
    const int wanted = XFER_wanted_streams(rate, stg.stream_count);
    int count = 0;
    for (const xfer_stream& s : next.stream) count += s.state != xfer_idle ? 1 : 0;
    if (wanted > count) {
        for (int j = 0; j < xfer_streams; ++j) {
            if (next.stream[j].state != xfer_idle) continue;
            set_state(j, xfer_wanting);
            break;
        }
    }
    set_state(k, wanted >= count ? xfer_wanting : xfer_idle);
}

// [SECTION] completion
static void remove_emptied_folders()
{
    for (auto it = deleted_files.rbegin(); it != deleted_files.rend(); ++it) {
        std::vector<std::string> names;
        std::vector<int> codes;
        if (opensave_getitems(*it, 0, names, codes) != 0) continue;
        const int r = delete_file(*it);
        if (stg.log_actions) jer_here() << "cleanup: DELETING  file " << *it << ", with result=" << r << ".\n";
    }
}

// Gives the destination folder the release name when platform-specific
// files were fetched and the preference asks for it. Only a release name
// that is one plain folder name is used: anything else would move the
// folder somewhere else entirely. The destination's lock is still held and
// goes with the folder; the log says where the files went, or why they
// stayed.
static void rename_destination()
{
    if (!this_install_has_exes || !stg.rename_folder) return;
    if (!SRV_plain_folder_name(install_name) || dest_dir_path.size() < 2) return;
    const std::string base = folder_of(dest_dir_path.substr(0, dest_dir_path.size() - 1));
    const std::string old_name = dest_dir_path.substr(base.size());
    if (base.empty()) return;
    const std::string renamed = base + install_name + "/";
    if (renamed == dest_dir_path) return;
    const int r = LOCK_rename_destination(base, old_name, install_name);
    if (r == EEXIST) {
        jer_here() << "Destination folder not renamed to " << install_name << ": " << base + install_name
                   << " exists already.\n";
        return;
    }
    if (r != 0) {
        jer_here() << "Destination folder not renamed to " << install_name << ": " << error_str(r) << ".\n";
        return;
    }
    jer_here() << "Destination folder renamed: " << dest_dir_path << " -> " << renamed << "\n";
    dest_dir_path = renamed;
}

// [SECTION] one call
// The entry a wanting stream takes: one set aside whose pause is over
// first, else the next one handed out. False when there is none now, and
// once an unpacking failure has ended the transfer: no file is fetched
// after the failure is known.
static bool take_entry(int k, int n)
{
    xfer_stream& s = next.stream[k];
    if (stg.install_error || ztim.elapsed < s.retry_at) return false;
    const int retry = due_retry();
    if (retry >= 0) {
        next.retries[retry].set_aside = false;
        s.entry = retry;
    } else if (next.hand_out < n) {
        s.entry = next.hand_out++;
    } else {
        return false;
    }
    set_state(k, xfer_working);
    return true;
}

static bool work_remains(int n)
{
    if (retries_waiting() || next.hand_out < n) return true;
    for (const xfer_stream& s : next.stream)
        if (s.unpacking.worker || (s.state != xfer_idle && s.state != xfer_wanting)) return true;
    return false;
}

// Stream k's steps in one call: it goes straight on from a finished entry
// with its next one, so a download starts at once rather than a call
// later. Entries it only passes over (nothing to fetch or delete) hardly
// count.
static void run_stream(int k, int n)
{
    xfer_stream& s = next.stream[k];
    for (int work = 0, seen = 0; work < xfer_entries_per_call && seen < xfer_passes_per_call; ++seen) {
        if (s.state == xfer_idle) break;
        if (s.state == xfer_wanting && !take_entry(k, n)) break;
        const file_version_struct& v = version_of(s.entry);
        const bool passing_over = !v.fetch && !v.nuke;
        const entry_step step = step_entry(k);
        if (step == step_running) break;
        if (step == step_finished) adapt_streams(k);
        else set_state(k, xfer_wanting);
        if (!passing_over) ++work;
    }
}

double XFER_progress_kb() { return next.kb_done_counted + next.kb_expanded_in_flight; }

int grab_files()
{
    const int n = int(sim_info.size());
    next.kb_in_flight = 0;
    next.kb_expanded_in_flight = 0;
    for (int k = 0; k < xfer_streams; ++k) collect_unpacked(k);
    for (int k = 0; k < xfer_streams; ++k) run_stream(k, n);
    count_handed_to_workers();
    // NOTE: an unpacking failure ends the transfer unfinished, also when it
    // came with the last file: no "complete", no clean-up, no rename.
    if (stg.install_error) return stg.install_error;
    if (work_remains(n)) return 0;
    next.all_done = 1;
    remove_emptied_folders();
    rename_destination();
    return 1;
}
