// io_locate_report: problems with scenery files, told to the log every time
// and to the user once per package (every time for a file that belongs to
// no package). The messages format into static buffers: not reentrant.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "bk_alert.h"
#include "bk_globals.h"
#include "io_locate.h"

// [SECTION] internal helpers
static const char see_log[] = "Please see the log.txt file for detailed error information.";

// Formats the message into the report's own buffer (cut at 4095
// characters) and writes the report's two log lines. A null scenery file
// reads as empty, for the caller's alert too.
static void log_report(char (&message)[4096], const char* source_file, int source_line, const char*& scenery_file,
                       const char* format, va_list args)
{
    if (!scenery_file) scenery_file = "";
    std::vsnprintf(message, sizeof(message), format, args);
    jer << "***Error with scenery file \"" << scenery_file << "\" (" << source_file << ": " << source_line
        << ".)\n  " << message << "\n";
}

// The first package whose folder and the scenery path agree over the
// shorter of the two; -1 for none.
static int package_of(const std::string& scenery_file)
{
    for (size_t i = 0; i < scenery_packages.size(); ++i) {
        const std::string& folder = scenery_packages[i];
        const size_t n = std::min(folder.size(), scenery_file.size());
        if (folder.compare(0, n, scenery_file, 0, n) == 0) return int(i);
    }
    return -1;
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
