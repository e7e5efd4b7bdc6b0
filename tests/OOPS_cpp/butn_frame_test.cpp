// Bars and panels: where the pieces go and which sheet cells they take, the
// wrong calls, and each bar and panel type drawn on a real context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "bk_globals.h"
#include "colr.h"
#include "butn_fixture.h"
#include "butn_frame.h"
#include "test_support.h"

using butn_test::WidgetGL;

namespace {

struct span {
    float x0, x1, s0, s1;
};

void expect_spans(const std::vector<BTN_piece>& got, const std::vector<span>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_FLOAT_EQ(got[i].x0, want[i].x0) << "piece " << i;
        EXPECT_FLOAT_EQ(got[i].x1, want[i].x1) << "piece " << i;
        EXPECT_FLOAT_EQ(got[i].s0, want[i].s0) << "piece " << i;
        EXPECT_FLOAT_EQ(got[i].s1, want[i].s1) << "piece " << i;
    }
}

}  // namespace

// [SECTION] layout without pixels
TEST(butn_frame, ButtonBarIsCutFromTheLeftWithTheRightCapLast)
{
    const auto p = BTN_bar_pieces(2, 50.4f, 100, 100);
    expect_spans(p, {{0, 10, 304, 314},
                     {10, 42, 314, 346},
                     {42, 74, 314, 346},
                     {74, 90, 314, 314 + 16.0f * 32 / 42},
                     {90, 100, 346, 356}});
    for (const BTN_piece& q : p) {
        EXPECT_FLOAT_EQ(q.y0, 87);
        EXPECT_FLOAT_EQ(q.y1, 113);
        EXPECT_FLOAT_EQ(q.t0, 486);
        EXPECT_FLOAT_EQ(q.t1, 512);
    }
}

TEST(butn_frame, BarWidthsRoundToEvenAndSmallBarsDropPieces)
{
    struct row {
        int type;
        float width;
        size_t pieces;
        float left, right;  // outer edges, bar centred on 0
    };
    const row rows[] = {
        {2, 99, 5, -50, 50},    // 49.5 rounds away from zero
        {2, 98.9f, 5, -49, 49},
        {9, 0, 3, -2, 2},       // field boxes grow by 4
        {10, 100, 6, -52, 52},
        {8, 8, 0, 0, 0},        // too short for any piece
        {8, 10, 1, -2, 5},      // only the right cap, from W - A
    };
    for (const row& r : rows) {
        const auto p = BTN_bar_pieces(r.type, 0, 0, r.width);
        ASSERT_EQ(p.size(), r.pieces) << r.type << " " << r.width;
        if (p.empty()) continue;
        EXPECT_FLOAT_EQ(p.front().x0, r.left) << r.type << " " << r.width;
        EXPECT_FLOAT_EQ(p.back().x1, r.right) << r.type << " " << r.width;
    }
    // The 4 px field box: the middle piece starts beyond the right cap's
    // start and takes no sheet; the right cap is drawn last, from -6 to 4.
    const auto box = BTN_bar_pieces(9, 2, 0, 0);
    expect_spans(box, {{0, 10, 262, 272}, {10, -6, 272, 272}, {-6, 4, 303, 313}});
    // Menu and title bars sit 3 px below their centre line.
    EXPECT_FLOAT_EQ(BTN_bar_pieces(0, 0, 100, 50)[0].y0, 100 - 3 - 13);
    EXPECT_FLOAT_EQ(BTN_bar_pieces(1, 0, 100, 50)[0].y1, 100 - 3 + 13);
}

TEST(butn_frame, VerticalBarIsCutFromTheBottom)
{
    const auto p = BTN_vbar_pieces(50, 200, 100);  // 108 px high, from y 146
    ASSERT_EQ(p.size(), 7u);
    EXPECT_FLOAT_EQ(p[0].x0, 40);
    EXPECT_FLOAT_EQ(p[0].x1, 60);
    EXPECT_FLOAT_EQ(p[0].s0, 102);
    EXPECT_FLOAT_EQ(p[0].s1, 122);
    const float want[7][4] = {{146, 156, 248, 258}, {156, 176, 258, 278}, {176, 196, 258, 278},
                              {196, 216, 258, 278}, {216, 236, 258, 278},
                              {236, 244, 258, 258 + 8.0f * 2 / 3},  // cut at H - 10
                              {244, 254, 278, 288}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(p[size_t(i)].y0, want[i][0]) << i;
        EXPECT_FLOAT_EQ(p[size_t(i)].y1, want[i][1]) << i;
        EXPECT_FLOAT_EQ(p[size_t(i)].t0, want[i][2]) << i;
        EXPECT_FLOAT_EQ(p[size_t(i)].t1, want[i][3]) << i;
    }
}

