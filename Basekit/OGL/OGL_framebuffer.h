// OGL_framebuffer: renders into a texture of the texture manager. Between
// begin_render and end_render all drawing lands in a texture of a given
// size: through a GL framebuffer object with a depth buffer when the driver
// has them and the caller asks for one, else in the window's back buffer,
// whose lower-left corner end_render copies into the texture. While
// rendering, the window record mnw describes a window of the texture's size
// (ortho rectangle, width, height, no horizontal layout offset), so the
// 2-D viewport set-up fits the texture; end_render puts the old values back.
// Owns: nothing it deletes (the texture is the manager's, the framebuffer
// and renderbuffer names are the fixed fbo_id values), and the statistic
// "fbo/flush_per_frame". Depends on: glExt (framebuffer entry points and
// flag), the texture manager through OGL_texbind's door (load, bind, sizes,
// the binding cache), the scratch image, the state cache, mnw, the alert
// channel.
// Does not: set the viewport or clear (the caller does after begin_render).
// Threads: main thread only, with the GL context current.
#pragma once

#include "UTL_stat.h"

// Fixed GL names, each naming one framebuffer object and its depth
// renderbuffer; far above the names glGen* hands out first.
enum fbo_id {
    fbo_offscreen_1 = 7001,
    fbo_offscreen_2 = 7002,
    fbo_offscreen_3 = 7003,
    fbo_offscreen_4 = 7004,
};

class OGL_framebuffer {
public:
    OGL_framebuffer(int texture_ref, fbo_id name, int load_flags, int width, int height);

    // The next begin_render renders at this size.
    void set_render_size(int width, int height);
    // Redirects drawing into the texture: through the framebuffer object
    // when use_fbo is non-zero and glExt.framebuf_avail is on, else into the
    // back buffer. An incomplete framebuffer is a fatal alert.
    void begin_render(int use_fbo);
    // Completes the texture and restores the window record.
    void end_render();

    fbo_id fbo;             // framebuffer object and depth renderbuffer name
    int    prev_fbo = 0;    // framebuffer binding found at begin_render (object path)
    int    use_fbo = 0;     // argument of the last begin_render
    int    tex_ref;         // texture ref receiving the image
    int    tex_flags;       // its load flags
    int    render_dx, render_dy;  // requested texture size, px
    int    cur_dx = 0, cur_dy = 0;  // size of the current rendering, px
    float  saved_ortho[4] = {0, 0, 0, 0};  // mnw ortho left, bottom, right, top before rendering
    float  saved_margin_x = 0;             // mnw horizontal layout offset before rendering
    float  saved_w = 0, saved_h = 0;       // mnw window width and height before rendering
    bool   saved_discard = false;          // the frame was not being rasterised before rendering

private:
    bool object_path() const;
    void attach_object();
    void save_and_describe_texture();
};

// end_render calls ("fbo/flush_per_frame").
extern UTL_stat g_fbo_flushes;
