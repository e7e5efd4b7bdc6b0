// zcam: the camera.
#include "zcam.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "bk_globals.h"
#include "zcam_matrix.h"

// [SECTION] globals
UTL_stat gKillClip("perf/kill_clip", stat_debug_switch, 0.0f);
// Both switches are read only inside SetupFrustum, so flipping one shows at the next call of it.
UTL_stat gKillCull("perf/kill_cull", stat_debug_switch, 0.0f);
zcam_class zcam;

static const double pi = 3.14159265358979323846;

// [SECTION] internal helpers
// out = m x (x, y, z, w)
static void transform4(const double m[16], const double in[4], double out[4])
{
    // Matrices are column-major as in OpenGL: m[12] to m[14] hold the translation, and element
    // (row r, column c) is m[c * 4 + r].
    for (int r = 0; r < 4; ++r) out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

// The middle tenth of a side pair, in single precision.
static float narrow_lo(float p, float q)
{
    // Sides -1 and 1 give -0.1 here and 0.1 in narrow_hi. The clamp keeps rounding from leaving
    // the pair, whichever side is larger.
    const float v = p + (q - p) * 0.45f;
    return std::min(std::max(v, std::min(p, q)), std::max(p, q));
}
static float narrow_hi(float p, float q)
{
    const float v = p + (q - p) * 0.55f;
    return std::min(std::max(v, std::min(p, q)), std::max(p, q));
}

// [SECTION] construction
zcam_class::zcam_class()
{
    setIdentityMatrix(projection);
    setIdentityMatrix(modelview);
}

// A null other leaves the default camera with identity matrices.
zcam_class::zcam_class(const zcam_class* other) : zcam_class()
{
    if (other) *this = *other;
}

// [SECTION] projections
void zcam_class::SetupOrtho(double l, double r, double b, double t, double n, double f)
{
    ortho = 1;
    buildOrthoMatrix(projection, l, r, b, t, n, f);
    // The sides are kept so that frustum_corners can read the box directly instead of inverting
    // the projection.
    ortho_top = t;
    ortho_left = l;
    ortho_right = r;
    ortho_bottom = b;
    // Depths are stored as eye-space z, which is negative in front of the camera: n = 1 and f =
    // 100 become -1 and -100. Comparisons elsewhere rely on the larger value being the nearer one.
    near_depth = -n;
    far_depth = fake_far_depth = -f;
    changed = 1;
}

void zcam_class::SetupFrustum(double l, double r, double b, double t, double n, double f)
{
    ortho = 0;
    // The narrowed sides are taken before l, r, b and t can be overwritten below. gKillClip puts
    // them into the projection matrix, while gKillCull puts them into the side normals only, so
    // drawing and culling can be narrowed independently.
    const double nl = narrow_lo(float(l), float(r)), nr = narrow_hi(float(l), float(r));
    const double nb = narrow_lo(float(b), float(t)), nt = narrow_hi(float(b), float(t));
    if (gKillClip.value == 0) buildFrustumMatrix(projection, l, r, b, t, n, f);
    else buildFrustumMatrix(projection, nl, nr, nb, nt, n, f);
    if (gKillCull.value != 0) {
        l = nl;
        r = nr;
        b = nb;
        t = nt;
    }
    const double z = -n;
    // With the eye at the origin, the near-plane corners double as directions along the frustum's
    // four edges.
    double tl[3] = {l, t, z}, tr[3] = {r, t, z}, bl[3] = {l, b, z}, br[3] = {r, b, z};
    vec3_normalize(tl);
    vec3_normalize(tr);
    vec3_normalize(bl);
    vec3_normalize(br);
    // The order of each cross product makes the normal point into the frustum; swapping the
    // operands would turn it outward and flip the signs GetFOVHalfCosines depends on.
    vec3_cross(top_normal, tl, tr);
    vec3_cross(right_normal, tr, br);
    vec3_cross(bottom_normal, br, bl);
    vec3_cross(left_normal, bl, tl);
    vec3_normalize(top_normal);
    vec3_normalize(right_normal);
    vec3_normalize(bottom_normal);
    vec3_normalize(left_normal);
    near_depth = -n;
    far_depth = fake_far_depth = -f;
    changed = 1;
}

void zcam_class::SetupPerspective(double fovy, double aspect, double n, double f)
{
    // fovy is the full vertical angle in degrees, so dividing by 360 halves it and converts it in
    // one step. For 90 degrees and n = 1, t is 1.
    const double t = n * std::tan(fovy * pi / 360.0);
    SetupFrustum(-t * aspect, t * aspect, -t, t, n, f);
}

void zcam_class::SetFakeFarClippingPlane(double distance)
{
    // The larger of two negative depths is the nearer, so the fake plane can only pull the far
    // plane in. With far_depth -100, a distance of 50 gives -50 and a distance of 200 stays at
    // -100.
    const float a = float(-distance), b = float(far_depth);
    fake_far_depth = a > b ? a : b;
}

void zcam_class::ResetFakeFarClippingPlane() { fake_far_depth = far_depth; }

// [SECTION] modelview
void zcam_class::LookAtPtFromPt(double ex, double ey, double ez, double tx, double ty, double tz, double ux,
                                double uy, double uz)
{
    buildLookAtMatrix(modelview, ex, ey, ez, tx, ty, tz, ux, uy, uz);
    changed = 1;
}

void zcam_class::LookAtPtFromDir(double tx, double ty, double tz, double az, double el, double dist)
{
    // Angles are in degrees. Azimuth 0 at elevation 0 puts the eye on the +x side of the target,
    // azimuth 90 on the +z side, and a positive elevation raises it.
    const double a = az * pi / 180.0, e = el * pi / 180.0;
    const double ex = tx + dist * std::cos(e) * std::cos(a);
    const double ey = ty + dist * std::sin(e);
    const double ez = tz + dist * std::cos(e) * std::sin(a);
    LookAtPtFromPt(ex, ey, ez, tx, ty, tz, 0, 1, 0);
}

void zcam_class::Identity()
{
    setIdentityMatrix(modelview);
    changed = 1;
}

void zcam_class::Translate(double x, double y, double z)
{
    applyTranslation(modelview, x, y, z);
    changed = 1;
}

void zcam_class::Rotate(double angle, double x, double y, double z)
{
    // The product is formed in tmp so that modelview is not an input and the output of the same
    // multiplication.
    double rot[16], tmp[16];
    buildRotation(rot, angle, x, y, z);
    multMatrices(tmp, modelview, rot);
    copyMatrix(modelview, tmp);
    changed = 1;
}

// [SECTION] view queries
bool zcam_class::GetFOVHalfCosines(float* horizontal, float* vertical) const
{
    // SetupOrtho does not set the side normals, so under an orthographic projection they would
    // describe an earlier frustum or nothing.
    if (ortho) return false;
    // The inward left and right normals have opposite x parts, each the cosine of its side's angle
    // from the view axis, so half their difference averages the two. A symmetric 90 degree view
    // gives about 0.707.
    if (horizontal) *horizontal = float((left_normal[0] - right_normal[0]) / 2);
    if (vertical) *vertical = float((bottom_normal[1] - top_normal[1]) / 2);
    return true;
}

void zcam_class::read_back_modelview()
{
    // The flag asks for one read from OpenGL and is cleared here, so later queries use the stored
    // copy. The read needs a current GL context on this thread.
    if (!read_back) return;
    read_back = 0;
    changed = 1;
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
}

void zcam_class::CalcUp(double out[3])
{
    read_back_modelview();
    const double* m = modelview;
    // Row 1 of the view matrix is the camera's up axis in world space. The row 3 terms are zero
    // for an ordinary view matrix.
    vec3_assign(out, m[1] + m[3], m[5] + m[7], m[9] + m[11]);
    vec3_normalize(out);
}

void zcam_class::CalcDirection(double out[3])
{
    read_back_modelview();
    const double* m = modelview;
    // The camera looks down its negative z axis, hence row 2 is subtracted; an identity view gives
    // (0, 0, -1).
    vec3_assign(out, m[3] - m[2], m[7] - m[6], m[11] - m[10]);
    vec3_normalize(out);
}

void zcam_class::CalcRight(double out[3])
{
    double d[3], u[3];
    CalcDirection(d);
    CalcUp(u);
    // Both inputs are unit length and, for a view without shear or uneven scale, perpendicular, so
    // the result needs no normalizing.
    vec3_cross(out, d, u);
}

void zcam_class::CalcBillboardGround(float right[3], float up[3])
{
    double d[3];
    CalcDirection(d);
    // The view direction is turned a quarter circle in the ground plane, which keeps right level
    // however the camera rolls: (0, 0, -1) gives (1, 0, 0). A vertical view direction would leave
    // this vector with no length.
    double r[3] = {-d[2], 0, d[0]};
    vec3_normalize(r);
    double u[3];
    vec3_cross(u, r, d);
    vec3_normalize(u);
    for (int i = 0; i < 3; ++i) {
        right[i] = float(r[i]);
        up[i] = float(u[i]);
    }
}

void zcam_class::CalcBillboardCamera(float right[3], float up[3])
{
    double u[3], d[3], r[3];
    // Starting from the camera's own up axis makes the billboard follow roll as well as pitch,
    // unlike CalcBillboardGround.
    CalcUp(u);
    CalcDirection(d);
    vec3_cross(r, d, u);
    vec3_normalize(r);
    for (int i = 0; i < 3; ++i) {
        right[i] = float(r[i]);
        up[i] = float(u[i]);
    }
}

// [SECTION] fitting and bounds
void zcam_class::LookAtCamera(const zcam_class& other, const double dir[3], double dist, double& znear,
                              double& zfar)
{
    double inv_proj[16], inv_view[16];
    copyMatrix(inv_proj, other.projection);
    copyMatrix(inv_view, other.modelview);
    invertMatrix(inv_proj, other.projection);
    invertMatrix(inv_view, other.modelview);
    // The translation column of an inverted view matrix is the other camera's position in the
    // world.
    const double eye[3] = {inv_view[12], inv_view[13], inv_view[14]};
    // Standing dist times dir behind that position and looking at it makes this camera look along
    // dir.
    LookAtPtFromPt(eye[0] - dist * dir[0], eye[1] - dist * dir[1], eye[2] - dist * dir[2], eye[0], eye[1], eye[2],
                   0, 1, 0);
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the signs, so i = 5 is (1, -1, 1) and the loop visits
        // every corner of the clip cube.
        const double ndc[4] = {(i & 1) ? 1.0 : -1.0, (i & 2) ? 1.0 : -1.0, (i & 4) ? 1.0 : -1.0, 1.0};
        double eye_pt[4], world[4], mine[4];
        transform4(inv_proj, ndc, eye_pt);
        transform4(inv_view, eye_pt, world);
        // Undoing a perspective projection leaves w different from 1, so the point must be divided
        // before the next transform.
        const double p[4] = {world[0] / world[3], world[1] / world[3], world[2] / world[3], 1.0};
        transform4(modelview, p, mine);
        for (int k = 0; k < 3; ++k) {
            // The first corner seeds the bounds; otherwise the initial zeros would count as a
            // point.
            if (i == 0 || mine[k] < lo[k]) lo[k] = mine[k];
            if (i == 0 || mine[k] > hi[k]) hi[k] = mine[k];
        }
    }
    ortho = 1;
    // Eye-space z becomes a distance by negation, and the largest z is the nearest: z from -50 to
    // -10 gives near 10 and far 50.
    buildOrthoMatrix(projection, lo[0], hi[0], lo[1], hi[1], -hi[2], -lo[2]);
    ortho_top = hi[1];
    ortho_left = lo[0];
    ortho_right = hi[0];
    ortho_bottom = lo[1];
    near_depth = hi[2];
    far_depth = fake_far_depth = lo[2];
    changed = 1;
    znear = -hi[2];
    zfar = -lo[2];
}

