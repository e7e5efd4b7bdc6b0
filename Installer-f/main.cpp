// main: the installer's entry point. Until the installer screen exists the
// program starts the shell (log, window, GL, workers, artwork), runs frames
// of an empty screen until the user closes the window, and shuts down.
#include "bk_event.h"
#include "bk_finishup.h"
#include "bk_globals.h"
#include "bk_init.h"
#include "ins_art.h"
#include "oglp.h"

// The embedded artwork as textures, and the interface colours taken from
// the interface sheet it leaves in the scratch image.
static void register_artwork()
{
    recall_ins_texes();
    ins_art_read_colours();
}

static void empty_screen() { OGL_plot_back_col(); }

int main(int argc, char** argv)
{
    MACIBM_set_artwork_step(register_artwork);
    MACIBM_init(argc, argv);
    stls[603] = "OK";
    MACIBM_set_app_update(empty_screen);
    while (!app_done) MACIBM_event_proc();
    MACIBM_finishup(1);
    return 0;
}
