// plat_dialog_sdl2: the SDL2 backend of the message boxes. Implements
// PLAT_message_box with SDL_ShowMessageBox; with no display (or the
// offscreen driver) the text goes to standard error and no button counts
// as pressed.
// Leaves out: icons beyond SDL's error and warning kinds.
#include "plat_dialog.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

static PLAT_message_box_hook g_box_hook = nullptr;  // answers instead of the user while set

void PLAT_set_message_box_hook(PLAT_message_box_hook hook) { g_box_hook = hook; }

// NOTE: SDL would try an X11 box even under the offscreen driver.
static bool can_show_box()
{
    const char* driver = getenv("SDL_VIDEODRIVER");
    const std::string name = driver ? driver : "";
    if (name == "offscreen" || name == "dummy") return false;
    return getenv("DISPLAY") != nullptr || getenv("WAYLAND_DISPLAY") != nullptr;
}

int PLAT_message_box(int kind, const std::string& text, const std::vector<std::string>& buttons)
{
    if (buttons.empty()) return -1;
    if (g_box_hook) return g_box_hook(kind, text, buttons);
    if (!can_show_box()) {
        std::fprintf(stderr, "Skyrova: %s\n", text.c_str());
        std::fflush(stderr);
        return -1;
    }
    std::vector<SDL_MessageBoxButtonData> data(buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        data[i].flags = 0;
        if (i == 0) data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i + 1 == buttons.size()) data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data[i].buttonid = int(i);
        data[i].text = buttons[i].c_str();
    }
    SDL_MessageBoxData box = {};
    box.flags = kind == plat_box_stop ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
    box.title = "Skyrova";
    box.message = text.c_str();
    box.numbuttons = int(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        std::fprintf(stderr, "Skyrova: %s\n", text.c_str());
        return -1;
    }
    return pressed;
}
