// io_zip: one-file zip archives and safe unpacking.
//
// Index of this file:
//   [SECTION] types and module state
//   [SECTION] reading by position
//   [SECTION] failure record and log lines
//   [SECTION] paths, names and containment
//   [SECTION] descriptors and temporary names
//   [SECTION] streaming an entry
//   [SECTION] AppleDouble records
//   [SECTION] links
//   [SECTION] resource forks
//   [SECTION] folders and plain files
//   [SECTION] unpacking an archive
//   [SECTION] putting one archived file in place
//   [SECTION] packing a file
#include "io_zip.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bk_globals.h"
#include "io_errcodes.h"
#include "md5.h"
#include "plat_folders.h"
#include "zip.h"

// [SECTION] types and module state

const unsigned char kAppleHeader[24] = {
    0x00, 0x05, 0x16, 0x07,  // magic
    0x00, 0x02, 0x00, 0x00,  // version 2
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // filler

const unsigned char kMagicCrap[46] = {
    0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x00, 0x02,                                            // two descriptors
    0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0x20,  // Finder info: 50, 32
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x52};       // resource fork at 82; length follows

enum {
    kChunk = 256 * 1024,                   // bytes streamed per read or write
    kNameMax = 256,                        // entry names of this length or more are refused
    kLinkMax = 4095,                       // longest link target accepted, bytes
    kAppleFixed = 26,                      // AppleDouble bytes before the descriptors
    kAppleHeadMax = 26 + 12 * 65535,       // most descriptor bytes a record can hold
    kFinderInfoLen = 32,                   // the Finder information descriptor's length
    kForkEntryHead = 82,                   // bytes the writer puts before the fork
    kUnixMadeBy = (3 << 8) | 20            // "version made by": Unix, zip 2.0
};
static const uint64_t kForkLimit = uint64_t(1) << 31;  // forks of this size or more are refused

// The module's own state: where the last failure was reported, and the
// serial that keeps temporary names apart within this process.
// Each thread has its own failure record (workers unpack too); the serial is
// shared, so two threads never make the same temporary name.
struct zip_state {
    zip_failure_record fail;  // last failure's source location, this thread's
};
static thread_local zip_state g_zip;
static std::atomic<unsigned> g_temp_serial{0};  // next temporary-name number

// The object a temporary name was made for: the file this run writes
// through its descriptor (or the link it made). A name in a folder others
// may write can be made to hold something else at any time; only while it
// still holds this object is it renamed into place.
// NOTE: the numbers alone prove nothing once the object is gone: a file
// system hands a freed inode number straight to the next thing made, which
// another program can make under the same name. So the object is held open
// (hold) from the moment it is made until the name's last check: while it
// is, no other object can carry its numbers. A link is held through a
// descriptor on the link itself, and its text is compared as well.
struct temp_identity {
    dev_t       dev = 0;
    ino_t       ino = 0;
    int         hold = -1;   // a descriptor on the object, open until the last check; -1 when none
    std::string link_text;   // a link's target; empty for a file

    temp_identity() = default;
    temp_identity(const temp_identity&) = delete;
    temp_identity& operator=(const temp_identity&) = delete;
    temp_identity(temp_identity&& other) noexcept { *this = std::move(other); }
    temp_identity& operator=(temp_identity&& other) noexcept
    {
        if (this == &other) return *this;
        release();
        dev = other.dev;
        ino = other.ino;
        hold = other.hold;
        link_text = std::move(other.link_text);
        other.hold = -1;
        return *this;
    }
    ~temp_identity() { release(); }
    void release()
    {
        if (hold >= 0) close(hold);
        hold = -1;
    }
};

// A plain file being written a slice at a time.
struct plain_file_run {
    int             fd = -1;   // the temporary, open; -1 when no file is being written
    std::string     tmp;       // its name in place.dir_fd
    temp_identity   id;        // what the descriptor writes
    zip_entry_place place;     // where the file lands
    unz_file_info64 info = {}; // its entry record
    std::string     out_path;  // for log lines
    uint64_t        total = 0; // bytes written so far
    bool            hashing = false;  // its bytes go into md5 as they are written
    bool            hold = false;     // it stays under its temporary name for the caller's check
    MD5_CTX         md5;       // the digest so far, while hashing
};

// The first entry of an install job, and its AppleDouble record, once they
// are whole under their temporary names in the output folder.
struct held_file {
    std::string   tmp;       // the entry's temporary; empty when none is held
    temp_identity id;        // what this run wrote under tmp
    bool          link = false;  // the entry is a link
    int           mode_code = 0; // 0, or the errno of making it executable
    std::string   fork_tmp;  // its record's temporary; empty when none
    temp_identity fork_id;   // what this run wrote under fork_tmp
};

// Where the walk through the archive stands.
enum unpack_walk {
    walk_first,  // not started: go to the first entry
    walk_entry,  // take the current entry
    walk_file,   // write more of the current plain file
    walk_next,   // go to the next entry
    walk_done    // every entry taken, or a failure
};

// One unpacking run: the open archive, the output folder, the containment
// root, and the last entry folder opened (archives list a folder's entries
// together, so one open folder serves a run of entries).
struct unpack_run {
    unzFile     zip = nullptr;
    std::string out_text;       // output folder as the caller named it, for log lines
    int         out_fd = -1;    // the output folder
    std::string root;           // containment root, absolute, normalised, no final '/'
    std::string out_below_root; // output folder relative to the root, "" or ending in '/'
    std::string cached_key;     // entry folder below the output folder held in cached_fd
    int         cached_fd = -1; // that folder, or -1
    std::vector<char> buffer;   // kChunk bytes of streaming space
    uint64_t    max_entry = UINT64_MAX;  // most bytes one entry may write
    std::string first_name;     // the first entry's own name, when it is written under another
    std::string first_written;  // ... and the name it is written under
    std::string* caller_first;  // the caller's first-name string, or null
    int         flag = 0;       // write the first entry under *caller_first
    bool        first = true;   // the current entry is the first
    unpack_walk walk = walk_first;
    plain_file_run file;        // the plain file being written
    std::string zip_text;       // the archive's path, for log lines
    std::string out_given;      // the output folder as given, for log lines
    bool        hash_first = false;  // take the first entry's digest as it is written
    bool        hashing_entry = false;  // the entry being taken is that first one
    std::string first_md5;      // its digest once written whole, else empty
    bool        hold_first = false;  // keep the first entry and its record under temporary names
    bool        exec_first = false;  // ... and give that entry, when a plain file, mode 0755
    held_file   held;           // ... which are these
};

struct zip_unpack_job {
    unpack_run run;
};

// [SECTION] reading by position
// minizip's own file functions seek before every read of its small buffer;
// these read by position instead, from one descriptor per open archive,
// through a window of the file (minizip reads headers a byte at a time).
struct positioned_file {
    int      fd = -1;
    uint64_t at = 0;    // the reader's position
    uint64_t size = 0;  // the file's length, for seeks from its end
    int      error = 0; // errno of the last failed read
    std::vector<char> window;  // bytes of the file from window_at
    uint64_t window_at = 0;
};
static const size_t kReadWindow = 64 * 1024;  // bytes read from the disk at once

// Reads up to size bytes at the file's position at; fewer at its end.
static size_t read_at(positioned_file* f, char* buf, size_t size, uint64_t at)
{
    if (at >= f->size) return 0;
    size = size_t(std::min<uint64_t>(size, f->size - at));
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(f->fd, buf + done, size - done, off_t(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) f->error = errno;
            break;
        }
        done += size_t(n);
    }
    return done;
}

