// UTL_remote_cmd: the command list.
#include "UTL_remote_cmd.h"

// [SECTION] globals
// Constant-initialised, so commands defined in any file may register before
// this file's own initialisation has run.
UTL_remote_cmd* UTL_remote_cmd::cmd_list = nullptr;
static int inited = 0;  // set by init_remote_cmds

// [SECTION] commands
UTL_remote_cmd::UTL_remote_cmd(int cmd_id, const char* cmd_name, callback_fn cmd_callback)
    : next_cmd(cmd_list), callback(cmd_callback), name(cmd_name), id(cmd_id)
{
    cmd_list = this;
}

void UTL_remote_cmd::init_remote_cmds() { inited = 1; }

const UTL_remote_cmd* UTL_remote_cmd::find(int wanted)
{
    for (const UTL_remote_cmd* c = cmd_list; c; c = c->next_cmd)
        if (c->id == wanted) return c;
    return nullptr;
}

void UTL_remote_cmd::invoke(void*, int wanted)
{
    const UTL_remote_cmd* c = find(wanted);
    if (c && c->callback) c->callback();
}
