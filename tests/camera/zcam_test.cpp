// The camera: set-ups, view queries, the fitted light camera, the world box
// of the view and the projection of points to layout pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "../OGL/gl_test_context.h"
#include "bk_globals.h"
#include "zcam.h"
#include "zcam_matrix.h"

namespace {

void expect_vec(const double* v, double x, double y, double z, double tol = 1e-4)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

void transform(const double m[16], const double in[4], double out[4])
{
    for (int r = 0; r < 4; ++r) out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

const double far_box = 9.9e9;

}  // namespace

TEST(zcam, NewCameraAndCopies)
{
    zcam_class c;
    float h = 5, v = 6;
    EXPECT_FALSE(c.GetFOVHalfCosines(&h, &v));
    EXPECT_EQ(h, 5);
    EXPECT_EQ(v, 6);
    EXPECT_EQ(c.ortho, 1);
    EXPECT_EQ(c.changed, 1);
    EXPECT_EQ(c.read_back, 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c.projection[i], gIdentity[i]);

    c.SetupPerspective(60, 2, 1, 50);
    zcam_class copy(&c), from_null(static_cast<const zcam_class*>(nullptr));
    EXPECT_EQ(copy.ortho, 0);
    EXPECT_EQ(copy.projection[0], c.projection[0]);
    EXPECT_EQ(from_null.ortho, 1);
    EXPECT_EQ(from_null.projection[0], 1);
}

TEST(zcam, PerspectiveSidePlanesAndFarPlane)
{
    zcam_class c;
    c.read_back = 0;
    c.SetupPerspective(90, 1, 1, 100);
    float h = 0, v = 0;
    ASSERT_TRUE(c.GetFOVHalfCosines(&h, &v));
    EXPECT_NEAR(h, 0.7071, 1e-4);
    EXPECT_NEAR(v, 0.7071, 1e-4);
    EXPECT_TRUE(c.GetFOVHalfCosines(nullptr, nullptr));
    expect_vec(c.top_normal, 0, -0.7071, -0.7071);
    expect_vec(c.bottom_normal, 0, 0.7071, -0.7071);
    expect_vec(c.left_normal, 0.7071, 0, -0.7071);
    expect_vec(c.right_normal, -0.7071, 0, -0.7071);
    EXPECT_EQ(c.near_depth, -1);
    EXPECT_EQ(c.far_depth, -100);

    // Inner side: a point straight ahead is inside every plane.
    const double ahead[3] = {0, 0, -10};
    for (const double* n : {c.top_normal, c.bottom_normal, c.left_normal, c.right_normal})
        EXPECT_GT(n[0] * ahead[0] + n[1] * ahead[1] + n[2] * ahead[2], 0);

    c.SetFakeFarClippingPlane(500);  // beyond the far plane: stays at it
    EXPECT_EQ(c.fake_far_depth, -100);
    c.SetFakeFarClippingPlane(40);
    EXPECT_EQ(c.fake_far_depth, -40);
    c.ResetFakeFarClippingPlane();
    EXPECT_EQ(c.fake_far_depth, -100);
}

// The switches are statistics of the debug-switch kind, listed under their
// names for a display or a remote viewer to find and set.
TEST(zcam, DiagnosticSwitchesAreRegisteredStatistics)
{
    UTL_stat::init_stats();
    int found = 0;
    for (const UTL_stat* s : UTL_stat::registered(stat_debug_switch)) {
        const std::string name = s->name;
        if (name == "perf/kill_clip") found += s == &gKillClip;
        if (name == "perf/kill_cull") found += s == &gKillCull;
    }
    EXPECT_EQ(found, 2);
}

TEST(zcam, DiagnosticSwitchesNarrowTheView)
{
    zcam_class c;
    gKillClip.value = 1;
    c.SetupFrustum(-10, 10, -5, 5, 1, 100);
    gKillClip.value = 0;
    double narrowed[16];
    buildFrustumMatrix(narrowed, -1, 1, -0.5, 0.5, 1, 100);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(c.projection[i], narrowed[i], 1e-5) << i;
    const double wide_left_x = c.left_normal[0];

    gKillCull.value = 1;
    c.SetupFrustum(-10, 10, -5, 5, 1, 100);
    gKillCull.value = 0;
    double full[16];
    buildFrustumMatrix(full, -10, 10, -5, 5, 1, 100);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(c.projection[i], full[i], 1e-9) << i;
    EXPECT_GT(c.left_normal[0], wide_left_x);  // the narrow view's side plane faces more sideways
}

TEST(zcam, DirectionUpAndRight)
{
    zcam_class c;
    c.read_back = 0;
    c.Identity();
    double d[3], u[3], r[3];
    c.CalcDirection(d);
    c.CalcUp(u);
    c.CalcRight(r);
    expect_vec(d, 0, 0, -1, 1e-12);
    expect_vec(u, 0, 1, 0, 1e-12);
    expect_vec(r, 1, 0, 0, 1e-12);

    c.LookAtPtFromDir(0, 0, 0, 0, 0, 10);  // from +x, ten away
    double inverse[16];
    ASSERT_EQ(invertMatrix(inverse, c.modelview), 1);
    expect_vec(inverse + 12, 10, 0, 0);
    c.CalcDirection(d);
    expect_vec(d, -1, 0, 0);

    c.LookAtPtFromDir(1, 2, 3, 90, 30, 4);  // azimuth towards +z, raised 30 degrees
    ASSERT_EQ(invertMatrix(inverse, c.modelview), 1);
    expect_vec(inverse + 12, 1, 2 + 2, 3 + 4 * std::cos(M_PI / 6));

    float right[3], up[3];
    c.Identity();
    c.Rotate(90, 0, 1, 0);  // the view turns to look along -x
    c.CalcBillboardGround(right, up);
    EXPECT_NEAR(up[1], 1, 1e-6);
    c.CalcDirection(d);
    EXPECT_NEAR(right[0] * d[0] + right[2] * d[2], 0, 1e-6);  // across the view
    c.CalcBillboardCamera(right, up);
    EXPECT_NEAR(up[1], 1, 1e-6);

    c.Translate(1, 2, 3);
    EXPECT_EQ(c.changed, 1);
}

TEST(zcam, FirstQueryReadsGlsModelview)
{
    GL_TEST_CONTEXT(gl, 16, 16);
    zcam_class c;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(90, 0, 1, 0);
    double d[3];
    c.CalcDirection(d);
    EXPECT_EQ(c.read_back, 0);
    expect_vec(d, 1, 0, 0, 1e-6);  // rotating the world by +90 about y looks along +x
    glLoadIdentity();
    c.CalcDirection(d);  // no second read
    expect_vec(d, 1, 0, 0, 1e-6);
}

TEST(zcam, FittedLightCameraHoldsTheWholeView)
{
    zcam_class eye;
    eye.SetupPerspective(60, 1.5, 1, 50);
    eye.LookAtPtFromPt(5, 3, 5, 0, 0, 0, 0, 1, 0);
    zcam_class light;
    const double dir[3] = {0, -1, 0.2};
    double n = 0, f = 0;
    light.LookAtCamera(eye, dir, 100, n, f);
    EXPECT_EQ(light.ortho, 1);
    EXPECT_LT(n, f);
    EXPECT_EQ(light.near_depth, -n);
    EXPECT_EQ(light.far_depth, -f);

    // Every corner of the eye's view lands inside the light's clip cube, and
    // each face of the cube is touched by some corner.
    double inv_proj[16], inv_view[16];
    ASSERT_EQ(invertMatrix(inv_proj, eye.projection), 1);
    ASSERT_EQ(invertMatrix(inv_view, eye.modelview), 1);
    double lo[3] = {9, 9, 9}, hi[3] = {-9, -9, -9};
    for (int i = 0; i < 8; ++i) {
        const double ndc[4] = {(i & 1) ? 1.0 : -1.0, (i & 2) ? 1.0 : -1.0, (i & 4) ? 1.0 : -1.0, 1};
        double e[4], w[4], v[4], clip[4];
        transform(inv_proj, ndc, e);
        transform(inv_view, e, w);
        const double p[4] = {w[0] / w[3], w[1] / w[3], w[2] / w[3], 1};
        transform(light.modelview, p, v);
        transform(light.projection, v, clip);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::fmin(lo[k], clip[k]);
            hi[k] = std::fmax(hi[k], clip[k]);
        }
    }
    expect_vec(lo, -1, -1, -1, 1e-6);
    expect_vec(hi, 1, 1, 1, 1e-6);
}