// Eye-space corners in the order (left, top, near), (left, top, far),
// (right, top, near), ... (right, bottom, far).
static void frustum_corners(const zcam_class& c, double dist, double corners[8][3])
{
    // The nearer of the two depths wins: dist 50 with far_depth -100 gives -50. The perspective
    // branch applies dist by scaling instead.
    const double clip = std::max(-dist, c.far_depth);
    double inv_proj[16];
    if (!c.ortho) invertMatrix(inv_proj, c.projection);
    for (int i = 0; i < 8; ++i) {
        const bool right = i & 2, bottom = i & 4, far_corner = i & 1;
        if (c.ortho) {
            corners[i][0] = right ? c.ortho_right : c.ortho_left;
            corners[i][1] = bottom ? c.ortho_bottom : c.ortho_top;
            corners[i][2] = far_corner ? clip : c.near_depth;
            continue;
        }
        const double ndc[4] = {right ? 1.0 : -1.0, bottom ? -1.0 : 1.0, far_corner ? 1.0 : -1.0, 1.0};
        double e[4];
        transform4(inv_proj, ndc, e);
        for (int k = 0; k < 3; ++k) corners[i][k] = e[k] / e[3];
        if (corners[i][2] < -dist) {
            // Scaling all three coordinates slides the corner along its ray through the eye until
            // z is -dist. A corner at z = -100 with dist 50 is halved.
            const float f = float(-dist / corners[i][2]);
            for (int k = 0; k < 3; ++k) corners[i][k] *= f;
        }
    }
}

