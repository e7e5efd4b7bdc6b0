// io_locate_report: problems with scenery files, told to the log every time
// and to the user once per package (every time for a file that belongs to
// no package). The messages format into static buffers: not reentrant.
// A report finds its package through an index of the package list, so a
// file of thousands of bad lines beside thousands of packages costs
// O(log packages) per line.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bk_alert.h"
#include "bk_globals.h"
#include "io_locate.h"
#include "io_locate_internal.h"

// [SECTION] types
// The package list arranged for finding a path's package. Folders end in
// '/' (they are listed folder names), so the folders a path lies in are the
// path's prefixes up to each '/'; the folders a shorter path begins are a
// range of the sorted list, whose first package comes from a min table.
struct package_index {
    bool valid = false;                              // built from the current list
    std::unordered_map<std::string, int> by_folder;  // folder -> its first index
    std::vector<std::pair<std::string, int>> sorted; // (folder, index) by folder
    std::vector<std::vector<int>> least;             // least[k][i]: min index of sorted[i .. i + 2^k)
};

// [SECTION] globals
static package_index g_packages;

// [SECTION] internal helpers
static const char see_log[] = "Please see the log.txt file for detailed error information.";

std::string dsf_printable(const std::string& name)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name) {
        if (c >= 0x20 && c != 0x7f) {
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Formats the message into the report's own buffer (cut at 4095
// characters) and writes the report's two log lines. A null scenery file
// reads as empty, for the caller's alert too.
static void log_report(char (&message)[4096], const char* source_file, int source_line, const char*& scenery_file,
                       const char* format, va_list args)
{
    if (!scenery_file) scenery_file = "";
    std::vsnprintf(message, sizeof(message), format, args);
    jer << "***Error with scenery file \"" << dsf_printable(scenery_file) << "\" (" << source_file << ": " << source_line
        << ".)\n  " << message << "\n";
}

// [SECTION] package index
void dsf_packages_changed() { g_packages.valid = false; }

static void build_package_index(package_index& x)
{
    x.by_folder.clear();
    x.sorted.clear();
    x.least.clear();
    for (size_t i = 0; i < scenery_packages.size(); ++i) {
        x.by_folder.emplace(scenery_packages[i], int(i));
        x.sorted.emplace_back(scenery_packages[i], int(i));
    }
    std::sort(x.sorted.begin(), x.sorted.end());
    const size_t n = x.sorted.size();
    x.least.emplace_back(n);
    for (size_t i = 0; i < n; ++i) x.least[0][i] = x.sorted[i].second;
    for (size_t k = 1; (size_t(1) << k) <= n; ++k) {
        const size_t half = size_t(1) << (k - 1);
        std::vector<int> level(n - 2 * half + 1);
        for (size_t i = 0; i < level.size(); ++i) level[i] = std::min(x.least[k - 1][i], x.least[k - 1][i + half]);
        x.least.push_back(std::move(level));
    }
    x.valid = true;
}

// The least package index among sorted[lo, hi), or -1 for an empty range.
static int least_in(const package_index& x, size_t lo, size_t hi)
{
    if (lo >= hi) return -1;
    size_t k = 0;
    while ((size_t(2) << k) <= hi - lo) ++k;
    return std::min(x.least[k][lo], x.least[k][hi - (size_t(1) << k)]);
}

// The first package whose folder and the scenery path agree over the
// shorter of the two; -1 for none: the least index among the folders the
// path lies in and the folders that begin with the whole path.
static int package_of(const std::string& scenery_file)
{
    if (!g_packages.valid || g_packages.sorted.size() != scenery_packages.size()) build_package_index(g_packages);
    const package_index& x = g_packages;
    int best = -1;
    for (size_t slash = scenery_file.find('/'); slash != std::string::npos; slash = scenery_file.find('/', slash + 1)) {
        auto found = x.by_folder.find(scenery_file.substr(0, slash + 1));
        if (found != x.by_folder.end() && (best < 0 || found->second < best)) best = found->second;
    }
    const auto begins = [&scenery_file](const std::pair<std::string, int>& f) {
        return f.first.compare(0, scenery_file.size(), scenery_file) < 0;
    };
    const auto lo = std::partition_point(x.sorted.begin(), x.sorted.end(), begins);
    const auto hi = std::partition_point(lo, x.sorted.end(), [&scenery_file](const std::pair<std::string, int>& f) {
        return f.first.compare(0, scenery_file.size(), scenery_file) == 0;
    });
    const int shorter = least_in(x, size_t(lo - x.sorted.begin()), size_t(hi - x.sorted.begin()));
    if (shorter >= 0 && (best < 0 || shorter < best)) best = shorter;
    return best;
}

// [SECTION] reports
void __DSF_NonFatalError(const char* source_file, int source_line, const char* scenery_file, const char* format,
                         ...)
{
    static char message[4096];
    va_list args;
    va_start(args, format);
    log_report(message, source_file, source_line, scenery_file, format, args);
    va_end(args);

    const int package = package_of(scenery_file);
    if (package < 0) {
        __MACIBM_alert(0, "Error loading the scenery package:", scenery_file, "The scenery may not look correct.",
                       see_log, t_alert, source_file, source_line);
    } else if (package_problems[size_t(package)] == 0) {
        package_problems[size_t(package)] = 1;
        __MACIBM_alert(0, "Error loading the scenery package:", scenery_packages[size_t(package)],
                       "The scenery may not look correct.", see_log, t_alert, source_file, source_line);
    }
    jer.flush();
}

void __dsf_log_error(const char* source_file, int source_line, const char* scenery_file, const char* format, ...)
{
    static char message[4096];
    va_list args;
    va_start(args, format);
    log_report(message, source_file, source_line, scenery_file, format, args);
    va_end(args);
    jer.flush();
}

void __DSF_FatalError(const char* source_file, int source_line, const char* scenery_file, const char* format, ...)
{
    static char message[4096];
    va_list args;
    va_start(args, format);
    log_report(message, source_file, source_line, scenery_file, format, args);
    va_end(args);
    jer.flush();

    const int package = package_of(scenery_file);
    if (package < 0) {
        __MACIBM_alert(0, "Error loading the scenery package:", scenery_file,
                       "Skyrova cannot run with this corrupt file.", see_log, t_exit, source_file, source_line);
        return;
    }
    package_problems[size_t(package)] = 1;
    const char* advice = package_is_custom[size_t(package)]
                             ? "Skyrova cannot run with this package installed - you may need to remove the custom  "
                               "scenery package."
                             : "Skyrova cannot run with this package installed - You may need to reinstall Skyrova.";
    __MACIBM_alert(0, "Error loading the scenery package:", scenery_packages[size_t(package)], advice, see_log,
                   t_exit, source_file, source_line);
}
