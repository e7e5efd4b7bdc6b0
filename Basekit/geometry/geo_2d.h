// geo_2d: plane geometry for the scenery builders: points, vectors,
// segments and polygons in double precision, a test whether one direction
// lies between two others, a linear mapping between two rectangles, moving a
// segment sideways, the largest inset a polygon allows, thinning a polygon
// of redundant points, and insetting a polygon or polyline by per-side
// distances with mitred corners.
// Conventions: y points up, so the left normal of (x, y) is (-y, x); a
// polygon whose points turn from +x towards +y around its inside is called
// positive, and moving its sides left by a positive distance moves them
// inward. Whether the last point joins the first is not stored: routines
// take a closed flag (true: closed polygon, false: open polyline). Side i
// runs from point i to point i + 1, the last side of a closed polygon back
// to point 0. No routine checks a polygon's orientation. Angles come from
// atan2f on single-precision copies of the components, so results built
// from them round as the builders' reference outputs do.
// Owns: nothing (free functions, no state). Depends on: nothing.
// Threads: any thread, on the caller's data.
#pragma once

#include <vector>

// A full turn in radians.
constexpr double PI2 = 2.0 * 3.141592653589793;

struct Point2 {
    double x = 0, y = 0;
};

// A direction or a difference of points.
struct Vector2 {
    double x = 0, y = 0;
};

// From p1 to p2.
struct Segment2 {
    Point2 p1, p2;
};

typedef std::vector<Point2> Polygon2;

// Maps points between two axis-aligned rectangles given by opposite
// corners. An axis along which the rectangle mapped from has no extent maps
// every value to the other rectangle's minimum on that axis.
struct CoordTranslator {
    Point2 src_min, src_max;  // rectangle mapped from
    Point2 dst_min, dst_max;  // rectangle mapped to
    Point2 Forward(Point2 p) const;
    Point2 Reverse(Point2 p) const;
};

// Vector2 normalising: both components non-zero divide by the length (a
// length that underflows to 0 leaves them); exactly one zero makes the
// other -1 or 1 by its sign; a zero vector stays zero.
Vector2 Normalize2(Vector2 v);

// Whether b lies strictly between a and c turning from a in the positive
// sense. a and c of the same angle: true for any b. NaN input: false.
bool Is_CCW_Between(const Vector2& a, const Vector2& b, const Vector2& c);

// out = in moved by distance along its left normal (right when negative);
// a segment of zero length is copied unchanged.
void MoveSegLeft(const Segment2& in, double distance, Segment2& out);

// The largest inset before a side collapses when side i moves inward by
// inset x ratios[i] (ratios null: every side 1). 0 when no side shortens,
// for fewer than one side, for any non-finite point, and when the inset is
// beyond the double range; always finite. Coordinates of any finite size
// are handled. An open polyline reads one ratio per side.
double CalcMaxInset(const Polygon2& poly, const double* ratios, bool closed);

// Removes points of a closed polygon that lie closer than short_side to a
// neighbour, or whose two sides are both longer than long_side, lie within
// sqrt(max_deviation_sq) of the line through the neighbours and turn so
// little that the cosine between them exceeds min_cosine. Works in passes
// until one removes nothing; stops at once when fewer than three points
// remain (so polygons below three points are left as they are).
void ReducePolygon(Polygon2& poly, double max_deviation_sq, double min_cosine, double long_side,
                   double short_side);

// out = in with side i moved left by inset x ratios[i] (ratios null: inset),
// corners where the moved sides' lines cross. Where the path turns back on
// itself at point i a square cap of two points is added and inserted(i +
// the caps before it, ref) is called (inserted may be null): the index of
// the cap's first point, so per-point data can be kept in step by inserting
// an entry there. Where two moved sides are parallel no point is added (the
// callback does not report that). An open polyline's ends are its
// first side's moved start and its last side's moved end; ratios then needs
// one entry per side. One point is copied; any non-finite point, inset or
// ratio leaves out empty.
void InsetPolygon(const Polygon2& in, const double* ratios, double inset, bool closed, Polygon2& out,
                  void (*inserted)(int, void*), void* ref);
