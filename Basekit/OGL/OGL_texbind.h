// OGL_texbind: the one door through which the drawing calls and the
// framebuffer reach the texture manager, which lies above them. The manager
// installs its side (OGL_set_tex_manager, through the shell's start-up):
// binding a ref through its reference table and binding cache, its loaded
// sizes, loading from the scratch image, forgetting the binding cache. A
// test may install its own binder with OGL_set_tex_binder to see what the
// drawing calls bind.
// Owns: the installed manager side and the test binder. Does not: load or
// bind textures itself.
// Threads: main thread only (it calls GL).
#pragma once

// Binds texture ref `ref` on texture unit `unit` (0-based) with the
// texture-environment mode `env_mode` (0 modulate; 17 the sprite mode).
typedef void (*OGL_tex_binder)(int ref, int unit, int env_mode);

// The texture manager's side.
struct OGL_tex_manager {
    OGL_tex_binder bind;
    // True when ref is loaded at w x h texels.
    bool (*loaded_at)(int ref, int w, int h);
    // Loads ref from the scratch image (scratch_dx x scratch_dy) with the
    // manager's load flags; name as the manager's texture name.
    void (*load_from_scratch)(int ref, int flags, const char* name);
    // Forgets which texture each unit has bound (after binding behind the
    // manager's back).
    void (*forget_binds)();
};
void OGL_set_tex_manager(const OGL_tex_manager* manager);
// The installed side; null, after reporting the missing hook, when none is.
const OGL_tex_manager* OGL_tex_manager_side();

void OGL_bind_tex(int ref, int unit, int env_mode);

// Install a binder; null restores the texture manager's.
void OGL_set_tex_binder(OGL_tex_binder binder);