bool zcam_class::GetFrustumBounds(double dist, double y_min, double y_max, double min_out[3],
                                  double max_out[3]) const
{
    double inv_view[16];
    copyMatrix(inv_view, modelview);
    invertMatrix(inv_view, modelview);
    double corners[8][3], world[8][3];
    frustum_corners(*this, dist, corners);
    for (int i = 0; i < 8; ++i) {
        const double p[4] = {corners[i][0], corners[i][1], corners[i][2], 1.0};
        double w[4];
        transform4(inv_view, p, w);
        // The inverse of a view matrix keeps w at 1, so no division is needed.
        for (int k = 0; k < 3; ++k) world[i][k] = w[k];
    }
    // The box starts inside out, so the first point replaces both ends. If no edge meets the
    // height range it stays that way and the result is false.
    vec3_assign(min_out, 9.9e9, 9.9e9, 9.9e9);
    vec3_assign(max_out, -9.9e9, -9.9e9, -9.9e9);
    // Edge ends differ in one bit of the corner number: 2 for left to right, 4 for top to bottom,
    // 1 for near to far. The twelve edges suffice because every corner of the frustum cut to a
    // height range lies on one of them.
    static const int edges[12][2] = {{0, 2}, {4, 6}, {0, 4}, {2, 6}, {1, 3}, {5, 7},
                                     {1, 5}, {3, 7}, {0, 1}, {2, 3}, {4, 5}, {6, 7}};
    for (const auto& e : edges) accum_segment(y_min, y_max, world[e[0]], world[e[1]], min_out, max_out);
    return min_out[0] <= max_out[0];
}

