// The matrix routines against the matrices GL and its utility library build
// themselves (glFrustum, glOrtho, glRotated, glTranslated, glMultMatrixd,
// gluPerspective, gluLookAt, gluUnProject) on a real context.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <dlfcn.h>

#include <cmath>
#include <functional>

#include "../OGL/gl_test_context.h"
#include "zcam_matrix.h"

namespace {

// GLU is loaded at run time, so only these tests depend on it.
struct Glu {
    // Must stay the first member: the initialisers below run in declaration order and each calls
    // get, which reads lib. If the library cannot be loaded, lib is null and so are the function
    // pointers after it.
    void* lib = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
    // The test on lib keeps a null handle away from dlsym, which glibc takes as a request to
    // search the libraries already loaded.
    template <class F> F get(const char* name) const { return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr; }
    void (*perspective)(GLdouble, GLdouble, GLdouble, GLdouble) =
        get<void (*)(GLdouble, GLdouble, GLdouble, GLdouble)>("gluPerspective");
    void (*look_at)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) =
        get<void (*)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble)>(
            "gluLookAt");
    GLint (*unproject)(GLdouble, GLdouble, GLdouble, const GLdouble*, const GLdouble*, const GLint*, GLdouble*,
                       GLdouble*, GLdouble*) =
        get<GLint (*)(GLdouble, GLdouble, GLdouble, const GLdouble*, const GLdouble*, const GLint*, GLdouble*,
                      GLdouble*, GLdouble*)>("gluUnProject");
};

// What GL's own matrix calls leave in the modelview matrix, starting from
// `start` (null: the identity).
void gl_matrix(const std::function<void()>& calls, double out[16], const double* start = nullptr)
{
    // Projection calls such as glFrustum multiply whichever matrix is current, so their result
    // also lands in the modelview matrix and one read-back serves them all. The calls passed in
    // must not change the matrix mode.
    glMatrixMode(GL_MODELVIEW);
    if (start) glLoadMatrixd(start);
    else glLoadIdentity();
    calls();
    glGetDoublev(GL_MODELVIEW_MATRIX, out);
}

// GL keeps its matrices in single precision: compare relative to size.
void expect_matrix_near(const double* got, const double* want)
{
    // The 1 keeps the tolerance above zero where the wanted element is 0: it is 1e-5 there and
    // 5e-5 for an element of -4.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-5 * (1 + std::fabs(want[i]))) << "element " << i;
}

// Each test gets a context of its own, so no matrix state carries over. A failed assertion in
// SetUp keeps the test body from running.
class zcam_matrix_gl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.ok()) << gl.error(); }
    gl_test::Context gl{16, 16};
};

}  // namespace

TEST_F(zcam_matrix_gl, ProjectionsMatchGl)
{
    // The third box has its near plane at -1, which only an orthographic view allows; the fourth
    // has left and right, and bottom and top, swapped, which mirrors the view.
    const struct { double l, r, b, t, n, f; } boxes[] = {
        {-1, 1, -1, 1, 1, 100}, {-2, 3, -0.5, 1.5, 0.1, 5000}, {0, 1024, 0, 768, -1, 1}, {10, -10, 4, -4, 2, 3}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.l);
        double mine[16], theirs[16];
        // glFrustum rejects a near distance that is not positive and would leave the identity in
        // place to compare with.
        if (b.n > 0) {
            buildFrustumMatrix(mine, b.l, b.r, b.b, b.t, b.n, b.f);
            gl_matrix([&] { glFrustum(b.l, b.r, b.b, b.t, b.n, b.f); }, theirs);
            expect_matrix_near(mine, theirs);
        }
        buildOrthoMatrix(mine, b.l, b.r, b.b, b.t, b.n, b.f);
        gl_matrix([&] { glOrtho(b.l, b.r, b.b, b.t, b.n, b.f); }, theirs);
        expect_matrix_near(mine, theirs);
    }
}

