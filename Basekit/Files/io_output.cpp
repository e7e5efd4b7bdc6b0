// io_output: the output file of the system's data files and its header.
#include "io_output.h"

#include <cstdint>

#include "UTL_convert.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "io_utils.h"

// [SECTION] helpers
// A three-letter extension is always written in lower case; nothing else of
// the path changes.
static void lower_last_three(std::string& path)
{
    // Without this test the unsigned size() - 3 would wrap for a shorter path. "DATA.TXT" becomes
    // "DATA.txt".
    if (path.size() <= 3) return;
    for (size_t i = path.size() - 3; i < path.size(); ++i)
        if (path[i] >= 'A' && path[i] <= 'Z') path[i] = char(path[i] - 'A' + 'a');
}

static bool open_with_header(const char* path, int type, int version, const std::string& copyright)
{
    // A file stream that is already open refuses another open, so the old file is closed first.
    // The clear drops the fail state left by an earlier failed attempt.
    if (ouf.is_open()) ouf.close();
    ouf.clear();
    if (type == hdr_text) {
        ouf.open(path, std::ios::out | std::ios::trunc);
        ouf << "I\n" << version << " version";
        if (copyright != no_copyright) ouf << copyright;
        ouf << "\n";
        ouf.setf(std::ios::fixed, std::ios::floatfield);
    } else {
        ouf.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
        // Shifting puts the low byte first on any host, which is what 'i' promises: version 1100
        // (0x44C) is written as 'i', 4C, 04, 00, 00.
        const uint32_t v = uint32_t(version);
        const char bytes[5] = {'i', char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                               char((v >> 24) & 0xFF)};
        ouf.write(bytes, sizeof(bytes));
    }
    // Opening and header writes are judged together, since a failed open makes the writes do
    // nothing and leaves the stream failed.
    return ouf.good();
}

// [SECTION] public
int ouf_open(std::string path, int type, int version, std::string copyright)
{
    if (type != hdr_binary && type != hdr_text) {
        MACIBM_ALERT(0, "Bad ouf_open type!", path, "", "", t_exit);
        return 0;
    }
    std::string full = app_path + path;
    lower_last_three(full);
    char c_path[io_path_buf_size];
    // A refusal up to here leaves ouf untouched, so a file already open on it stays open.
    if (!io_copy_path(c_path, full)) return 0;

    if (open_with_header(c_path, type, version, copyright)) return 1;

    std::string folder;
    get_path_with_path(folder, full);
    // The result is ignored because the second open decides; an existing folder is no obstacle.
    make_folder(folder);
    if (open_with_header(c_path, type, version, copyright)) return 1;

    if (ouf.is_open()) ouf.close();
    // With failbit set, later writes to ouf are dropped until the next open clears it.
    ouf.setstate(std::ios::failbit);
    MACIBM_ALERT(0,
                 "I could not save the file! Could the directory that the file sits in be missing? Or "
                 "flagged as READ-ONLY by the operating system? (Windows machines typically do this).",
                 full,
                 "Could the file be flagged as read-only? This happens in Windows if you copy it from a CD!",
                 "Try putting this app in the background and then flag the file as NOT read-only, or "
                 "creating the folder listed in the path above.",
                 t_alert);
    return 0;
}
