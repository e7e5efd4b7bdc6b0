// shell_start: how a helper program starts the application shell as the
// installer does: its artwork registered at start-up, the alert button
// labelled.
#pragma once

#include "bk_globals.h"
#include "bk_init.h"
#include "ins_art.h"

inline void helper_register_artwork()
{
    recall_ins_texes();
    ins_art_read_colours();
}

inline void helper_start_shell(int argc, char** argv)
{
    MACIBM_program_hooks hooks;
    hooks.artwork = helper_register_artwork;
    MACIBM_install_hooks(hooks);
    MACIBM_init(argc, argv);
    stls[603] = "OK";
}
