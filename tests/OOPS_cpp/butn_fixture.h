// butn_fixture: a real GL context shared by a widget test suite, with the
// embedded artwork registered as textures 388 to 391 as at start-up, the
// window record set to a fresh frame of window 0 and the pop-up and menu
// state emptied; helpers to put the mouse and to read what a sheet texel
// looks like drawn over black.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../OGL/gl_test_context.h"
#include "TEX_bind.h"
#include "bk_globals.h"
#include "butn_focus.h"
#include "colr.h"
#include "ins_art.h"

namespace butn_test {

class WidgetGL : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gl_.reset(new gl_test::Context(1024, 768));
        if (!gl_->ok()) return;
        if (scratch_array == nullptr) {
            const uintptr_t p = reinterpret_cast<uintptr_t>(scratch_array_storage);
            scratch_array = scratch_array_storage + ((16 - p % 16) % 16);
        }
        // As at start-up: the four images through the texture manager, which
        // leaves the interface sheet in the scratch image.
        recall_ins_texes();
        sheet_.assign(scratch_array, scratch_array + 512 * 512 * 4);
        // Nearest filtering, so texels land on pixels exactly.
        for (int ref : {388, 389}) {
            glBindTexture(GL_TEXTURE_2D, GLuint(ref));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        TEX_reset_bind();  // those binds went past the binding cache
    }
    static void TearDownTestSuite() { gl_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(gl_->ok()) << "no GL context: " << gl_->error();
        gl_->clear(0, 0, 0);
        TEX_reset_bind();  // a test may have read a texture back past the cache
        mnw.current_window = 0;
        mnw.origin_x = mnw.origin_y = 0;
        mnw.nominal_w = 1024;
        mnw.nominal_h = 768;
        mnw.window_w = 1024;
        mnw.window_h = 768;
        mnw.open_menu = -1;
        hover(-1000, -1000);
        stls[1802].clear();
        stls[0].clear();
        active_popup_code = select_popup_code = popup_menu_select = 0;
        menu.assign(1520, menu_struct());
        focus_id = 0;
        colr = colr_class();
    }

    gl_test::Context& gl() const { return *gl_; }

    static void hover(float x, float y)
    {
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.mouse_down = 0;
    }
    static void press(float x, float y)
    {
        hover(x, y);
        mnw.mouse_down = 1;
    }

    // What texel (s, t) of the interface sheet looks like drawn in colour 0
    // over black: its colour times its alpha.
    static gl_test::Pixel texel(int s, int t)
    {
        const unsigned char* p = &sheet_[(size_t(t) * 512 + size_t(s)) * 4];
        return {p[0] * p[3] / 255, p[1] * p[3] / 255, p[2] * p[3] / 255, p[3]};
    }
    static int alpha(int s, int t) { return sheet_[(size_t(t) * 512 + size_t(s)) * 4 + 3]; }

    // The pixel at (x, y) shows texel (s, t) of the sheet.
    ::testing::AssertionResult shows(int x, int y, int s, int t) const
    {
        const gl_test::Pixel got = gl_->at(x, y), want = texel(s, t);
        if (gl_test::near(got, want.r, want.g, want.b, 3)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got << ", texel (" << s
                                             << ", " << t << ") draws " << want;
    }

private:
    static std::unique_ptr<gl_test::Context> gl_;
    static std::vector<unsigned char> sheet_;
};

inline std::unique_ptr<gl_test::Context> WidgetGL::gl_;
inline std::vector<unsigned char> WidgetGL::sheet_;

}  // namespace butn_test
