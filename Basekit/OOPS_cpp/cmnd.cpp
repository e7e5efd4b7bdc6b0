// cmnd: the command table.
#include "cmnd.h"

#include <set>

// Commands live in four parallel vectors, and a command's number is its index in them. The
// constructor puts the built-in row at 0 and add_cmd appends to all four, so numbers already
// handed out stay valid.
const default_command default_commands[1] = {
    {"cmnd_nothing", "sim/operation/none", "Do nothing at all!", 3, 0, 0}};

cmnd_class cmnd;
static int fp = 0;  // plane focus

cmnd_class::cmnd_class()
{
    const default_command& row = default_commands[0];
    names.assign(1, row.name);
    paths.assign(1, row.path);
    descriptions.assign(1, row.description);
    types.assign(1, row.type);
}

int cmnd_class::get_cmnd_by_name(const std::string& path) const
{
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == path) return int(i);
    // A failed lookup gives the same answer as finding the do-nothing command.
    return 0;
}

void cmnd_class::get_cmds_in_path(const std::string& prefix, std::vector<std::string>& out) const
{
    std::set<std::string> found;  // unique, in ascending byte order
    for (const std::string& path : paths) {
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
        // Cut after the next slash: prefix "sim/" turns "sim/operation/none" into the folder
        // "operation/", while "sim/operation/" yields "none".
        size_t slash = path.find('/', prefix.size());
        found.insert(slash == std::string::npos ? path.substr(prefix.size())
                                                : path.substr(prefix.size(), slash + 1 - prefix.size()));
    }
    out.assign(found.begin(), found.end());
}

int cmnd_class::add_cmd(const std::string& path, const std::string& description)
{
    int number = int(paths.size());
    names.push_back("DYNAMIC");
    paths.push_back(path);
    descriptions.push_back(description);
    types.push_back(2);
    return number;
}

int get_plane_focus() { return fp; }
void set_plane_focus(int plane) { fp = plane; }