TEST_F(zcam_matrix_gl, RotationsAndTranslationsMatchGl)
{
    // Stored by columns, so 3, -4, 5 is the translation. The columns are neither unit length nor
    // perpendicular, so a product taken in the wrong order gives a different matrix.
    const double start[16] = {0.5, 0.1, 0, 0, -0.2, 1.5, 0.3, 0, 0.7, 0, 2, 0, 3, -4, 5, 1};
    // Most axes are not unit length, since glRotated normalises its axis and buildRotation has to
    // agree. The last row turns by 0 degrees about a valid axis.
    const struct { double angle, x, y, z; } rotations[] = {
        {90, 0, 0, 1}, {90, 0, 0, -1}, {30, 1, 0, 0}, {-45, -2, 0, 0}, {60, 0, 3, 0},
        {60, 0, -1, 0}, {33, 1, 2, 3},  {-170, -0.3, 0.4, 0.5}, {0, 1, 1, 0}};
    for (const auto& r : rotations) {
        SCOPED_TRACE(r.angle);
        double mine[16], theirs[16];
        buildRotation(mine, r.angle, r.x, r.y, r.z);
        gl_matrix([&] { glRotated(r.angle, r.x, r.y, r.z); }, theirs);
        expect_matrix_near(mine, theirs);
        // applyRotation works in place, so mine is reset to start first; GL likewise multiplies
        // the rotation onto the right of start.
        copyMatrix(mine, start);
        applyRotation(mine, r.angle, r.x, r.y, r.z);
        gl_matrix([&] { glRotated(r.angle, r.x, r.y, r.z); }, theirs, start);
        expect_matrix_near(mine, theirs);
    }
    double mine[16], theirs[16];
    copyMatrix(mine, start);
    // The offset passes through the matrix it is applied to: the last column becomes start times
    // (1.5, -2, 7, 1), which is 9.05, -6.85, 18.4, and not the plain sum 4.5, -6, 12.
    applyTranslation(mine, 1.5, -2, 7);
    gl_matrix([] { glTranslated(1.5, -2, 7); }, theirs, start);
    expect_matrix_near(mine, theirs);

    const double other[16] = {1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 0.5, 0.5, 0.5, 1};
    // The left factor comes first, as in glMultMatrixd, which multiplies the current matrix by its
    // argument on the right.
    multMatrices(mine, start, other);
    gl_matrix([&] { glMultMatrixd(other); }, theirs, start);
    expect_matrix_near(mine, theirs);
}

TEST_F(zcam_matrix_gl, PerspectiveAndLookAtMatchGlu)
{
    Glu glu;
    // Stops the test before a null function pointer could be called.
    ASSERT_TRUE(glu.perspective && glu.look_at) << "libGLU.so.1 not found";
    const struct { double fovy, aspect, n, f; } views[] = {{90, 1, 1, 100}, {45, 4.0 / 3, 0.5, 3000}, {10, 0.5, 2, 3}};
    for (const auto& v : views) {
        double mine[16], theirs[16];
        buildPerspectiveMatrix(mine, v.fovy, v.aspect, v.n, v.f);
        gl_matrix([&] { glu.perspective(v.fovy, v.aspect, v.n, v.f); }, theirs);
        expect_matrix_near(mine, theirs);
    }
    // In the last two rows up is not perpendicular to the viewing direction, so both routines must
    // straighten it.
    const struct { double e[3], c[3], u[3]; } looks[] = {
        {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}}, {{3, 4, 5}, {-1, 2, 0.5}, {0, 1, 0}}, {{1, 1, 1}, {2, 3, 4}, {1, 0, 0.2}}};
    for (const auto& l : looks) {
        double mine[16], theirs[16];
        buildLookAtMatrix(mine, l.e[0], l.e[1], l.e[2], l.c[0], l.c[1], l.c[2], l.u[0], l.u[1], l.u[2]);
        gl_matrix([&] { glu.look_at(l.e[0], l.e[1], l.e[2], l.c[0], l.c[1], l.c[2], l.u[0], l.u[1], l.u[2]); },
                  theirs);
        expect_matrix_near(mine, theirs);
    }
}

TEST_F(zcam_matrix_gl, InverseUnprojectsLikeGlu)
{
    Glu glu;
    ASSERT_TRUE(glu.unproject) << "libGLU.so.1 not found";
    double proj[16], view[16], both[16], inverse[16];
    buildPerspectiveMatrix(proj, 60, 1.5, 1, 500);
    buildLookAtMatrix(view, 10, 20, 30, 0, 0, 0, 0, 1, 0);
    // The view is applied to a point first and the projection second, so the inverse leads from
    // clip space straight back to the world.
    multMatrices(both, proj, view);
    ASSERT_EQ(invertMatrix(inverse, both), 1);
    const GLint viewport[4] = {0, 0, 300, 200};
    const double window_points[][3] = {{150, 100, 0.5}, {0, 0, 0}, {300, 200, 1}, {17, 180, 0.9}};
    for (const auto& w : window_points) {
        double x, y, z;
        ASSERT_EQ(glu.unproject(w[0], w[1], w[2], view, proj, viewport, &x, &y, &z), GL_TRUE);
        // Undoes the viewport and the default 0 to 1 depth range: (150, 100, 0.5) becomes (0, 0,
        // 0), and (17, 180, 0.9) becomes about (-0.887, 0.8, 0.8).
        const double ndc[4] = {w[0] / 300 * 2 - 1, w[1] / 200 * 2 - 1, w[2] * 2 - 1, 1};
        double p[4] = {0, 0, 0, 0};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) p[r] += inverse[c * 4 + r] * ndc[c];
        // The division by p[3] undoes the perspective. No single-precision GL matrix is involved
        // here, so the tolerance is tighter than in expect_matrix_near.
        EXPECT_NEAR(p[0] / p[3], x, 1e-6 * (1 + std::fabs(x)));
        EXPECT_NEAR(p[1] / p[3], y, 1e-6 * (1 + std::fabs(y)));
        EXPECT_NEAR(p[2] / p[3], z, 1e-6 * (1 + std::fabs(z)));
    }
}

