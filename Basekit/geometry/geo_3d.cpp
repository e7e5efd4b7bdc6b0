// geo_3d: space geometry: segment moves, insets, convex point tests,
// half-plane clipping, line junctions and bounding spheres.
#include "geo_3d.h"

#include <algorithm>

// [SECTION] internal helpers
static double lerp_coord(double a, double b, double t) { return a == b ? a : a * (1.0 - t) + b * t; }

static bool finite_vector(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Exact test that two directions are parallel (a zero one is parallel to all).
static bool parallel(const Vector3& a, const Vector3& b)
{
    return b.x * a.y == b.y * a.x && a.y * b.z == b.y * a.z && b.x * a.z == a.x * b.z;
}

Point3 Interpolate3(const Point3& a, const Point3& b, double t)
{
    if (t == 0.0) return a;
    if (t == 1.0) return b;
    return {lerp_coord(a.x, b.x, t), lerp_coord(a.y, b.y, t), lerp_coord(a.z, b.z, t)};
}

Point3 Midpoint3(const Point3& a, const Point3& b)
{
    return {lerp_coord(a.x, b.x, 0.5), lerp_coord(a.y, b.y, 0.5), lerp_coord(a.z, b.z, 0.5)};
}

// [SECTION] segments and insets
void MoveSegLeft(const Segment3& in, double distance, Segment3& out, const Vector3& up)
{
    const Vector3 n = Normalize3(Cross3(up, Sub3(in.p2, in.p1)));
    if (n.x == 0.0 && n.y == 0.0 && n.z == 0.0) {
        out = in;
        return;
    }
    out.p1 = AddScaled3(in.p1, distance, n);
    out.p2 = AddScaled3(in.p2, distance, n);
}

static bool finite_input(const Polygon3& in, const double* ratios, int sides, double inset, const Vector3& up)
{
    if (!std::isfinite(inset) || !finite_vector(up)) return false;
    for (const Point3& p : in)
        if (!FinitePoint3(p)) return false;
    for (int i = 0; ratios && i < sides; ++i)
        if (!std::isfinite(ratios[i])) return false;
    return true;
}

// Where the line through moved side i meets the plane that holds moved side
// prev and up; false when the line runs along the plane or the point is not
// finite. side_prev is the input side's direction.
static bool plane_crossing(const Segment3& moved_i, const Segment3& moved_prev, const Vector3& side_prev,
                           const Vector3& up, Point3& out)
{
    const Vector3 n = Normalize3(Cross3(side_prev, up));
    const Vector3 d = Sub3(moved_i.p2, moved_i.p1);
    const double den = Dot3(n, d);
    if (den == 0.0) return false;
    const double t = (Dot3(n, moved_prev.p2) - Dot3(n, moved_i.p1)) / den;
    out = AddScaled3(moved_i.p1, t, d);
    return FinitePoint3(out);
}

void InsetPolygon(const Polygon3& in, const double* ratios, double inset, bool closed, const Vector3& up,
                  Polygon3& out)
{
    out.clear();
    const int n = int(in.size());
    const int sides = closed ? n : n - 1;
    if (n == 0 || !finite_input(in, ratios, sides, inset, up)) return;
    if (n == 1) {
        out = in;
        return;
    }
    auto distance = [&](int side) { return ratios ? inset * ratios[side] : inset; };
    auto move_side = [&](int side) {
        Segment3 moved;
        MoveSegLeft({in[side], in[(side + 1) % n]}, distance(side), moved, up);
        return moved;
    };
    // Only moved sides i and prev are needed at a time, as in the plane.
    Segment3 moved_prev = closed ? move_side(n - 1) : Segment3{};
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int prev = i == 0 ? n - 1 : i - 1;
        const Segment3 moved_i = i < sides ? move_side(i) : Segment3{};
        Point3 corner;
        if (!closed && i == 0) {
            out.push_back(moved_i.p1);
        } else if (!closed && i == n - 1) {
            out.push_back(moved_prev.p2);
        } else if (SamePoint3(in[prev], in[(i + 1) % n])) {
            Segment3 cap;
            MoveSegLeft({moved_prev.p2, moved_i.p1}, distance(i), cap, up);
            out.push_back(cap.p1);
            out.push_back(cap.p2);
        } else if (plane_crossing(moved_i, moved_prev, Sub3(in[i], in[prev]), up, corner)) {
            out.push_back(corner);
        }
        moved_prev = moved_i;
    }
}

// [SECTION] polygons, planes and lines
// The polygon's normal from its first three points, turned so that N x edge
// points out of the polygon; when those three lie on one line, the normal
// of the whole polygon (Newell's sum) turned the same way.
static Vector3 polygon_normal(const Polygon3& poly)
{
    Vector3 N = Normalize3(Cross3(Sub3(poly[1], poly[0]), Sub3(poly[1], poly[2])));
    if (N.x != 0.0 || N.y != 0.0 || N.z != 0.0) return N;
    Vector3 sum;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Point3& a = poly[i];
        const Point3& b = poly[(i + 1) % poly.size()];
        sum.x += (a.y - b.y) * (a.z + b.z);
        sum.y += (a.z - b.z) * (a.x + b.x);
        sum.z += (a.x - b.x) * (a.y + b.y);
    }
    return Normalize3(Scale3(sum, -1.0));
}

bool PointInPolygon3(const Polygon3& poly, const Point3& p)
{
    if (poly.size() < 3 || !FinitePoint3(p)) return false;
    const Vector3 N = polygon_normal(poly);
    if (!finite_vector(N) || (N.x == 0.0 && N.y == 0.0 && N.z == 0.0)) return false;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Point3& q = poly[i];
        const Vector3 M = Normalize3(Cross3(N, Sub3(poly[(i + 1) % poly.size()], q)));
        if (Dot3(M, p) - Dot3(M, q) > 0.0) return false;
    }
    return true;
}

