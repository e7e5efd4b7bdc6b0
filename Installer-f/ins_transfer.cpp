// ins_transfer: the four-stream transfer engine.
//
// Index of this file:
//   [SECTION] globals
//   [SECTION] small helpers
//   [SECTION] reset
//   [SECTION] checking an archive
//   [SECTION] unpacking
//   [SECTION] unpacking on the workers
//   [SECTION] one entry
//   [SECTION] stream count
//   [SECTION] completion
//   [SECTION] one call
#include "ins_transfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <vector>

#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_thread.h"
#include "http.h"
#include "ins_globals.h"
#include "ins_release.h"
#include "ins_serverlist.h"
#include "io_errcodes.h"
#include "io_errors.h"
#include "io_listing.h"
#include "io_utils.h"
#include "io_zip.h"
#include "unzip.h"
#include "ztim.h"

// [SECTION] globals
next_class next;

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

// [SECTION] reset
static void abandon_unpack(xfer_unpacking& u);
static void abandon_on_worker(xfer_unpacking& u);

void reset_streams()
{
    for (int k = 0; k < xfer_streams; ++k) {
        abandon_unpack(next.unpacking[k]);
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
    next.active[0] = next.active[1] = 1;
    next.needs_file[0] = next.needs_file[1] = 1;
    next.start_time = ztim.elapsed;
}

// [SECTION] checking an archive
// True when the archive holds the file leaf as its first entry and nothing
// else but AppleDouble records: the form every release archive has. Any
// other entry would land beside the file unchecked.
static bool archive_holds_only(const std::string& archive, const std::string& leaf)
{
    unzFile zip = zip_open_for_reading(app_path + archive);
    if (!zip) return false;
    bool ok = unzGoToFirstFile(zip) == UNZ_OK;
    for (bool first = true; ok; first = false) {
        unz_file_info64 info;
        char name[256];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name) {
            ok = false;
            break;
        }
        const std::string entry(name, info.size_filename);
        if (first) ok = entry == leaf;
        else ok = entry == "__MACOSX/" || entry == "__MACOSX/._" + leaf;
        const int step = unzGoToNextFile(zip);
        if (step == UNZ_END_OF_LIST_OF_FILE) break;
        if (step != UNZ_OK) ok = false;
    }
    unzClose(zip);
    return ok;
}

// Codes that say the archive itself is at fault (cannot be opened, short or
// corrupt entries, a refused name or link, a bad AppleDouble record), as
// against codes from writing the destination.
static bool archive_fault(int code) { return code < 0 || code >= 20000; }

static void remove_quietly(const std::string& path)
{
    struct stat st;
    if (lstat((app_path + path).c_str(), &st) == 0) (void)delete_file(path);
}

// [SECTION] unpacking
// A full or read-only destination fails every stream and file the same
// way: each kind of failure is shown once in a transfer.
static void report_unpack_failure(int r, const std::string& archive, const std::string& destination)
{
    stg.install_error = 1;
    if (!next.alerted.insert(r).second) {
        jer << "The installer cannot extract " << destination << " either: " << error_str(r) << "\n";
        return;
    }
    MACIBM_ALERT(0, "The installer cannot extract a file.", "Error: " + error_str(r),
                 "Compressed File: " + archive, "Destination: " + destination, t_alert);
}

// The file and its AppleDouble record under their temporary names.
static void remove_parts(const std::string& folder, const std::string& temp)
{
    remove_quietly(folder + temp);
    remove_quietly(folder + "._" + temp);
}

// Puts the checked file in place, then its record, if the archive had one.
static int commit_parts(const std::string& folder, const std::string& temp, const std::string& leaf)
{
    int r = rename_file(folder, temp, leaf);
    if (r != 0) {
        remove_parts(folder, temp);
        return r;
    }
    struct stat st;
    if (lstat((app_path + folder + "._" + temp).c_str(), &st) == 0) r = rename_file(folder, "._" + temp, "._" + leaf);
    return r;
}

