// main: the installer's entry point. Until the shell and the installer
// screen exist, the program reads its command line (so "-h", "--help" and
// "--cmnds" work), writes its log, and says plainly that the installer
// screen is not built yet.
#include <cstdio>

#include "UTL_cmdline.h"
#include "bk_globals.h"

int main(int argc, char** argv)
{
    jer.open("Log.txt", std::ios::out | std::ios::trunc);
    jer.setf(std::ios::fixed, std::ios::floatfield);
    cmdline.init_unix(argc, argv);
    stls[603] = "OK";
    std::printf("Skyrova installer: the runtime basics are built; the installer screen is not built yet.\n");
    jer.close();
    return 0;
}
