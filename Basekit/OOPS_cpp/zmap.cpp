// zmap: the mapped file reader: byte-order reads, write mode and the
// parse-error log line. The mapping, the header check and the scanners are
// io_map_class's.
#include "zmap.h"

#include <cstring>
#include <utility>

#include "bk_alert.h"
#include "bk_globals.h"

// [SECTION] binary reads
void zmap_class::read_n_rev(void* destination, long count)
{
    // With no mapping the cursor is null and left is 0, so a positive count raises the alert while
    // a count of 0 returns quietly.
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
    // Only whole words are reversed: a count of 10 swaps bytes 0-3 and 4-7 and leaves bytes 8 and
    // 9 in file order.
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
    // check_file returns the version it found; 0 can stand for failure because a zero ends the
    // version list and so is never matched.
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