TEST(zcam, FrustumBounds)
{
    zcam_class c;
    c.read_back = 0;
    c.SetupPerspective(90, 1, 1, 100);
    c.Identity();  // at the origin looking along -z, y up
    double lo[3], hi[3];
    ASSERT_TRUE(c.GetFrustumBounds(10, -1, 1, lo, hi));
    // Nearer than 10 and between heights -1 and 1: x within the 90-degree
    // view at depth 10, z from the near plane's edge to -10.
    EXPECT_NEAR(lo[0], -10, 1e-3);
    EXPECT_NEAR(hi[0], 10, 1e-3);
    EXPECT_NEAR(lo[1], -1, 1e-6);
    EXPECT_NEAR(hi[1], 1, 1e-6);
    EXPECT_NEAR(lo[2], -10, 1e-3);
    EXPECT_NEAR(hi[2], -1, 1e-3);

    EXPECT_FALSE(c.GetFrustumBounds(10, 50, 60, lo, hi));  // a slab the view does not reach
    expect_vec(lo, far_box, far_box, far_box, 1);
    expect_vec(hi, -far_box, -far_box, -far_box, 1);

    c.SetupOrtho(-4, 4, -3, 3, 0, 20);
    ASSERT_TRUE(c.GetFrustumBounds(8, -100, 100, lo, hi));
    expect_vec(lo, -4, -3, -8);
    expect_vec(hi, 4, 3, 0);
}

