// tex_gl_seam: the texture calls of GL replaced by recorders, so tests of
// the binding cache and the texture manager see every call, in order, as a
// short line ("bind 388", "envi MODE MODULATE", "image 0 256x64"), with no
// context. Queries answer from a table the test may change.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <map>
#include <string>
#include <vector>

#include "TEX_bind.h"

namespace tex_seam {

// Stands in for GL's texture calls: the functions below turn a call into one short line, or one
// per deleted name, and append it to a single shared Recorder, while queries are answered without
// a line. Installed puts them into the texGL table, starts with a fresh Recorder and an empty
// binding cache, and restores GL at the end. Tests make their calls in between and read the lines
// through rec(). Arguments that a line leaves out, such as targets, formats and pixels, cannot be
// checked by a test.
struct Recorder {
    std::vector<std::string> calls;
    // Answers for get_integerv; an enum that is not in the table answers 0. Changes last until the
    // next Installed replaces the Recorder.
    std::map<GLenum, GLint> ints = {{GL_MAX_TEXTURE_SIZE, 2048}, {GL_UNPACK_ALIGNMENT, 4}};

    // Calls that begin with prefix.
    int count(const std::string& prefix) const
    {
        int n = 0;
        // A plain prefix match: "bind 4" counts "bind 42" too, and an empty prefix counts every
        // line.
        for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    std::vector<std::string> matching(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
};

inline Recorder& rec()
{
    // One object for the whole program, since the function is inline, and made on first use.
    // Nothing locks it.
    static Recorder r;
    return r;
}

inline std::string name(GLenum e)
{
    static const std::map<GLenum, std::string> names = {
        {GL_TEXTURE_ENV_MODE, "MODE"}, {GL_MODULATE, "MODULATE"}, {GL_COMBINE, "COMBINE"},
        {GL_REPLACE, "REPLACE"}, {GL_ADD, "ADD"}, {GL_INTERPOLATE, "INTERPOLATE"},
        {GL_COMBINE_RGB, "RGB"}, {GL_COMBINE_ALPHA, "ALPHA"}, {GL_ALPHA_SCALE, "SCALE"},
        {GL_SOURCE0_RGB, "S0RGB"}, {GL_SOURCE1_RGB, "S1RGB"}, {GL_SOURCE2_RGB, "S2RGB"},
        {GL_OPERAND0_RGB, "O0RGB"}, {GL_OPERAND1_RGB, "O1RGB"}, {GL_OPERAND2_RGB, "O2RGB"},
        {GL_SOURCE0_ALPHA, "S0A"}, {GL_OPERAND0_ALPHA, "O0A"}, {GL_TEXTURE_ENV_COLOR, "COLOR"},
        {GL_TEXTURE_WRAP_S, "WRAP_S"}, {GL_TEXTURE_WRAP_T, "WRAP_T"}, {GL_REPEAT, "REPEAT"},
        {GL_CLAMP_TO_EDGE, "CLAMP_TO_EDGE"}, {GL_CLAMP, "CLAMP"}, {GL_TEXTURE_MIN_FILTER, "MIN"},
        {GL_TEXTURE_MAG_FILTER, "MAG"}, {GL_NEAREST, "NEAREST"}, {GL_LINEAR, "LINEAR"},
        {GL_LINEAR_MIPMAP_LINEAR, "TRILINEAR"}, {GL_GENERATE_MIPMAP, "GENERATE_MIPMAP"},
        {GL_UNPACK_ALIGNMENT, "UNPACK_ALIGNMENT"}, {GL_TEXTURE_2D, "TEXTURE_2D"},
        {GL_TEXTURE_MAX_ANISOTROPY_EXT, "ANISO"}, {GL_PREVIOUS, "PREV"}, {GL_TEXTURE, "TEX"},
        {GL_CONSTANT, "CONST"}, {GL_PRIMARY_COLOR, "PRIM"}, {GL_SRC_COLOR, "C"}, {GL_SRC_ALPHA, "A"}, {GL_ONE_MINUS_SRC_ALPHA, "1-A"},
        {GL_SOURCE1_ALPHA, "S1A"}, {GL_OPERAND1_ALPHA, "O1A"}, {GL_SUBTRACT, "SUBTRACT"},
        {GL_TEXTURE_COMPARE_MODE, "COMPARE_MODE"}, {GL_TEXTURE_COMPARE_FUNC, "COMPARE_FUNC"},
        {GL_COMPARE_R_TO_TEXTURE, "R_TO_TEXTURE"}, {GL_LEQUAL, "LEQUAL"},
    };
    // An enum without an entry is written in decimal, which is how mode value 17 becomes "envi
    // MODE 17".
    auto it = names.find(e);
    return it != names.end() ? it->second : std::to_string(e);
}

inline std::string num(float v)
{
    // Whole values lose their decimals: 1.0 gives "1", 0.5 gives "0.500000". The value must fit an
    // int for the conversion to be defined.
    const int i = int(v);
    return float(i) == v ? std::to_string(i) : std::to_string(v);
}

inline void bind(GLenum, GLuint n) { rec().calls.push_back("bind " + std::to_string(n)); }
inline void active(GLenum u) { rec().calls.push_back("active " + std::to_string(int(u - GL_TEXTURE0))); }
inline void envi(GLenum, GLenum p, GLint v) { rec().calls.push_back("envi " + name(p) + " " + name(GLenum(v))); }
inline void envf(GLenum, GLenum p, GLfloat v)
{
    // The alpha scale is an amount and is written as a number. Other values are enums passed as
    // floats; they are small enough for a float to hold exactly, so the cast back finds the name.
    rec().calls.push_back("envf " + name(p) + " " + (p == GL_ALPHA_SCALE ? num(v) : name(GLenum(v))));
}
// Only the first component is written, so colours that differ in the other three give the same
// line.
inline void envfv(GLenum, GLenum p, const GLfloat* v) { rec().calls.push_back("envfv " + name(p) + " " + num(v[0])); }
inline void parami(GLenum, GLenum p, GLint v) { rec().calls.push_back("param " + name(p) + " " + name(GLenum(v))); }
inline void paramf(GLenum, GLenum p, GLfloat v) { rec().calls.push_back("paramf " + name(p) + " " + num(v)); }
inline std::string size(GLint level, GLsizei w, GLsizei h)
{
    return std::to_string(level) + " " + std::to_string(w) + "x" + std::to_string(h);
}
inline void image(GLenum, GLint level, GLint, GLsizei w, GLsizei h, GLint, GLenum, GLenum, const void*)
{
    rec().calls.push_back("image " + size(level, w, h));
}
inline void sub(GLenum, GLint level, GLint, GLint, GLsizei w, GLsizei h, GLenum, GLenum, const void*)
{
    rec().calls.push_back("sub " + size(level, w, h));
}
inline void cimage(GLenum, GLint level, GLenum, GLsizei w, GLsizei h, GLint, GLsizei, const void*)
{
    rec().calls.push_back("cimage " + size(level, w, h));
}
inline void csub(GLenum, GLint level, GLint, GLint, GLsizei w, GLsizei h, GLenum, GLsizei, const void*)
{
    rec().calls.push_back("csub " + size(level, w, h));
}
inline void del(GLsizei n, const GLuint* names)
{
    // One line per name, so deleting three textures in one call records three lines, and n = 0
    // records none.
    for (GLsizei i = 0; i < n; ++i) rec().calls.push_back("delete " + std::to_string(names[i]));
}
inline void get_integerv(GLenum p, GLint* out)
{
    auto it = rec().ints.find(p);
    *out = it == rec().ints.end() ? 0 : it->second;
}
inline void get_level(GLenum, GLint, GLenum, GLint* out) { *out = 0; }
inline void store(GLenum p, GLint v) { rec().calls.push_back("store " + name(p) + " " + std::to_string(v)); }
inline void enable(GLenum c) { rec().calls.push_back("enable " + name(c)); }
inline void disable(GLenum c) { rec().calls.push_back("disable " + name(c)); }

// Replaces the GL texture calls for one test; the real ones come back after.
class Installed {
public:
    Installed()
    {
        rec() = Recorder();
        // Filled by position. envi and parami have the same signature, as do enable and disable,
        // so swapping such a pair would still compile and record wrong lines.
        texGL = TEX_gl_procs{bind,  active, envi,   envf,  envfv,        parami,    paramf, image, sub,
                             cimage, csub,  del,    get_integerv, get_level, store,  enable, disable};
        // Forgets binds made before the recorders came in; a remembered one would make the next
        // bind skip its call.
        TEX_reset_bind();
    }
    ~Installed()
    {
        TEX_gl_restore();
        // The cache now describes binds that only the recorders saw. Kept, it could make a later
        // bind skip a call that real GL needs.
        TEX_reset_bind();
    }
    // A copy's destructor would restore GL while the first object is still in use.
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
    // Empties the lines alone; the query answers and the binding cache stay as they are.
    void clear() { rec().calls.clear(); }
};

}  // namespace tex_seam
