// geo_2d: plane geometry: directions, rectangle mapping, segment moves,
// polygon insets and thinning.
#include "geo_2d.h"

#include <cfloat>
#include <cmath>

// [SECTION] internal helpers
static const double pi = 3.141592653589793;

static Vector2 sub(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
static double dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
static double length_sq(Vector2 v) { return v.x * v.x + v.y * v.y; }
static bool same_point(Point2 a, Point2 b) { return a.x == b.x && a.y == b.y; }
static bool finite_point(Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A double narrowed to single precision; beyond the float range the
// conversion is undefined in C++, so those values become infinities.
static float narrow(double v)
{
    if (v > double(FLT_MAX)) return HUGE_VALF;
    if (v < -double(FLT_MAX)) return -HUGE_VALF;
    return float(v);
}

// Angle of a direction, from single-precision components as the builders'
// reference outputs were made, widened back to double.
static double angle_of(Vector2 v) { return double(std::atan2(narrow(v.y), narrow(v.x))); }

// Maps one axis; a source span of 0 would divide by zero, so every value
// goes to the destination minimum then.
static double map_axis(double v, double src_min, double src_max, double dst_min, double dst_max)
{
    if (src_max - src_min == 0.0) return dst_min;
    return dst_min + (v - src_min) * (dst_max - dst_min) / (src_max - src_min);
}

// [SECTION] vectors and directions
Vector2 Normalize2(Vector2 v)
{
    if (v.x != 0.0 && v.y != 0.0) {
        const double len = std::sqrt(v.x * v.x + v.y * v.y);
        if (len != 0.0) {
            v.x /= len;
            v.y /= len;
        }
    } else if (v.x != 0.0) {
        v.x = v.x > 0.0 ? 1.0 : -1.0;
    } else if (v.y != 0.0) {
        v.y = v.y > 0.0 ? 1.0 : -1.0;
    }
    return v;
}

bool Is_CCW_Between(const Vector2& a, const Vector2& b, const Vector2& c)
{
    double A = angle_of(a), B = angle_of(b), C = angle_of(c);
    if (A == C) return true;
    if (A <= -pi) A += PI2;
    if (B <= -pi) B += PI2;
    if (C <= -pi) C += PI2;
    if (A > B) B += PI2;
    if (A > C) C += PI2;
    return B > A && C > B;
}

Point2 CoordTranslator::Forward(Point2 p) const
{
    return {map_axis(p.x, src_min.x, src_max.x, dst_min.x, dst_max.x),
            map_axis(p.y, src_min.y, src_max.y, dst_min.y, dst_max.y)};
}

Point2 CoordTranslator::Reverse(Point2 p) const
{
    return {map_axis(p.x, dst_min.x, dst_max.x, src_min.x, src_max.x),
            map_axis(p.y, dst_min.y, dst_max.y, src_min.y, src_max.y)};
}

void MoveSegLeft(const Segment2& in, double distance, Segment2& out)
{
    const Vector2 d = sub(in.p2, in.p1);
    if (d.x == 0.0 && d.y == 0.0) {
        out = in;
        return;
    }
    const Vector2 n = Normalize2({-d.y, d.x});
    out.p1 = {in.p1.x + distance * n.x, in.p1.y + distance * n.y};
    out.p2 = {in.p2.x + distance * n.x, in.p2.y + distance * n.y};
}

// [SECTION] largest inset
// Interior angle at the point where `from` ends and `to` starts, in (-pi, pi].
static double corner_angle(Vector2 from, Vector2 to)
{
    double a = pi - (angle_of(to) - angle_of(from));
    if (a > pi) a -= PI2;
    return a;
}

// The power of two that brings every coordinate within 2^120, so that side
// vectors fit doubles and, for the angles, floats; 0 when they fit as they
// are. The inset scales with the polygon, and a power of two scales exactly.
static int scale_exponent(const Polygon2& poly)
{
    double largest = 0.0;
    for (const Point2& p : poly) largest = std::fmax(largest, std::fmax(std::fabs(p.x), std::fabs(p.y)));
    const int exponent = std::ilogb(largest);
    return largest > 0.0 && exponent > 120 ? exponent - 120 : 0;
}

static double max_inset_of(const Polygon2& poly, const double* ratios, bool closed);

double CalcMaxInset(const Polygon2& poly, const double* ratios, bool closed)
{
    const int sides = closed ? int(poly.size()) : int(poly.size()) - 1;
    if (sides < 1) return 0.0;
    // A point at infinity or NaN leaves no side a length to shorten.
    for (const Point2& p : poly)
        if (!finite_point(p)) return 0.0;
    const int exponent = scale_exponent(poly);
    double inset;
    if (exponent == 0) {
        inset = max_inset_of(poly, ratios, closed);
    } else {
        Polygon2 scaled(poly);
        for (Point2& p : scaled) p = {std::ldexp(p.x, -exponent), std::ldexp(p.y, -exponent)};
        inset = std::ldexp(max_inset_of(scaled, ratios, closed), exponent);
    }
    // An inset beyond the largest double (a huge side over a tiny divisor)
    // cannot be answered.
    return std::isfinite(inset) ? inset : 0.0;
}

static double max_inset_of(const Polygon2& poly, const double* ratios, bool closed)
{
    const int n = int(poly.size());
    const int sides = closed ? n : n - 1;
    // Ratios are read only where used, so an open polyline may pass one per side.
    auto ratio = [ratios](int side) { return ratios ? ratios[side] : 1.0; };
    bool found = false;
    double best = 0.0;
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % n, prev = i == 0 ? n - 1 : i - 1, k = (j + 1) % n;
        const Vector2 side = sub(poly[j], poly[i]);
        double D = 0.0;
        if (closed || i > 0) {
            const double alpha = corner_angle(sub(poly[i], poly[prev]), side);
            D += std::cos(alpha) / std::sin(alpha) * ratio(i) + (1.0 / std::sin(alpha)) * ratio(prev);
        }
        if (closed || i < sides - 1) {
            const double beta = corner_angle(side, sub(poly[k], poly[j]));
            D += std::cos(beta) / std::sin(beta) * ratio(i) + (1.0 / std::sin(beta)) * ratio(j);
        }
        // NaN (from NaN ratios) allows nothing and is skipped.
        if (!(D > 0.0)) continue;
        const double allowed = std::sqrt(length_sq(side)) / D;
        if (!found || allowed < best) best = allowed;
        found = true;
    }
    return best;
}

// [SECTION] thinning
struct ReduceLimits {
    double max_deviation_sq, min_cosine;  // compared as given
    double long_side_sq, short_side_sq;   // squared here
};

// Whether P, between A and B on a closed polygon, adds too little to keep.
static bool redundant_point(Point2 A, Point2 P, Point2 B, const ReduceLimits& lim)
{
    Vector2 u = sub(P, A), v = sub(B, P);
    const Vector2 ab = sub(B, A);
    // The foot of P on the line AB; when A and B coincide (a spike) that
    // line is the point A itself rather than a division by zero.
    const double ab_sq = length_sq(ab);
    const double f = ab_sq == 0.0 ? 0.0 : dot(sub(P, A), ab);
    const Point2 F = ab_sq == 0.0 ? A : Point2{A.x + ab.x * f / ab_sq, A.y + ab.y * f / ab_sq};
    const Vector2 e = sub(F, P);
    const double u_sq = length_sq(u), v_sq = length_sq(v);
    if (u_sq < lim.short_side_sq || v_sq < lim.short_side_sq) return true;
    if (!(lim.long_side_sq < u_sq && lim.long_side_sq < v_sq)) return false;
    u = Normalize2(u);
    v = Normalize2(v);
    return length_sq(e) < lim.max_deviation_sq && dot(u, v) > lim.min_cosine;
}

// One pass over the points by position in the shrinking polygon; true when
// another pass is due. A removal moves the next point into the position
// just looked at, so that point is kept untested until the next pass. The
// kept points are copied out rather than erased in place, which keeps a
// pass linear in the number of points.
static bool reduce_pass(Polygon2& poly, const ReduceLimits& lim)
{
    const size_t n = poly.size();
    Polygon2 kept;
    kept.reserve(n);
    bool removed = false, too_few = false;
    size_t r = 0;  // next point of poly to look at; kept holds the positions before it
    while (r < n) {
        if (kept.size() + (n - r) < 3) {
            too_few = true;
            break;
        }
        const Point2 A = kept.empty() ? poly[n - 1] : kept.back();
        const Point2 B = r + 1 < n ? poly[r + 1] : kept.front();
        if (redundant_point(A, poly[r], B, lim)) {
            removed = true;
            if (++r < n) kept.push_back(poly[r++]);
        } else {
            kept.push_back(poly[r++]);
        }
    }
    kept.insert(kept.end(), poly.begin() + long(r), poly.end());
    poly.swap(kept);
    return removed && !too_few;
}

void ReducePolygon(Polygon2& poly, double max_deviation_sq, double min_cosine, double long_side, double short_side)
{
    const ReduceLimits lim = {max_deviation_sq, min_cosine, long_side * long_side, short_side * short_side};
    while (poly.size() >= 3 && reduce_pass(poly, lim)) {
    }
}

// [SECTION] insets
static bool finite_input(const Polygon2& in, const double* ratios, int sides, double inset)
{
    if (!std::isfinite(inset)) return false;
    for (const Point2& p : in)
        if (!finite_point(p)) return false;
    for (int i = 0; ratios && i < sides; ++i)
        if (!std::isfinite(ratios[i])) return false;
    return true;
}

// The crossing of the lines through two moved sides; false when they are
// parallel, or so nearly parallel that the crossing is not a finite number.
static bool line_crossing(const Segment2& s1, const Segment2& s2, Point2& out)
{
    const double a1 = s1.p1.y - s1.p2.y, b1 = s1.p2.x - s1.p1.x;
    const double c1 = (s1.p2.y - s1.p1.y) * s1.p1.x - s1.p1.y * (s1.p2.x - s1.p1.x);
    const double a2 = s2.p1.y - s2.p2.y, b2 = s2.p2.x - s2.p1.x;
    const double c2 = (s2.p2.y - s2.p1.y) * s2.p1.x - s2.p1.y * (s2.p2.x - s2.p1.x);
    if (a1 * b2 == a2 * b1) return false;
    out.x = (b1 * c2 - b2 * c1) / (a1 * b2 - a2 * b1);
    out.y = (a1 * c2 - c1 * a2) / (a2 * b1 - a1 * b2);
    return finite_point(out);
}

void InsetPolygon(const Polygon2& in, const double* ratios, double inset, bool closed, Polygon2& out,
                  void (*inserted)(int, void*), void* ref)
{
    out.clear();
    const int n = int(in.size());
    // An open polyline's closing side is never used, so it is not formed.
    const int sides = closed ? n : n - 1;
    if (n == 0 || !finite_input(in, ratios, sides, inset)) return;
    if (n == 1) {
        out = in;
        return;
    }
    auto distance = [&](int side) { return ratios ? inset * ratios[side] : inset; };
    auto move_side = [&](int side) {
        Segment2 moved;
        MoveSegLeft({in[side], in[(side + 1) % n]}, distance(side), moved);
        return moved;
    };
    // Only two moved sides are needed at a time: side i and side prev (the
    // last side for point 0; never used by an open polyline).
    Segment2 moved_prev = closed ? move_side(n - 1) : Segment2{};
    out.reserve(size_t(n));
    int caps = 0;
    for (int i = 0; i < n; ++i) {
        const int prev = i == 0 ? n - 1 : i - 1;
        const Segment2 moved_i = i < sides ? move_side(i) : Segment2{};
        Point2 corner;
        if (!closed && i == 0) {
            out.push_back(moved_i.p1);
        } else if (!closed && i == n - 1) {
            out.push_back(moved_prev.p2);
        } else if (same_point(in[prev], in[(i + 1) % n])) {
            // The path turns back at point i: close it with a square cap.
            Segment2 cap;
            MoveSegLeft({moved_prev.p2, moved_i.p1}, distance(i), cap);
            out.push_back(cap.p1);
            out.push_back(cap.p2);
            if (inserted) inserted(i + caps, ref);
            ++caps;
        } else if (line_crossing(moved_i, moved_prev, corner)) {
            out.push_back(corner);
        }
        moved_prev = moved_i;
    }
}