static voidpf positioned_open(voidpf, const void* name, int mode)
{
    if (!name || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    const int fd = open(static_cast<const char*>(name), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    positioned_file* f = new positioned_file;
    f->fd = fd;
    f->size = uint64_t(st.st_size);
    return f;
}

static uLong positioned_read(voidpf, voidpf stream, void* buf, uLong size)
{
    positioned_file* f = static_cast<positioned_file*>(stream);
    char* out = static_cast<char*>(buf);
    if (size >= kReadWindow) {
        const size_t n = read_at(f, out, size, f->at);
        f->at += n;
        return uLong(n);
    }
    uLong done = 0;
    while (done < size) {
        const bool inside = f->at >= f->window_at && f->at < f->window_at + f->window.size();
        if (!inside) {
            // Reading backwards (the search for the central directory from
            // the end) gets a window that ends where the read ends.
            uint64_t from = f->at;
            if (f->at < f->window_at || f->at + kReadWindow > f->size)
                from = f->at + size - done > kReadWindow ? f->at + size - done - kReadWindow : 0;
            f->window.resize(kReadWindow);
            f->window.resize(read_at(f, f->window.data(), kReadWindow, from));
            f->window_at = from;
            if (f->at >= f->window_at + f->window.size()) break;
        }
        const size_t offset = size_t(f->at - f->window_at);
        const size_t n = std::min<size_t>(size - done, f->window.size() - offset);
        std::memcpy(out + done, f->window.data() + offset, n);
        done += uLong(n);
        f->at += n;
    }
    return done;
}

static uLong positioned_write(voidpf, voidpf, const void*, uLong) { return 0; }

static ZPOS64_T positioned_tell(voidpf, voidpf stream) { return static_cast<positioned_file*>(stream)->at; }

static long positioned_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    positioned_file* f = static_cast<positioned_file*>(stream);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = f->at;
    else if (origin == ZLIB_FILEFUNC_SEEK_END) base = f->size;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET) return -1;
    f->at = base + offset;
    return 0;
}

static int positioned_close(voidpf, voidpf stream)
{
    positioned_file* f = static_cast<positioned_file*>(stream);
    const int r = close(f->fd);
    delete f;
    return r;
}

static int positioned_error(voidpf, voidpf stream) { return static_cast<positioned_file*>(stream)->error; }

unzFile zip_open_for_reading(const std::string& path)
{
    zlib_filefunc64_def functions = {};
    functions.zopen64_file = positioned_open;
    functions.zread_file = positioned_read;
    functions.zwrite_file = positioned_write;
    functions.ztell64_file = positioned_tell;
    functions.zseek64_file = positioned_seek;
    functions.zclose_file = positioned_close;
    functions.zerror_file = positioned_error;
    return unzOpen2_64(path.c_str(), &functions);
}

// [SECTION] failure record and log lines

const zip_failure_record& zip_last_failure()
{
    return g_zip.fail;
}

// Records this source location as the last failure and passes the code on.
static int failed_at(int code, int line)
{
    g_zip.fail.file = "io_zip.cpp";
    g_zip.fail.line = line;
    return code;
}
#define ZIP_FAIL(code) failed_at((code), __LINE__)

// Names and paths come from archives: control bytes would forge log lines.
static std::string log_safe(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if ((unsigned char)c < 0x20 || c == 0x7f) c = '?';
    return out;
}

static void log_entry_failure(const char* what, int code, const std::string& path)
{
    jer_here() << what << code << ". file = " << g_zip.fail.file << " line = " << g_zip.fail.line
        << ". inFile=" << log_safe(path) << ".\n";
}

static void log_refusal(const std::string& name, const char* reason)
{
    jer_here() << "Refused zip entry \"" << log_safe(name) << "\": " << reason << "\n";
}

static void log_unpack_failure(int code, const std::string& zip_path, const std::string& out_dir)
{
    jer_here() << "Zip to file failed with error err = " << code << ". file = " << g_zip.fail.file
        << " line = " << g_zip.fail.line << ". zip_file=" << log_safe(zip_path)
        << ", out_directory=" << log_safe(out_dir) << ".\n";
    jer_here().flush();
}

// [SECTION] paths, names and containment

static void split_path(const std::string& text, std::vector<std::string>& parts)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The absolute form of a path with "", "." and ".." components resolved as
// text, no final '/' ("" for the file-system root). ".." at the top stays
// at the top, as the kernel does.
static std::string normal_abs(const std::string& path)
{
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return path;
        full = std::string(cwd) + "/" + full;
    }
    std::vector<std::string> parts, kept;
    split_path(full, parts);
    for (const std::string& p : parts) {
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(p);
    }
    std::string out;
    for (const std::string& p : kept) out += "/" + p;
    return out;
}

static bool path_inside(const std::string& path, const std::string& root)
{
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// Splits an entry name into the components to create, or says why the
// name is refused: it could leave the folder it is unpacked into, or it
// does not fit the platform's names.
static const char* check_entry_name(const std::string& name, unsigned long name_len,
                                    std::vector<std::string>& parts)
{
    if (name_len >= kNameMax) return "the name is 256 characters or more";
    if (name.size() != name_len || name.find('\0') != std::string::npos)
        return "the name holds a NUL character";
    if (name.empty()) return "the name is empty";
    if (name[0] == '/') return "the name is an absolute path";
    std::vector<std::string> all;
    split_path(name, all);
    parts.clear();
    for (const std::string& p : all) {
        if (p == "..") return "the name holds a \"..\" component";
        if (!p.empty() && p != ".") parts.push_back(p);
    }
    bool folder = name.back() == '/';
    if (parts.empty() && !folder) return "the name holds no file name";
    return nullptr;
}

// Whether a link whose folder is place.below_root (under place.root) and
// whose target is the text stays inside the root. A relative target may not
// climb above the root at any step; an absolute one must end inside it.
static bool link_stays_inside(const std::string& target, const zip_entry_place& place)
{
    if (target[0] == '/') return path_inside(normal_abs(target), place.root);
    std::vector<std::string> below, steps, stack;
    split_path(place.below_root, below);
    split_path(target, steps);
    for (const std::string& p : below)
        if (!p.empty()) stack.push_back(p);
    for (const std::string& p : steps) {
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            if (stack.empty()) return false;
            stack.pop_back();
        } else {
            stack.push_back(p);
        }
    }
    return true;
}

// [SECTION] descriptors and temporary names

static int write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= size_t(n);
    }
    return 0;
}

static std::string next_temp_name()
{
    return ".skyzip-" + std::to_string(getpid()) + "-" + std::to_string(g_temp_serial++) + ".tmp";
}