// Starts unpacking the archive's file (and record) under temporary names
// beside its destination, nothing outside root (the destination folder).
// False, with the code in *r, when it cannot start.
static bool begin_unpack(xfer_unpacking& u, const std::string& root, int* r)
{
    const std::string folder = folder_of(u.destination);
    const std::string leaf = leaf_of(u.destination);
    if (!archive_holds_only(u.archive, leaf)) {
        jer_here() << "Refused archive " << u.archive << ": it does not hold just the file " << leaf << ".\n";
        *r = err_zip_read;
        return false;
    }
    // The archive "k.zip" is unpacked as ".skyrova-k.zip.part".
    u.temp = ".skyrova-" + leaf_of(u.archive) + ".part";
    u.written = u.temp;
    u.job = zip_job_start(u.archive, folder, &u.written, 1, root, u.max_bytes, r);
    if (u.job) zip_job_hash_first(u.job);
    return u.job != nullptr;
}

// Once the archive is unpacked (r its result): checks the file's MD5 (md5,
// taken as it was written, or read back from the disk when empty) and
// renames it over the destination. 0, or the code that failed with *bad
// set when the archive was at fault.
static int check_and_commit(const xfer_unpacking& u, int r, const std::string& md5, bool* bad)
{
    const std::string folder = folder_of(u.destination);
    *bad = true;
    if (r != 0) {
        remove_parts(folder, u.temp);
        *bad = archive_fault(r);
        if (r == err_zip_read)
            jer_here() << "Refused archive " << u.archive << ": it is damaged or larger than listed.\n";
        return r;
    }
    std::string sig = md5.empty() ? sig_none : md5;
    if ((md5.empty() && calc_file_md5(folder + u.temp, sig) != 0) || sig != u.sig_want) {
        jer_here() << "Refused archive " << u.archive << ": its file has MD5 " << sig << ", the directory lists "
                   << u.sig_want << ".\n";
        remove_parts(folder, u.temp);
        return err_zip_read;
    }
    *bad = false;
    return commit_parts(folder, u.temp, leaf_of(u.destination));
}

// What the disk work of one unpacking came to.
struct unpack_outcome {
    int  r = 0;      // unpacking, checking and putting in place: 0 or the code that failed
    bool bad = true; // r failed because of the archive
    int  c = 0;      // making a program executable
    int  d = 0;      // deleting the archive
};

// The disk work once the job has finished with r (or could not start):
// check, put in place, make programs executable, delete the archive. It
// reads only u, so a worker may do it.
static unpack_outcome finish_work(xfer_unpacking& u, int r)
{
    unpack_outcome o;
    std::string md5;
    if (r == 0) zip_job_first_md5(u.job, &md5);
    zip_job_end(u.job);
    u.job = nullptr;
    // NOTE: with no temporary name the archive was refused before anything
    // was written; there is nothing beside the destination to remove.
    o.r = u.temp.empty() ? r : check_and_commit(u, r, md5, &o.bad);
    if (o.r == 0 && u.destination.find("Contents/MacOS/") != std::string::npos)
        o.c = make_file_executable(u.destination.c_str());
    o.d = delete_file(u.archive);
    return o;
}

// Main thread: the alert and the log lines of one unpacking, in the order
// the work happened. An abandoned transfer (alert false) only logs.
static xfer_unpack finish_report(const xfer_unpacking& u, const unpack_outcome& o, bool alert)
{
    if (alert && o.r != 0 && !o.bad) report_unpack_failure(o.r, u.archive, u.destination);
    if (stg.log_actions) {
        jer << "EXPANDING file " << u.destination << ", with result=" << o.r << ".\n";
        jer << "CHMODING  file " << u.destination << ", with result=" << o.c << ".\n";
        jer << "DELETING  file " << u.archive << ", with result=" << o.d << ".\n";
    }
    if (o.r == 0) return xfer_unpacked;
    return o.bad ? xfer_bad_archive : xfer_unpack_failed;
}

// Ends an unpacking whose job has finished with r (or could not start).
static xfer_unpack finish_unpack(xfer_unpacking& u, int r)
{
    const unpack_outcome o = finish_work(u, r);
    const xfer_unpack result = finish_report(u, o, true);
    u = xfer_unpacking();
    return result;
}

// Drops an unpacking half-way (a reset): nothing of it stays beside the
// destination, and the old file is as it was.
static void abandon_unpack(xfer_unpacking& u)
{
    if (u.worker) {
        abandon_on_worker(u);
        return;
    }
    if (!u.job) return;
    zip_job_end(u.job);
    remove_parts(folder_of(u.destination), u.temp);
    u = xfer_unpacking();
}

