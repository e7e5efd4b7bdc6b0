// 3-D primitives, the background tiles and the screenshot on a real
// context: the shapes' outlines, normals and primitives, the 4 x 4 tiles
// compared texel by texel with the picture they were cut from, the tiles
// drawn back as the picture, the failures of a bad picture, and screenshots
// compared with what was drawn, each in the next free file.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "../OGL/gl_test_context.h"
#include "TEX_png.h"
#include "bk_globals.h"
#include "bk_memory.h"
#include "oglp.h"
#include "test_support.h"

using gl_test::near;
using gl_test::Pixel;

namespace {

const int W = 101, H = 70;  // an odd width: RGB rows of 303 bytes

// The picture's pixel: a pattern that differs everywhere (x, y < 4096).
void picture_texel(int x, int y, unsigned char* p)
{
    p[0] = (unsigned char)(x & 255);
    p[1] = (unsigned char)(y & 255);
    p[2] = (unsigned char)((x >> 8) * 16 + (y >> 8));
    p[3] = 255;
}

// Writes an RGBA picture of w x h as "Resources/bitmaps/intro.png" under
// app_path (rows bottom first).
void write_picture(int w, int h)
{
    std::vector<unsigned char> img(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture_texel(x, y, &img[(size_t(y) * size_t(w) + size_t(x)) * 4]);
    TEX_image_desc desc;
    desc.format = GL_RGBA;
    desc.dx = w;
    desc.dy = h;
    std::filesystem::create_directories(app_path + "Resources/bitmaps");
    ASSERT_EQ(TEX_save_png("Resources/bitmaps/intro.png", desc, img.data()), 1);
}

class Oglp3dGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl_.reset(new gl_test::Context(W, H));
        ASSERT_TRUE(gl_->ok()) << gl_->error();
        saved_ = app_path;
        app_path = dir_.path();
    }
    void TearDown() override
    {
        app_path = saved_;
        mnw.current_window = 0;
        gl_.reset();
    }
    // A 3-D projection: window pixels in x and y, z from -100 to 100.
    static void deep_ortho()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, W, 0, H, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        OGL_setstate(fog_fals, 0, lit_fals, al_none, deR_fals, deW_fals);
        glColor4f(1, 1, 1, 1);
    }
    bool lit(int x, int y) const
    {
        const Pixel p = gl_->at(x, y);
        return p.r || p.g || p.b;
    }
    std::vector<unsigned char> tile(int ref) const
    {
        std::vector<unsigned char> t(512 * 512 * 4);
        glBindTexture(GL_TEXTURE_2D, GLuint(ref));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
        return t;
    }

    std::unique_ptr<gl_test::Context> gl_;
    sky_test::TempDir dir_;
    std::string saved_;
};

}  // namespace

TEST_F(Oglp3dGL, QuadNormalsAndTextureCorners)
{
    struct Case {
        const char* name;
        std::vector<float> p;  // p1..p4
        float n[3];
    };
    const std::vector<Case> rows = {
        {"four equal points", {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}, {0, 1, 0}},
        {"in the x-y plane", {0, 0, 0, 5, 0, 0, 5, 5, 0, 0, 5, 0}, {0, 0, -1}},
        {"in the x-z plane, long sides", {0, 0, 0, 0, 0, 9, 9, 0, 9, 9, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : rows) {
        SCOPED_TRACE(c.name);
        float n[3], st[4];
        glBegin(GL_QUADS);
        OGL_3dquad(&c.p[0], &c.p[3], &c.p[6], &c.p[9]);
        glEnd();
        glGetFloatv(GL_CURRENT_NORMAL, n);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, st);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.n[i], 1e-6) << i;
        EXPECT_EQ(st[0], st01[0]);
        EXPECT_EQ(st[1], st01[1]);
        glBegin(GL_QUADS);
        OGL_3dquad_st(&c.p[0], &c.p[3], &c.p[6], &c.p[9], 0.25f, 0.5f, 0.75f, 1.0f);
        glEnd();
        glGetFloatv(GL_CURRENT_NORMAL, n);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, st);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.n[i], 1e-6) << i;
        EXPECT_EQ(st[0], 0.75f);  // p4 takes (s2, t1)
        EXPECT_EQ(st[1], 0.5f);
    }
}