void ClipToHalfPlane3(const Polygon3& in, const Plane3& plane, Polygon3& out)
{
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        const Point3& a = in[i];
        const Point3& b = in[(i + 1) % n];
        const double side_a = Dot3(plane.normal, a) - plane.d, side_b = Dot3(plane.normal, b) - plane.d;
        if (side_a <= 0.0) out.push_back(a);
        // A crossing only where the edge goes from one side strictly to the
        // other: an end on the plane is kept as a point of its own.
        if (!((side_a < 0.0 && side_b > 0.0) || (side_a > 0.0 && side_b < 0.0))) continue;
        const double den = Dot3(plane.normal, Sub3(b, a));
        if (den == 0.0) continue;
        const double t = (plane.d - Dot3(plane.normal, a)) / den;
        if (t < 0.0 || t > 1.0) continue;
        const Point3 X = {a.x * (1.0 - t) + b.x * t, a.y * (1.0 - t) + b.y * t, a.z * (1.0 - t) + b.z * t};
        if (!SamePoint3(X, a) && !SamePoint3(X, b)) out.push_back(X);
    }
}

bool IntersectLinesAroundJunction(const Line3& a, const Line3& b, const Point3& junction, Point3& out)
{
    const Vector3 D1 = a.dir, D2 = b.dir;
    if (parallel(D1, D2)) return false;
    const Vector3 N = Normalize3(Cross3(D1, D2));
    const Vector3 P1 = Normalize3(Cross3(D1, N)), P2 = Normalize3(Cross3(D2, N));
    const double d1 = Dot3(P1, a.pt), d2 = Dot3(P2, b.pt);
    if (P1.x == P2.x && P1.y == P2.y && P1.z == P2.z) return false;
    const double p11 = Dot3(P1, P1), p22 = Dot3(P2, P2), p12 = Dot3(P1, P2);
    const double det = p11 * p22 - p12 * p12;
    if (det == 0.0) return false;
    const double c1 = (d1 * p22 - d2 * p12) / det, c2 = (d2 * p11 - d1 * p12) / det;
    const Point3 X0 = {c1 * P1.x + c2 * P2.x, c1 * P1.y + c2 * P2.y, c1 * P1.z + c2 * P2.z};
    const Vector3 U = Cross3(P1, P2);
    const double nu = Dot3(N, U);
    if (nu == 0.0) return false;
    const double t = (Dot3(N, junction) - Dot3(N, X0)) / nu;
    const Point3 result = AddScaled3(X0, t, U);
    if (!FinitePoint3(result)) return false;
    out = result;
    return true;
}

// [SECTION] bounding spheres
bool lesser_y_then_x_then_z(const Point3& a, const Point3& b)
{
    if (a.y != b.y) return a.y < b.y;
    if (a.x != b.x) return a.x < b.x;
    return a.z < b.z;
}

static double distance_sq(const Point3& a, const Point3& b)
{
    const Vector3 d = Sub3(a, b);
    return Dot3(d, d);
}

void ExtendBoundingSphereToPt1(const Point3& p, Sphere3& sphere)
{
    const double r = std::sqrt(sphere.radius_sq);
    const Vector3 u = Normalize3(Sub3(p, sphere.c));
    const Point3 far_side = AddScaled3(sphere.c, -r, u);
    sphere.c = Midpoint3(far_side, p);
    sphere.radius_sq = distance_sq(p, sphere.c);
}

void ExtendBoundingSphereToPt(const Point3& p, Sphere3& sphere)
{
    if (sphere.radius_sq < distance_sq(p, sphere.c)) ExtendBoundingSphereToPt1(p, sphere);
}

void ExtendBoundingSphereToSphere(const Sphere3& src, Sphere3& dst)
{
    if (src.radius_sq == 0.0) return;
    if (dst.radius_sq == 0.0) {
        dst = src;
        return;
    }
    const double rs = std::sqrt(src.radius_sq), rd = std::sqrt(dst.radius_sq);
    const double D = std::sqrt(distance_sq(src.c, dst.c));
    if ((rd - rs) * (rd - rs) >= D * D) {
        // One holds the other: keep dst when it is the larger, else take src
        // (keeping dst there would leave part of src outside).
        if (rs > rd) dst = src;
        return;
    }
    const Vector3 u = Normalize3(Sub3(src.c, dst.c));
    const Point3 A = AddScaled3(dst.c, -rd, u), B = AddScaled3(src.c, rs, u);
    dst.c = Midpoint3(A, B);
    dst.radius_sq = distance_sq(A, dst.c);
}

void FastBoundingSphere(const std::vector<Point3>& points, Sphere3& sphere)
{
    // Non-finite points cannot be held and would break the sort's ordering.
    std::vector<Point3> sorted;
    sorted.reserve(points.size());
    for (const Point3& p : points)
        if (FinitePoint3(p)) sorted.push_back(p);
    if (sorted.empty()) return;
    std::sort(sorted.begin(), sorted.end(), lesser_y_then_x_then_z);
    sphere.c = Midpoint3(sorted.front(), sorted.back());
    sphere.radius_sq = distance_sq(sorted.front(), sphere.c);
    for (size_t i = 1; i + 1 < sorted.size(); ++i)
        if (sphere.radius_sq < distance_sq(sorted[i], sphere.c)) ExtendBoundingSphereToPt1(sorted[i], sphere);
}
