// cmnd: the command table, named commands that key bindings trigger and
// that are listed by path like files in folders. Command 0
// "sim/operation/none" always exists and is the answer of a failed lookup.
// Owns: the global cmnd and the plane focus fp. Depends on nothing.
// Threads: main thread only.
#pragma once

#include <string>
#include <vector>

// The built-in table's row: name, path, description, type, default key
// value and flags (the key bindings reset to them).
struct default_command {
    const char* name;
    const char* path;
    const char* description;
    int         type;
    int         key;
    int         flags;
};
extern const default_command default_commands[1];

class cmnd_class {
public:
    cmnd_class();

    int get_cmnd_by_name(const std::string& path) const;
    void get_cmds_in_path(const std::string& prefix, std::vector<std::string>& out) const;
    int add_cmd(const std::string& path, const std::string& description);

    // Pressing and releasing are hooks with no effect in this program.
    void press_one(int) {}
    void release_one(int) {}
    void press_always(int) {}
    void single_press(int) {}

    std::vector<std::string> names;         // "DYNAMIC" for commands added at run time
    std::vector<std::string> paths;         // the public identity, e.g. "sim/operation/none"
    std::vector<std::string> descriptions;  // one line each
    std::vector<int>         types;         // 3 built-in, 2 added at run time
};

extern cmnd_class cmnd;

int get_plane_focus();
void set_plane_focus(int plane);
