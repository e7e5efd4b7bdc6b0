// The embedded images drawn by GL under the offscreen driver, the way the
// program uploads and cuts them: each image goes from the scratch image to a
// texture of tex_w x tex_h, and every glyph cell and every sprite region is
// drawn one pixel per texel, tinted and blended, then read back and compared
// with what its texels say it must look like.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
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

    struct placed {
        art_test::region r;
        int x, y;
    };

    // Lays the regions out in rows across the screen, a gap between them.
    static std::vector<placed> shelf(const std::vector<art_test::region>& regions)
    {
        std::vector<placed> out;
        int x = 2, y = 2, row_h = 0;
        for (const art_test::region& r : regions) {
            if (x + r.w + 2 > 1024) x = 2, y += row_h + 2, row_h = 0;
            out.push_back({r, x, y});
            x += r.w + 2;
            row_h = std::max(row_h, r.h);
        }
        return out;
    }

    // Draws every region of the bound texture (side: texels per texture
    // coordinate) one pixel per texel, tinted, reads the screen back, and
    // returns per region how many colour values differ from its texels
    // blended over the background by more than 3.
    std::vector<int> draw_and_compare(int id, float side, const std::vector<placed>& items, const float tint[3])
    {
        glClearColor(background[0], background[1], background[2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(tint[0], tint[1], tint[2], 1);
        glBegin(GL_QUADS);
        for (const placed& p : items) {
            const art_test::region& r = p.r;
            const float s0 = r.s / side, t0 = r.t / side, s1 = (r.s + r.w) / side, t1 = (r.t + r.h) / side;
            glTexCoord2f(s0, t0), glVertex2f(float(p.x), float(p.y));
            glTexCoord2f(s0, t1), glVertex2f(float(p.x), float(p.y + r.h));
            glTexCoord2f(s1, t1), glVertex2f(float(p.x + r.w), float(p.y + r.h));
            glTexCoord2f(s1, t0), glVertex2f(float(p.x + r.w), float(p.y));
        }
        glEnd();
        std::vector<unsigned char> px(size_t(1024) * 768 * 4);
        glReadPixels(0, 0, 1024, 768, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        std::vector<int> bad;
        for (const placed& p : items) {
            int n = 0;
            for (int j = 0; j < p.r.h; ++j) {
                for (int i = 0; i < p.r.w; ++i) {
                    const rgba tx = texel(id, p.r.s + i, p.r.t + j);
                    const unsigned char* got = &px[(size_t(p.y + j) * 1024 + p.x + i) * 4];
                    const int src[3] = {tx.r, tx.g, tx.b};
                    const double a = tx.a / 255.0;
                    for (int k = 0; k < 3; ++k) {
                        const double want = src[k] * tint[k] * a + background[k] * 255.0 * (1 - a);
                        n += std::fabs(got[k] - want) > 3.0;
                    }
                }
            }
            bad.push_back(n);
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
    std::vector<art_test::region> cells;
    for (int p = 0; p < 105; ++p) cells.push_back({"glyph", (p % 21) * 14, (p / 21) * 15, 14, 15});
    const std::vector<int> bad = draw_and_compare(art_interface, 512, shelf(cells), text_colour);
    for (size_t p = 0; p < bad.size(); ++p) EXPECT_EQ(bad[p], 0) << "cell " << p;
}

TEST_F(ArtGL, EverySpriteRegionDrawsAsItsTexels)
{
    const float own[3] = {1, 1, 1}, green[3] = {0.8f, 1, 0.8f};
    struct sheet {
        int id;
        float side;
        std::vector<art_test::region> regions;
        const float* tint;
    };
    const sheet sheets[] = {{art_interface, 512, art_test::interface_regions(), own},
                            {art_installer, 1024, art_test::installer_regions(), green}};
    for (const sheet& sh : sheets) {
        upload(sh.id);
        const std::vector<placed> items = shelf(sh.regions);
        ASSERT_LE(items.back().y + items.back().r.h, 768);
        const std::vector<int> bad = draw_and_compare(sh.id, sh.side, items, sh.tint);
        for (size_t k = 0; k < bad.size(); ++k)
            EXPECT_EQ(bad[k], 0) << items[k].r.name << " at " << items[k].r.s << "," << items[k].r.t;
    }
}

TEST_F(ArtGL, BackgroundFillsTheScreenWithTheUpperQuarterUnused)
{
    // The main screen draws texture 390 over the whole layout with t from 0
    // to 0.75: the 768 image rows of a 1024 x 1024 texture.
    upload(art_back_1);
    const float own[3] = {1, 1, 1};
    const std::vector<placed> whole = {{{"background", 0, 0, 1024, 768}, 0, 0}};
    EXPECT_EQ(draw_and_compare(art_back_1, 1024, whole, own)[0], 0);
}