static void include_point(const float p[3], double min[3], double max[3])
{
    for (int k = 0; k < 3; ++k) {
        min[k] = std::min(float(min[k]), p[k]);
        max[k] = std::max(float(max[k]), p[k]);
    }
}

// The point of segment a-b at height h, clamped to the segment.
static void crossing(const double a[3], const double b[3], double h, float out[3])
{
    const float ay = float(a[1]), by = float(b[1]);
    // Only x and z are interpolated; y is set to h itself at the end, so rounding cannot move it
    // off the boundary.
    for (int k = 0; k < 3; k += 2) {
        const float ak = float(a[k]), bk = float(b[k]);
        float v;
        // Heights that differ as doubles can be equal as floats; the midpoint then avoids a
        // division by zero.
        if (ay == by) v = (ak + bk) * 0.5f;
        else v = ak + (bk - ak) / (by - ay) * (float(h) - ay);
        v = std::min(std::max(v, std::min(ak, bk)), std::max(ak, bk));
        out[k] = v;
    }
    out[1] = float(h);
}

void accum_segment(double y_min, double y_max, const double a_in[3], const double b_in[3], double min[3],
                   double max[3])
{
    const double* a = a_in;
    const double* b = b_in;
    // From here a is the lower end, which lets the tests below assume one direction.
    if (a[1] > b[1]) std::swap(a, b);
    const float fa[3] = {float(a[0]), float(a[1]), float(a[2])};
    const float fb[3] = {float(b[0]), float(b[1]), float(b[2])};
    float c[3];
    // A level segment is wholly in or out of the range, with the limits counted as inside, and has
    // no crossing to compute.
    if (a[1] == b[1]) {
        if (y_min <= a[1] && a[1] <= y_max) {
            include_point(fa, min, max);
            include_point(fb, min, max);
        }
        return;
    }
    if (y_min != y_max) {
        if (y_min <= a[1] && a[1] <= y_max) include_point(fa, min, max);
        if (y_min <= b[1] && b[1] <= y_max) include_point(fb, min, max);
        // The strict comparisons leave out ends lying exactly on a limit, which were already added
        // above. A segment from height 0 to 10 with range 2 to 5 adds no end, only the crossings
        // at 2 and 5.
        if (a[1] < y_min && y_min < b[1]) {
            crossing(a, b, y_min, c);
            include_point(c, min, max);
        }
        if (a[1] < y_max && y_max < b[1]) {
            crossing(a, b, y_max, c);
            include_point(c, min, max);
        }
        return;
    }
    // A range of zero height is a single plane, so one crossing is enough, and a segment that
    // merely touches it counts.
    if (a[1] <= y_min && y_min <= b[1]) {
        crossing(a, b, y_min, c);
        include_point(c, min, max);
    }
}

// [SECTION] projection to layout pixels
void zcam_class::mtr_to_pix(const double point[3], double out[2]) const
{
    const double p[4] = {point[0], point[1], point[2], 1.0};
    double eye[4], clip[4];
    transform4(modelview, p, eye);
    transform4(projection, eye, clip);
    // The perspective divide; a w of zero skips it and leaves the coordinates undivided. Depth is
    // not needed for the result.
    if (clip[3] != 0) {
        clip[0] /= clip[3];
        clip[1] /= clip[3];
    }
    GLfloat vp[4] = {0, 0, 0, 0};
    glGetFloatv(GL_VIEWPORT, vp);
    // A layout scale of zero is taken as 1 to keep the divisions below defined.
    const double scale = mnw.scale != 0 ? mnw.scale : 1.0;
    // The range -1 to 1 maps onto the viewport, then into layout units. In an 800 wide viewport at
    // 0 with origin 0 and scale 2, a centred point gives 400 / 2 = 200. The y value grows upward,
    // as in OpenGL.
    out[0] = ((clip[0] + 1) * 0.5 * vp[2] + vp[0] - mnw.origin_x) / scale;
    out[1] = ((clip[1] + 1) * 0.5 * vp[3] + vp[1] - mnw.origin_y) / scale;
}
