// OGL_texbind: the one door through which the drawing calls bind a texture
// ref. The default binder is the texture manager's tman_class::bind_ref (its
// reference table and binding cache); a test may install its own binder with
// OGL_set_tex_binder to see what the drawing calls bind.
// Owns: the current binder. Depends on: the texture manager. Does not: load
// textures.
// Threads: main thread only (it calls GL).
#pragma once

// Binds texture ref `ref` on texture unit `unit` (0-based) with the
// texture-environment mode `env_mode` (0 modulate; 17 the sprite mode).
typedef void (*OGL_tex_binder)(int ref, int unit, int env_mode);

void OGL_bind_tex(int ref, int unit, int env_mode);

// Install a binder; null restores the default one.
void OGL_set_tex_binder(OGL_tex_binder binder);