// Creates a new empty file under a fresh temporary name in the folder; the
// name is returned in tmp, and in id the file the descriptor writes (taken
// from the descriptor, never from the name) with a second descriptor on it
// that holds it until the name's last check. Returns the descriptor, or -1
// with errno set.
// NOTE: the hold shares the writer's open file, so closing the writer
// still reports a failed write, and the file counts as closed (for anyone
// watching the folder) only once the hold goes, after its rename.
static int make_temp_file(int dir_fd, std::string& tmp, temp_identity* id)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = next_temp_name();
        int fd = openat(dir_fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        struct stat st;
        id->hold = fstat(fd, &st) == 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
        if (id->hold < 0) {
            const int saved_errno = errno;
            close(fd);
            unlinkat(dir_fd, tmp.c_str(), 0);
            errno = saved_errno;
            return -1;
        }
        id->dev = st.st_dev;
        id->ino = st.st_ino;
        return fd;
    }
    return -1;
}

// Removes whatever stands at the name: a file or link (that name only), or
// a folder with everything in it, links never followed.
static void remove_name(int dir_fd, const std::string& name)
{
    if (unlinkat(dir_fd, name.c_str(), 0) != 0 && errno == EISDIR) (void)PLAT_remove_tree_at(dir_fd, name);
}

// The target of the link at name in the folder (name empty: the link dir_fd
// itself is open on); false when it is no link or cannot be read.
static bool read_link_at(int dir_fd, const std::string& name, std::string* text)
{
    char buffer[kLinkMax + 2];
    const ssize_t n = readlinkat(dir_fd, name.c_str(), buffer, sizeof buffer);
    if (n < 0 || size_t(n) > kLinkMax) return false;
    text->assign(buffer, size_t(n));
    return true;
}

