// ins_serverlist: the server list that names the current release and up to
// ten download servers, read into the server table of ins_globals
// (server_name, server_path, server_desc, stg.server_count) and
// install_name; and the choice of a server: weighted toward the servers
// listed first at start and after a failed file download, uniform after a
// failed directory download; after a failure only among the servers that
// have not failed since they last worked; and the pause between tries.
// The list is a text data file (version 820, magic word "SERVERS") with the
// records "BETA", "FINAL" name, "SERVER" host / folder path / description
// on three non-blank lines, and "ENDOFLIST". The list comes from outside:
// a server whose host or folder path is malformed, or that would be filed
// under a release name that is not one plain folder name, is skipped with
// a log line.
// Depends on: the mapped reader (zmap), the random source (PLAT_rand), the
// log jer, new_format (ins_directory) for a list in an unknown format.
// Does not: fetch the list (ins_fetch does, through the HTTP client).
// Threads: main thread only.
#pragma once

#include <string>

// Reads the server list at path into the server table and install_name,
// then makes the initial server choice. 1 when read; 0 when it could not
// be mapped or its header was refused (new_format has then been called).
int SRV_read_list(const std::string& path);

// True when a release name can be used as a folder name: one plain path
// component (not empty, no '/', not "." or "..", no NUL).
bool SRV_plain_folder_name(const std::string& name);

// The weighted choice for n servers and a random value r (0..2^31-1):
// clamp(trunc(n * (r * 2^-31)^1.5), 0, n - 1), in single precision as the
// servers' load shares were planned with. 0 when there is no server.
int SRV_weighted_index(int n, int r);

// stg.server_index = the weighted choice over stg.server_count servers.
void SRV_choose();

// How a re-pick draws: weighted toward the servers listed first (file
// downloads), or uniform (the directory).
enum srv_draw { srv_weighted, srv_uniform };

// The pick for n servers, leaving out those whose bit is set in failed
// (bit i: server i), for a random value r (0..2^31-1). With no server or
// every server left out, the draw is over all of them, exactly as
// SRV_weighted_index or r modulo n. Among the rest, weighted keeps each
// server's share of the plain weighted choice.
int SRV_pick(int n, unsigned failed, int r, srv_draw draw);

// Failover memory: a server that failed is not picked again until it
// works again or every server has failed since it last worked.
void SRV_server_failed(int index);
void SRV_server_worked(int index);
// Every listed server has failed since it last worked.
int SRV_all_failed();
// Forgets every failure (a new server list, a new install).
void SRV_forget_failures();

// After a failed download: stg.server_index = a pick among the servers
// that have not failed; when all have, the memory starts afresh and the
// pick is over all of them.
void SRV_choose_after_failure(srv_draw draw);

// The pause before trying again after a failure, given the last pause
// (0 after a success): 1 s, then doubling, at most 30 s.
float SRV_next_pause(float last_pause_s);
const float srv_retry_first_s = 1.0f;  // pause after the first failure
const float srv_retry_max_s = 30.0f;   // longest pause between tries
