// UTL_stat: the statistics registry and the profiler hooks.
#include "UTL_stat.h"

#include <map>

// [SECTION] globals
// The list head and the flag are constant-initialised, so statistics of any
// file may register before this file's initialisation runs; the map is made
// on first use for the same reason.
static UTL_stat* waiting = nullptr;
static int stat_initialized = 0;

static std::map<UTL_stat_type, std::set<UTL_stat*>>& all_stats()
{
    static std::map<UTL_stat_type, std::set<UTL_stat*>> stats;
    return stats;
}

// [SECTION] statistics
static void enrol(UTL_stat* s)
{
    if (stat_initialized) {
        all_stats()[s->kind].insert(s);
    } else {
        s->next_waiting = waiting;
        waiting = s;
    }
}

UTL_stat::UTL_stat(const char* stat_name, UTL_stat_type stat_kind, float initial)
    : value(initial), kind(stat_kind), source(&value), name(stat_name)
{
    enrol(this);
}

UTL_stat::UTL_stat(float* outside, const char* stat_name, UTL_stat_type stat_kind)
    : kind(stat_kind), source(outside), name(stat_name)
{
    enrol(this);
}

void UTL_stat::init_stats()
{
    for (UTL_stat* s = waiting; s; s = s->next_waiting) all_stats()[s->kind].insert(s);
    stat_initialized = 1;
}

void UTL_stat::publish() { all_stats()[kind].insert(this); }

void UTL_stat::reset_stats(UTL_stat_type kind)
{
    auto it = all_stats().find(kind);
    if (it == all_stats().end()) return;
    for (UTL_stat* s : it->second) s->value = 0;
}

const std::set<UTL_stat*>& UTL_stat::registered(UTL_stat_type kind) { return all_stats()[kind]; }

// [SECTION] profiler
void UTL_profiler_init() {}
void UTL_profiler_start(const char*) {}
void UTL_profiler_stop() {}
