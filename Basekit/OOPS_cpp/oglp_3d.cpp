// oglp_3d: 3-D primitives for callers that hold a 3-D projection (a line,
// lit quads, a box and a wheel), the background picture cut into a 4 x 4
// grid of textures and drawn behind a window, and the screenshot.
#include "oglp.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "OGL_state.h"
#include "OGL_texbind.h"
#include "TEX_bmp.h"
#include "TEX_png.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_memory.h"
#include "colr.h"
#include "UTL_convert.h"
#include "io_utils.h"
#include "tman.h"

// [SECTION] constants
const float st00[2] = {0, 0};
const float st01[2] = {0, 1};
const float st10[2] = {1, 0};
const float st11[2] = {1, 1};

static const char* const back_picture = "Resources/bitmaps/intro.png";
static const int back_side = 2048;  // the picture's largest side, and its row pitch in the scratch image, px
static const int tile_side = 512;   // one tile, px

// [SECTION] 3-D primitives
void OGL_3dline(float x1, float y1, float z1, float x2, float y2, float z2)
{
    glVertex3f(x1, y1, z1);
    glVertex3f(x2, y2, z2);
}

// The quad's normal: (p3 - p2) x (p2 - p1), unit length, or straight up
// for a degenerate quad.
static void quad_normal(const float* p1, const float* p2, const float* p3)
{
    const float a[3] = {p3[0] - p2[0], p3[1] - p2[1], p3[2] - p2[2]};
    const float b[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len != 0) {
        n[0] /= len;
        n[1] /= len;
        n[2] /= len;
    } else {
        n[0] = 0;
        n[1] = 1;
        n[2] = 0;
    }
    glNormal3fv(n);
}

void OGL_3dquad(const float* p1, const float* p2, const float* p3, const float* p4)
{
    quad_normal(p1, p2, p3);
    glTexCoord2fv(st11);
    glVertex3fv(p1);
    glTexCoord2fv(st10);
    glVertex3fv(p2);
    glTexCoord2fv(st00);
    glVertex3fv(p3);
    glTexCoord2fv(st01);
    glVertex3fv(p4);
}

void OGL_3dquad_st(const float* p1, const float* p2, const float* p3, const float* p4, float s1, float t1,
                   float s2, float t2)
{
    quad_normal(p1, p2, p3);
    glTexCoord2f(s1, t1);
    glVertex3fv(p1);
    glTexCoord2f(s1, t2);
    glVertex3fv(p2);
    glTexCoord2f(s2, t2);
    glVertex3fv(p3);
    glTexCoord2f(s2, t1);
    glVertex3fv(p4);
}

// One vertical edge of the box's sides, top then bottom.
static void cube_edge(float x, float z, float h, float nx, float nz, float s, float t1, float t2)
{
    glNormal3f(nx, 0, nz);
    glTexCoord2f(s, t2);
    glVertex3f(x, h, z);
    glTexCoord2f(s, t1);
    glVertex3f(x, 0, z);
}

void OGL_cube(float x, float y, float z, float w, float h, float d, float s1, float s2, float t1, float t2, float a)
{
    glPushMatrix();
    glTranslatef(x, y, z);
    glRotatef(-a, 0, 0, 1);
    const float hw = w / 2, hd = d / 2;
    glBegin(GL_QUAD_STRIP);
    cube_edge(-hw, -hd, h, 0, -1, s1, t1, t2);
    cube_edge(hw, -hd, h, 0, -1, s2, t1, t2);
    cube_edge(hw, hd, h, 1, 0, s1, t1, t2);
    cube_edge(-hw, hd, h, 0, 1, s2, t1, t2);
    cube_edge(-hw, -hd, h, -1, 0, s1, t1, t2);
    glEnd();
    glBegin(GL_QUADS);
    const float top[4][3] = {{-hw, -hd, s1}, {hw, -hd, s2}, {hw, hd, s2}, {-hw, hd, s1}};
    glNormal3f(0, 1, 0);
    for (const auto& v : top) {
        glTexCoord2f(v[2], t2);
        glVertex3f(v[0], h, v[1]);
    }
    const float bottom[4][3] = {{-hw, hd, s1}, {hw, hd, s2}, {hw, -hd, s2}, {-hw, -hd, s1}};
    glNormal3f(0, -1, 0);
    for (const auto& v : bottom) {
        glTexCoord2f(v[2], t1);
        glVertex3f(v[0], 0, v[1]);
    }
    glEnd();
    glPopMatrix();
}

// A rim point of radius k at angle a (whole degrees) and side position u.
static void rim(double u, double k, int a)
{
    glVertex3d(u, k * lookup_cos[a], -k * lookup_sin[a]);
}

void OGL_disc(float x, float y, float z, float r)
{
    const double q = double(r) * 0.38;
    glPushMatrix();
    glTranslatef(x, y, z);
    glNormal3f(-1, 0, 0);
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(-r, 0, 0);
    for (int a = 360; a >= 0; a -= 30) rim(-r, q, a);
    glEnd();
    glNormal3f(1, 0, 0);
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(r, 0, 0);
    for (int a = 0; a <= 360; a += 30) rim(r, q, a);
    glEnd();
    const double strips[3][4] = {{-r, q, -q, r}, {-q, r, q, r}, {q, r, r, q}};  // u1, k1, u2, k2
    for (const auto& s : strips) {
        glBegin(GL_QUAD_STRIP);
        for (int a = 360; a >= 0; a -= 30) {
            rim(s[0], s[1], a);
            rim(s[2], s[3], a);
        }
        glEnd();
    }
    glPopMatrix();
}

