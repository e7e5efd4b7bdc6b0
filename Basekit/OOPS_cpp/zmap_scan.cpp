// zmap_scan: the data-file header check and the text scanners of
// zmap_class. Every step reads a byte only while cursor < end: the mapping
// has no terminating zero.
#include <cstdint>

#include "bk_alert.h"
#include "zmap.h"

// [SECTION] character classes
static inline bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }
static inline bool is_line_end(unsigned char c) { return c == 13 || c == 10 || c == 0; }
static inline bool is_stop(unsigned char c) { return is_blank(c) || is_line_end(c); }

// [SECTION] scanning
void zmap_class::skip_blanks()
{
    while (cursor < end && is_blank(*cursor)) ++cursor;
}

void zmap_class::skip_line_ends()
{
    while (cursor < end && is_stop(*cursor)) ++cursor;
}

void zmap_class::TXT_str_scan_space(std::string* out)
{
    skip_blanks();
    const unsigned char* start = cursor;
    while (cursor < end && !is_stop(*cursor)) ++cursor;
    if (out) out->assign(reinterpret_cast<const char*>(start), size_t(cursor - start));
}

void zmap_class::TXT_str_scan_eoln(std::string* out)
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

int zmap_class::check_file(int type, const int* versions, const char* magic, std::string* rest)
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