TEST_F(Oglp3dGL, BoxAndWheelOutlines)
{
    struct Probe {
        int x, y;
        bool lit;
    };
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<Probe> probes;
    };
    const std::vector<Case> rows = {
        // 20 wide, 30 high, 10 deep, standing on (30, 10): x 20..40, y 10..40.
        {"box", [] { OGL_cube(30, 10, 0, 20, 30, 10, 0, 1, 0, 1, 0); },
         {{21, 11, true}, {39, 39, true}, {19, 25, false}, {41, 25, false}, {30, 41, false}, {30, 9, false}}},
        // Turned 90 degrees about z (clockwise): x 30..60, y 10..30.
        {"box turned", [] { OGL_cube(30, 20, 0, 20, 30, 10, 0, 1, 0, 1, 90); },
         {{31, 11, true}, {58, 28, true}, {28, 20, false}, {45, 31, false}, {45, 9, false}}},
        // Radius 15 on the x axis around (50, 35): from the side a 30 x 30
        // square with its corners bevelled off.
        {"wheel", [] { OGL_disc(50, 35, 0, 15); },
         {{50, 35, true}, {50, 49, true}, {36, 35, true}, {63, 35, true}, {64, 48, false}, {50, 51, false},
          {34, 35, false}}},
    };
    for (const Case& c : rows) {
        SCOPED_TRACE(c.name);
        deep_ortho();
        gl_->clear(0, 0, 0);
        c.draw();
        for (const Probe& p : c.probes) EXPECT_EQ(lit(p.x, p.y), p.lit) << p.x << ", " << p.y;
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1) << "each shape pops what it pushed";
    }
}

namespace {

// One vertex as GL received it: its position (object space of the deep
// projection), texture coordinates and normal.
struct Sent {
    float p[3], st[2], n[3];
};

std::ostream& operator<<(std::ostream& os, const Sent& v)
{
    const std::streamsize digits = os.precision(5);
    os << "(" << v.p[0] << ", " << v.p[1] << ", " << v.p[2] << ") st " << v.st[0] << " " << v.st[1] << " n "
       << v.n[0] << " " << v.n[1] << " " << v.n[2];
    os.precision(digits);
    return os;
}

bool same(const Sent& a, const Sent& b, bool with_st)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.p[i] - b.p[i]) > 1e-3f || std::fabs(a.n[i] - b.n[i]) > 1e-3f) return false;
    return !with_st || (std::fabs(a.st[0] - b.st[0]) < 1e-4f && std::fabs(a.st[1] - b.st[1]) < 1e-4f);
}

// What a drawing sent, as GL's feedback gives it back: one entry per
// polygon, line or point, each with its vertices in GL's order (GL splits
// quads, strips and fans into polygons).
using Fed = std::vector<std::vector<Sent>>;

std::ostream& operator<<(std::ostream& os, const std::vector<Sent>& polygon)
{
    for (const Sent& v : polygon) os << "\n    " << v;
    return os;
}

// The unit-0 texture coordinates of every vertex a drawing sends, through
// GL's feedback mode, with the window position turned back into the deep
// projection's space.
Fed fed_back(const std::function<void()>& draw)
{
    std::vector<GLfloat> buf(1 << 16);
    glFeedbackBuffer(GLsizei(buf.size()), GL_4D_COLOR_TEXTURE, buf.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    Fed out;
    const int floats = 12;  // x y z w, r g b a, s t r q
    auto vertices = [&](GLint& i, int count) {
        out.emplace_back();
        for (int k = 0; k < count && i + floats <= n; ++k, i += floats) {
            const GLfloat* f = &buf[size_t(i)];
            out.back().push_back({{f[0], f[1], 100 * (1 - 2 * f[2])}, {f[8], f[9]}, {f[8], f[9], f[10]}});
        }
    };
    for (GLint i = 0; i < n;) {
        const GLenum token = GLenum(buf[size_t(i++)]);
        if (token == GL_POLYGON_TOKEN) vertices(i, int(buf[size_t(i++)]));
        else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) vertices(i, 2);
        else if (token == GL_PASS_THROUGH_TOKEN) ++i;
        else vertices(i, 1);
    }
    return out;
}