static xfer_unpacking unpacking_of(const std::string& archive, const std::string& destination,
                                   const std::string& sig_want, uint64_t max_bytes)
{
    xfer_unpacking u;
    u.archive = archive;
    u.destination = destination;
    u.sig_want = sig_want;
    u.max_bytes = max_bytes;
    return u;
}

xfer_unpack extract_and_delete_file(std::string archive, std::string destination, const std::string& sig_want,
                                    uint64_t max_bytes)
{
    xfer_unpacking u = unpacking_of(archive, destination, sig_want, max_bytes);
    int r = 0;
    if (begin_unpack(u, dest_dir_path, &r)) {
        for (bool done = false; !done && r == 0;) r = zip_job_step(u.job, UINT64_MAX, &done);
    }
    return finish_unpack(u, r);
}

// [SECTION] unpacking on the workers
// One archive unpacked, checked and put in place by a worker while the main
// thread goes on: the call works on its own copies, writes its log lines
// into its own buffer, and stops between slices when a reset abandons it.
// At most one per stream; the archive it reads is one of the stream's own
// two names (and so is the temporary name it unpacks to), the one the
// stream's next download does not use.
struct xfer_worker_unpack {
    xfer_unpacking    u;                // the stream's unpacking, copied
    std::string       root;             // the destination folder: nothing is written outside it
    std::atomic<bool> abandon{false};   // a reset asks the call to stop
    bool              abandoned = false;// it stopped half-way: nothing was put in place
    unpack_outcome    outcome;          // what it did otherwise
    std::ostringstream log;             // its log lines, for jer
    THREAD_call*      call = nullptr;
};

static void* unpack_on_worker(void* arg)
{
    xfer_worker_unpack* w = static_cast<xfer_worker_unpack*>(arg);
    jer_capture(&w->log);
    int r = 0;
    if (begin_unpack(w->u, w->root, &r)) {
        for (bool done = false; !done && r == 0;) {
            if (w->abandon.load()) {
                abandon_unpack(w->u);
                w->abandoned = true;
                break;
            }
            r = zip_job_step(w->u.job, xfer_unpack_slice, &done);
        }
    }
    if (!w->abandoned) w->outcome = finish_work(w->u, r);
    jer_capture(nullptr);
    return w;
}

// Hands stream k's unpacking to the workers.
static void start_on_worker(xfer_unpacking& u)
{
    xfer_worker_unpack* w = new xfer_worker_unpack;
    w->u = u;
    w->root = dest_dir_path;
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
    jer << w->log.str();
    if (!w->abandoned) *out = finish_report(w->u, w->outcome, alert);
    delete w;
    u = xfer_unpacking();
    return true;
}

// A reset: the call stops at its next slice (or has finished: its file is
// whole and checked); nothing it leaves is half-written under a real name.
static void abandon_on_worker(xfer_unpacking& u)
{
    u.worker->abandon = true;
    xfer_unpack ignored = xfer_unpacked;
    collect_from_worker(u, -1, false, &ignored);
}

void XFER_wait(uint64_t us) { http.wait_for_slots(xfer_first_slot, xfer_streams, int64_t(us)); }

int XFER_unpacking()
{
    int n = 0;
    for (const xfer_unpacking& u : next.unpacking) n += u.worker ? 1 : 0;
    return n;
}

// [SECTION] one entry
// What a stream's step came to.
enum entry_step {
    step_running,  // the entry is not finished (a download runs, or waits to retry)
    step_finished  // the entry is handled; the stream may take another
};

static void nuke_entry(const std::string& destination)
{
    stg.file_action = 0;
    const int r = delete_file(destination);
    if (stg.log_actions)
        jer << "now we want to nuke a file: DELETING  file " << destination << ", with result=" << r << ".\n";
    // Every folder that held the file, strictly inside the destination.
    std::string folder = folder_of(destination);
    while (folder.size() > dest_dir_path.size()) {
        deleted_files.insert(folder);
        folder = folder_of(folder.substr(0, folder.size() - 1));
    }
}