TEST(zcam_matrix, ProductsAndInverses)
{
    // The upper 3 x 3 part has determinant 3, so an inverse exists.
    double a[16] = {2, 1, 0, 0, -1, 3, 1, 0, 0, 2, 1, 0, 4, 5, 6, 1}, out[16], back[16];
    multMatrices(out, a, gIdentity);
    expect_matrix_near(out, a);
    multMatrices(out, gIdentity, a);
    expect_matrix_near(out, a);
    ASSERT_EQ(invertMatrix(out, a), 1);
    multMatrices(back, a, out);
    expect_matrix_near(back, gIdentity);

    // In place.
    double in_place[16];
    copyMatrix(in_place, a);
    // Source and result are the same array. The expected values are still in out, so this has to
    // come before out is reused below.
    ASSERT_EQ(invertMatrix(in_place, in_place), 1);
    expect_matrix_near(in_place, out);

    double translation[16];
    setIdentityMatrix(translation);
    applyTranslation(translation, 1, 2, 3);
    EXPECT_EQ(translation[12], 1);
    EXPECT_EQ(translation[13], 2);
    EXPECT_EQ(translation[14], 3);
    ASSERT_EQ(invertMatrix(out, translation), 1);
    EXPECT_EQ(out[12], -1);
    EXPECT_EQ(out[13], -2);
    EXPECT_EQ(out[14], -3);

    double transposed[16], twice[16];
    transposeMatrix(transposed, a);
    // Element 1 is row 1 of column 0, and element 4 is row 0 of column 1.
    EXPECT_EQ(transposed[1], a[4]);
    addMatrices(twice, a, a);
    EXPECT_EQ(twice[12], 8);
}

TEST(zcam_matrix, SingularMatrixLeavesTheResultAlone)
{
    // The second column is all zero, which makes the determinant 0.
    double zero_column[16] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3};
    double out[16];
    // A marker value, so that even a partly written result shows up.
    for (double& v : out) v = 42;
    EXPECT_EQ(invertMatrix(out, zero_column), 0);
    for (double v : out) EXPECT_EQ(v, 42);
    double flat[16];
    buildOrthoMatrix(flat, 0, 1, 0, 1, 0, 1);
    // Element 10 is the only nonzero one in its column, so clearing it makes the matrix singular.
    flat[10] = 0;  // a projection onto a plane
    EXPECT_EQ(invertMatrix(out, flat), 0);
}

TEST(zcam_matrix, LookAtEdgeCases)
{
    double m[16], inverse[16];
    buildLookAtMatrix(m, 3, 4, 5, 0, 0, 0, 0, 1, 0);
    ASSERT_EQ(invertMatrix(inverse, m), 1);
    EXPECT_NEAR(inverse[12], 3, 1e-12);  // the origin of eye space is the eye
    EXPECT_NEAR(inverse[13], 4, 1e-12);
    EXPECT_NEAR(inverse[14], 5, 1e-12);

    // Up along the viewing direction: the x and y rows are zero, no NaN.
    buildLookAtMatrix(m, 0, 5, 0, 0, 0, 0, 0, 1, 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(m[c * 4 + 0], 0);
        EXPECT_EQ(m[c * 4 + 1], 0);
    }
    // Covers the translation column too, which the loop above leaves out.
    for (double v : m) EXPECT_FALSE(std::isnan(v));

    double r[16];
    // The axis is only about 0.000017 long, which counts as no axis: the result is exactly the
    // identity despite the 90 degrees.
    buildRotation(r, 90, 0.00001, 0.00001, 0.00001);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r[i], gIdentity[i]);
    buildRotation(r, 90, 0, 0, 1);
    EXPECT_NEAR(r[1], 1, 1e-12);  // (1, 0, 0) goes to (0, 1, 0)
    buildRotation(r, 90, 0, 0, -1);
    EXPECT_NEAR(r[1], -1, 1e-12);
}
