// OGL_texbind: the one door through which the drawing calls bind a texture
// ref. A texture ref is also the GL texture name, so until the texture
// manager exists the default binder binds the name directly on the given
// unit; the texture manager installs its own binder (its reference table and
// binding cache) with OGL_set_tex_binder, and the drawing calls need not
// change.
// Owns: the current binder. Depends on: GL. Does not: load textures.
// Threads: main thread only (it calls GL).
#pragma once

// Binds texture ref `ref` on texture unit `unit` (0-based) with the
// texture-environment mode `env_mode` (0 modulate; 17 the sprite mode).
typedef void (*OGL_tex_binder)(int ref, int unit, int env_mode);

void OGL_bind_tex(int ref, int unit, int env_mode);

// Install a binder; null restores the default one.
void OGL_set_tex_binder(OGL_tex_binder binder);
