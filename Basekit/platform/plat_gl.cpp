// plat_gl: the replaceable GL entry-point loader.
#include "plat_gl.h"

// [SECTION] state
static PLAT_gl_loader g_loader = nullptr;  // null: the backend's lookup

// [SECTION] public
PLAT_gl_proc PLAT_gl_get_proc(const char* name)
{
    if (!name || !*name) return nullptr;
    return g_loader ? g_loader(name) : PLAT_gl_backend_proc(name);
}

void PLAT_gl_set_loader(PLAT_gl_loader loader) { g_loader = loader; }
