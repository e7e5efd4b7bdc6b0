// hook_probe: a program of the release build that calls a hook before the
// shell installed it. It lists the command table under "sim/" twice before
// MACIBM_install_hooks and once after, prints the three counts, and writes
// its log to the file named by its argument.
#include <cstdio>
#include <string>
#include <vector>

#include "bk_globals.h"
#include "bk_hooks.h"
#include "io_listing.h"

static int command_count()
{
    std::vector<std::string> names;
    std::vector<int> codes;
    return opensave_getitems("sim/", file_type_commands, names, codes);
}

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    jer.open(argv[1], std::ios::out | std::ios::trunc);
    const int first = command_count();
    const int second = command_count();
    MACIBM_install_hooks();
    const int installed = command_count();
    jer.close();
    std::printf("%d %d %d\n", first, second, installed);
    return 0;
}
