// fake_gl: a driver made of plain functions, installed through the GL loader
// seam. It answers the identification strings and limits a test sets, lacks
// the entry points a test names, and records every state call the state
// cache makes, so tests can check the exact calls without a real context.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "OGL_extensions.h"
#include "OGL_state.h"
#include "bk_globals.h"
#include "plat_gl.h"

namespace fake_gl {

struct Driver {
    const char* vendor = "Fake Vendor";
    const char* renderer = "Fake Renderer";
    const char* version = "2.1";
    const char* extensions = "";
    const char* glsl_version = "1.20";
    std::map<GLenum, GLint> ints;          // glGetIntegerv answers
    std::map<GLenum, GLfloat> floats;      // glGetFloatv answers
    GLint fprog_native = 200, vprog_native = 200;  // glGetProgramivARB answers, by target
    std::set<std::string> missing;         // names the driver lacks
    std::set<GLenum> enabled;              // capabilities glIsEnabled reports
    std::vector<std::string> calls;        // state calls, in order
};

inline Driver& driver()
{
    static Driver d;
    return d;
}

inline std::string cap_name(GLenum cap)
{
    switch (cap) {
        case GL_FOG: return "FOG";
        case GL_TEXTURE_2D: return "TEXTURE_2D";
        case GL_LIGHTING: return "LIGHTING";
        case GL_LIGHT0: return "LIGHT0";
        case GL_BLEND: return "BLEND";
        case GL_ALPHA_TEST: return "ALPHA_TEST";
        case GL_DEPTH_TEST: return "DEPTH_TEST";
        default: return std::to_string(cap);
    }
}

inline void APIENTRY enable(GLenum cap) { driver().calls.push_back("enable " + cap_name(cap)); }
inline void APIENTRY disable(GLenum cap) { driver().calls.push_back("disable " + cap_name(cap)); }
inline GLboolean APIENTRY is_enabled(GLenum cap) { return driver().enabled.count(cap) ? GL_TRUE : GL_FALSE; }
inline void APIENTRY depth_mask(GLboolean on) { driver().calls.push_back(on ? "depthmask on" : "depthmask off"); }
inline void APIENTRY active_texture(GLenum unit)
{
    driver().calls.push_back("active " + std::to_string(int(unit - GL_TEXTURE0)));
}
inline void APIENTRY bind_buffer(GLenum target, GLuint name)
{
    driver().calls.push_back(std::string(target == GL_ARRAY_BUFFER_ARB ? "bind array " : "bind index ") +
                             std::to_string(name));
}

inline const GLubyte* APIENTRY get_string(GLenum name)
{
    const Driver& d = driver();
    const char* s = nullptr;
    switch (name) {
        case GL_VENDOR: s = d.vendor; break;
        case GL_RENDERER: s = d.renderer; break;
        case GL_VERSION: s = d.version; break;
        case GL_EXTENSIONS: s = d.extensions; break;
        case GL_SHADING_LANGUAGE_VERSION_ARB: s = d.glsl_version; break;
        default: break;
    }
    return reinterpret_cast<const GLubyte*>(s);
}

inline void APIENTRY get_integerv(GLenum name, GLint* out)
{
    auto it = driver().ints.find(name);
    *out = it == driver().ints.end() ? 0 : it->second;
}

inline void APIENTRY get_floatv(GLenum name, GLfloat* out)
{
    auto it = driver().floats.find(name);
    out[0] = it == driver().floats.end() ? 0 : it->second;
    if (name == GL_POINT_SIZE_RANGE) {
        out[0] = 1;
        out[1] = it == driver().floats.end() ? 0 : it->second;
    }
}

// Fragment programs answer their native instructions and then 11, 12 and 13
// for the ALU, texture and indirection limits; vertex programs their native
// instructions.
inline void APIENTRY get_programiv(GLenum target, GLenum pname, GLint* out)
{
    const Driver& d = driver();
    const bool fragment = target == GL_FRAGMENT_PROGRAM_ARB;
    switch (pname) {
        case GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB: *out = fragment ? d.fprog_native : d.vprog_native; break;
        case GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB: *out = 11; break;
        case GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB: *out = 12; break;
        case GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB: *out = 13; break;
        default: *out = 0; break;
    }
}

inline void APIENTRY any_other_function() {}

inline PLAT_gl_proc lookup(const char* name)
{
    const std::string n = name;
    if (driver().missing.count(n)) return nullptr;
    static const std::map<std::string, PLAT_gl_proc> known = {
        {"glEnable", reinterpret_cast<PLAT_gl_proc>(enable)},
        {"glDisable", reinterpret_cast<PLAT_gl_proc>(disable)},
        {"glIsEnabled", reinterpret_cast<PLAT_gl_proc>(is_enabled)},
        {"glDepthMask", reinterpret_cast<PLAT_gl_proc>(depth_mask)},
        {"glActiveTextureARB", reinterpret_cast<PLAT_gl_proc>(active_texture)},
        {"glBindBufferARB", reinterpret_cast<PLAT_gl_proc>(bind_buffer)},
        {"glGetString", reinterpret_cast<PLAT_gl_proc>(get_string)},
        {"glGetIntegerv", reinterpret_cast<PLAT_gl_proc>(get_integerv)},
        {"glGetFloatv", reinterpret_cast<PLAT_gl_proc>(get_floatv)},
        {"glGetProgramivARB", reinterpret_cast<PLAT_gl_proc>(get_programiv)},
    };
    auto it = known.find(n);
    return it != known.end() ? it->second : any_other_function;
}

// Installs the fake driver for one test: a fresh driver, glExt and caches
// as at program start; the real loader comes back afterwards.
class Installed {
public:
    Installed()
    {
        driver() = Driver();
        PLAT_gl_set_loader(lookup);
        glExt = OGL_extensions();
        glExt.init_entry_points();
        OGL_state_reset_for_tests();
    }
    ~Installed()
    {
        PLAT_gl_set_loader(nullptr);
        glExt = OGL_extensions();
        glCore = OGL_core_procs();
        OGL_state_reset_for_tests();
    }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
};

}  // namespace fake_gl