TEST(butn_frame, PanelRowsAndColumnsTakeTheCellsCapsAndTile)
{
    // Type 13 around (0, 0, 100, 100): 118 x 118 from (-9, -14); two
    // middle rows, the second cut at H - Tc; two middle columns likewise.
    const auto p = BTN_panel_pieces(13, 0, 0, 100, 100);
    ASSERT_EQ(p.size(), 16u);
    const float xs[4][4] = {{-9, 26, 203, 238}, {26, 56, 238, 268}, {56, 74, 238, 256}, {74, 109, 268, 303}};
    const float ys[4][4] = {{-14, 16, 358, 388}, {16, 56, 388, 428}, {56, 74, 388, 406}, {74, 104, 428, 458}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const BTN_piece& q = p[size_t(r * 4 + c)];
            EXPECT_FLOAT_EQ(q.x0, xs[c][0]) << r << "," << c;
            EXPECT_FLOAT_EQ(q.x1, xs[c][1]) << r << "," << c;
            EXPECT_FLOAT_EQ(q.s0, xs[c][2]) << r << "," << c;
            EXPECT_FLOAT_EQ(q.s1, xs[c][3]) << r << "," << c;
            EXPECT_FLOAT_EQ(q.y0, ys[r][0]) << r << "," << c;
            EXPECT_FLOAT_EQ(q.y1, ys[r][1]) << r << "," << c;
            EXPECT_FLOAT_EQ(q.t0, ys[r][2]) << r << "," << c;
            EXPECT_FLOAT_EQ(q.t1, ys[r][3]) << r << "," << c;
        }

    // No content height: still one middle row, cut to a negative height.
    const auto flat = BTN_panel_pieces(13, 0, 0, 100, 0);
    ASSERT_EQ(flat.size(), 12u);
    EXPECT_LT(flat[4].y1, flat[4].y0);
    EXPECT_FLOAT_EQ(flat[4].t0, flat[4].t1);

    // The menu panel's own caps: 20 | 2 | 20 across, 26 / 2 / 14 up.
    const auto m = BTN_panel_pieces(17, 8, 13, 100, 100);
    EXPECT_FLOAT_EQ(m.front().s1, 90);
    EXPECT_FLOAT_EQ(m.front().t1, 341);
    EXPECT_FLOAT_EQ(m.back().s0, 92);
    EXPECT_FLOAT_EQ(m.back().t0, 343);
    EXPECT_FLOAT_EQ(m.back().t1, 357);
    EXPECT_TRUE(BTN_panel_pieces(21, 0, 0, 10, 10).empty());
}

TEST(butn_frame, WrongCallsAreFatalAlertsNamingTheCall)
{
    struct row {
        std::function<void()> call;
        const char* message;
        const char* line4;
    };
    const row rows[] = {
        {[] { BTN_frame1(6, 0, 0, 10, 0); }, "Bad BTN_frame1 call!", ""},
        {[] { BTN_frame1(11, 0, 0, 10, 0); }, "Bad BTN_frame1 call!", ""},
        {[] { BTN_frame0(5, 10, 10, 50); }, "Bad BTN_frame0 call!", ""},
        {[] { BTN_frame0(6, 10.5f, 10, 50); }, "BTN_frame0 non-int x_center!", ""},
        {[] { BTN_frame0(6, 10, 55.5f, 50); }, "BTN_frame0 non-int y_center!", ""},
        {[] { BTN_frame2(10, 0, 0, 10, 10, "Prefs"); }, "Bad BTN_frame2 call!", "Prefs"},
        {[] { BTN_frame2(21, 0, 0, 10, 10, ""); }, "Bad BTN_frame2 call!", ""},
    };
    for (const row& r : rows) {
        sky_test::AlertRecorder alerts;
        try {
            r.call();
            ADD_FAILURE() << r.message << ": no alert";
        } catch (const sky_test::FatalAlert& a) {
            EXPECT_EQ(a.alert.lines[0], r.message);
            EXPECT_EQ(a.alert.lines[3], r.line4);
            EXPECT_EQ(a.alert.type, 2);
            EXPECT_EQ(a.alert.return_window, 0);
        }
    }
}

// [SECTION] drawn on a real context
using FrameGL = WidgetGL;

