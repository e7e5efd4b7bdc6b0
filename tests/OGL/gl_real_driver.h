// gl_real_driver: the capability record filled from the real driver of a
// test context, and a loader that wraps the real driver while replacing
// the entry points a test names, so a fault (a failed map, an incomplete
// framebuffer, a driver without framebuffer objects) can be staged on real
// GL.
#pragma once

#include <map>
#include <string>

#include "OGL_extensions.h"
#include "plat_gl.h"
#include "test_support.h"

namespace gl_real {

// Entry points a test replaces; a null value makes the driver lack it.
inline std::map<std::string, PLAT_gl_proc>& overrides()
{
    static std::map<std::string, PLAT_gl_proc> o;
    return o;
}

inline PLAT_gl_proc wrapped_lookup(const char* name)
{
    auto it = overrides().find(name);
    if (it != overrides().end()) return it->second;
    return PLAT_gl_backend_proc(name);
}

// Detects the capabilities of the current context through the wrapping
// loader (its log lines are swallowed). Call after the context is made.
inline void detect(const std::map<std::string, PLAT_gl_proc>& replaced = {})
{
    overrides() = replaced;
    PLAT_gl_set_loader(wrapped_lookup);
    sky_test::LogCapture quiet;
    glExt = OGL_extensions();
    glExt.init_entry_points();
    glExt.init_extensions();
}

// Puts the backend's own loader back (the context fixture resets glExt).
struct Restore {
    ~Restore()
    {
        PLAT_gl_set_loader(nullptr);
        overrides().clear();
    }
};

template <class F> PLAT_gl_proc as_proc(F f) { return reinterpret_cast<PLAT_gl_proc>(f); }

}  // namespace gl_real