// A failed download or a wrong archive from server: show it, remember the
// server that failed, choose another and let stream k try again after its
// pause.
static void download_failed(int k, int server)
{
    stg.server_fail = 1;
    SRV_server_failed(server);
    SRV_choose_after_failure(srv_weighted);
    float& wait = next.retry_wait[k];
    wait = SRV_next_pause(wait);
    next.retry_at[k] = ztim.elapsed + wait;
}

// What an unpacked (or refused) archive comes to for the stream.
static entry_step unpack_result(int k, int server, file_version_struct& v, xfer_unpack u)
{
    if (u == xfer_bad_archive) {
        download_failed(k, server);
        return step_running;
    }
    SRV_server_worked(server);
    stg.server_fail = 0;
    next.retry_wait[k] = 0;
    if (u == xfer_unpacked) {
        v.up_to_date = 1;
        next.kb_done_zipped += v.zip_kb;
        next.kb_done_expanded += v.size_kb;
    }
    return step_finished;
}

// One slice of the stream's unpacking; the frame goes on between slices.
static entry_step continue_unpack(int k, file_version_struct& v)
{
    xfer_unpacking& u = next.unpacking[k];
    bool done = false;
    const int r = zip_job_step(u.job, xfer_unpack_slice, &done);
    if (!done) return step_running;
    return unpack_result(k, next.server[k], v, finish_unpack(u, r));
}

// The stream's whole archive goes to a worker once the stream's previous
// call has ended; the entry is then the worker's, and the stream moves on.
static entry_step hand_to_worker(int k, const file_version_struct& v, const std::string& destination)
{
    next.downloaded[k] = 1;
    xfer_unpacking& u = next.unpacking[k];
    if (u.worker) {
        next.kb_in_flight += v.zip_kb;
        return step_running;
    }
    u = unpacking_of(stream_archive(k, next.archive_alt[k]), destination, v.sig_want, XFER_listed_limit(v.size_kb));
    u.entry = next.file_index[k];
    u.server = next.server[k];
    start_on_worker(u);
    next.archive_alt[k] ^= 1;
    next.downloaded[k] = 0;
    return step_finished;
}

static entry_step fetch_entry(int k, file_version_struct& v, const std::string& source,
                              const std::string& destination)
{
    stg.file_action = 1;
    if (next.downloaded[k]) return hand_to_worker(k, v, destination);
    if (next.unpacking[k].job) return continue_unpack(k, v);
    if (next.retry_wait[k] > 0 && ztim.elapsed < next.retry_at[k]) return step_running;
    const int slot = xfer_first_slot + k;
    const std::string archive = stream_archive(k, next.archive_alt[k]);
    if (!http.slots[slot]) next.server[k] = stg.server_index;
    const int r = http.net_check(slot, server_name[stg.server_index], source, archive);
    if (r == 0) {
        const down_class* d = http.slots[slot];
        stg.file_fraction = d ? XFER_fraction(d->received, d->content_length) : 0;
        next.kb_in_flight += stg.file_fraction * v.zip_kb;
        return step_running;
    }
    if (r != 1) {
        download_failed(k, next.server[k]);
        return step_running;
    }
    if (THREAD_worker_count() > 0) return hand_to_worker(k, v, destination);
    xfer_unpacking& u = next.unpacking[k];
    u = unpacking_of(archive, destination, v.sig_want, XFER_listed_limit(v.size_kb));
    int code = 0;
    if (begin_unpack(u, dest_dir_path, &code)) return continue_unpack(k, v);
    return unpack_result(k, next.server[k], v, finish_unpack(u, code));
}

// What stream k's worker call came to, once it has ended: the entry is
// installed, or fetched again (from another server) when its archive was
// refused.
static void collect_unpacked(int k)
{
    xfer_unpacking& u = next.unpacking[k];
    if (!u.worker) return;
    const int entry = u.entry, server = u.server;
    xfer_unpack result = xfer_unpacked;
    if (!collect_from_worker(u, 0, true, &result)) return;
    file_version_struct& v = sim_info[size_t(entry)].versions.back();
    if (unpack_result(k, server, v, result) == step_running) next.redo.push_back(entry);
}

// The archives handed to workers are received in full.
static float kb_handed_to_workers()
{
    float kb = 0;
    for (const xfer_unpacking& u : next.unpacking)
        if (u.worker) kb += sim_info[size_t(u.entry)].versions.back().zip_kb;
    return kb;
}

