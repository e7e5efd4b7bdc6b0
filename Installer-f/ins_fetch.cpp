// ins_fetch: the server list and the directory archive, with paced retries.
#include "ins_fetch.h"

#include <cmath>

#include "bk_globals.h"
#include "http.h"
#include "ins_directory.h"
#include "ins_globals.h"
#include "ins_serverlist.h"
#include "ins_web.h"
#include "io_errors.h"
#include "io_utils.h"
#include "ztim.h"

// [SECTION] state
// One download retried after pauses.
struct fetch_retry {
    float pause = 0;     // the last pause, s; 0 after a success or before any failure
    float retry_at = 0;  // ztim.elapsed when the next try may start, s
    int   tries = 0;     // failed tries since the last success
};

struct fetch_state {
    fetch_retry list;       // the server list
    fetch_retry directory;  // the directory archive
    int all_failed = 0;     // every server failed to give the directory since it last worked
};
static fetch_state g_fetch;

static const int list_slot = 0;
static const int directory_slot = 1;

// [SECTION] pacing
static bool waiting(const fetch_retry& r) { return r.pause > 0 && ztim.elapsed < r.retry_at; }

// Starts the next pause; returns it in seconds.
static float pause_after_failure(fetch_retry& r)
{
    r.pause = SRV_next_pause(r.pause);
    r.retry_at = ztim.elapsed + r.pause;
    ++r.tries;
    return r.pause;
}

float FETCH_list_pause() { return g_fetch.list.pause; }
float FETCH_directory_pause() { return g_fetch.directory.pause; }

void FETCH_reset() { g_fetch = fetch_state(); }

// [SECTION] server list
void FETCH_poll_server_list()
{
    if (stg.server_count != -1 || waiting(g_fetch.list)) return;
    const std::string list = temp_path + "serverlist.txt";
    const int r = http.net_check(list_slot, web.host, web.serverlist_page, list);
    if (r == 2) {
        const int pause = int(pause_after_failure(g_fetch.list));
        jer << "Server list from " << web.host << ": " << http.last_failure[list_slot] << "; trying again in "
            << pause << " s.\n";
    } else if (r == 1) {
        g_fetch.list = fetch_retry();
        if (SRV_read_list(list))
            jer << "Server list read: " << install_name << ", " << stg.server_count << " servers.\n";
    }
}

// [SECTION] directory
// The current server did not give a usable directory archive: remember
// it, note when none has, pick another and pause.
static void directory_failed(int server, const std::string& why)
{
    SRV_server_failed(server);
    if (SRV_all_failed()) g_fetch.all_failed = 1;
    SRV_choose_after_failure(srv_uniform);
    const int pause = int(pause_after_failure(g_fetch.directory));
    jer << "Directory from " << server_name[server] << ": " << why << "; trying " << server_name[stg.server_index]
        << " in " << pause << " s.\n";
}

void FETCH_poll_directory()
{
    if (stg.dir_state != 0 || stg.server_count <= 0 || waiting(g_fetch.directory)) return;
    if (stg.server_index < 0 || stg.server_index >= stg.server_count) stg.server_index = 0;
    const int server = stg.server_index;
    const std::string zip = temp_path + dir_archive_name;
    const int r = http.net_check(directory_slot, server_name[server], server_path[server] + dir_archive_name, zip);
    if (r == 2) {
        directory_failed(server, http.last_failure[directory_slot]);
        return;
    }
    if (r != 1) return;
    const int code = DIR_unpack_archive(zip, temp_path);
    delete_file(zip);
    if (code != 0) {
        directory_failed(server, "its " + std::string(dir_archive_name) + " cannot be unpacked (" +
                                     error_str(code) + ")");
        return;
    }
    SRV_server_worked(server);
    g_fetch.directory = fetch_retry();
    g_fetch.all_failed = 0;
    stg.dir_state = 1;
    jer << "Directory downloaded from " << server_name[server] << ".\n";
}

// [SECTION] the screen's notes
// Tries in a row before the screen tells what failed: the first ones may
// fail while a network comes up.
static const int list_tries_before_note = 3;

bool FETCH_list_failure_note(std::string* line)
{
    const fetch_retry& r = g_fetch.list;
    if (stg.server_count != -1 || r.tries < list_tries_before_note) return false;
    const std::string& what = http.last_failure_sentence[list_slot];
    const int next = int(std::ceil(r.retry_at - ztim.elapsed));
    // While the next try is under way the last failure stays on screen.
    *line = (what.empty() ? "I could not get the list of servers." : what) +
            (next > 0 ? " Next try in " + std::to_string(next) + " s." : " Trying again now.");
    return true;
}

bool FETCH_no_directory_note(std::string lines[3])
{
    if (!g_fetch.all_failed || stg.dir_state != 0) return false;
    const int n = stg.server_count;
    lines[0] = "I could not get the list of files of " + install_name + " from " +
               (n == 1 ? std::string("its only server") : "any of its " + std::to_string(n) + " servers") + ".";
    lines[1] = "Your internet connection may not be working, or the servers may be down for maintenance.";
    lines[2] = "I keep trying: the next try is in " + std::to_string(int(g_fetch.directory.pause + 0.5f)) +
               " seconds.";
    return true;
}
