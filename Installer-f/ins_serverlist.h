// ins_serverlist: the server list that names the current release and up to
// ten download servers, read into the server table of ins_globals
// (server_name, server_path, server_desc, stg.server_count) and
// install_name; and the choice of a server: weighted toward the servers
// listed first at start and after a failed file download, uniform after a
// failed directory download.
// The list is a text data file (version 820, magic word "SERVERS") with the
// records "BETA", "FINAL" name, "SERVER" host / folder path / description
// on three non-blank lines, and "ENDOFLIST". The list comes from outside:
// a server whose host or folder path is malformed, or that would be filed
// under a release name that is not one plain folder name, is skipped with
// a log line.
// Depends on: the mapped reader (zmap), the random source (PLAT_rand), the
// log jer, new_format (ins_directory) for a list in an unknown format.
// Does not: fetch the list (the screen does, through the HTTP client).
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

// After a failed directory download: stg.server_index = a uniform choice
// (which may be the same server again).
void SRV_repick_after_dir_failure();