// Every polygon of a drawing with its vertices' texture coordinates and
// normals: drawn twice, the second time with the eye-space normal generated
// as texture coordinates (the projection is orthographic and the modelview
// a mere shift, so eye space is the object's).
Fed sent_by(const std::function<void()>& draw)
{
    GLuint tex = 0;
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glEnable(GL_TEXTURE_2D);  // texture coordinates reach the feedback
    Fed with_st = fed_back(draw);
    for (GLenum c : {GL_S, GL_T, GL_R}) {
        glTexGeni(c, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
        glEnable(c == GL_S ? GL_TEXTURE_GEN_S : c == GL_T ? GL_TEXTURE_GEN_T : GL_TEXTURE_GEN_R);
    }
    const Fed with_n = fed_back(draw);
    glDisable(GL_TEXTURE_GEN_S), glDisable(GL_TEXTURE_GEN_T), glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &tex);
    EXPECT_EQ(with_st.size(), with_n.size());
    for (size_t i = 0; i < with_st.size() && i < with_n.size(); ++i) {
        EXPECT_EQ(with_st[i].size(), with_n[i].size());
        for (size_t j = 0; j < with_st[i].size() && j < with_n[i].size(); ++j)
            for (int k = 0; k < 3; ++k) with_st[i][j].n[k] = with_n[i][j].n[k];
    }
    return with_st;
}

// What was sent is exactly the vertices expected, as sets (GL splits quads
// and fans into triangles, repeating vertices).
void expect_same_vertices(const Fed& fed, const std::vector<Sent>& want, bool with_st)
{
    std::vector<Sent> got;
    for (const std::vector<Sent>& polygon : fed) got.insert(got.end(), polygon.begin(), polygon.end());
    ASSERT_FALSE(got.empty());
    std::vector<Sent> told;  // each stray vertex is reported once
    for (const Sent& g : got) {
        bool found = false, known = false;
        for (const Sent& w : want) found = found || same(g, w, with_st);
        for (const Sent& t : told) known = known || same(g, t, true);
        if (found || known) continue;
        ADD_FAILURE() << "sent but not expected: " << g;
        told.push_back(g);
    }
    for (const Sent& w : want) {
        bool found = false;
        for (const Sent& g : got) found = found || same(g, w, with_st);
        EXPECT_TRUE(found) << "expected but not sent: " << w;
    }
}

// One primitive as a drawing should send it: its type, the normal current
// while it is drawn, and its points in order.
struct Primitive {
    std::string name;
    GLenum type;
    float n[3];
    std::vector<std::array<double, 3>> points;
};

void draw_primitive(const Primitive& p)
{
    glNormal3f(p.n[0], p.n[1], p.n[2]);
    glBegin(p.type);
    for (const auto& v : p.points) glVertex3d(v[0], v[1], v[2]);
    glEnd();
}

bool same_polygon(const std::vector<Sent>& a, const std::vector<Sent>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i], false)) return false;
    return true;
}

// The drawing sent exactly the primitives expected, one after the other:
// GL splits each expected primitive into polygons as it split the drawing's,
// so the drawing's polygons must be theirs, in order, vertex by vertex. A
// primitive missing, added, of another type or with its points in another
// order changes that sequence.
void expect_same_primitives(const Fed& got, const std::vector<Primitive>& want)
{
    size_t g = 0;
    for (const Primitive& p : want) {
        SCOPED_TRACE(p.name);
        const Fed polygons = sent_by([&] { draw_primitive(p); });
        ASSERT_FALSE(polygons.empty());
        for (size_t k = 0; k < polygons.size(); ++k, ++g) {
            ASSERT_LT(g, got.size()) << "not sent, from its polygon " << k << " of " << polygons.size();
            ASSERT_TRUE(same_polygon(got[g], polygons[k]))
                << "its polygon " << k << " of " << polygons.size() << ":\n  sent" << got[g] << "\n  expected"
                << polygons[k];
        }
    }
    if (g < got.size())
        ADD_FAILURE() << got.size() - g << " polygons sent after the last expected, the first:" << got[g];
}

}  // namespace

