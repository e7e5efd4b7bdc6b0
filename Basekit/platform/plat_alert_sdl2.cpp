// plat_alert_sdl2: the SDL2 backend of the stop alert. Implements
// PLAT_stop_alert with SDL_ShowSimpleMessageBox; when SDL cannot show one (no
// display, the offscreen driver) the texts go to standard error instead.
// Leaves out: icons and custom buttons (the message box's own are used).
#include "plat_alert.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

static bool display_may_exist()
{
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) return false;
    return getenv("DISPLAY") != nullptr || getenv("WAYLAND_DISPLAY") != nullptr;
}

void PLAT_stop_alert(const std::string& error, const std::string& explanation)
{
    std::fprintf(stderr, "Skyrova: %s\n%s\n", error.c_str(), explanation.c_str());
    std::fflush(stderr);
    if (!display_may_exist()) return;
    std::string text = error + "\n\n" + explanation;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Skyrova", text.c_str(), nullptr);
}
