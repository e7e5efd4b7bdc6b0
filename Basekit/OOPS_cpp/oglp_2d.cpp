// oglp_2d: flat primitives, the window's 2-D pixel space and projection,
// clipping, blending modes and the end-of-frame swap.
#include "oglp.h"

#include <GL/gl.h>

#include <cmath>

#include "OGL_record.h"
#include "OGL_state.h"
#include "OGL_texbind.h"
#include "bk_globals.h"
#include "bk_math.h"
#include "colr.h"
#include "plat_window.h"
#include "zcam.h"
#include "ztim.h"

// [SECTION] internal helpers
// The GL state every flat primitive states: no fog, lighting or depth.
static void flat_state(int units, int alpha_mode)
{
    OGL_setstate(fog_fals, units, lit_fals, alpha_mode, deR_fals, deW_fals);
}

// [SECTION] lines and rectangles
void OGL_line(int colour, float alpha, float x1, float y1, float x2, float y2)
{
    flat_state(0, al_blend);
    if (!colr.set_gl_colour(colour, alpha, "OGL_line")) return;
    const float ox = mnw.origin_x + 0.5f, oy = mnw.origin_y + 0.5f;
    glBegin(GL_LINES);
    glVertex2f(x1 + ox, y1 + oy);
    glVertex2f(x2 + ox, y2 + oy);
    glEnd();
}

void OGL_fillrect(int colour, float alpha, float x, float y, float w, float h)
{
    flat_state(0, al_blend);
    if (!colr.set_gl_colour(colour, alpha, "OGL_fillrect")) return;
    x += mnw.origin_x;
    y += mnw.origin_y;
    glBegin(GL_QUADS);
    glVertex2f(x, y);
    glVertex2f(x, y + h);
    glVertex2f(x + w, y + h);
    glVertex2f(x + w, y);
    glEnd();
}

void OGL_framerect(int colour, float alpha, float x, float y, float w, float h)
{
    flat_state(0, al_blend);
    if (!colr.set_gl_colour(colour, alpha, "OGL_framerect")) return;
    const double X = double(x) + (double(mnw.origin_x) + 0.5), Y = double(y) + (double(mnw.origin_y) + 0.5);
    glBegin(GL_LINE_LOOP);
    glVertex2d(X, Y);
    glVertex2d(X, Y + h);
    glVertex2d(X + w, Y + h);
    glVertex2d(X + w, Y);
    glEnd();
}

void OGL_grayrect(float x1, float y1, float x2, float y2, float alpha)
{
    flat_state(0, al_blend);
    if (!colr.set_gl_colour(12, alpha, "OGL_grayrect")) return;
    const float ox = mnw.origin_x, oy = mnw.origin_y;
    glBegin(GL_QUADS);
    glVertex2f(x1 + ox, y1 + oy);
    glVertex2f(x1 + ox, y2 + oy);
    glVertex2f(x2 + ox, y2 + oy);
    glVertex2f(x2 + ox, y1 + oy);
    glEnd();
}

void OGL_plot_back_col()
{
    OGL_fillrect(34, 1, -mnw.origin_x, -mnw.origin_y, float(mnw.window_w), float(mnw.window_h));
}

// [SECTION] circles and arcs
void OGL_fillcircle(int colour, float cx, float cy, float r)
{
    if (r < 0) return;
    for (float dy = -r; dy <= r; dy += 1) {
        const float half = std::sqrt(std::fmax(r * r - dy * dy, 0.0f));
        OGL_line(colour, 1, cx - half, cy + dy, cx + half, cy + dy);
    }
}

void OGL_framecircle(int colour, float cx, float cy, float r)
{
    flat_state(0, al_none);
    if (!colr.set_gl_colour(colour, 1, "OGL_framecircle")) return;
    const float ox = cx + mnw.origin_x + 0.5f, oy = cy + mnw.origin_y + 0.5f;
    glBegin(GL_LINE_STRIP);
    for (int a = 0; a <= 360; a += 5) glVertex2f(ox + r * lookup_sin[a], oy + r * lookup_cos[a]);
    glEnd();
}

