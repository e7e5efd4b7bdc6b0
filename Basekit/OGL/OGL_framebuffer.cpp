// OGL_framebuffer: rendering into a texture.
#include "OGL_framebuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

#include "OGL_extensions.h"
#include "OGL_record.h"
#include "OGL_state.h"
#include "OGL_texbind.h"
#include "bk_alert.h"
#include "bk_globals.h"

// [SECTION] globals
UTL_stat g_fbo_flushes("fbo/flush_per_frame", stat_per_frame, 0);

// [SECTION] internal helpers
// True when the texture is loaded at w x h texels.
static bool texture_in_place(int ref, int w, int h)
{
    // Without a manager this answers false, so begin_render takes the make path on every call, and
    // make_texture then does nothing.
    const OGL_tex_manager* manager = OGL_tex_manager_side();
    return manager && manager->loaded_at(ref, w, h);
}

// Makes the texture at w x h from the scratch image (its contents are then
// drawn over).
static void make_texture(int ref, int flags, int w, int h, const char* name)
{
    // The scratch size must be set before the load, which is passed no width or height of its own.
    scratch_dx = w;
    scratch_dy = h;
    if (const OGL_tex_manager* manager = OGL_tex_manager_side()) manager->load_from_scratch(ref, flags, name);
}

static void bind_texture(int ref)
{
    if (const OGL_tex_manager* manager = OGL_tex_manager_side()) manager->bind(ref, 0, 0);
}

static void forget_binds()
{
    if (const OGL_tex_manager* manager = OGL_tex_manager_side()) manager->forget_binds();
}

// The low three bits of the flags hold the format, and 6 means depth: 0x10E & 7 is 6, while 0x107
// & 7 is 7. Higher bits do not affect the answer.
static bool is_depth_format(int flags) { return (flags & 7) == 6; }

// [SECTION] object
OGL_framebuffer::OGL_framebuffer(int texture_ref, fbo_id name, int load_flags, int width, int height)
    : fbo(name), tex_ref(texture_ref), tex_flags(load_flags), render_dx(width), render_dy(height)
{
}

// Takes effect at the next begin_render, which finds the texture at another size and makes it
// again. A pass already begun keeps its size in cur_dx and cur_dy.
void OGL_framebuffer::set_render_size(int width, int height)
{
    render_dx = width;
    render_dy = height;
}

// end_render asks this again, so use_fbo must not change between begin_render and end_render, or
// the pass would finish on the other path.
bool OGL_framebuffer::object_path() const { return use_fbo != 0 && glExt.framebuf_avail; }

// [SECTION] begin
void OGL_framebuffer::attach_object()
{
    // Needs this object's framebuffer already bound, because the attachments and the draw and read
    // buffers set below belong to whichever one is bound.
    make_texture(tex_ref, tex_flags | 0x100 | 0x400 | 0x1000, render_dx, render_dy, "scratch_array-fbo");
    if (is_depth_format(tex_flags)) {
        // A depth texture leaves no colour attachment, and the EXT rules count a framebuffer as
        // incomplete if its draw or read buffer names a missing one.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, GLuint(tex_ref),
                                        0);
    } else {
        glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, GLuint(tex_ref),
                                        0);
        // The renderbuffer reuses the number in fbo; GL keeps framebuffer and renderbuffer names
        // apart, so they do not clash. Its storage must match the texture's size, as the EXT rules
        // want equal attachment sizes.
        glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, fbo);
        glExt.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, render_dx, render_dy);
        glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        glExt.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, fbo);
    }
    const GLenum status = glExt.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) return;
    // The earlier binding comes back first, so the alert draws on screen.
    glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(prev_fbo));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", double(status));
    stl_global = buf;
    MACIBM_ALERT(0, "ERROR: incomplete framebuffer.", stl_global, "", "", t_exit);
}

void OGL_framebuffer::save_and_describe_texture()
{
    // One set of saved values per object, so a second begin_render on it before end_render would
    // overwrite the real window's values.
    saved_ortho[0] = mnw.ortho_l;
    saved_ortho[1] = mnw.ortho_b;
    saved_ortho[2] = mnw.ortho_r;
    saved_ortho[3] = mnw.ortho_t;
    saved_margin_x = mnw.margin_x;
    saved_w = float(mnw.window_w);
    saved_h = float(mnw.window_h);
    mnw.ortho_l = 0;
    mnw.ortho_b = 0;
    mnw.ortho_r = float(cur_dx);
    mnw.ortho_t = float(cur_dy);
    mnw.window_w = cur_dx;
    mnw.window_h = cur_dy;
    mnw.margin_x = 0;
}

void OGL_framebuffer::begin_render(int use)
{
    use_fbo = use;
    // NOTE: a texture is rendered even in a frame that is not rasterised:
    // later frames may show it without rendering it again.
    saved_discard = OGL_record_discarding();
    OGL_record_set_discard(false);
    cur_dx = render_dx;
    cur_dy = render_dy;
    if (object_path()) {
        GLint bound = 0;
        glCore.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        prev_fbo = bound;
        glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        // Attachments stay with the framebuffer object between passes, so they are set up only
        // when the texture has to be made.
        if (!texture_in_place(tex_ref, render_dx, render_dy)) attach_object();
    } else {
        // The back buffer holds no more than the window.
        while (cur_dx > mnw.window_w && cur_dx > 1) cur_dx /= 2;
        while (cur_dy > mnw.window_h && cur_dy > 1) cur_dy /= 2;
        // Halving keeps a power-of-two side a power of two: 1024 in a window 800 wide becomes 512.
        // The comparison uses this reduced size, so a window resize can force a new texture.
        if (!texture_in_place(tex_ref, cur_dx, cur_dy))
            make_texture(tex_ref, tex_flags | 0x100 | 0x400, cur_dx, cur_dy, "scratch_array-mTexID");
    }
    save_and_describe_texture();
    forget_binds();
}

// [SECTION] end
void OGL_framebuffer::end_render()
{
    g_fbo_flushes.value += 1;
    mnw.ortho_l = saved_ortho[0];
    mnw.ortho_b = saved_ortho[1];
    mnw.ortho_r = saved_ortho[2];
    mnw.ortho_t = saved_ortho[3];
    mnw.margin_x = saved_margin_x;
    mnw.window_w = int(saved_w);
    mnw.window_h = int(saved_h);
    if (!object_path()) {
        OGL_setstate(fog_fals, 1, lit_fals, al_blend, deR_fals, deW_fals);
        bind_texture(tex_ref);
        // Copies from the lower-left corner of the read buffer, using the size fixed in
        // begin_render.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, cur_dx, cur_dy);
    } else {
        glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(prev_fbo));
        if (tex_flags & 0x8) {
            OGL_setstate(fog_fals, 1, lit_fals, al_blend, deR_fals, deW_fals);
            bind_texture(tex_ref);
            // Rendering filled only level 0, so the smaller levels are rebuilt from it, after the
            // texture stops being the render target.
            glExt.glGenerateMipmapEXT(GL_TEXTURE_2D);
        }
    }
    // Discarding is switched back on only if it was on at begin_render.
    if (saved_discard) OGL_record_set_discard(true);
}