TEST(zcam, SegmentsClippedToTheSlab)
{
    const struct {
        const char* name;
        double y_min, y_max, a[3], b[3];
        bool grows;
        double lo[3], hi[3];
    } rows[] = {
        {"both crossings, neither end", 0, 5, {0, -10, 0}, {10, 10, 0}, true, {5, 0, 0}, {7.5, 5, 0}},
        {"ends given in either order", 0, 5, {10, 10, 0}, {0, -10, 0}, true, {5, 0, 0}, {7.5, 5, 0}},
        {"one end inside", 0, 5, {1, 2, 3}, {4, 8, 3}, true, {1, 2, 3}, {2.5, 5, 3}},
        {"a flat slab takes the one crossing", 2, 2, {0, 0, 0}, {4, 4, 8}, true, {2, 2, 4}, {2, 2, 4}},
        {"a segment in that plane adds both ends", 2, 2, {0, 2, 0}, {4, 2, 8}, true, {0, 2, 0}, {4, 2, 8}},
        {"a segment beside the slab adds nothing", 0, 5, {0, 6, 0}, {1, 9, 1}, false, {}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        double lo[3] = {far_box, far_box, far_box}, hi[3] = {-far_box, -far_box, -far_box};
        accum_segment(r.y_min, r.y_max, r.a, r.b, lo, hi);
        if (!r.grows) {
            EXPECT_GT(lo[0], hi[0]);
            continue;
        }
        expect_vec(lo, r.lo[0], r.lo[1], r.lo[2], 1e-5);
        expect_vec(hi, r.hi[0], r.hi[1], r.hi[2], 1e-5);
    }
}

TEST(zcam, WorldPointToLayoutPixels)
{
    GL_TEST_CONTEXT(gl, 64, 48);
    zcam_class c;
    c.read_back = 0;
    c.SetupPerspective(90, 4.0 / 3, 1, 100);
    c.Identity();
    glViewport(0, 0, 640, 480);
    mnw.origin_x = 20;
    mnw.origin_y = 10;
    mnw.scale = 2;
    const double centre[3] = {0, 0, -5};
    double px[2];
    c.mtr_to_pix(centre, px);
    EXPECT_NEAR(px[0], (320 - 20) / 2.0, 1e-9);
    EXPECT_NEAR(px[1], (240 - 10) / 2.0, 1e-9);

    // A point on the right edge of the view at depth 1: x = aspect.
    const double edge[3] = {4.0 / 3, 0, -1};
    c.mtr_to_pix(edge, px);
    EXPECT_NEAR(px[0], (640 - 20) / 2.0, 1e-6);
}
