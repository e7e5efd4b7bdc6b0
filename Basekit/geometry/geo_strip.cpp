// geo_strip: quad strips from point chains, strip reversal and shortening,
// Bezier sampling.
#include "geo_strip.h"

#include <algorithm>

// [SECTION] internal helpers
// Turns at least this close to straight on or straight back get no mitre.
static const double straight_cosine = 0.9995;

static bool same_vector(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

static double distance_between(const Point3& a, const Point3& b)
{
    const Vector3 d = Sub3(a, b);
    return std::sqrt(Dot3(d, d));
}

// One edge point of a mitred join at p: where the line shared by the plane
// through p + h r_in (normal r_in) and the plane through p + h r_out (normal
// r_out) meets the plane through p square to up. h is signed: + right, -
// left. Where those planes give no line, the line through p + h r_in along
// up is used; where the line runs along the last plane, p + h r_in stays.
static Point3 mitre_point(const Point3& p, const Vector3& r_in, const Vector3& r_out, double h, const Vector3& up)
{
    const Point3 on_in = AddScaled3(p, h, r_in), on_out = AddScaled3(p, h, r_out);
    const double e_in = Dot3(r_in, on_in), e_out = Dot3(r_out, on_out);
    const double ii = Dot3(r_in, r_in), oo = Dot3(r_out, r_out), io = Dot3(r_in, r_out);
    const double det = ii * oo - io * io;
    Point3 X0 = on_in;
    Vector3 U = up;
    if (!same_vector(r_in, r_out) && det != 0.0) {
        const double c_in = (e_in * oo - e_out * io) / det, c_out = (e_out * ii - e_in * io) / det;
        X0 = {c_in * r_in.x + c_out * r_out.x, c_in * r_in.y + c_out * r_out.y, c_in * r_in.z + c_out * r_out.z};
        U = Cross3(r_in, r_out);
    }
    const Vector3 u = Normalize3(up);
    const double den = Dot3(u, U);
    if (den == 0.0) return on_in;
    const double t = (Dot3(u, p) - Dot3(u, X0)) / den;
    return AddScaled3(X0, t, U);
}

// The pair at an end of the chain, square to the side from a to b.
static void end_pair(const Point3& p, const Point3& a, const Point3& b, const Vector3& up, double h,
                     std::vector<Point3>& strip)
{
    const Vector3 r = Normalize3(Cross3(Sub3(b, a), up));
    strip.push_back(AddScaled3(p, h, r));
    strip.push_back(AddScaled3(p, -h, r));
}

static void inner_pair(const Point3& prev, const Point3& p, const Point3& next, const Vector3& up, double h,
                       std::vector<Point3>& strip)
{
    const Vector3 d_in = Normalize3(Sub3(p, prev)), d_out = Normalize3(Sub3(next, p));
    const Vector3 r_in = Normalize3(Cross3(d_in, up)), r_out = Normalize3(Cross3(d_out, up));
    const double c = Dot3(r_out, r_in);
    if (c > straight_cosine) {
        strip.push_back(AddScaled3(p, h, r_in));
        strip.push_back(AddScaled3(p, -h, r_in));
    } else if (c < -straight_cosine) {
        strip.push_back(AddScaled3(p, h, r_in));
        strip.push_back(AddScaled3(p, -h, r_in));
        strip.push_back(AddScaled3(p, h, r_out));
        strip.push_back(AddScaled3(p, -h, r_out));
    } else {
        strip.push_back(mitre_point(p, r_in, r_out, h, up));
        strip.push_back(mitre_point(p, r_in, r_out, -h, up));
    }
}

// [SECTION] strips
void ChainToQuadStrip(const std::vector<Point3>& chain, const std::vector<Vector3>& ups,
                      const std::vector<double>& widths, std::vector<Point3>& strip)
{
    const size_t n = chain.size();
    if (n < 2) return;
    strip.clear();
    if (ups.size() < n || widths.size() < n) return;
    end_pair(chain[0], chain[0], chain[1], ups[0], widths[0] * 0.5, strip);
    for (size_t k = 1; k + 1 < n; ++k) inner_pair(chain[k - 1], chain[k], chain[k + 1], ups[k], widths[k] * 0.5, strip);
    end_pair(chain[n - 1], chain[n - 2], chain[n - 1], ups[n - 1], widths[n - 1] * 0.5, strip);
}

void ReverseQuadStrip(std::vector<Point3>& strip) { std::reverse(strip.begin(), strip.end()); }

// Position of p projected on the line from a to b (0 at a, 1 at b); 0 when
// a and b coincide.
static double projection(const Point3& p, const Point3& a, const Point3& b)
{
    const Vector3 ab = Sub3(b, a);
    const double len_sq = Dot3(ab, ab);
    return len_sq == 0.0 ? 0.0 : Dot3(Sub3(p, a), ab) / len_sq;
}

double LongerSideOfQuad(const std::vector<Point3>& strip)
{
    if (strip.size() < 4) return 0.0;
    const Point3 &q0 = strip[0], &q1 = strip[1], &q2 = strip[2], &q3 = strip[3];
    const double t = projection(q0, q3, q1);
    if (t < 1.0) return -distance_between(AddScaled3(q3, t, Sub3(q1, q3)), q1);
    const double s = projection(q1, q2, q0);
    return distance_between(AddScaled3(q2, s, Sub3(q0, q2)), q0);
}

// Where one side of the strip (the points first, first + 2, ...) is cut at
// distance along it: the cut point and the first index of its segment.
// at_most: the cut may fall on a segment's end (the right side's rule) or
// only before it (the left side's). False when the side is shorter.
static bool side_cut(const std::vector<Point3>& strip, size_t first, double distance, bool at_most, Point3& cut,
                     size_t& segment)
{
    double acc = 0.0;
    for (size_t j = first; j + 2 < strip.size(); j += 2) {
        const double len = distance_between(strip[j], strip[j + 2]);
        if (at_most ? distance <= acc + len : distance < acc + len) {
            cut = Interpolate3(strip[j], strip[j + 2], (distance - acc) / len);
            segment = j;
            return true;
        }
        acc += len;
    }
    return false;
}

void RemoveFromQuadStripFront(std::vector<Point3>& strip, double distance, std::vector<Point3>& removed, bool square)
{
    removed.clear();
    if (strip.size() < 4) return;
    double left = distance, right = distance;
    if (square) {
        const double L = LongerSideOfQuad(strip);
        if (L < 0.0) left = distance - L;
        else right = distance + L;
    }
    if (!(distance > 0.0)) return;
    Point3 left_cut, right_cut;
    size_t j_left = 0, j_right = 0;
    if (!side_cut(strip, 1, left, false, left_cut, j_left) || !side_cut(strip, 0, right, true, right_cut, j_right))
        return;
    const size_t lo = std::min(j_left, j_right + 1), hi = std::max(j_left, j_right + 1);
    removed.assign(strip.begin(), strip.begin() + long(lo) + 1);
    removed.push_back(right_cut);
    removed.push_back(left_cut);
    strip.erase(strip.begin(), strip.begin() + long(hi) + 1);
    if (strip.size() >= 2 && SamePoint3(strip[0], right_cut) && SamePoint3(strip[1], left_cut)) return;
    strip.insert(strip.begin(), {right_cut, left_cut});
}

void RemoveFromQuadStripBack(std::vector<Point3>& strip, double distance, std::vector<Point3>& removed, bool square)
{
    ReverseQuadStrip(strip);
    RemoveFromQuadStripFront(strip, distance, removed, square);
    ReverseQuadStrip(strip);
}

// [SECTION] curves
void BezierCurve(const Point3& start, const Point3& end, bool has_start_control, bool has_end_control,
                 const Point3& start_control, const Point3& end_control, int steps, double start_gap,
                 double end_gap, std::vector<Point3>& out)
{
    if (steps < 1 || (!has_start_control && !has_end_control)) steps = 1;
    out.clear();
    out.push_back(start);
    const Point3 A = has_start_control ? start_control : start;
    const Point3 B = has_end_control ? end_control : end;
    const Vector3 chord = Sub3(end, start);
    const auto on_chord = [&](const Point3& c) {
        const Vector3 v = Sub3(c, start);
        return v.y * chord.z == v.z * chord.y && v.z * chord.x == v.x * chord.z && v.x * chord.y == v.y * chord.x;
    };
    if (steps > 1 && on_chord(A) && on_chord(B)) steps = 1;
    const double start_gap_sq = start_gap * start_gap, end_gap_sq = end_gap * end_gap;
    for (int i = 1; i < steps; ++i) {
        const float t = float(i) / float(steps), s = 1.0f - t;
        const float w0 = s * s * s, w1 = 3.0f * s * s * t, w2 = 3.0f * s * t * t, w3 = t * t * t;
        const Point3 p = {w0 * start.x + w1 * A.x + w2 * B.x + w3 * end.x,
                          w0 * start.y + w1 * A.y + w2 * B.y + w3 * end.y,
                          w0 * start.z + w1 * A.z + w2 * B.z + w3 * end.z};
        const Vector3 from_start = Sub3(p, start), to_end = Sub3(p, end);
        if (start_gap_sq > 0.0 && Dot3(from_start, from_start) < start_gap_sq) continue;
        if (end_gap_sq > 0.0 && Dot3(to_end, to_end) < end_gap_sq) continue;
        out.push_back(p);
    }
    out.push_back(end);
}