// The box's sides: each edge's normal and s, the top edge at t2 and the
// bottom at t1; the top and bottom faces, all at t2 and t1.
TEST_F(Oglp3dGL, BoxSendsEachSidesNormalAndTextureCorners)
{
    const float X = 30, Y = 10, Z = 0, w = 20, h = 30, d = 10;
    const float s1 = 0.125f, s2 = 0.875f, t1 = 0.25f, t2 = 0.75f;
    const float hw = w / 2, hd = d / 2;
    std::vector<Sent> want;
    const struct {
        float x, z, nx, nz, s;
    } edges[5] = {{-hw, -hd, 0, -1, s1}, {hw, -hd, 0, -1, s2}, {hw, hd, 1, 0, s1}, {-hw, hd, 0, 1, s2},
                  {-hw, -hd, -1, 0, s1}};
    for (const auto& e : edges) {
        want.push_back({{X + e.x, Y + h, Z + e.z}, {e.s, t2}, {e.nx, 0, e.nz}});
        want.push_back({{X + e.x, Y, Z + e.z}, {e.s, t1}, {e.nx, 0, e.nz}});
    }
    const struct {
        float x, z, s;
    } corners[4] = {{-hw, -hd, s1}, {hw, -hd, s2}, {hw, hd, s2}, {-hw, hd, s1}};
    for (const auto& c : corners) {
        want.push_back({{X + c.x, Y + h, Z + c.z}, {c.s, t2}, {0, 1, 0}});
        want.push_back({{X + c.x, Y, Z + c.z}, {c.s, t1}, {0, -1, 0}});
    }
    deep_ortho();
    expect_same_vertices(sent_by([&] { OGL_cube(X, Y, Z, w, h, d, s1, s2, t1, t2, 0); }), want, true);
}

// The wheel of radius r on the x axis: a fan for each face, of radius
// 0.38 r at x -r and r, the left one turning the other way; then three
// quad strips of a pair of rim points every 30 degrees from 360 down to 0:
// the left bevel from the left face's rim to radius r at x -0.38 r, the
// tread across to x 0.38 r, the right bevel down to the right face's rim.
// The left face's normal points left; the rest keep the right face's.
TEST_F(Oglp3dGL, WheelSendsItsFacesBevelsAndTread)
{
    const double X = 50, Y = 35, Z = 0, r = 15, q = r * 0.38;
    auto at = [&](double u, double k, int a) -> std::array<double, 3> {
        const double rad = a * 3.14159265358979 / 180;
        return {X + u, Y + k * std::cos(rad), Z - k * std::sin(rad)};
    };
    auto face = [&](const char* name, double u, float nx, int from, int step) {
        Primitive p{name, GL_TRIANGLE_FAN, {nx, 0, 0}, {{X + u, Y, Z}}};
        for (int a = from; a >= 0 && a <= 360; a += step) p.points.push_back(at(u, q, a));
        return p;
    };
    auto strip = [&](const char* name, double u1, double k1, double u2, double k2) {
        Primitive p{name, GL_QUAD_STRIP, {1, 0, 0}, {}};
        for (int a = 360; a >= 0; a -= 30) {
            p.points.push_back(at(u1, k1, a));
            p.points.push_back(at(u2, k2, a));
        }
        return p;
    };
    const std::vector<Primitive> want = {face("left face", -r, -1, 360, -30), face("right face", r, 1, 0, 30),
                                         strip("left bevel", -r, q, -q, r), strip("tread", -q, r, q, r),
                                         strip("right bevel", q, r, r, q)};
    deep_ortho();
    const Fed got = sent_by([&] { OGL_disc(float(X), float(Y), float(Z), float(r)); });
    expect_same_primitives(got, want);
}

