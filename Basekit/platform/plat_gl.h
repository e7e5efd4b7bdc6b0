// plat_gl: where GL entry points come from. Every GL function the drawing
// layer calls through a pointer (the extension entry points and the few core
// calls the state cache and the capability check make) is looked up by name
// through the current loader: by default the window backend's lookup
// (SDL_GL_GetProcAddress), or one a test installs to fake a driver and to
// count calls.
// Owns: the current loader (a function pointer). Depends on: the window
// backend. Does not: cache results (callers keep their own tables).
// Threads: look-ups on any thread; replace the loader only on the main
// thread while no other thread draws.
#pragma once

// A GL function as the loader returns it; callers cast it to its real type.
typedef void (*PLAT_gl_proc)(void);

// Finds a GL function by name; null when the implementation has none.
typedef PLAT_gl_proc (*PLAT_gl_loader)(const char* name);

// The function of that name through the current loader; null for a null or
// empty name.
PLAT_gl_proc PLAT_gl_get_proc(const char* name);

// Replace the loader (tests); null restores the backend's lookup.
void PLAT_gl_set_loader(PLAT_gl_loader loader);

// The backend's own lookup, for a test loader that wraps the real driver.
PLAT_gl_proc PLAT_gl_backend_proc(const char* name);
