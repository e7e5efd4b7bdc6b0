// ins_globals: the installer's globals.
#include "ins_globals.h"

#include "bk_string.h"

std::string dest_dir_path;
std::string temp_path;
std::string install_name = no_install_name;
std::string server_name[max_servers];
std::string server_path[max_servers];
std::string server_desc[max_servers];
std::string crnt_file_name;
std::string crnt_file_path;