// Every bar type: the left cap, the first middle tile and the right cap
// show their cells one texel per pixel, with the window origin added.
TEST_F(FrameGL, EachBarTypeDrawsItsCells)
{
    struct bar {
        int type;
        int s, A, M, t, height, extra, shift;
    };
    const bar bars[] = {{0, 1, 10, 90, 487, 26, 0, -3},  {1, 102, 20, 80, 487, 26, 0, -3},
                        {2, 304, 10, 42, 486, 26, 0, 0}, {3, 304, 10, 42, 459, 26, 0, 0},
                        {4, 112, 10, 18, 161, 16, 0, 0}, {5, 83, 10, 18, 161, 16, 0, 0},
                        {7, 240, 10, 55, 242, 24, 0, 0}, {8, 289, 7, 9, 219, 16, 0, 0},
                        {9, 262, 10, 41, 133, 26, 4, 0}, {10, 357, 26, 42, 488, 24, 4, 0}};
    mnw.origin_x = 12;
    mnw.origin_y = 7;
    for (const bar& b : bars) {
        gl().clear(0, 0, 0);
        const int W = 200 + b.extra, xc = 400, yc = 300;
        BTN_frame1(b.type, xc, yc, 200, 0);
        const int left = xc - W / 2 + 12, bottom = yc + b.shift - b.height / 2 + 7;
        const int dy = b.height / 2;  // a row through the middle of the bar
        // Row 1 of the sheet for bar types 0 and 1, whose cell reaches past the top.
        for (int u : {2, b.A - 2, b.A + 1, b.M - 1})
            EXPECT_TRUE(shows(left + u, bottom + dy, b.s + u, b.t + dy)) << "type " << b.type << " u " << u;
        for (int u : {W - b.A + 1, W - 2})
            EXPECT_TRUE(shows(left + u, bottom + dy, b.s + u + b.M + b.A - W, b.t + dy))
                << "type " << b.type << " u " << u;
        EXPECT_EQ(alpha(b.s + b.A + 1, b.t + dy), 255) << "type " << b.type << ": sample an opaque texel";
    }
}

TEST_F(FrameGL, VerticalBarDrawsItsCells)
{
    BTN_frame0(6, 300, 200, 100);  // 108 high from y 146
    for (int v : {2, 8, 12, 28})
        EXPECT_TRUE(shows(300, 146 + v, 112, 248 + v)) << v;
    EXPECT_TRUE(shows(300, 146 + 104, 112, 288 - 4));
    EXPECT_TRUE(shows(291, 146 + 15, 103, 263));
}

// Every panel type: corners, edges and the first middle tile show the
// cell, one texel per pixel, from the panel's outset corner.
TEST_F(FrameGL, EachPanelTypeDrawsItsCell)
{
    struct panel {
        int type;
        int s0, t0, C;
        float L, Bc;
        int side, below, above;
    };
    const panel panels[] = {
        {11, 1, 358, 100, 35, 30, 9, 14, 4},   {12, 102, 358, 100, 35, 30, 9, 14, 4},
        {13, 203, 358, 100, 35, 30, 9, 14, 4}, {14, 304, 358, 100, 35, 30, 9, 14, 4},
        {15, 405, 358, 100, 35, 30, 9, 14, 4}, {16, 1, 289, 68, 23.8f, 20.4f, 2, 2, 2},
        {17, 70, 315, 42, 20, 26, 8, 13, 2},   {18, 113, 315, 42, 14.7f, 12.6f, 8, 13, 2},
        {19, 440, 12, 44, 15.4f, 13.2f, 6, 9, 4},
    };
    mnw.origin_x = 20;
    mnw.origin_y = 10;
    for (const panel& p : panels) {
        gl().clear(0, 0, 0);
        BTN_frame2(p.type, 300, 200, 240, 180, "");
        const int left = 300 - p.side + 20, bottom = 200 - p.below + 10;
        const int W = 240 + 2 * p.side, H = 180 + p.below + p.above;
        const int u_mid = int(std::ceil(p.L)) + 1, v_mid = int(std::ceil(p.Bc)) + 1;
        const int u[3] = {3, u_mid, W - 4}, v[3] = {3, v_mid, H - 4};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const int su = i == 2 ? u[i] + p.C - W : u[i];
                const int tv = j == 2 ? v[j] + p.C - H : v[j];
                EXPECT_TRUE(shows(left + u[i], bottom + v[j], p.s0 + su, p.t0 + tv))
                    << "type " << p.type << " corner " << i << "," << j;
            }
        EXPECT_EQ(alpha(p.s0 + u_mid, p.t0 + v_mid), 255) << "type " << p.type;
    }
}

TEST_F(FrameGL, PictureFrameComesFromTheInstallerAtlas)
{
    BTN_frame2(20, 300, 200, 240, 180, "");  // outset 1 on every side
    std::vector<unsigned char> atlas(1024 * 1024 * 4);
    glBindTexture(GL_TEXTURE_2D, 389);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.data());
    auto at = [&](int s, int t) {
        const unsigned char* q = &atlas[(size_t(t) * 1024 + size_t(s)) * 4];
        return gl_test::Pixel{q[0] * q[3] / 255, q[1] * q[3] / 255, q[2] * q[3] / 255, q[3]};
    };
    for (auto uv : {std::make_pair(3, 3), std::make_pair(16, 14), std::make_pair(3, 178)}) {
        const int u = uv.first, v = uv.second;
        const int t = v < 100 ? 78 + v : 78 + 41 + v - 182;
        const gl_test::Pixel want = at(774 + u, t);
        EXPECT_TRUE(gl_test::near(gl().at(299 + u, 199 + v), want.r, want.g, want.b, 3))
            << u << "," << v << ": " << gl().at(299 + u, 199 + v) << " want " << want;
    }
    EXPECT_EQ(at(774 + 16, 78 + 14).a, 255);
}

