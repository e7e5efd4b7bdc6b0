// The embedded images drawn by GL under the offscreen driver, the way the
// program uploads and cuts them: each image goes from the scratch image to a
// texture of tex_w x tex_h, and every glyph cell and every sprite region is
// drawn one pixel per texel, tinted and blended, then read back and compared
// with what its texels say it must look like.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "art_test_util.h"
#include "bk_globals.h"
#include "ins_art.h"

using art_test::rgba;
using art_test::texel;

namespace {

const float background[3] = {0.25f, 0.5f, 0.75f};

class ArtGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        window_ = SDL_CreateWindow("art", 0, 0, 1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();
        if (scratch_array == nullptr) {
            const uintptr_t p = reinterpret_cast<uintptr_t>(scratch_array_storage);
            scratch_array = scratch_array_storage + ((16 - p % 16) % 16);
        }
        glViewport(0, 0, 1024, 768);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1024, 0, 768, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }

    void TearDown() override
    {
        if (textures_.size()) glDeleteTextures(GLsizei(textures_.size()), textures_.data());
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    // Uploads an image as the texture manager does: tex_w x tex_h texels
    // straight from the scratch image.
    void upload(int id)
    {
        ins_art_to_scratch(id);
        const ins_art_image& im = ins_art_get(id);
        GLuint tex = 0;
        glGenTextures(1, &tex);
        textures_.push_back(tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, im.tex_w, im.tex_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, scratch_array);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // Draws region (s, t, w, h) of the bound texture (side units texels per
    // texture coordinate) at (x, y), tinted, and returns how many pixels
    // differ from the texels blended over the background by more than 3.
    int draw_and_compare(int id, float side, const art_test::region& r, int x, int y, const float tint[3])
    {
        glClearColor(background[0], background[1], background[2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(tint[0], tint[1], tint[2], 1);
        const float s0 = r.s / side, t0 = r.t / side, s1 = (r.s + r.w) / side, t1 = (r.t + r.h) / side;
        glBegin(GL_QUADS);
        glTexCoord2f(s0, t0), glVertex2f(float(x), float(y));
        glTexCoord2f(s0, t1), glVertex2f(float(x), float(y + r.h));
        glTexCoord2f(s1, t1), glVertex2f(float(x + r.w), float(y + r.h));
        glTexCoord2f(s1, t0), glVertex2f(float(x + r.w), float(y));
        glEnd();
        std::vector<unsigned char> px(size_t(r.w) * r.h * 4);
        glReadPixels(x, y, r.w, r.h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        int bad = 0;
        for (int j = 0; j < r.h; ++j) {
            for (int i = 0; i < r.w; ++i) {
                const rgba tx = texel(id, r.s + i, r.t + j);
                const unsigned char* got = &px[(size_t(j) * r.w + i) * 4];
                const int src[3] = {tx.r, tx.g, tx.b};
                for (int k = 0; k < 3; ++k) {
                    const double a = tx.a / 255.0;
                    const double want = src[k] * tint[k] * a + background[k] * 255.0 * (1 - a);
                    if (std::fabs(got[k] - want) > 3.0) ++bad;
                }
            }
        }
        return bad;
    }

    SDL_Window*         window_ = nullptr;
    SDL_GLContext       context_ = nullptr;
    std::vector<GLuint> textures_;
};

}  // namespace

TEST_F(ArtGL, EveryGlyphCellDrawsAsItsTexels)
{
    upload(art_interface);
    const float text_colour[3] = {1.0f, 0.6f, 0.2f};
    for (int p = 0; p < 105; ++p) {
        const art_test::region cell = {"glyph", (p % 21) * 14, (p / 21) * 15, 14, 15};
        EXPECT_EQ(draw_and_compare(art_interface, 512, cell, 101, 203, text_colour), 0) << "cell " << p;
    }
}

TEST_F(ArtGL, EverySpriteRegionDrawsAsItsTexels)
{
    const float own[3] = {1, 1, 1}, green[3] = {0.8f, 1, 0.8f};
    upload(art_interface);
    for (const art_test::region& r : art_test::interface_regions())
        EXPECT_EQ(draw_and_compare(art_interface, 512, r, 300, 300, own), 0) << r.name;
    upload(art_installer);
    for (const art_test::region& r : art_test::installer_regions())
        EXPECT_EQ(draw_and_compare(art_installer, 1024, r, 300, 300, green), 0) << r.name << " at t " << r.t;
}

TEST_F(ArtGL, BackgroundFillsTheScreenWithTheUpperQuarterUnused)
{
    // The main screen draws texture 390 over the whole layout with t from 0
    // to 0.75: the 768 image rows of a 1024 x 1024 texture.
    upload(art_back_1);
    const float own[3] = {1, 1, 1};
    const art_test::region whole = {"background", 0, 0, 1024, 768};
    EXPECT_EQ(draw_and_compare(art_back_1, 1024, whole, 0, 0, own), 0);
}
