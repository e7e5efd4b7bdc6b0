// geo_3d: space geometry for the scenery builders: moving a segment sideways
// about an up direction, insetting a polygon that need not be flat, whether
// a point lies over a convex polygon, clipping a polygon by a plane, where
// two lines meet near a junction, and building and growing bounding spheres.
// Conventions: x is the cross product and . the dot product; left of a
// direction d about an up vector u is u x d (with y up and d = +x, left is
// -z). Parallel and equal tests compare doubles exactly. A sphere keeps its
// squared radius; 0 marks an empty sphere.
// Owns: nothing (free functions, no state). Depends on: geo_2d (PI2 and the
// closed-flag conventions). Threads: any thread, on the caller's data.
#pragma once

#include <cmath>
#include <vector>

#include "geo_2d.h"

struct Point3 {
    double x = 0, y = 0, z = 0;
};

// A direction or a difference of points.
struct Vector3 {
    double x = 0, y = 0, z = 0;
};

// From p1 to p2.
struct Segment3 {
    Point3 p1, p2;
};

typedef std::vector<Point3> Polygon3;

// The points pt + s x dir; dir may have any length.
struct Line3 {
    Point3 pt;
    Vector3 dir;
};

// The points X with normal . X = d.
struct Plane3 {
    Vector3 normal;
    double d = 0;
};

struct Sphere3 {
    Point3 c;              // centre
    double radius_sq = 0;  // squared radius; 0 is an empty sphere
};

// [SECTION] vector helpers shared by the space routines
inline Vector3 Sub3(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3 AddScaled3(const Point3& p, double s, const Vector3& v)
{
    return {p.x + s * v.x, p.y + s * v.y, p.z + s * v.z};
}
inline double Dot3(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Dot3(const Vector3& a, const Point3& p) { return a.x * p.x + a.y * p.y + a.z * p.z; }
inline Vector3 Cross3(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vector3 Scale3(const Vector3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
// Divided by its length; a zero vector stays zero.
inline Vector3 Normalize3(const Vector3& v)
{
    const double len = std::sqrt(Dot3(v, v));
    return len == 0.0 ? v : Vector3{v.x / len, v.y / len, v.z / len};
}
inline bool SamePoint3(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool FinitePoint3(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
// a x (1 - t) + b x t per coordinate, exact at t = 0 and t = 1, and the
// common value where a and b agree; t = 0.5 is the spheres' midpoint.
Point3 Interpolate3(const Point3& a, const Point3& b, double t);
Point3 Midpoint3(const Point3& a, const Point3& b);

// [SECTION] segments and insets
// out = in moved by distance along normalised up x (p2 - p1); a segment of
// zero length, or one along up, is copied unchanged.
void MoveSegLeft(const Segment3& in, double distance, Segment3& out, const Vector3& up);

// The 2-D inset (geo_2d) in space: sides move left about up; a corner is
// where the line through moved side i meets the plane holding moved side
// prev and up (none added when the line runs along that plane); a turn-back
// gets a two-point cap without a callback. One point is copied; any
// non-finite point, inset, ratio or up leaves out empty.
void InsetPolygon(const Polygon3& in, const double* ratios, double inset, bool closed, const Vector3& up,
                  Polygon3& out);

// [SECTION] polygons, planes and lines
// Whether p lies over a convex polygon (in the prism over it: the distance
// from its plane does not count); a point on an edge is inside. False for
// fewer than 3 points, for points that all lie on one line, and for
// non-finite input.
bool PointInPolygon3(const Polygon3& poly, const Point3& p);

// out = the part of in where plane.normal . X <= plane.d. Each point's side
// is measured on its own, so points on the plane are kept.
void ClipToHalfPlane3(const Polygon3& in, const Plane3& plane, Polygon3& out);

// Where a and b cross as seen along their common normal N, placed in the
// plane through junction square to N. False for parallel lines (a zero
// direction counts as parallel) and when no finite point results.
bool IntersectLinesAroundJunction(const Line3& a, const Line3& b, const Point3& junction, Point3& out);

// [SECTION] bounding spheres
// Orders points by y, then x, then z, each ascending.
bool lesser_y_then_x_then_z(const Point3& a, const Point3& b);

// A sphere holding every finite point (not the smallest one); an empty list,
// or one of non-finite points only, leaves sphere unchanged.
void FastBoundingSphere(const std::vector<Point3>& points, Sphere3& sphere);
// Grows sphere to reach p when p lies outside it.
void ExtendBoundingSphereToPt(const Point3& p, Sphere3& sphere);
// The same without the test: meant for points known to lie outside.
void ExtendBoundingSphereToPt1(const Point3& p, Sphere3& sphere);
// Grows dst to hold src. An empty src changes nothing; into an empty dst,
// or when src already holds dst, dst becomes a copy of src.
void ExtendBoundingSphereToSphere(const Sphere3& src, Sphere3& dst);
