// TEX_bind: the texture-binding cache and the texture environments. Binds a
// GL texture name on one of the texture units 0 to 7 and sets the unit's
// environment from a small mode number (0 modulate, 24 bind only, 1, 2 and
// 10 to 23 combiner recipes, anything else a GL environment mode), issuing
// GL calls only for what differs from what the unit last got.
// Owns: the per-unit cache, the statistic "perf/kill_tex" (gKillTex), and
// texGL, the texture calls of GL as one replaceable table (the texture
// manager uploads through it too, and tests count calls through it).
// Depends on: GL, glExt.combine_avail, ren.tex_units, UTL_stat.
// Does not: notice bindings or environments changed by other code, or a new
// context: such code calls TEX_reset_bind.
// Threads: main thread (the one with the GL context) only; no lock.
#pragma once

#include <GL/gl.h>

#include "UTL_stat.h"

// The GL calls of the texture code. Every member starts as the real GL
// function; TEX_gl_restore puts them back after a test replaced some.
struct TEX_gl_procs {
    void (*BindTexture)(GLenum target, GLuint name);
    void (*ActiveTexture)(GLenum unit);
    void (*TexEnvi)(GLenum target, GLenum pname, GLint value);
    void (*TexEnvf)(GLenum target, GLenum pname, GLfloat value);
    void (*TexEnvfv)(GLenum target, GLenum pname, const GLfloat* values);
    void (*TexParameteri)(GLenum target, GLenum pname, GLint value);
    void (*TexParameterf)(GLenum target, GLenum pname, GLfloat value);
    void (*TexImage2D)(GLenum target, GLint level, GLint internal_format, GLsizei w, GLsizei h, GLint border,
                       GLenum format, GLenum type, const void* data);
    void (*TexSubImage2D)(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                          GLenum type, const void* data);
    void (*CompressedTexImage2D)(GLenum target, GLint level, GLenum format, GLsizei w, GLsizei h, GLint border,
                                 GLsizei bytes, const void* data);
    void (*CompressedTexSubImage2D)(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                                    GLenum format, GLsizei bytes, const void* data);
    void (*DeleteTextures)(GLsizei n, const GLuint* names);
    void (*GetIntegerv)(GLenum pname, GLint* out);
    void (*GetTexLevelParameteriv)(GLenum target, GLint level, GLenum pname, GLint* out);
    void (*PixelStorei)(GLenum pname, GLint value);
    void (*Enable)(GLenum cap);
    void (*Disable)(GLenum cap);
};
extern TEX_gl_procs texGL;
void TEX_gl_restore();

// While its value is not 0 every texture but 388 binds as the blank 925.
extern UTL_stat gKillTex;

// Binds GL texture `name` on `unit` (0..7, another unit is a fatal alert: a
// wrong call) with environment `mode`; unit 0 is the active unit afterwards.
void TEX_bind_ref(int name, int unit, int mode);
// Forgets what every unit holds, so the next bind on it reaches GL.
void TEX_reset_bind();
// Deletes GL texture `name` and forgets it on every unit that held it: GL
// binds 0 there, so a later bind of a texture made again under that name
// must reach GL.
void TEX_delete_texture(GLuint name);
// Sets the constant colour of a usable unit to (level, level, level, level),
// which recipe 21 blends by; units beyond ren.tex_units are ignored.
void TEX_set_blend_level(int unit, float level);
