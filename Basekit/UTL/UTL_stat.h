// UTL_stat: named float statistics (memory gauges, per-frame counts, debug
// switches) that register themselves, by kind, in a registry a debugging
// display could read; and the profiler hooks, which do nothing.
// Owns: the registry (kind -> statistics) and the list of statistics made
// before the registry was initialised. Depends on nothing.
// Does not: lock. Owners read and write a statistic's value directly.
// Threads: statistics register during static initialisation (or on the
// first call of a function that holds one) before other threads start.
#pragma once

#include <set>

typedef int UTL_stat_type;
enum {
    stat_memory = 0,       // memory gauges
    stat_per_frame = 2,    // per-frame counts
    stat_debug_switch = 4  // debug switches
};

class UTL_stat {
public:
    // Own-value form: the statistic reads its own value, starting at initial.
    UTL_stat(const char* name, UTL_stat_type kind, float initial);
    // Outside-float form: the statistic reads *source.
    UTL_stat(float* source, const char* name, UTL_stat_type kind);
    ~UTL_stat() {}

    // Registers every statistic made so far; later ones register at once.
    static void init_stats();
    // Sets the own value of every registered statistic of the kind to 0.
    static void reset_stats(UTL_stat_type kind);
    // The statistics registered under a kind.
    static const std::set<UTL_stat*>& registered(UTL_stat_type kind);
    // Registers this statistic (again: still one entry).
    void publish();

    float          value = 0;             // the own value
    UTL_stat_type  kind;
    UTL_stat*      next_waiting = nullptr;  // list of statistics made before init_stats
    float*         source;                // what the statistic shows: &value or an outside float
    const char*    name;                  // a path such as "memory/lazy_pools"; not owned
};

void UTL_profiler_init();
void UTL_profiler_start(const char* label);
void UTL_profiler_stop();
