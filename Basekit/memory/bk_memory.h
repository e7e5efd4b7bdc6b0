// bk_memory: the memory report written before every logged alert.
// This first form writes the one log line only; the allocation layer
// replaces it with the full report in "MemoryLog.txt".
// Threads: any thread.
#pragma once

// Writes the memory report with the reason text, and one line to the log.
void dump_mem_stats(const char* reason);