void OGL_arc(int colour, float cx, float cy, float r1, float r2, float a1, float a2)
{
    if (r2 < r1 || a2 < a1) return;
    for (float r = r1; r <= r2; r += 1) {
        float px = cx + r * sinf(a1 * degtorad), py = cy + r * cosf(a1 * degtorad);
        for (float a = a1 + 1; a <= a2; a += 1) {
            const float qx = cx + r * sinf(a * degtorad), qy = cy + r * cosf(a * degtorad);
            OGL_line(colour, 1, px, py, qx, qy);
            px = qx;
            py = qy;
        }
    }
}

// [SECTION] textured quads
void OGL_quad_st(float x, float y, float w, float h, float s, float t, float ds, float dt)
{
    glTexCoord2f(s, t);
    glVertex2f(x, y);
    glTexCoord2f(s, t + dt);
    glVertex2f(x, y + h);
    glTexCoord2f(s + ds, t + dt);
    glVertex2f(x + w, y + h);
    glTexCoord2f(s + ds, t);
    glVertex2f(x + w, y);
}

void OGL_2dquad(int tex, int colour, float alpha, float x1, float y1, float s1, float t1, float x2, float y2,
                float s2, float t2, float x3, float y3, float s3, float t3, float x4, float y4, float s4,
                float t4, int units, int alpha_mode)
{
    flat_state(units, alpha_mode);
    if (tex > 0) OGL_bind_tex(tex, 0, tex == 414 ? 17 : 0);
    if (!colr.set_gl_colour(colour, alpha, "OGL_2dquad")) return;
    const float ox = mnw.origin_x, oy = mnw.origin_y;
    glBegin(GL_QUADS);
    glTexCoord2f(s1, t1);
    glVertex2f(x1 + ox, y1 + oy);
    glTexCoord2f(s2, t2);
    glVertex2f(x2 + ox, y2 + oy);
    glTexCoord2f(s3, t3);
    glVertex2f(x3 + ox, y3 + oy);
    glTexCoord2f(s4, t4);
    glVertex2f(x4 + ox, y4 + oy);
    glEnd();
}

void OGL_2dquad_d(int tex, int colour, float alpha, float x, float y, float s, float t, float w, float h,
                  float ds, float dt, int alpha_mode)
{
    flat_state(1, alpha_mode);
    if (tex > 0) OGL_bind_tex(tex, 0, 0);
    if (!colr.set_gl_colour(colour, alpha, "OGL_2dquad_d")) return;
    x += mnw.origin_x;
    y += mnw.origin_y;
    glBegin(GL_QUADS);
    OGL_quad_st(x, y, w, h, s, t, ds, dt);
    glEnd();
}

