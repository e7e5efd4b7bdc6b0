// butn_preview: the file browser's background and preview panel.
//
// NOTE: the previewed files are whatever lies in the user's folders: every
// read is bounded by the mapping's end, a short or foreign file previews as
// empty, and a path the file layer would refuse with a fatal alert (too
// long, or a ':' or '\' in a relative path) is not opened at all.
#include "butn_preview.h"

#include <cctype>
#include <cstring>

#include "OGL_state.h"
#include "bk_globals.h"
#include "butn_frame.h"
#include "butn_list.h"
#include "io_utils.h"
#include "oglp.h"
#include "tman.h"
#include "zmap.h"

// [SECTION] globals
static BTN_preview_cache g_preview;

namespace {

// Vehicle file versions the preview accepts (800 is not one of them).
const int kVehVersions[] = {700, 740, 8000, 810, 830, 840, 860, 900, 901, 902, 0};
const int kFdrVersions[] = {1, 0};
// Block offsets of the four texts, in the order they are drawn.
const int kVehTextOffsets[4] = {1552, 1052, 2052, 1012};
const int kIconFlags = 0x511;  // RGB, edge clamp on S and T, full resolution
const int kVehColour = 47;

// [SECTION] internal helpers
bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }
bool is_line_end(unsigned char c) { return c == 0 || c == 13 || c == 10; }

