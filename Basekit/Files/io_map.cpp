// io_map: the mapped file: mapping, the data-file header check and the
// text scanners. Every step reads a byte only while cursor < end: the
// mapping has no terminating zero.
#include "io_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "bk_alert.h"
#include "bk_globals.h"
#include "findPath.h"
#include "io_output.h"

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
io_map_class::io_map_class(const std::string& path)
{
    if (!path.empty()) begin = retry(path);
}

io_map_class::~io_map_class() { release(); }

void io_map_class::release()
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
const unsigned char* io_map_class::retry(const std::string& path)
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

// [SECTION] character classes
static inline bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }
static inline bool is_line_end(unsigned char c) { return c == 13 || c == 10 || c == 0; }
static inline bool is_stop(unsigned char c) { return is_blank(c) || is_line_end(c); }

// [SECTION] scanning
void io_map_class::skip_blanks()
{
    while (cursor < end && is_blank(*cursor)) ++cursor;
}

void io_map_class::skip_line_ends()
{
    while (cursor < end && is_stop(*cursor)) ++cursor;
}

void io_map_class::TXT_str_scan_space(std::string* out)
{
    skip_blanks();
    const unsigned char* start = cursor;
    while (cursor < end && !is_stop(*cursor)) ++cursor;
    if (out) out->assign(reinterpret_cast<const char*>(start), size_t(cursor - start));
}

void io_map_class::TXT_str_scan_eoln(std::string* out)
{
    skip_blanks();
    const unsigned char* start = cursor;
    while (cursor < end && !is_line_end(*cursor)) ++cursor;
    if (out) out->assign(reinterpret_cast<const char*>(start), size_t(cursor - start));
    skip_line_ends();
}

// [SECTION] header check
static bool version_listed(int version, const int* versions)
{
    for (const int* v = versions; v && *v != 0; ++v)
        if (*v == version) return true;
    return false;
}

// The 4 version bytes of a binary header; bytes missing at the end of the
// data count as zero.
static int binary_version(const unsigned char*& cursor, const unsigned char* end, int swapped)
{
    unsigned char b[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && cursor < end; ++i) b[i] = *cursor++;
    const uint32_t v = swapped ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                               : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
    return int(v);
}

// The decimal version field of a text header. Bytes are not checked for
// being digits; arithmetic wraps at 32 bits as the stored files expect.
static int text_version(const unsigned char*& cursor, const unsigned char* end)
{
    bool negative = false;
    if (cursor < end && *cursor == '-') negative = true, ++cursor;
    if (cursor < end && *cursor == '+') negative = false, ++cursor;
    uint32_t v = 0;
    while (cursor < end && !is_stop(*cursor)) v = v * 10u + uint32_t(*cursor++ - '0');
    return int(negative ? 0u - v : v);
}

int io_map_class::check_file(int type, const int* versions, const char* magic, std::string* rest)
{
    if (type != hdr_binary && type != hdr_text) {
        MACIBM_ALERT(0, "Bad check_file type!", map_name, "", "", t_exit);
        return 0;
    }
    if (!begin || begin == end) return 0;
    cursor = begin;

    int version;
    if (type == hdr_binary) {
        const unsigned char order = *cursor++;
        if (order == 'a') swapped = 1;
        else if (order == 'i') swapped = 0;
        else return 0;
        version = binary_version(cursor, end, swapped);
    } else {
        const unsigned char order = *cursor;
        TXT_str_scan_eoln(nullptr);
        if (order != 'A' && order != 'I') return 0;
        skip_blanks();
        version = text_version(cursor, end);
        TXT_str_scan_eoln(rest);
    }
    if (!version_listed(version, versions)) return 0;

    if (magic) {
        skip_blanks();
        const unsigned char* word = cursor;
        const unsigned char* m = reinterpret_cast<const unsigned char*>(magic);
        while (*m && cursor < end && *cursor == *m) ++cursor, ++m;
        if (*m || (cursor < end && !is_stop(*cursor))) {
            cursor = word;
            return 0;
        }
        TXT_str_scan_eoln(nullptr);
    }
    return version;
}
