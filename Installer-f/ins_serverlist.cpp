// ins_serverlist: reading the server list and choosing a server.
#include "ins_serverlist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bk_globals.h"
#include "bk_string.h"
#include "ins_directory.h"
#include "ins_globals.h"
#include "ins_web.h"
#include "plat_time.h"
#include "zmap.h"

// [SECTION] state
static const int serverlist_versions[] = {820, 0};

// The failover memory.
struct srv_state {
    unsigned failed = 0;  // bit i: server i failed since it last worked
};
static srv_state g_srv;

// [SECTION] record keywords

// True when the record at the cursor is the keyword: capitals exactly, then
// a blank, a line end, a NUL or the end of the data. The cursor then stands
// just after the word.
static bool take_keyword(zmap_class& map, const char* word)
{
    const size_t n = std::strlen(word);
    if (size_t(map.end - map.cursor) < n || std::memcmp(map.cursor, word, n) != 0) return false;
    const unsigned char* after = map.cursor + n;
    if (after < map.end && *after != ' ' && *after != '\t' && *after != 13 && *after != 10 && *after != 0)
        return false;
    map.cursor = after;
    return true;
}

// [SECTION] one server
bool SRV_plain_folder_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Why a server record cannot be used, or null.
static const char* server_problem(const std::string& host, const std::string& folder)
{
    if (!MACIBM_host_name_ok(host)) return "its host is not a plain host name";
    if (folder.empty() || folder[0] != '/') return "its folder path does not begin with '/'";
    if (!SRV_plain_folder_name(install_name)) return "the release name is not a plain folder name";
    return nullptr;
}

static void take_server(const std::string& host, const std::string& folder, const std::string& desc)
{
    if (const char* problem = server_problem(host, folder)) {
        jer << "Server list: skipping server \"" << host << "\" \"" << folder << "\" for release \""
            << install_name << "\": " << problem << ".\n";
        return;
    }
    if (stg.server_count >= max_servers) {
        jer << "Server list: more than " << max_servers << " servers; skipping \"" << host << "\".\n";
        return;
    }
    const int n = stg.server_count;
    server_name[n] = host;
    server_path[n] = folder + install_name + "/";
    server_desc[n] = desc;
    stg.server_count = n + 1;
}

// [SECTION] reading
static void read_records(zmap_class& map)
{
    while (map.cursor < map.end) {
        if (take_keyword(map, "BETA")) {
            map.TXT_str_scan_eoln(nullptr);
        } else if (take_keyword(map, "FINAL")) {
            map.TXT_str_scan_eoln(&install_name);
        } else if (take_keyword(map, "ENDOFLIST")) {
            return;
        } else if (take_keyword(map, "SERVER")) {
            std::string host, folder, desc;
            map.TXT_str_scan_eoln(&host);
            map.TXT_str_scan_eoln(&folder);
            map.TXT_str_scan_eoln(&desc);
            take_server(host, folder, desc);
        } else {
            map.TXT_str_scan_eoln(nullptr);
        }
    }
}

int SRV_read_list(const std::string& path)
{
    zmap_class map(path);
    if (!map.begin || map.check_file(hdr_text, serverlist_versions, "SERVERS", nullptr) != 820) {
        new_format(path);
        return 0;
    }
    stg.server_count = 0;
    SRV_forget_failures();
    read_records(map);
    jer << "Server list: release \"" << install_name << "\", " << stg.server_count << " servers.\n";
    SRV_choose();
    return 1;
}

// [SECTION] choice
int SRV_weighted_index(int n, int r)
{
    if (n <= 0) return 0;
    // NOTE: single precision on purpose: the largest values of r round f up
    // to exactly 1, which the clamp below turns into the last server.
    const float f = float(r) * float(1.0 / 2147483648.0);
    const float g = float(std::pow(double(f), 1.5));
    const float scaled = float(n) * g;
    const int i = int(scaled);
    if (i < 0) return 0;
    return i < n - 1 ? i : n - 1;
}

void SRV_choose() { stg.server_index = SRV_weighted_index(stg.server_count, PLAT_rand()); }

static unsigned all_servers(int n) { return n >= 32 ? ~0u : (1u << n) - 1; }

// Server k's share of the weighted choice: the span of f where
// trunc(n * f^1.5) is k, that is ((k+1)/n)^(2/3) - (k/n)^(2/3).
static double weighted_share(int k, int n)
{
    return std::pow(double(k + 1) / n, 2.0 / 3.0) - std::pow(double(k) / n, 2.0 / 3.0);
}

int SRV_pick(int n, unsigned failed, int r, srv_draw draw)
{
    if (n <= 0) return 0;
    failed &= all_servers(n);
    if (failed == 0 || failed == all_servers(n))
        return draw == srv_weighted ? SRV_weighted_index(n, r) : (n <= 1 ? 0 : r % n);
    std::vector<int> left;
    for (int k = 0; k < n; ++k)
        if (!(failed & (1u << k))) left.push_back(k);
    if (draw == srv_uniform) return left[size_t(r) % left.size()];
    double total = 0;
    for (int k : left) total += weighted_share(k, n);
    double target = double(r) / 2147483648.0 * total;
    for (int k : left) {
        target -= weighted_share(k, n);
        if (target < 0) return k;
    }
    return left.back();
}

void SRV_server_failed(int index)
{
    if (index >= 0 && index < max_servers) g_srv.failed |= 1u << index;
}

void SRV_server_worked(int index)
{
    if (index >= 0 && index < max_servers) g_srv.failed &= ~(1u << index);
}

int SRV_all_failed()
{
    return stg.server_count > 0 && (g_srv.failed & all_servers(stg.server_count)) == all_servers(stg.server_count);
}

void SRV_forget_failures() { g_srv.failed = 0; }

void SRV_choose_after_failure(srv_draw draw)
{
    if (SRV_all_failed()) SRV_forget_failures();
    stg.server_index = SRV_pick(stg.server_count, g_srv.failed, PLAT_rand(), draw);
}

float SRV_next_pause(float last_pause_s)
{
    if (last_pause_s <= 0) return srv_retry_first_s;
    return std::min(srv_retry_max_s, last_pause_s * 2);
}