bool is_comm(const unsigned char* p, size_t n)
{
    static const char word[] = "COMM";
    if (n != 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if (std::toupper(p[i]) != word[i]) return false;
    return true;
}

// The record scan after the header: keyword up to ',' or the line's end;
// the "COMM" record's rest of line is the comment. Every step moves the
// cursor on, so the scan ends at the mapping's end at the latest.
std::string scan_comment(zmap_class& map)
{
    const unsigned char*& c = map.cursor;
    const unsigned char* const end = map.end;
    while (c < end) {
        while (c < end && is_blank(*c)) ++c;
        const unsigned char* key = c;
        while (c < end && *c != ',' && !is_line_end(*c)) ++c;
        const size_t key_len = size_t(c - key);
        if (c < end && *c == ',') ++c;
        if (is_comm(key, key_len)) {
            while (c < end && is_blank(*c)) ++c;
            const unsigned char* text = c;
            while (c < end && !is_line_end(*c) && size_t(c - text) < size_t(BTN_preview_text_max)) ++c;
            return std::string(reinterpret_cast<const char*>(text), size_t(c - text));
        }
        while (c < end && !is_line_end(*c)) ++c;
        while (c < end && (is_line_end(*c) || is_blank(*c))) ++c;
    }
    return std::string();
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// [SECTION] the two previews
void read_vehicle(const std::string& path)
{
    std::memset(g_preview.top_of_veh, 0, sizeof g_preview.top_of_veh);
    g_preview.has_tex = 0;
    if (!BTN_preview_path_ok(path)) {
        jer << "File preview skipped, the path cannot be opened here: " << path << "\n";
        return;
    }
    ++g_preview.file_reads;
    zmap_class map(path);
    BTN_preview_read_vehicle(map, g_preview.top_of_veh);
    // The icon is looked for whether or not the header was accepted. It
    // loads without the start-up progress line: that line draws and swaps a
    // whole progress screen, in the middle of the dialog's frame.
    g_preview.has_tex = tman.load_texture(0, BTN_preview_icon_ref, kIconFlags, 101, BTN_preview_icon_name(path));
}

// One field of the icon's texture record, read under the manager's lock.
float icon_field(float ref_dat_struct::*field)
{
    tman.lock();
    const size_t ref = size_t(BTN_preview_icon_ref);
    const float v = ref < tman.ref_dat.size() ? tman.ref_dat[ref].*field : 0.0f;
    tman.unlock();
    return v;
}

void draw_vehicle()
{
    float y = 405;
    for (int offset : kVehTextOffsets) {
        y = OGL_string(kVehColour, 341, y, BTN_preview_vehicle_text(g_preview.top_of_veh, offset), 200,
                       charset_UI_diff_space, 0);
        y -= 10;
    }
    if (!g_preview.has_tex) return;
    const float dx = icon_field(&ref_dat_struct::dx), dy = icon_field(&ref_dat_struct::dy);
    const float tex_dx = icon_field(&ref_dat_struct::tex_dx), tex_dy = icon_field(&ref_dat_struct::tex_dy);
    if (tex_dx <= 0 || tex_dy <= 0) return;
    const float s = dx / tex_dx, t = dy / tex_dy;
    OGL_2dquad(BTN_preview_icon_ref, 49, 1.0f, 341, 80, 0, 0, 341, 280, 0, t, 541, 280, s, t, 541, 80, s, 0, 1,
               al_none);
}

void read_comment(const std::string& path)
{
    g_preview.comment.clear();
    if (!BTN_preview_path_ok(path)) {
        jer << "File preview skipped, the path cannot be opened here: " << path << "\n";
        return;
    }
    ++g_preview.file_reads;
    zmap_class map(path);
    g_preview.comment = BTN_preview_read_comment(map);
}

}  // namespace

// [SECTION] readers
bool BTN_preview_read_vehicle(zmap_class& map, unsigned char (&top)[BTN_veh_block_bytes])
{
    std::memset(top, 0, sizeof top);
    if (!map.begin || map.check_file(hdr_binary, kVehVersions, nullptr, nullptr) == 0) return false;
    if (map.cursor > map.end || map.end - map.cursor < BTN_veh_block_bytes) return false;
    map.swapped = 0;  // the block is used as stored
    map.read_n_rev(top, BTN_veh_block_bytes);
    return true;
}

std::string BTN_preview_vehicle_text(const unsigned char (&top)[BTN_veh_block_bytes], int offset)
{
    if (offset < 0 || offset >= BTN_veh_block_bytes) return std::string();
    const unsigned char* p = top + offset;
    const size_t n = strnlen(reinterpret_cast<const char*>(p), size_t(BTN_veh_block_bytes - offset));
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::string BTN_preview_read_comment(zmap_class& map)
{
    if (!map.begin || map.check_file(hdr_text, kFdrVersions, nullptr, nullptr) == 0) return std::string();
    return scan_comment(map);
}

std::string BTN_preview_icon_name(const std::string& path)
{
    const bool has_ext = path.size() > 4 && path[path.size() - 4] == '.';
    return (has_ext ? path.substr(0, path.size() - 4) : path) + "_icon.png";
}

bool BTN_preview_path_ok(const std::string& path)
{
    if (path.empty()) return false;
    // The icon's name is the longest name opened: five characters more.
    if ((app_path + BTN_preview_icon_name(path)).size() > size_t(io_path_buf_size - 1)) return false;
    if (path[0] == '/') return true;
    return path.find_first_of(":\\") == std::string::npos;
}

// [SECTION] the panel
void stand_io_dialog(int window, int file_type, std::string path)
{
    OGL_plot_back_col();
    BTN_fillwin(1, 21);
    BTN_frame2(15, 10, 300, io_dx, 120, "");
    if (window != 998) return;
    if (file_type == 3 || file_type == 8 || file_type == 20) {
        BTN_frame2(15, 331, 70, 220, 220, "");
        BTN_frame2(15, 331, 300, 220, 120, "");
    }
    const bool changed = path != g_preview.old_path;
    if (file_type == 3 && (contains(path, ".acf") || contains(path, ".ACF"))) {
        OGL_setstate(fog_fals, 1, lit_fals, al_none, deR_fals, deW_fals);
        if (changed) read_vehicle(path);
        draw_vehicle();
    }
    if (file_type == 8 && contains(path, ".fdr")) {
        if (changed) read_comment(path);
        if (!g_preview.comment.empty())
            OGL_string(kVehColour, 341, 270, g_preview.comment, 200, charset_UI_diff_space, 0);
    }
    g_preview.old_path = path;
}

// [SECTION] state
const BTN_preview_cache& BTN_preview_state() { return g_preview; }

void BTN_preview_reset()
{
    g_preview.old_path.clear();
    std::memset(g_preview.top_of_veh, 0, sizeof g_preview.top_of_veh);
    g_preview.has_tex = 0;
    g_preview.comment.clear();
    g_preview.file_reads = 0;
}
