// crash_child: a program that crashes on purpose, for the crash-report
// tests. "crash_child null" writes through a null pointer; "crash_child
// overflow" recurses until the stack runs out. It installs the crash hooks
// first and writes a log "Log.txt" in its working directory, as start-up does,
// with a last line the crash finds unflushed.
#include <cstdio>
#include <cstring>

#include "bk_hooks.h"
#include "UTL_debug.h"
#include "bk_globals.h"

// Exported (not static) so that the crash report can name them.
extern "C" __attribute__((noinline, no_sanitize("undefined"))) void crash_child_write_null(int* volatile* where)
{
    **where = 42;
}

extern "C" __attribute__((noinline)) int crash_child_recurse(int depth)
{
    if (depth < 0) return 0;  // never: the stack runs out first
    volatile char frame[256];
    frame[0] = char(depth);
    frame[255] = char(depth >> 8);
    return crash_child_recurse(depth + 1) + frame[0] + frame[255];
}

int main(int argc, char** argv)
{
    MACIBM_install_hooks();  // with the way to the log for the crash note
    UTL_debug_init();
    jer.open("Log.txt", std::ios::out | std::ios::trunc);
    jer << "crash_child started\n";
    jer.flush();
    // Still in the stream's buffer when the crash comes: the handler puts
    // it on disk before its note.
    jer << "crash_child about to crash\n";
    if (argc < 2) return 2;
    if (std::strcmp(argv[1], "null") == 0) {
        int* volatile target = nullptr;
        crash_child_write_null(&target);
    } else if (std::strcmp(argv[1], "overflow") == 0) {
        std::printf("%d\n", crash_child_recurse(0));
    }
    return 3;
}