TEST_F(FrameGL, WindowFrameShowsCloseBoxesOnlyInDialogWindows)
{
    mnw.nominal_w = 600;
    mnw.nominal_h = 380;
    // The left close box's middle: the normal look's cell, or the panel.
    const int x = 16, y = 380 - 10;
    for (int window : {0, 1, 2, 995, 999}) {
        gl().clear(0, 0, 0);
        mnw.current_window = window;
        BTN_frame2(11, 0, 0, 600, 380, "");
        const bool boxes = window == 1 || window == 2;
        if (boxes) EXPECT_TRUE(shows(x, y, 129, 187)) << window;
        else EXPECT_TRUE(shows(x, y, 1 + 9 + x, 358 + 100 - (394 - y))) << window;
    }
    EXPECT_FALSE(gl_test::near(texel(129, 187), texel(26, 454).r, texel(26, 454).g, texel(26, 454).b, 3));
}

TEST_F(FrameGL, WholeWindowFrameAndSubPanels)
{
    mnw.current_window = 2;
    mnw.nominal_w = 600;
    mnw.nominal_h = 380;
    // A title bar across the window at H - 50 (type 1, 3 px low).
    BTN_fillwin(1, 1);
    EXPECT_TRUE(shows(300, 380 - 53 + 5, 102 + 20 + 10, 487 + 13 + 5 - 0));

    gl().clear(0, 0, 0);
    float nx = 0, ny = 0;
    BTN_subwin(30, 13, -1, -1, -1, -1, "", &nx, &ny);
    EXPECT_FLOAT_EQ(nx, 600);
    EXPECT_FLOAT_EQ(ny, 332);
    // 580 x 312 from (10, 10), outsets 9 / 14 / 4.
    EXPECT_TRUE(shows(1 + 3, -4 + 3, 203 + 3, 358 + 3));
    EXPECT_TRUE(shows(10 + 580 + 9 - 4, 10 + 312 + 4 - 4, 203 + 96, 358 + 96));
    // Nothing beyond the panel's right edge at x 599.
    EXPECT_TRUE(gl_test::near(gl().at(600, 100), 0, 0, 0, 0));
    EXPECT_FALSE(gl_test::near(gl().at(594, 100), 0, 0, 0, 0));
}

// Where a title's ink lands: the pixels that differ from the untitled panel.
TEST_F(FrameGL, TitlesAreCentredAtTheirTypesHeight)
{
    struct box {
        int x0 = 9999, x1 = -1, y0 = 9999, y1 = -1;
    };
    auto ink = [&](int type) {
        const int X = 50, Y = 200, w = 500, h = 140;
        gl().clear(0, 0, 0);
        BTN_frame2(type, 100, 100, 400, 200, "");
        const auto plain = gl().area(X, Y, w, h);
        gl().clear(0, 0, 0);
        BTN_frame2(type, 100, 100, 400, 200, "Title bar");
        const auto titled = gl().area(X, Y, w, h);
        box b;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const gl_test::Pixel p = plain[size_t(y * w + x)], q = titled[size_t(y * w + x)];
                if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
                b.x0 = std::min(b.x0, X + x);
                b.x1 = std::max(b.x1, X + x);
                b.y0 = std::min(b.y0, Y + y);
                b.y1 = std::max(b.y1, Y + y);
            }
        return b;
    };
    for (int id : {40, 43, 47}) colr.assign(id, 1, 0, 1);  // magenta shows on every panel
    mnw.current_window = 0;
    const box t11 = ink(11), t12 = ink(12), t15 = ink(15), t20 = ink(20);
    ASSERT_GE(t12.x1, 0) << "no title drawn";
    ASSERT_GE(t11.x1, 0);
    ASSERT_GE(t15.x1, 0);
    EXPECT_NEAR((t12.x0 + t12.x1) / 2.0, 300, 3) << "centred on the rectangle";
    EXPECT_EQ(t11.y1 - t12.y1, 3) << "type 11 sits 3 px higher";
    EXPECT_EQ(t15.y1, t12.y1);
    EXPECT_EQ(t11.x0, t12.x0);
    EXPECT_NEAR(t20.x0, 110, 2) << "type 20 starts 10 px in";
    EXPECT_EQ(t20.y1, t12.y1);
}