// [SECTION] background tiles
// Copies tile (row, column) of the picture (rows back_side pixels apart in
// `picture`) into the first 512 x 512 RGBA pixels of the scratch image;
// the part outside the picture stays zero.
static void cut_tile(const unsigned char* picture, int row, int column)
{
    std::memset(scratch_array, 0, size_t(tile_side) * tile_side * 4);
    const int x0 = tile_side * column, y0 = tile_side * row;
    const int w = std::min(tile_side, oglp.back_dx - x0), h = std::min(tile_side, oglp.back_dy - y0);
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y)
        std::memcpy(scratch_array + size_t(y) * tile_side * 4,
                    picture + (size_t(y0 + y) * back_side + size_t(x0)) * 4, size_t(w) * 4);
}

void OGL_make_back_tex()
{
    if (mnw.current_window != -1) return;
    std::memset(scratch_array, 0, scratch_array_bytes);
    unsigned char* data = scratch_array;
    TEX_image_desc desc;
    // A picture wider than back_side does not fit the rows, and a taller one
    // not the scratch image: both are refused like an unreadable file.
    if (!TEX_load_any(back_picture, data, scratch_array_bytes, GL_RGBA, back_side, 0, desc)) {
        MACIBM_ALERT(0, "Trying to load a texture that you do not have!",
                     "This smacks of a mis-installed copy of Skyrova!",
                     "Please get a new download from " + web.site_name + ".", back_picture, t_exit);
        return;
    }
    oglp.back_dx = desc.dx;
    oglp.back_dy = desc.dy;
    unsigned char* picture = static_cast<unsigned char*>(nedmalloc(scratch_array_bytes));
    if (!picture) return;
    std::memcpy(picture, scratch_array, scratch_array_bytes);
    OGL_setstate(fog_fals, 1, lit_fals, al_blend, deR_fals, deW_fals);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            cut_tile(picture, row, column);
            scratch_dx = scratch_dy = tile_side;
            tman.load_texture(4, oglp_back_tile_ref + 4 * row + column, 0x412, 100,
                              "scratch_array-t_tex_back (tile)");
        }
    nedfree(picture);
}

// The picture's rectangle in window pixels (left, bottom, right, top).
static void back_rect(float& L, float& B, float& R, float& T)
{
    const float W = float(mnw.window_w), H = float(mnw.window_h);
    const float dx = float(oglp.back_dx), dy = float(oglp.back_dy);
    if (mnw.current_window >= 0) {
        L = mnw.margin_x;
        R = L + dx;
        B = 0;
        T = dy;
        return;
    }
    R = std::min(W, dx);
    L = R - dx;
    const float d = dy - H;
    T = d >= 0 ? H + std::min(d, 512.0f) : H;
    B = T - dy;
    if (dx < W || dy < H) OGL_fillrect(34, 1, -mnw.origin_x, -mnw.origin_y, W, H);
}

void OGL_plot_back_tex()
{
    float L, B, R, T;
    back_rect(L, B, R, T);
    OGL_setstate(fog_fals, 1, lit_fals, ren.global_alpha > 0.99f ? al_test : al_blend, deR_fals, deW_fals);
    if (!colr.set_gl_colour(0, 1, "OGL_plot_back_tex")) return;
    const float tw = (R - L) / 4, th = (T - B) / 4;
    const float W = float(mnw.window_w), H = float(mnw.window_h);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const float l = std::clamp(L + column * tw, L, R), r = std::clamp(L + (column + 1) * tw, L, R);
            const float b = std::clamp(B + row * th, B, T), t = std::clamp(B + (row + 1) * th, B, T);
            if (r <= l || t <= b) continue;  // no picture: nothing to draw
            if (!(r > 0 && l < W && t > 0 && b < H)) continue;
            OGL_bind_tex(oglp_back_tile_ref + 4 * row + column, 0, 0);
            glBegin(GL_QUADS);
            glTexCoord2fv(st00);
            glVertex2f(l, b);
            glTexCoord2fv(st01);
            glVertex2f(l, t);
            glTexCoord2fv(st11);
            glVertex2f(r, t);
            glTexCoord2fv(st10);
            glVertex2f(r, b);
            glEnd();
        }
}

// [SECTION] screenshot
void OGL_screenshot(int save)
{
    const int w = std::clamp(mnw.window_w, 0, back_side), h = std::clamp(mnw.window_h, 0, back_side);
    if (w == 0 || h == 0) return;  // a window of no size has nothing to show
    // NOTE: GL pads each read row to 4 bytes by default; RGB rows of an odd
    // width would then drift against the tight rows the PNG writer expects.
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels((mnw.window_w - w) / 2, (mnw.window_h - h) / 2, w, h, GL_RGB, GL_UNSIGNED_BYTE, scratch_array);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    if (!save) return;
    std::string name;
    do {
        ++oglp.shot;
        char number[16];
        int_to_str(oglp.shot, number, 1, 0);
        name = std::string("screenshot_") + number + ".png";
    } while (file_exists(name));
    write_png_to_disk(name, w, h, 3);
}
