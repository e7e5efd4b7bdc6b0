// UTL_remote_cmd: named debugging commands with a numeric id and a callback,
// kept in a list so that a debugging console can run one by id. Each id is
// fixed by the owner when it defines its command, so the ids do not depend
// on the order in which the program's files are initialised.
// Owns: the command list. Depends on nothing.
// Threads: commands register during static initialisation; invoke from the
// main thread.
#pragma once

// The ids of the system's commands.
enum UTL_remote_cmd_id {
    remote_cmd_reload_shaders = 1,  // "Reload Pixel Shaders..."
    remote_cmd_dump_memory = 2,     // "Dump Memory Info"
};

class UTL_remote_cmd {
public:
    typedef void (*callback_fn)();

    UTL_remote_cmd(int id, const char* name, callback_fn callback);
    ~UTL_remote_cmd() {}

    static void init_remote_cmds();
    // Runs the callback of the newest command with this id; nothing when
    // none has it. data is not used.
    static void invoke(void* data, int id);
    static void publish() {}
    // The command with this id, or null.
    static const UTL_remote_cmd* find(int id);

    UTL_remote_cmd* next_cmd;  // list link, newest first
    callback_fn     callback;
    const char*     name;      // not owned
    int             id;

    static UTL_remote_cmd* cmd_list;  // head of the list
};