TEST_F(Oglp3dGL, TilesReassembleThePictureExactly)
{
    write_picture(1500, 1000);
    mnw.current_window = -1;
    OGL_make_back_tex();
    EXPECT_EQ(oglp.back_dx, 1500);
    EXPECT_EQ(oglp.back_dy, 1000);
    int wrong = 0;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const std::vector<unsigned char> t = tile(oglp_back_tile_ref + 4 * row + column);
            for (int j = 0; j < 512; ++j)
                for (int i = 0; i < 512; ++i) {
                    const int x = 512 * column + i, y = 512 * row + j;
                    unsigned char want[4] = {0, 0, 0, 0};
                    if (x < 1500 && y < 1000) picture_texel(x, y, want);
                    const unsigned char* got = &t[(size_t(j) * 512 + size_t(i)) * 4];
                    for (int k = 0; k < 4; ++k) wrong += got[k] != want[k];
                }
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Oglp3dGL, BadPicturesAreTheMisinstalledAlert)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* log;  // the reason in the log
    };
    const std::vector<Case> rows = {
        {"missing", [] {}, "could not be read"},
        {"damaged", [this] {
             write_picture(64, 64);
             std::string png = sky_test::read_file(dir_ / "Resources/bitmaps/intro.png");
             png.resize(png.size() / 2);
             sky_test::write_file(dir_ / "Resources/bitmaps/intro.png", png);
         }, "PNG"},
        {"wider than 2048", [] { write_picture(2049, 4); }, ""},
        {"taller than 2048", [] { write_picture(4, 2049); }, ""},
    };
    for (const Case& c : rows) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_ / "Resources");
        c.make();
        sky_test::AlertRecorder alerts;
        sky_test::LogCapture log;
        mnw.current_window = -1;
        EXPECT_THROW(OGL_make_back_tex(), sky_test::FatalAlert);
        ASSERT_EQ(alerts.count(), 1u);
        const sky_test::RecordedAlert& a = alerts.alerts()[0];
        EXPECT_EQ(a.type, 2);
        EXPECT_EQ(a.lines[0], "Trying to load a texture that you do not have!");
        EXPECT_EQ(a.lines[1], "This smacks of a mis-installed copy of Skyrova!");
        EXPECT_NE(a.lines[2].find("www."), std::string::npos);
        EXPECT_EQ(a.lines[3], "Resources/bitmaps/intro.png");
        EXPECT_FALSE(log.text().empty()) << "the reader logs why";
        EXPECT_NE(log.text().find(c.log), std::string::npos) << log.text();
        EXPECT_EQ(oglp.back_dx, 0);
    }
    // With a window current nothing is read, and nothing alerts.
    sky_test::AlertRecorder alerts;
    mnw.current_window = 0;
    OGL_make_back_tex();
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(Oglp3dGL, TilesDrawThePictureBehindTheWindow)
{
    write_picture(2048, 2048);
    mnw.current_window = -1;
    OGL_make_back_tex();
    struct Case {
        const char* name;
        int window;
        int dx, dy;  // picture pixel shown at window pixel (0, 0)
    };
    // Before the first window the picture's right edge meets the window's
    // and its top stands 512 px above it: x -1947..101, y -1466..582.
    const std::vector<Case> rows = {{"in a window", 0, 0, 0}, {"before the first window", -1, 1947, 1466}};
    for (const Case& c : rows) {
        SCOPED_TRACE(c.name);
        mnw.current_window = c.window;
        gl_->clear(0, 0, 0);
        OGL_plot_back_tex();
        int wrong = 0;
        const std::vector<Pixel> all = gl_->area(0, 0, W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                unsigned char want[4];
                picture_texel(x + c.dx, y + c.dy, want);
                const Pixel& p = all[size_t(y) * W + size_t(x)];
                wrong += !near(p, want[0], want[1], want[2], 0);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Oglp3dGL, NoPictureDrawsNothingOrTheBackgroundColour)
{
    oglp.back_dx = oglp.back_dy = 0;
    gl_->clear(0, 0, 0);
    mnw.current_window = 0;
    OGL_plot_back_tex();
    EXPECT_TRUE(near(gl_->at(50, 35), 0, 0, 0));
    mnw.current_window = -1;
    OGL_plot_back_tex();
    OGL_fillrect(34, 1, 0, 0, 1, 1);  // colour 34 for comparison, at one pixel
    const Pixel ref = gl_->at(0, 0);
    EXPECT_TRUE(near(gl_->at(50, 35), ref.r, ref.g, ref.b));
    EXPECT_TRUE(near(gl_->at(W - 1, H - 1), ref.r, ref.g, ref.b));
}

TEST_F(Oglp3dGL, ScreenshotPngEqualsTheWindowInTheNextFreeFile)
{
    gl_->clear(0.2f, 0.4f, 0.6f);
    OGL_fillrect(69, 1, 3, 5, 40, 20);
    OGL_fillrect(56, 1, 60, 30, 41, 40);
    const std::vector<Pixel> drawn = gl_->area(0, 0, W, H);
    sky_test::write_file(dir_ / "screenshot_0.png", "not mine");
    sky_test::write_file(dir_ / "screenshot_1.png", "not mine either");

    OGL_screenshot(1);
    EXPECT_EQ(sky_test::read_file(dir_ / "screenshot_0.png"), "not mine");
    EXPECT_EQ(sky_test::read_file(dir_ / "screenshot_1.png"), "not mine either");
    const std::string png = sky_test::read_file(dir_ / "screenshot_2.png");
    ASSERT_FALSE(png.empty());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(png.data());
    unsigned char* data = nullptr;
    TEX_image_desc desc;
    ASSERT_EQ(TEX_load_png("shot", b, b + png.size(), data, 0, GL_RGB, 0, 0, 0, desc), 1);
    ASSERT_EQ(desc.dx, W);
    ASSERT_EQ(desc.dy, H);
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const unsigned char* p = data + (size_t(y) * (W * 3 + size_t(desc.pad)) + size_t(x) * 3);
            wrong += !near(drawn[size_t(y) * W + size_t(x)], p[0], p[1], p[2], 0);
        }
    nedfree(data);
    EXPECT_EQ(wrong, 0);

    // The count goes on from the last number even when an earlier file goes.
    std::filesystem::remove(dir_ / "screenshot_0.png");
    OGL_screenshot(1);
    EXPECT_TRUE(sky_test::path_exists(dir_ / "screenshot_3.png"));
    EXPECT_FALSE(sky_test::path_exists(dir_ / "screenshot_0.png"));
    // Without save only the scratch image takes the pixels.
    OGL_screenshot(0);
    EXPECT_FALSE(sky_test::path_exists(dir_ / "screenshot_4.png"));
    EXPECT_EQ(scratch_array[0], drawn[0].r);
}

TEST(oglp_3d, ScreenshotOfAWideWindowIsTheCentred2048Columns)
{
    // 2100 px wide: the shot starts at column 26 and ends at 2073.
    GL_TEST_CONTEXT(gl, 2100, 8);
    gl.clear(0, 0, 0);
    OGL_fillrect(69, 1, 26, 0, 1, 8);    // red: the shot's first column
    OGL_fillrect(56, 1, 2073, 0, 1, 8);  // green: its last
    OGL_fillrect(0, 1, 25, 0, 1, 8);     // white: just outside on each side
    OGL_fillrect(0, 1, 2074, 0, 1, 8);
    OGL_screenshot(0);
    const unsigned char* first = scratch_array;
    const unsigned char* last = scratch_array + 2047 * 3;
    EXPECT_EQ(first[0], 255);
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(last[0], 0);
    EXPECT_EQ(last[1], 255);
}