// One step of stream k on its entry.
static entry_step step_entry(int k)
{
    file_version_struct& v = sim_info[size_t(next.file_index[k])].versions.back();
    const std::string source = server_path[stg.server_index] + v.path + ".zip";
    const std::string destination = REL_local_path(v.path);
    next.needs_file[k] = 0;
    crnt_file_path = source;
    crnt_file_name = leaf_of(source);
    if (path_has_no_file(v.path)) {
        // The reader never stores such a path; should one get here, it names
        // no file to fetch or delete.
        jer << "Transfer: passing over " << v.path << ": the path has no file.\n";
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
static void adapt_streams(int k)
{
    const float seconds = std::max(1.0f, ztim.elapsed - next.start_time);
    const float rate = (next.kb_done_zipped + next.kb_in_flight) / seconds;
    const int wanted = XFER_wanted_streams(rate, stg.stream_count);
    int count = 0;
    for (int j = 0; j < xfer_streams; ++j) count += next.active[j] ? 1 : 0;
    if (wanted > count) {
        for (int j = 0; j < xfer_streams; ++j) {
            if (next.active[j]) continue;
            next.active[j] = 1;
            next.needs_file[j] = 1;
            break;
        }
    }
    if (wanted >= count) next.needs_file[k] = 1;
    else next.active[k] = 0;
}

// [SECTION] completion
static void remove_emptied_folders()
{
    for (auto it = deleted_files.rbegin(); it != deleted_files.rend(); ++it) {
        std::vector<std::string> names;
        std::vector<int> codes;
        if (opensave_getitems(*it, 0, names, codes) != 0) continue;
        const int r = delete_file(*it);
        if (stg.log_actions) jer << "cleanup: DELETING  file " << *it << ", with result=" << r << ".\n";
    }
}

// Gives the destination folder the release name when platform-specific
// files were fetched and the preference asks for it. Only a release name
// that is one plain folder name is used: anything else would move the
// folder somewhere else entirely.
static void rename_destination()
{
    if (!this_install_has_exes || !stg.rename_folder) return;
    if (!SRV_plain_folder_name(install_name) || dest_dir_path.size() < 2) return;
    const std::string base = folder_of(dest_dir_path.substr(0, dest_dir_path.size() - 1));
    const std::string old_name = dest_dir_path.substr(base.size());
    if (base.empty()) return;
    if (rename_file(base, old_name, install_name) == 0) dest_dir_path = base + install_name + "/";
}

// [SECTION] one call
// The entry a stream takes: one to fetch again first, else the next.
static void take_entry(int k, int n)
{
    if (!next.redo.empty()) {
        next.file_index[k] = next.redo.back();
        next.redo.pop_back();
        return;
    }
    next.file_index[k] = next.hand_out;
    next.hand_out = std::min(next.hand_out + 1, n);
}

static bool work_remains(int n)
{
    if (!next.redo.empty()) return true;
    for (int k = 0; k < xfer_streams; ++k) {
        if (next.unpacking[k].worker || next.downloaded[k]) return true;
        if (next.active[k] && next.file_index[k] < n) return true;
    }
    return false;
}

int grab_files()
{
    const int n = int(sim_info.size());
    next.kb_in_flight = 0;
    for (int k = 0; k < xfer_streams; ++k) collect_unpacked(k);
    // A stream that finishes an entry goes straight on with its next one:
    // a download starts at once rather than a call later. Entries it only
    // passes over (nothing to fetch or delete) hardly count.
    for (int k = 0; k < xfer_streams; ++k) {
        for (int work = 0, seen = 0; work < xfer_entries_per_call && seen < xfer_passes_per_call && next.active[k];
             ++seen) {
            if (next.needs_file[k]) take_entry(k, n);
            if (next.file_index[k] >= n) break;
            const file_version_struct& v = sim_info[size_t(next.file_index[k])].versions.back();
            const bool passing_over = !v.fetch && !v.nuke;
            if (step_entry(k) != step_finished) break;
            adapt_streams(k);
            if (!passing_over) ++work;
        }
    }
    next.kb_in_flight += kb_handed_to_workers();
    if (work_remains(n)) return stg.install_error;
    next.all_done = 1;
    remove_emptied_folders();
    rename_destination();
    return 1;
}
