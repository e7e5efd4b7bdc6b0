// bk_memory: first form of the memory report (the log line only).
#include "bk_memory.h"

#include "bk_globals.h"

void dump_mem_stats(const char* reason)
{
    jer << "Memory report requested: " << reason << "\n";
}
