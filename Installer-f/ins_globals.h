// ins_globals: the installer's own globals: the destination and temporary
// folders, the release name, the server table and the file the transfer
// engine works on.
// Threads: main thread only.
#pragma once

#include <string>

const int max_servers = 10;

extern std::string dest_dir_path;   // the destination, normally ending in '/'
extern std::string temp_path;       // the private folder for downloads, ending in '/'
extern std::string install_name;    // the release name; "Not Yet Scanned" until read
extern std::string server_name[max_servers];  // host of each download server
extern std::string server_path[max_servers];  // folder path on that host
extern std::string server_desc[max_servers];  // shown name
extern std::string crnt_file_name;  // the file the engine works on
extern std::string crnt_file_path;