// Makes a link to target under a fresh temporary name in the folder, and
// notes in id the link standing there, held by a descriptor on the link
// itself from then on.
// NOTE: the name can be taken over between the link's making and its
// opening; what was opened must then be a link with exactly this target,
// else it is not ours. Returns 0, errno, or 20002 when the name was taken
// over first (the archive is then tried again, as for a file taken over
// later).
static int make_temp_link(int dir_fd, const std::string& target, std::string& tmp, temp_identity* id)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = next_temp_name();
        if (symlinkat(target.c_str(), dir_fd, tmp.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        id->hold = openat(dir_fd, tmp.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        std::string text;
        if (id->hold < 0 || fstat(id->hold, &st) != 0 || !S_ISLNK(st.st_mode) ||
            !read_link_at(id->hold, "", &text) || text != target) {
            id->release();
            remove_name(dir_fd, tmp);
            return err_zip_read;
        }
        id->dev = st.st_dev;
        id->ino = st.st_ino;
        id->link_text = target;
        return 0;
    }
    return EEXIST;
}

// Whether the name holds this run's object: its numbers (which no other
// object can carry while it is held) and, for a link, its text.
static bool name_holds(int dir_fd, const std::string& name, const temp_identity& id)
{
    struct stat st;
    if (id.hold < 0 || fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != id.dev ||
        st.st_ino != id.ino)
        return false;
    std::string text;
    return id.link_text.empty() ? S_ISREG(st.st_mode) : S_ISLNK(st.st_mode) && read_link_at(dir_fd, name, &text) &&
                                                           text == id.link_text;
}

// Renames the temporary over the leaf only while it holds what this run
// made (id): a link, a folder or another file swapped in under the name is
// never put in place. The name is compared just before the rename and the
// leaf again just after it, as something swapped in between the two would
// have been renamed instead: that is removed again, whatever it is. A
// rename that fails because the temporary was removed or taken over while
// it ran is the same refusal, not a fault of the disk. Returns 0, 20002
// when the temporary no longer held this run's object, or the rename's
// errno. The hold stays with the caller, which lets it go afterwards.
static int rename_checked(int dir_fd, const std::string& tmp, const std::string& leaf, const temp_identity& id)
{
    if (!name_holds(dir_fd, tmp, id)) {
        remove_name(dir_fd, tmp);
        return ZIP_FAIL(err_zip_read);
    }
    if (renameat(dir_fd, tmp.c_str(), dir_fd, leaf.c_str()) != 0) {
        const int rename_errno = errno;
        if (name_holds(dir_fd, tmp, id)) return ZIP_FAIL(rename_errno);
        remove_name(dir_fd, tmp);
        return ZIP_FAIL(err_zip_read);
    }
    if (name_holds(dir_fd, leaf, id)) return 0;
    remove_name(dir_fd, leaf);
    return ZIP_FAIL(err_zip_read);
}

// Puts the finished temporary over the leaf, or removes it when err is set;
// either way the hold on it goes. Returns err, 20002 when the name no
// longer held what this run made, or the rename's errno.
static int commit_temp(int dir_fd, const std::string& tmp, const std::string& leaf, temp_identity& id, int err)
{
    if (err) {
        unlinkat(dir_fd, tmp.c_str(), 0);
    } else {
        // A refusal has removed whatever stood at the names already.
        err = rename_checked(dir_fd, tmp, leaf, id);
        if (err == err_zip_read) log_refusal(leaf, "its temporary name was emptied or made to hold something else");
        else if (err) unlinkat(dir_fd, tmp.c_str(), 0);
    }
    id.release();
    return err;
}

// Opens the folder below the output folder named by the first count parts,
// one component at a time without following links, so no entry can pass
// through a link (or a folder swapped for one). The descriptor stays owned
// by the run. Returns 0, the walk's errno, or 20002 for a link on the way.
static int open_entry_folder(unpack_run& run, const std::vector<std::string>& parts, size_t count,
                             int& fd_out)
{
    std::string key;
    for (size_t i = 0; i < count; ++i) key += parts[i] + "/";
    if (count == 0) {
        fd_out = run.out_fd;
        return 0;
    }
    if (run.cached_fd >= 0 && key == run.cached_key) {
        fd_out = run.cached_fd;
        return 0;
    }
    int cur = run.out_fd;
    for (size_t i = 0; i < count; ++i) {
        int next = openat(cur, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int open_errno = errno;
        struct stat st;
        bool is_link = next < 0 && fstatat(cur, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISLNK(st.st_mode);
        if (cur != run.out_fd) close(cur);
        if (next < 0) return ZIP_FAIL(is_link ? int(err_zip_read) : open_errno);
        cur = next;
    }
    if (run.cached_fd >= 0) close(run.cached_fd);
    run.cached_fd = cur;
    run.cached_key = key;
    fd_out = cur;
    return 0;
}

// [SECTION] streaming an entry

// Reads the open current entry to its end, writing it to fd (nowhere when
// fd < 0) and keeping its first head_max bytes in head (when not null),
// through the buffer. Returns 0; 20002 when the entry yields fewer bytes
// than its size, cannot be read, or claims or holds more than limit bytes
// (checked before a byte beyond the limit is written); errno when a write
// fails.
static int stream_entry(unzFile zip, uint64_t size, int fd, std::string* head, size_t head_max,
                        std::vector<char>& buffer, uint64_t limit = UINT64_MAX)
{
    if (size > limit) return ZIP_FAIL(err_zip_read);
    if (buffer.size() < kChunk) buffer.resize(kChunk);
    uint64_t total = 0;
    for (;;) {
        int n = unzReadCurrentFile(zip, buffer.data(), kChunk);
        if (n < 0) return ZIP_FAIL(err_zip_read);
        if (n == 0) break;
        if (uint64_t(n) > limit - total) return ZIP_FAIL(err_zip_read);
        total += uint64_t(n);
        if (head && head->size() < head_max)
            head->append(buffer.data(), std::min(size_t(n), head_max - head->size()));
        if (fd >= 0) {
            int err = write_all(fd, buffer.data(), size_t(n));
            if (err) return ZIP_FAIL(err);
        }
    }
    if (total < size) return ZIP_FAIL(err_zip_read);
    return 0;
}

// Closes the current entry; minizip checks the CRC here.
static int close_entry(unzFile zip)
{
    int err = unzCloseCurrentFile(zip);
    return err ? ZIP_FAIL(err) : 0;
}

// [SECTION] AppleDouble records

static uint32_t be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

static void put_be32(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

// Where the parts of an AppleDouble record lie.
struct apple_double {
    bool     has_finder_info = false;
    uint64_t finder_info_at = 0;  // offset of the 32 bytes of Finder information
    bool     has_fork = false;
    uint64_t fork_at = 0;         // offset of the resource fork
    uint64_t fork_len = 0;        // its length, bytes
};

// Reads the descriptors of a record of total bytes whose first bytes are
// in head (at least min(total, kAppleHeadMax)). Every descriptor must lie
// inside the record. Returns 0 or 20012.
static int parse_apple_double(const std::string& head, uint64_t total, apple_double& out)
{
    const unsigned char* p = (const unsigned char*)head.data();
    if (total < kAppleFixed || head.size() < kAppleFixed || memcmp(p, kAppleHeader, 24) != 0)
        return ZIP_FAIL(err_zip_fork_header);
    size_t count = (size_t(p[24]) << 8) | p[25];
    size_t end = kAppleFixed + 12 * count;
    if (end > total || end > head.size()) return ZIP_FAIL(err_zip_fork_header);
    out = apple_double();
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* d = p + kAppleFixed + 12 * i;
        uint32_t id = be32(d), at = be32(d + 4), len = be32(d + 8);
        if (uint64_t(at) + len > total) return ZIP_FAIL(err_zip_fork_header);
        if (id == 9 && len == kFinderInfoLen) {
            out.has_finder_info = true;
            out.finder_info_at = at;
        } else if (id == 2) {
            out.has_fork = true;
            out.fork_at = at;
            out.fork_len = len;
        }
    }
    return 0;
}

// [SECTION] links

// Reads the current entry (a link) into *target and checks that the target
// stays inside the root. Returns 0 or a code.
static int read_link_target(unzFile zip, const std::string& out_path, const unz_file_info64& info,
                            const zip_entry_place& place, std::string* target_out)
{
    if (info.uncompressed_size > kLinkMax) {
        jer_here() << "Refused zip link " << log_safe(out_path) << ": its target is too long\n";
        return ZIP_FAIL(err_zip_read);
    }
    int err = unzOpenCurrentFile(zip);
    if (err) return ZIP_FAIL(err);
    std::vector<char> buffer;
    std::string target;
    err = stream_entry(zip, info.uncompressed_size, -1, &target, kLinkMax, buffer);
    if (!err) err = close_entry(zip);
    if (err) return err;
    if (target.empty() || target.find('\0') != std::string::npos) {
        jer_here() << "Refused zip link " << log_safe(out_path) << ": its target is empty or holds a NUL\n";
        return ZIP_FAIL(err_zip_read);
    }
    if (!link_stays_inside(target, place)) {
        jer_here() << "Refused zip link " << log_safe(out_path) << " -> " << log_safe(target)
            << ": it leads out of " << log_safe(place.root) << "/\n";
        return ZIP_FAIL(err_zip_read);
    }
    *target_out = target;
    return 0;
}

int unzip_symlink(unzFile zip, const std::string& out_path, const unz_file_info64& info,
                  const zip_entry_place& place)
{
    std::string target, tmp;
    temp_identity id;
    int err = read_link_target(zip, out_path, info, place, &target);
    if (err) return err;
    err = make_temp_link(place.dir_fd, target, tmp, &id);
    if (err) return ZIP_FAIL(err);
    return commit_temp(place.dir_fd, tmp, place.leaf, id, 0);
}

// The MD5 of bytes as 32 lower-case hexadecimal digits.
static std::string md5_text(MD5_CTX& md5)
{
    MD5Final(&md5);
    char text[33];
    MD5DigestToText(md5.digest, text);
    return std::string(text, 32);
}

// The first entry of an install job is a link: made under a temporary name
// and held there; its digest is that of its target text.
static int hold_link(unpack_run& run, const std::string& out_path, const unz_file_info64& info,
                     const zip_entry_place& place)
{
    std::string target;
    int err = read_link_target(run.zip, out_path, info, place, &target);
    if (err) return err;
    err = make_temp_link(place.dir_fd, target, run.held.tmp, &run.held.id);
    if (err) {
        run.held.tmp.clear();
        return ZIP_FAIL(err);
    }
    MD5_CTX md5;
    MD5Init(&md5);
    MD5UpdateWide(&md5, reinterpret_cast<const unsigned char*>(target.data()), target.size());
    run.first_md5 = md5_text(md5);
    run.held.link = true;
    return 0;
}

// [SECTION] resource forks

// Writes the current entry (an AppleDouble record) under a temporary name
// in the place's folder, *tmp (the file written in *id), and checks it;
// with no folder it is only checked. On a failure nothing is left.
// Returns 0 or a code.
static int write_fork_temp(unzFile zip, const unz_file_info64& info, const zip_entry_place& place,
                           std::string* tmp_out, temp_identity* id)
{
    int err = unzOpenCurrentFile(zip);
    if (err) return ZIP_FAIL(err);
    // The record is kept under a temporary name until it has proved whole
    // and well formed; with no folder to hold it, it is only checked.
    std::string tmp;
    int fd = -1;
    if (place.dir_fd >= 0) {
        fd = make_temp_file(place.dir_fd, tmp, id);
        if (fd < 0) return ZIP_FAIL(errno);
    }
    std::vector<char> buffer;
    std::string head;
    apple_double record;
    err = stream_entry(zip, info.uncompressed_size, fd, &head, kAppleHeadMax, buffer, place.max_bytes);
    if (!err) err = close_entry(zip);
    if (!err) err = parse_apple_double(head, info.uncompressed_size, record);
    if (fd >= 0 && close(fd) != 0 && !err) err = ZIP_FAIL(errno);
    if (fd >= 0 && err) unlinkat(place.dir_fd, tmp.c_str(), 0);
    if (err) id->release();
    if (!err) *tmp_out = tmp;
    return err;
}

int unzip_resource_fork(unzFile zip, const std::string& out_path, const unz_file_info64& info,
                        const zip_entry_place& place)
{
    (void)out_path;
    if (place.leaf.compare(0, 2, "._") != 0) return 0;  // names no file
    std::string tmp;
    temp_identity id;
    const int err = write_fork_temp(zip, info, place, &tmp, &id);
    if (err || place.dir_fd < 0) return err;
    // The fork belongs to the file of the same name without "._"; with no
    // such file there is nothing to attach it to, and it is dropped.
    struct stat st;
    bool target_there = fstatat(place.dir_fd, place.leaf.c_str() + 2, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!target_there) {
        unlinkat(place.dir_fd, tmp.c_str(), 0);
        return 0;
    }
    return commit_temp(place.dir_fd, tmp, place.leaf, id, 0);
}

// [SECTION] folders and plain files

// The entry's date as local time.
static time_t entry_time(const unz_file_info64& info)
{
    struct tm t = {};
    t.tm_sec = int(info.tmu_date.tm_sec);
    t.tm_min = int(info.tmu_date.tm_min);
    t.tm_hour = int(info.tmu_date.tm_hour);
    t.tm_mday = int(info.tmu_date.tm_mday);
    t.tm_mon = int(info.tmu_date.tm_mon);
    t.tm_year = int(info.tmu_date.tm_year) - 1900;
    t.tm_isdst = -1;
    // NOTE: mktime reloads the time zone under a lock of the C library's own,
    // which race checkers cannot see; workers unpack at the same time.
    static std::mutex zone_lock;
    std::lock_guard<std::mutex> hold(zone_lock);
    return mktime(&t);
}

// Applies what the external attributes carry to the open file: the
// permission bits only when the upper 16 bits hold a Unix mode (archives
// from other tools carry DOS attributes alone), at most 0755: a server
// never decides that a file is set-id or writable by others; execute bits
// stay. The entry's time whenever there are attributes at all.
static int apply_attributes(int fd, const unz_file_info64& info)
{
    uint32_t attributes = uint32_t(info.external_fa);
    if (attributes == 0) return 0;
    if (attributes >> 16) (void)fchmod(fd, (attributes >> 16) & 0755);
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = entry_time(info);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    if (futimens(fd, times) != 0) return ZIP_FAIL(errno);
    return 0;
}

// Opens the entry and its temporary; the bytes follow in slices
// (write_plain_file). An entry that claims more than allowed is refused
// before anything is made.
static int begin_plain_file(unpack_run& run, const unz_file_info64& info, const zip_entry_place& place,
                            const std::string& out_path)
{
    if (info.uncompressed_size > place.max_bytes) {
        log_refusal(place.leaf, "it is larger than its listing allows");
        return ZIP_FAIL(err_zip_read);
    }
    int err = unzOpenCurrentFile(run.zip);
    if (err) return ZIP_FAIL(err);
    plain_file_run& f = run.file;
    f = plain_file_run();
    f.fd = make_temp_file(place.dir_fd, f.tmp, &f.id);
    if (f.fd < 0) {
        err = ZIP_FAIL(errno);
        unzCloseCurrentFile(run.zip);
        return err;
    }
    f.place = place;
    f.info = info;
    f.out_path = out_path;
    f.hashing = run.hashing_entry;
    f.hold = run.hashing_entry && run.hold_first;
    if (f.hashing) MD5Init(&f.md5);
    return 0;
}

// Ends the plain file: on success it replaces the old one, else its
// temporary goes.
static int end_plain_file(unpack_run& run, int err)
{
    plain_file_run& f = run.file;
    if (!err) err = close_entry(run.zip);
    else unzCloseCurrentFile(run.zip);
    if (!err) err = apply_attributes(f.fd, f.info);
    // A held program gets its mode through the descriptor that wrote it,
    // so the mode can land on no other file; a failure is reported, and
    // the file is still put in place.
    if (!err && f.hold && run.exec_first) run.held.mode_code = fchmod(f.fd, 0755) == 0 ? 0 : errno;
    if (close(f.fd) != 0 && !err) err = ZIP_FAIL(errno);
    f.fd = -1;
    if (f.hold && !err) {
        run.held.tmp = f.tmp;
        run.held.id = std::move(f.id);
    }
    if (f.hold && err) {
        unlinkat(f.place.dir_fd, f.tmp.c_str(), 0);
        f.id.release();
    }
    if (!f.hold) err = commit_temp(f.place.dir_fd, f.tmp, f.place.leaf, f.id, err);
    if (err) log_entry_failure("Zip to file failed with error ", err, f.out_path);
    // NOTE: an empty file has no digest, as calc_file_md5 gives none for it.
    if (!err && f.hashing && f.total > 0) run.first_md5 = md5_text(f.md5);
    return err;
}

// Writes up to about budget more bytes of the plain file (whole chunks);
// *spent grows by what was written. At the entry's end the file is put in
// place. An entry that yields more than allowed, or fewer than its size,
// is refused; no byte past the allowance is written.
static int write_plain_file(unpack_run& run, uint64_t budget, uint64_t* spent)
{
    plain_file_run& f = run.file;
    if (run.buffer.size() < kChunk) run.buffer.resize(kChunk);
    for (uint64_t used = 0; used < budget;) {
        int n = unzReadCurrentFile(run.zip, run.buffer.data(), kChunk);
        if (n < 0) return end_plain_file(run, ZIP_FAIL(err_zip_read));
        if (n == 0) {
            int err = f.total < f.info.uncompressed_size ? ZIP_FAIL(err_zip_read) : 0;
            return end_plain_file(run, err);
        }
        if (uint64_t(n) > f.place.max_bytes - f.total) {
            log_refusal(f.place.leaf, "it holds more than its listing allows");
            return end_plain_file(run, ZIP_FAIL(err_zip_read));
        }
        int err = write_all(f.fd, run.buffer.data(), size_t(n));
        if (err) return end_plain_file(run, ZIP_FAIL(err));
        if (f.hashing) MD5UpdateWide(&f.md5, reinterpret_cast<const unsigned char*>(run.buffer.data()), uint64_t(n));
        f.total += uint64_t(n);
        used += uint64_t(n);
        *spent += uint64_t(n);
    }
    return 0;
}

static int unzip_folder(const zip_entry_place& place)
{
    if (mkdirat(place.dir_fd, place.leaf.c_str(), 0755) != 0 && errno != EEXIST) return ZIP_FAIL(errno);
    return 0;
}

// [SECTION] unpacking an archive

// Opens the folder that holds the entry whose components are parts, for
// an entry placed at its last component.
static int place_entry(unpack_run& run, const std::vector<std::string>& parts, zip_entry_place& place)
{
    place.root = run.root;
    place.max_bytes = run.max_entry;
    place.leaf = parts.back();
    place.below_root = run.out_below_root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) place.below_root += parts[i] + "/";
    return open_entry_folder(run, parts, parts.size() - 1, place.dir_fd);
}

// In an install job the only record allowed is the first entry's: it is
// written and checked under a temporary name and held with the file.
static int hold_fork_entry(unpack_run& run, const std::vector<std::string>& parts, const unz_file_info64& info,
                           const std::string& out_path)
{
    if (parts.size() != 1 || run.held.tmp.empty() || !run.held.fork_tmp.empty()) {
        log_refusal(out_path, "it is not the record of the archive's file");
        return ZIP_FAIL(err_zip_read);
    }
    zip_entry_place place;
    place.dir_fd = run.out_fd;
    place.leaf = parts.back();
    place.root = run.root;
    place.max_bytes = run.max_entry;
    const int err = write_fork_temp(run.zip, info, place, &run.held.fork_tmp, &run.held.fork_id);
    if (err) log_entry_failure("Unzip RF failed with error ", err, out_path);
    return err;
}

// An AppleDouble entry: "__MACOSX/" then the path of the file it belongs
// to, whose last component carries "._" before the file's name.
static int unpack_fork_entry(unpack_run& run, const std::string& name, const unz_file_info64& info,
                             const std::string& out_path)
{
    std::vector<std::string> parts;
    std::string rest = name.substr(9);
    if (const char* why = check_entry_name(rest, rest.size(), parts)) {
        log_refusal(name, why);
        return ZIP_FAIL(err_zip_read);
    }
    // A last component without "._" (or with nothing after it) names no
    // file to attach a fork to.
    if (parts.back().size() <= 2 || parts.back().compare(0, 2, "._") != 0) return 0;
    // The record of a first entry written under another name goes with it.
    if (!run.first_name.empty() && parts.size() == 1 && parts.back() == "._" + run.first_name)
        parts.back() = "._" + run.first_written;
    if (run.hold_first) return hold_fork_entry(run, parts, info, out_path);
    zip_entry_place place;
    int err = place_entry(run, parts, place);
    if (err == err_zip_read) log_refusal(name, "it passes through a symbolic link");
    if (err == ENOENT || err == ENOTDIR) {  // no folder, so no file either
        place.dir_fd = -1;
        err = 0;
    }
    if (!err) err = unzip_resource_fork(run.zip, out_path, info, place);
    if (err) {
        std::string target = out_path;
        target.erase(target.size() - place.leaf.size(), 2);
        log_entry_failure("Unzip RF failed with error ", err, target);
    }
    return err;
}

static bool is_link_entry(const unz_file_info64& info)
{
    return ((uint32_t(info.external_fa) >> 16) & S_IFMT) == S_IFLNK;
}

// Unpacks the current entry under the given name. Returns 0 or a code.
static int unpack_entry(unpack_run& run, const std::string& name, unsigned long name_len,
                        const unz_file_info64& info)
{
    std::vector<std::string> parts;
    if (const char* why = check_entry_name(name, name_len, parts)) {
        log_refusal(name, why);
        return ZIP_FAIL(err_zip_read);
    }
    bool folder = name.back() == '/';
    bool fork = name.compare(0, 9, "__MACOSX/") == 0;
    if (folder && (fork || parts.empty())) return 0;
    if (fork) return unpack_fork_entry(run, name, info, run.out_text + name.substr(9));

    std::string out_path = run.out_text + name;
    bool link = !folder && is_link_entry(info);
    zip_entry_place place;
    int err = place_entry(run, parts, place);
    if (err == err_zip_read) log_refusal(name, "it passes through a symbolic link");
    if (!err && folder) err = unzip_folder(place);
    else if (!err && link && run.hashing_entry && run.hold_first) err = hold_link(run, out_path, info, place);
    else if (!err && link) err = unzip_symlink(run.zip, out_path, info, place);
    else if (!err && (err = begin_plain_file(run, info, place, out_path)) == 0) return 0;  // bytes follow
    if (err && !folder)
        log_entry_failure(link ? "Zip to symlink failed with error " : "Zip to file failed with error ", err,
                          out_path);
    return err;
}

// Checks that the output folder lies inside the root and opens it.
static int open_destination(unpack_run& run, const std::string& out_dir, const std::string& root)
{
    std::string out_abs = normal_abs(out_dir);
    run.root = normal_abs(root);
    if (!path_inside(out_abs, run.root)) {
        jer_here() << "Refused to unzip into " << log_safe(out_dir) << ": it lies outside "
            << log_safe(root) << "\n";
        return ZIP_FAIL(err_zip_read);
    }
    run.out_below_root = out_abs.substr(run.root.size());
    if (!run.out_below_root.empty()) run.out_below_root = run.out_below_root.substr(1) + "/";
    run.out_fd = open(out_abs.empty() ? "/" : out_abs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (run.out_fd < 0) return ZIP_FAIL(errno);
    return 0;
}

// Takes the current entry: its record and name, then the entry itself (a
// plain file only begins: its bytes follow in slices).
static int take_entry(unpack_run& run)
{
    unz_file_info64 info;
    char name_buffer[kNameMax];
    int err = unzGetCurrentFileInfo64(run.zip, &info, name_buffer, sizeof name_buffer, nullptr, 0, nullptr, 0);
    if (err) {
        jer_here() << "unzGetCurrentFileInfo err != UNZ_OK! err=" << err << "\n";
        run.walk = walk_done;
        return err == UNZ_END_OF_LIST_OF_FILE ? 0 : ZIP_FAIL(err);
    }
    std::string name(name_buffer, std::min<size_t>(info.size_filename, kNameMax - 1));
    std::string write_name = name;
    unsigned long name_len = info.size_filename;
    if (run.first && run.caller_first) {
        if (run.flag) {
            write_name = *run.caller_first, name_len = write_name.size();
            run.first_name = name;
            run.first_written = write_name;
        }
        *run.caller_first = name;
    }
    run.hashing_entry = run.first && run.hash_first;
    run.first = false;
    err = unpack_entry(run, write_name, name_len, info);
    run.hashing_entry = false;
    run.walk = run.file.fd >= 0 ? walk_file : walk_next;
    return err;
}

// One step of the walk; a failure ends it.
static int walk_step(unpack_run& run, uint64_t budget, uint64_t* spent)
{
    int err = 0;
    switch (run.walk) {
    case walk_first:
        err = unzGoToFirstFile(run.zip);
        run.walk = err == UNZ_END_OF_LIST_OF_FILE ? walk_done : walk_entry;
        return err == UNZ_END_OF_LIST_OF_FILE || !err ? 0 : ZIP_FAIL(err);
    case walk_entry:
        err = take_entry(run);
        break;
    case walk_file:
        err = write_plain_file(run, budget - *spent, spent);
        if (run.file.fd < 0) run.walk = walk_next;
        break;
    case walk_next:
        err = unzGoToNextFile(run.zip);
        run.walk = err == UNZ_END_OF_LIST_OF_FILE ? walk_done : walk_entry;
        return err == UNZ_END_OF_LIST_OF_FILE || !err ? 0 : ZIP_FAIL(err);
    case walk_done:
        return 0;
    }
    if (err) jer_here() << "UNZIP zip_to_file failed with err=" << err << "\n";
    return err;
}

zip_unpack_job* zip_job_start(std::string zip_path, std::string out_dir, std::string* first_name, int flag,
                              std::string root, uint64_t max_entry_bytes, int* err)
{
    zip_path = app_path + zip_path;
    out_dir = app_path + out_dir;
    root = root.empty() ? out_dir : app_path + root;
    zip_unpack_job* job = new zip_unpack_job;
    unpack_run& run = job->run;
    run.max_entry = max_entry_bytes;
    run.caller_first = first_name;
    run.flag = flag;
    run.zip_text = zip_path;
    run.out_given = out_dir;
    run.out_text = out_dir.empty() || out_dir.back() == '/' ? out_dir : out_dir + "/";
    run.zip = zip_open_for_reading(zip_path);
    if (!run.zip) {
        jer_here() << "OK I am about to report that I could not open a zip file for extraction!\n"
            << "That incoming file is " << log_safe(zip_path) << "\n"
            << "In c-form, it is " << log_safe(zip_path) << "\n"
            << "The size is " << zip_path.size() << "\n";
        *err = ZIP_FAIL(err_zip_open);
    } else {
        *err = open_destination(run, out_dir, root);
    }
    if (*err) {
        log_unpack_failure(*err, zip_path, out_dir);
        zip_job_end(job);
        return nullptr;
    }
    return job;
}

int zip_job_step(zip_unpack_job* job, uint64_t budget, bool* done)
{
    unpack_run& run = job->run;
    uint64_t spent = 0;
    int err = 0;
    while (!err && run.walk != walk_done && spent < budget) err = walk_step(run, budget, &spent);
    if (err) {
        run.walk = walk_done;
        log_unpack_failure(err, run.zip_text, run.out_given);
    }
    *done = run.walk == walk_done;
    return err;
}

void zip_job_hash_first(zip_unpack_job* job) { job->run.hash_first = true; }

bool zip_job_first_md5(const zip_unpack_job* job, std::string* hex)
{
    if (!job || job->run.first_md5.empty()) return false;
    *hex = job->run.first_md5;
    return true;
}

void zip_job_end(zip_unpack_job* job)
{
    if (!job) return;
    unpack_run& run = job->run;
    if (run.file.fd >= 0) {
        // Abandoned half-way: the old file stays, the temporary goes.
        unzCloseCurrentFile(run.zip);
        close(run.file.fd);
        unlinkat(run.file.place.dir_fd, run.file.tmp.c_str(), 0);
    }
    if (run.cached_fd >= 0) close(run.cached_fd);
    if (run.out_fd >= 0) close(run.out_fd);
    if (run.zip) unzClose(run.zip);
    delete job;
}

int zip_to_file(std::string zip_path, std::string out_dir, std::string* first_name, int flag,
                std::string root, uint64_t max_entry_bytes)
{
    int err = 0;
    zip_unpack_job* job = zip_job_start(zip_path, out_dir, first_name, flag, root, max_entry_bytes, &err);
    if (!job) return err;
    bool done = false;
    while (!err && !done) err = zip_job_step(job, UINT64_MAX, &done);
    zip_job_end(job);
    return err;
}

// [SECTION] putting one archived file in place

struct zip_install_job {
    zip_install_request req;
    zip_unpack_job*     unpack = nullptr;  // null when it could not start
    int                 err = 0;           // the first failure
    bool                bad = false;       // that failure is the archive's
    bool                finished = false;  // every step is done, or a failure ended them
};

// True when the archive holds the file leaf as its first entry and nothing
// else but AppleDouble records: the form every release archive has. Any
// other entry would land beside the file unchecked. Leaves the archive at
// an undefined entry.
static bool holds_only(unzFile zip, const std::string& leaf)
{
    bool ok = unzGoToFirstFile(zip) == UNZ_OK;
    for (bool first = true; ok; first = false) {
        unz_file_info64 info;
        char name[kNameMax];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name)
            return false;
        const std::string entry(name, info.size_filename);
        if (first) ok = entry == leaf;
        else ok = entry == "__MACOSX/" || entry == "__MACOSX/._" + leaf;
        const int step = unzGoToNextFile(zip);
        if (step == UNZ_END_OF_LIST_OF_FILE) break;
        if (step != UNZ_OK) ok = false;
    }
    return ok;
}

// Codes that say the archive itself is at fault (cannot be opened, short or
// corrupt entries, a refused name or link, a bad AppleDouble record), as
// against codes from writing the destination.
static bool archive_fault(int code) { return code < 0 || code >= 20000; }

static void install_failed(zip_install_job* job, int err, bool bad)
{
    if (job->err) return;
    job->err = err;
    job->bad = bad;
    job->finished = true;
}

// The head of every refusal line: the archive and the file it was to
// become, so the log says which file of the release was refused.
static std::string refused_archive(const zip_install_request& req)
{
    return "Refused archive " + log_safe(req.archive) + " for " + log_safe(req.folder + req.leaf);
}

zip_install_job* zip_install_start(const zip_install_request& req)
{
    zip_install_job* job = new zip_install_job;
    job->req = req;
    int err = 0;
    job->unpack = zip_job_start(req.archive, req.folder, nullptr, 0, req.root, req.max_bytes, &err);
    if (!job->unpack) {
        install_failed(job, err, archive_fault(err));
        return job;
    }
    unpack_run& run = job->unpack->run;
    if (req.leaf.empty() || req.leaf.find('/') != std::string::npos || !holds_only(run.zip, req.leaf)) {
        jer_here() << refused_archive(req) << ": it does not hold just the file "
                   << log_safe(req.leaf) << ".\n";
        install_failed(job, ZIP_FAIL(err_zip_read), true);
        return job;
    }
    run.hold_first = true;
    run.hash_first = true;
    run.exec_first = req.executable;
    return job;
}

bool zip_install_step(zip_install_job* job, uint64_t budget)
{
    if (job->finished) return true;
    bool done = false;
    const int err = zip_job_step(job->unpack, budget, &done);
    if (err == err_zip_read)
        jer_here() << refused_archive(job->req) << ": it is damaged or larger than listed.\n";
    if (err) install_failed(job, err, archive_fault(err));
    if (done && !job->err && job->unpack->run.held.tmp.empty()) install_failed(job, ZIP_FAIL(err_zip_read), true);
    job->finished = job->finished || done;
    return job->finished;
}

// The held file is the one the listing names and still the one this job
// wrote: then it and its record replace what stands at the leaf, through
// the output folder's descriptor.
static void put_in_place(zip_install_job* job)
{
    unpack_run& run = job->unpack->run;
    const std::string md5 = run.first_md5.empty() ? "NONE" : run.first_md5;
    if (md5 != job->req.md5_want) {
        jer_here() << refused_archive(job->req) << ": its file has MD5 " << md5
                   << ", the directory lists " << log_safe(job->req.md5_want) << ".\n";
        install_failed(job, ZIP_FAIL(err_zip_read), true);
        return;
    }
    const std::string fork_leaf = "._" + job->req.leaf;
    int err = rename_checked(run.out_fd, run.held.tmp, job->req.leaf, run.held.id);
    if (err == 0) run.held.tmp.clear();
    if (err == 0 && !run.held.fork_tmp.empty())
        err = rename_checked(run.out_fd, run.held.fork_tmp, fork_leaf, run.held.fork_id);
    if (err == 0) run.held.fork_tmp.clear();
    if (err == err_zip_read)
        jer_here() << refused_archive(job->req)
                   << ": its file was removed or replaced under its temporary name before it was put in place.\n";
    if (err) install_failed(job, err, err == err_zip_read);
}

zip_install_result zip_install_end(zip_install_job* job)
{
    zip_install_result result;
    if (!job->finished) install_failed(job, ZIP_FAIL(ECANCELED), false);
    else if (!job->err) put_in_place(job);
    if (job->unpack) {
        unpack_run& run = job->unpack->run;
        result.link = run.held.link;
        result.mode_code = run.held.mode_code;
        for (const std::string* tmp : {&run.held.tmp, &run.held.fork_tmp})
            if (!tmp->empty()) unlinkat(run.out_fd, tmp->c_str(), 0);
        zip_job_end(job->unpack);
    }
    result.code = job->err;
    result.status = job->err == 0 ? zip_install_done : job->bad ? zip_install_bad_archive : zip_install_write_failed;
    if (job->err == ECANCELED && !job->bad) result.status = zip_install_cancelled;
    delete job;
    return result;
}

zip_install_result zip_install_file(const zip_install_request& req)
{
    zip_install_job* job = zip_install_start(req);
    while (!zip_install_step(job, UINT64_MAX)) {
    }
    return zip_install_end(job);
}

// [SECTION] packing a file

// An archive being written under a temporary name beside its final path.
struct pack_run {
    zipFile     zip = nullptr;
    std::string final_path;   // where the archive goes when complete
    std::string temp_path;    // where it is written meanwhile
    std::vector<char> buffer; // kChunk bytes of streaming space
};

static std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Creates the temporary archive. Returns 0 or 20003.
static int open_archive(pack_run& run, const std::string& zip_path)
{
    run.final_path = zip_path;
    std::string folder = folder_of(zip_path);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        run.temp_path = folder + next_temp_name();
        fd = open(run.temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return ZIP_FAIL(err_zip_create);
    close(fd);
    run.zip = zipOpen64(run.temp_path.c_str(), APPEND_STATUS_CREATE);
    if (!run.zip) {
        unlink(run.temp_path.c_str());
        return ZIP_FAIL(err_zip_create);
    }
    return 0;
}

// Closes the archive once; on success it replaces the final path, on
// failure it is removed and the final path keeps what it held.
static int close_archive(pack_run& run, int err)
{
    if (zipClose(run.zip, nullptr) != ZIP_OK && !err) err = ZIP_FAIL(err_zip_create);
    run.zip = nullptr;
    if (!err && rename(run.temp_path.c_str(), run.final_path.c_str()) != 0) err = ZIP_FAIL(errno);
    if (err) unlink(run.temp_path.c_str());
    return err;
}

static int add_entry(pack_run& run, const std::string& name, const zip_fileinfo& info, int method,
                     uint64_t size)
{
    int level = method ? Z_DEFAULT_COMPRESSION : 0;
    int err = zipOpenNewFileInZip4_64(run.zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      method, level, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                      Z_DEFAULT_STRATEGY, nullptr, 0, kUnixMadeBy, 0,
                                      size >= 0xffffffffu ? 1 : 0);
    return err ? ZIP_FAIL(err) : 0;
}

static int write_entry(pack_run& run, const void* data, size_t size)
{
    int err = zipWriteInFileInZip(run.zip, data, unsigned(size));
    return err ? ZIP_FAIL(err) : 0;
}

// Copies size bytes from offset at of fd into the open entry.
static int copy_into_entry(pack_run& run, int fd, uint64_t at, uint64_t size)
{
    if (run.buffer.size() < kChunk) run.buffer.resize(kChunk);
    while (size > 0) {
        size_t want = size_t(std::min<uint64_t>(size, kChunk));
        ssize_t n = pread(fd, run.buffer.data(), want, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return ZIP_FAIL(err_file_open_read);
        int err = write_entry(run, run.buffer.data(), size_t(n));
        if (err) return err;
        at += uint64_t(n);
        size -= uint64_t(n);
    }
    return 0;
}

static int pack_link(const std::string& src, const std::string& name, const std::string& zip_path)
{
    char target[kLinkMax + 1];
    ssize_t len = readlink(src.c_str(), target, sizeof target);
    if (len < 0) return ZIP_FAIL(errno);
    if (len > kLinkMax) return ZIP_FAIL(ENAMETOOLONG);
    pack_run run;
    int err = open_archive(run, zip_path);
    if (err) return err;
    zip_fileinfo info = {};
    info.external_fa = 0xA1ED0000u;  // a link, permissions 0755
    err = add_entry(run, name, info, 0, uint64_t(len));
    if (!err) err = write_entry(run, target, size_t(len));
    if (!err && zipCloseFileInZip(run.zip) != ZIP_OK) err = ZIP_FAIL(err_zip_create);
    return close_archive(run, err);
}

// Adds the AppleDouble entry for the source's resource fork, when the
// AppleDouble file "._" + name beside it holds a fork.
static int pack_fork(pack_run& run, const std::string& src, const std::string& name)
{
    std::string apple_path = folder_of(src) + "._" + name;
    int fd = open(apple_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;  // no fork to carry
    struct stat st;
    std::string head(kAppleHeadMax, '\0');
    ssize_t got = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? pread(fd, &head[0], head.size(), 0) : -1;
    if (got < 0) {
        close(fd);
        return 0;
    }
    head.resize(size_t(got));
    apple_double record;
    int err = parse_apple_double(head, uint64_t(st.st_size), record);
    if (!err && record.has_fork && record.fork_len >= kForkLimit) err = ZIP_FAIL(err_zip_fork_too_big);
    if (err || !record.has_fork || record.fork_len == 0) {
        close(fd);
        return err;
    }
    unsigned char start[kForkEntryHead] = {};
    memcpy(start, kMagicCrap, sizeof kMagicCrap);
    put_be32(start + 46, uint32_t(record.fork_len));
    if (record.has_finder_info && pread(fd, start + 50, 16, off_t(record.finder_info_at)) != 16)
        err = ZIP_FAIL(err_file_open_read);
    zip_fileinfo info = {};
    if (!err) err = add_entry(run, "__MACOSX/._" + name, info, Z_DEFLATED, kForkEntryHead + record.fork_len);
    if (!err) err = write_entry(run, start, sizeof start);
    if (!err) err = copy_into_entry(run, fd, record.fork_at, record.fork_len);
    if (!err && zipCloseFileInZip(run.zip) != ZIP_OK) err = ZIP_FAIL(err_zip_create);
    close(fd);
    return err;
}

static int pack_file(const std::string& src, const std::string& name, const std::string& zip_path)
{
    int fd = open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        if (fd >= 0) close(fd);
        return ZIP_FAIL(err_file_open_read);
    }
    pack_run run;
    int err = open_archive(run, zip_path);
    if (err) {
        close(fd);
        return err;
    }
    zip_fileinfo info = {};
    struct tm t;
    if (localtime_r(&st.st_mtime, &t)) {
        info.tmz_date.tm_sec = uInt(t.tm_sec);
        info.tmz_date.tm_min = uInt(t.tm_min);
        info.tmz_date.tm_hour = uInt(t.tm_hour);
        info.tmz_date.tm_mday = uInt(t.tm_mday);
        info.tmz_date.tm_mon = uInt(t.tm_mon);
        info.tmz_date.tm_year = uInt(t.tm_year + 1900);
    }
    info.external_fa = uLong(st.st_mode & 0xffff) << 16;
    err = add_entry(run, name, info, Z_DEFLATED, uint64_t(st.st_size));
    if (!err) err = copy_into_entry(run, fd, 0, uint64_t(st.st_size));
    if (!err && zipCloseFileInZip(run.zip) != ZIP_OK) err = ZIP_FAIL(err_zip_create);
    close(fd);
    if (!err) err = pack_fork(run, src, name);
    return close_archive(run, err);
}

int file_to_zip(std::string src_path, std::string zip_path)
{
    src_path = app_path + src_path;
    zip_path = app_path + zip_path;
    size_t slash = src_path.rfind('/');
    std::string name = slash == std::string::npos ? src_path : src_path.substr(slash + 1);
    struct stat st;
    int err;
    if (lstat(src_path.c_str(), &st) != 0)
        err = ZIP_FAIL(errno);
    else if (S_ISLNK(st.st_mode))
        err = pack_link(src_path, name, zip_path);
    else
        err = pack_file(src_path, name, zip_path);
    if (err) {
        jer_here() << "file_to_zip failed with error " << err << ".\n"
            << "file = " << g_zip.fail.file << " line = " << g_zip.fail.line << "\n";
        jer_here().flush();
    }
    return err;
}
