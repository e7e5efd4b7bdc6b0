// zmap: the mapped file reader: mapping, byte-order reads, write mode and
// the parse-error log line. The header check and the scanners are in
// zmap_scan.cpp.
#include "zmap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bk_alert.h"
#include "bk_globals.h"
#include "findPath.h"
#include "io_utils.h"

// [SECTION] helpers
// The data path checks that come before any file is touched. Absolute paths
// (destination, temporary and preferences folders) are the user's own and
// may hold ':' or '\', which Linux file names allow; the program's own
// relative data paths must use '/' only.
static bool data_path_ok(const std::string& path)
{
    if (!app_path.empty() && app_path.size() <= path.size() && path.find(app_path) != std::string::npos) {
        MACIBM_ALERT(0, "retry: We are getting a file string that is not Aerodeck relative!",
                     "This is illegal! All paths must be Aerodeck relative!", "The path in question is:", path,
                     t_exit);
        return false;
    }
    if (path.empty() || path[0] != '/') {
        for (char c : path) {
            if (c == '\\' || c == ':') {
                MACIBM_ALERT(0, "OOPS!", "I got a bad dirchar! I only want '/'!", "The path in question is:", path,
                             t_exit);
                return false;
            }
        }
    }
    return true;
}

// [SECTION] lifecycle
zmap_class::zmap_class(const std::string& path)
{
    if (!path.empty()) begin = retry(path);
}

zmap_class::~zmap_class() { release(); }

void zmap_class::release()
{
    if (begin) munmap(const_cast<unsigned char*>(begin), size_t(end - begin));
    if (fd != -1) close(fd);
    fd = -1;
    begin = cursor = end = nullptr;
}

// [SECTION] opening
bool zmap_full_path(const std::string& path, char (&buf)[io_path_buf_size])
{
    if (!data_path_ok(path) || !io_copy_path(buf, app_path + path)) return false;
    if (g_case_sensitive) findPath(buf);
    return true;
}

int zmap_open_regular(const char* c_path, size_t* length)
{
    // NOTE: O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    const int fd = open(c_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    *length = size_t(st.st_size);
    return fd;
}

// [SECTION] mapping
const unsigned char* zmap_class::retry(const std::string& path)
{
    char c_path[io_path_buf_size];
    if (!zmap_full_path(path, c_path)) return nullptr;

    release();
    size_t length = 0;
    fd = zmap_open_regular(c_path, &length);
    if (fd == -1 || length == 0) return nullptr;  // an empty file keeps its descriptor until release

    void* mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        const int err = errno;
        jer << "Mem file error.  Err=" << err << ", file=" << c_path << "\n";
        if (err == ENOMEM) {
            char text[64];
            std::snprintf(text, sizeof(text), "errno=%f", double(err));
            stl_global = text;
            MACIBM_ALERT(0, "Zmapped out of memory", "c_path=", c_path, stl_global, t_exit);
        }
        return nullptr;
    }
    if (!mapped) {
        MACIBM_ALERT(0, "Zmapped file ran out of memory", "", "", "", t_exit);
        return nullptr;
    }
    // Readers scan forward from the first byte to the last.
    madvise(mapped, length, MADV_SEQUENTIAL);
    begin = cursor = static_cast<const unsigned char*>(mapped);
    end = begin + length;
    return begin;
}

// [SECTION] binary reads
void zmap_class::read_n_rev(void* destination, long count)
{
    const long left = cursor ? long(end - cursor) : 0;
    if (count < 0 || count > left) {
        MACIBM_ALERT(0, "Invalid read_n_rev read!", "", "", "", t_exit);
        return;
    }
    if (count == 0) return;
    unsigned char* out = static_cast<unsigned char*>(destination);
    std::memcpy(out, cursor, size_t(count));
    cursor += count;
    if (swapped != 1) return;
    for (long i = 0; i + 4 <= count; i += 4) {
        std::swap(out[i], out[i + 3]);
        std::swap(out[i + 1], out[i + 2]);
    }
}

// [SECTION] read and write modes
int zmap_class::io_file_open(int mode, std::string path, int* versions, int type)
{
    io_mode = mode;
    if (mode == 1) {
        if (!versions) {
            MACIBM_ALERT(0, "Bad io_file_open call!", path, "", "", t_exit);
            return 0;
        }
        return ouf_open(path, type, versions[0], no_copyright);
    }
    if (mode != 0) return 0;
    if (!retry(path)) return 0;
    return check_file(type, versions, nullptr, nullptr) != 0 ? 1 : 0;
}

void zmap_class::io_file_close()
{
    if (io_mode == 1) ouf.close();
}

// [SECTION] parse-error line
void zmap_class::TXT_jer_line()
{
    long cr = 0, lf = 0;
    const unsigned char* line_start = begin;
    for (const unsigned char* p = begin; p && p < cursor; ++p) {
        if (*p == 13) ++cr;
        if (*p == 10) ++lf;
        if (*p == 13 || *p == 10) line_start = p + 1;
    }
    const unsigned char* line_end = cursor;
    while (line_end && line_end < end && *line_end != 13 && *line_end != 10) ++line_end;
    jer << 1 + (cr > lf ? cr : lf) << " \"";
    if (line_start) jer.write(reinterpret_cast<const char*>(line_start), line_end - line_start);
    jer << "\"\n";
    jer.flush();
}
