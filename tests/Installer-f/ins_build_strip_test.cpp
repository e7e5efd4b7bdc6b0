// The builder's progress strip on a real GL context: a band 30 pixels high
// across the bottom of the window in colour 0, two lines of text in colour
// 12 on it, presented at once; nothing above it is touched.
#include <GL/gl.h>

#include "../OGL/gl_test_context.h"
#include "colr.h"
#include "ins_build.h"
#include "test_support.h"

TEST(BuildStrip, DrawsBandAndTwoLinesAndPresents)
{
    GL_TEST_CONTEXT(gl, 1024, 64);
    std::vector<unsigned char> sheet(512 * 512 * 4, 255);  // every glyph texel opaque white
    gl_test::make_texture(388, 512, 512, sheet);
    colr.assign(0, 0, 0, 1);
    colr.assign(12, 0, 1, 0);
    gl.clear(1, 0, 0);
    sky_test::AlertRecorder alerts;
    ogl_inited = 1;
    BLD_progress_strip("WWWWWWWW", "MMMMMMMM");
    ogl_inited = 0;
    EXPECT_EQ(alerts.count(), 0u);

    // The strip was presented: read what the window shows.
    glReadBuffer(GL_FRONT);
    EXPECT_TRUE(gl_test::near(gl.at(1000, 15), 0, 0, 255)) << gl.at(1000, 15);
    EXPECT_TRUE(gl_test::near(gl.at(1000, 40), 255, 0, 0)) << gl.at(1000, 40);
    int text_rows_low = 0, text_rows_high = 0;
    for (int y = 0; y < 30; ++y) {
        bool green = false;
        for (const gl_test::Pixel& p : gl.area(0, y, 200, 1)) green = green || gl_test::near(p, 0, 255, 0);
        if (green) ++(y < 17 ? text_rows_low : text_rows_high);
    }
    EXPECT_GT(text_rows_low, 0);
    EXPECT_GT(text_rows_high, 0);
    glReadBuffer(GL_BACK);
    colr = colr_class();
}
