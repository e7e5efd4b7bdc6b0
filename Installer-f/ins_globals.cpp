// ins_globals: the installer's globals.
#include "ins_globals.h"

#include "bk_string.h"
#include "pref.h"

std::string dest_dir_path;
std::string temp_path;
std::string install_name = no_install_name;
std::string server_name[max_servers];
std::string server_path[max_servers];
std::string server_desc[max_servers];
std::string crnt_file_name;
std::string crnt_file_path;

// The installer preferences keep the destination as "_dest_dir_path".
// NOTE: pref is constant-initialised, so it is ready before this runs.
static struct dest_dir_registration {
    dest_dir_registration() { pref.dest_dir_path = &dest_dir_path; }
} dest_dir_registered;