// [SECTION] viewport and pixel space
void OGL_viewport(int mode, float left, float vp_left, float bottom, float vp_bottom, float right,
                  float vp_right, float znear, float top, float vp_top, float zfar, float divisor,
                  int keep_aspect)
{
    if (mode == 2) {
        left = mnw.ortho_l;
        bottom = mnw.ortho_b;
        right = mnw.ortho_r;
        top = mnw.ortho_t;
        vp_left = vp_bottom = 0;
        vp_right = float(mnw.window_w);
        vp_top = float(mnw.window_h);
    } else if (mode == 3) {
        left *= znear;
        bottom *= znear;
        right *= znear;
        top *= znear;
        vp_left *= mnw.scale;
        vp_bottom *= mnw.scale;
        vp_right *= mnw.scale;
        vp_top *= mnw.scale;
    }
    if (keep_aspect) {
        const float aspect = (vp_top - vp_bottom) / (vp_right - vp_left);
        bottom *= aspect;
        top *= aspect;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (mode == 2) zcam.SetupOrtho(left / divisor, right / divisor, bottom / divisor, top / divisor, -1, 1);
    if (mode == 3) zcam.SetupFrustum(left / divisor, right / divisor, bottom / divisor, top / divisor, znear, zfar);
    const int vx = int(vp_left), vy = int(vp_bottom), vw = int(vp_right - vp_left), vh = int(vp_top - vp_bottom);
    glViewport(vx, vy, vw, vh);
    mnw.viewport_x = float(vx);
    mnw.viewport_y = float(vy);
    mnw.viewport_w = float(vw);
    mnw.viewport_h = float(vh);
    zcam.Identity();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(zcam.projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(zcam.modelview);
    zcam.read_back = 0;
}

void OGL_screensize(int mode, float x1, float y1, float x2, float y2)
{
    if (mode == 2) {
        x1 = y1 = 0;
        x2 = float(mnw.window_w);
        y2 = float(mnw.window_h);
    } else if (mode == 3) {
        x1 *= mnw.scale;
        y1 *= mnw.scale;
        x2 *= mnw.scale;
        y2 *= mnw.scale;
    }
    glViewport(int(x1), int(y1), int(x2 - x1), int(y2 - y1));
}

void OGL_pix_specs(int)
{
    const float W = float(mnw.window_w), H = float(mnw.window_h);
    mnw.scale = 1.0f;
    mnw.ortho_l = 0;
    mnw.ortho_b = 0;
    mnw.ortho_r = W;
    mnw.ortho_t = H;
    mnw.margin_x = mnw.current_window == -1 ? 0 : std::fmax((W - 1024) * 0.5f, 0.0f);
    mnw.margin_y = std::fmax(H - 768, 0.0f);
    mnw.layout_cx = W * 0.5f;
    mnw.layout_cy = 384;
    if (mnw.current_window >= 0) OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0);
}

// [SECTION] clipping, blending, lights
void OGL_scissors(float x, float y, float w, float h)
{
    const float s = mnw.scale;
    const float X = (x + mnw.origin_x) * s, Y = (y + mnw.origin_y) * s;
    const float W = (x + mnw.origin_x + w) * s - X, Hh = (y + mnw.origin_y + h) * s - Y;
    glEnable(GL_SCISSOR_TEST);
    glScissor(int(X), int(Y), W > 0 ? int(W) : 0, Hh > 0 ? int(Hh) : 0);
}

void OGL_scissors_end() { glDisable(GL_SCISSOR_TEST); }

void OGL_glow_colors() { glBlendFunc(GL_SRC_ALPHA, GL_ONE); }

void OGL_nrml_colors() { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

void OGL_poly_offset(int n)
{
    if (n == 0) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        return;
    }
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(float(n) * -10.0f, -1.0f);
}

void OGL_setspec(float s)
{
    const GLfloat spec[4] = {s, s, s, 1};
    glLightfv(GL_LIGHT0, GL_SPECULAR, spec);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, spec);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128);
}

// [SECTION] frame
// The colour every frame ends with, swapped or not: the next frame starts
// from the same state either way.
static void end_frame_colour()
{
    if (ren.monochrome) glColor4f(0, 1, 0, ren.global_alpha);
    else glColor4f(1, 1, 1, ren.global_alpha);
}

void OGL_sbuff_unswapped() { end_frame_colour(); }

void OGL_sbuff()
{
    end_frame_colour();
    // NOTE: a swap in the middle of a frame that is not being rasterised
    // (a press shown before long work) would show a picture never drawn:
    // the screen keeps the last one, and the rest of the frame is drawn.
    if (OGL_record_discarding()) {
        OGL_record_note_undrawn_use();
        OGL_record_set_discard(false);
        return;
    }
    ztim_class::profile_chart("sb1", 0);
    PLAT_gl_swap_current();
    ztim_class::profile_chart("sb2", 0);
}

void OGL_printer() {}
