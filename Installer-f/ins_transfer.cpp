// ins_transfer: the four-stream transfer engine.
//
// Index of this file:
//   [SECTION] globals
//   [SECTION] small helpers
//   [SECTION] reset
//   [SECTION] checking an archive
//   [SECTION] unpacking
//   [SECTION] one entry
//   [SECTION] stream count
//   [SECTION] completion
//   [SECTION] one call
#include "ins_transfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "bk_alert.h"
#include "bk_globals.h"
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

static std::string stream_archive(int k) { return temp_path + char('0' + k) + ".zip"; }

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

void reset_streams()
{
    for (int k = 0; k < xfer_streams; ++k) {
        abandon_unpack(next.unpacking[k]);
        // NOTE: a download left running would be unpacked into whichever
        // entry the stream takes next; it is dropped with its archive.
        down_class*& slot = http.slots[xfer_first_slot + k];
        delete slot;
        slot = nullptr;
        if (!temp_path.empty()) (void)delete_file(stream_archive(k));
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
    unzFile zip = unzOpen64((app_path + archive).c_str());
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
// beside its destination. False, with the code in *r, when it cannot start.
static bool begin_unpack(xfer_unpacking& u, int* r)
{
    const std::string folder = folder_of(u.destination);
    const std::string leaf = leaf_of(u.destination);
    if (!archive_holds_only(u.archive, leaf)) {
        jer << "Refused archive " << u.archive << ": it does not hold just the file " << leaf << ".\n";
        *r = err_zip_read;
        return false;
    }
    // Stream k's archive "k.zip" is unpacked as ".skyrova-k.zip.part".
    u.temp = ".skyrova-" + leaf_of(u.archive) + ".part";
    u.written = u.temp;
    u.job = zip_job_start(u.archive, folder, &u.written, 1, dest_dir_path, u.max_bytes, r);
    return u.job != nullptr;
}

// Once the archive is unpacked (r its result): checks the file's MD5 and
// renames it over the destination. 0, or the code that failed with *bad
// set when the archive was at fault.
static int check_and_commit(const xfer_unpacking& u, int r, bool* bad)
{
    const std::string folder = folder_of(u.destination);
    *bad = true;
    if (r != 0) {
        remove_parts(folder, u.temp);
        *bad = archive_fault(r);
        if (r == err_zip_read) jer << "Refused archive " << u.archive << ": it is damaged or larger than listed.\n";
        return r;
    }
    std::string sig = sig_none;
    if (calc_file_md5(folder + u.temp, sig) != 0 || sig != u.sig_want) {
        jer << "Refused archive " << u.archive << ": its file has MD5 " << sig << ", the directory lists "
            << u.sig_want << ".\n";
        remove_parts(folder, u.temp);
        return err_zip_read;
    }
    *bad = false;
    return commit_parts(folder, u.temp, leaf_of(u.destination));
}

// Ends an unpacking whose job has finished with r (or could not start):
// check, put in place, report, make programs executable, log, delete the
// archive.
static xfer_unpack finish_unpack(xfer_unpacking& u, int r)
{
    zip_job_end(u.job);
    u.job = nullptr;
    // NOTE: with no temporary name the archive was refused before anything
    // was written; there is nothing beside the destination to remove.
    bool bad = true;
    if (!u.temp.empty()) r = check_and_commit(u, r, &bad);
    if (r != 0 && !bad) report_unpack_failure(r, u.archive, u.destination);
    int c = 0;
    if (r == 0 && u.destination.find("Contents/MacOS/") != std::string::npos)
        c = make_file_executable(u.destination.c_str());
    if (stg.log_actions) {
        jer << "EXPANDING file " << u.destination << ", with result=" << r << ".\n";
        jer << "CHMODING  file " << u.destination << ", with result=" << c << ".\n";
    }
    const int d = delete_file(u.archive);
    if (stg.log_actions) jer << "DELETING  file " << u.archive << ", with result=" << d << ".\n";
    u = xfer_unpacking();
    if (r == 0) return xfer_unpacked;
    return bad ? xfer_bad_archive : xfer_unpack_failed;
}

// Drops an unpacking half-way (a reset): nothing of it stays beside the
// destination, and the old file is as it was.
static void abandon_unpack(xfer_unpacking& u)
{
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
    if (begin_unpack(u, &r)) {
        for (bool done = false; !done && r == 0;) r = zip_job_step(u.job, UINT64_MAX, &done);
    }
    return finish_unpack(u, r);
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

// A failed download or a wrong archive: show it, remember the server that
// failed, choose another and let the same stream retry its own entry
// after its pause.
static void download_failed(int k)
{
    stg.server_fail = 1;
    SRV_server_failed(next.server[k]);
    SRV_choose_after_failure(srv_weighted);
    float& wait = next.retry_wait[k];
    wait = SRV_next_pause(wait);
    next.retry_at[k] = ztim.elapsed + wait;
}

// What an unpacked (or refused) archive comes to for the stream.
static entry_step unpack_result(int k, file_version_struct& v, xfer_unpack u)
{
    if (u == xfer_bad_archive) {
        download_failed(k);
        return step_running;
    }
    SRV_server_worked(next.server[k]);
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
    return unpack_result(k, v, finish_unpack(u, r));
}

static entry_step fetch_entry(int k, file_version_struct& v, const std::string& source,
                              const std::string& destination)
{
    stg.file_action = 1;
    if (next.unpacking[k].job) return continue_unpack(k, v);
    if (next.retry_wait[k] > 0 && ztim.elapsed < next.retry_at[k]) return step_running;
    const int slot = xfer_first_slot + k;
    const std::string archive = stream_archive(k);
    if (!http.slots[slot]) next.server[k] = stg.server_index;
    const int r = http.net_check(slot, server_name[stg.server_index], source, archive);
    if (r == 0) {
        const down_class* d = http.slots[slot];
        stg.file_fraction = d ? XFER_fraction(d->received, d->content_length) : 0;
        next.kb_in_flight += stg.file_fraction * v.zip_kb;
        return step_running;
    }
    if (r != 1) {
        download_failed(k);
        return step_running;
    }
    xfer_unpacking& u = next.unpacking[k];
    u = unpacking_of(archive, destination, v.sig_want, XFER_listed_limit(v.size_kb));
    int code = 0;
    if (begin_unpack(u, &code)) return continue_unpack(k, v);
    return unpack_result(k, v, finish_unpack(u, code));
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
int grab_files()
{
    const int n = int(sim_info.size());
    next.kb_in_flight = 0;
    for (int k = 0; k < xfer_streams; ++k) {
        if (!next.active[k]) continue;
        if (next.needs_file[k]) {
            next.file_index[k] = next.hand_out;
            next.hand_out = std::min(next.hand_out + 1, n);
        }
        if (next.file_index[k] >= n) continue;
        if (step_entry(k) == step_finished) adapt_streams(k);
    }
    for (int k = 0; k < xfer_streams; ++k)
        if (next.active[k] && next.file_index[k] < n) return stg.install_error;
    next.all_done = 1;
    remove_emptied_folders();
    rename_destination();
    return 1;
}
