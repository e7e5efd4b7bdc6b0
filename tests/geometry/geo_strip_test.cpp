// Quad strips and Bezier curves: tables of main paths and degenerate
// inputs; mitred corners checked against the offset planes they must lie
// on; a reversed strip against the strip of the reversed chain, and back;
// sampled curves against the Bernstein form in long double.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "geo_strip.h"
#include "geo_test_util.h"

using geo_test::expect_points3;
using geo_test::near3;

namespace {

const double nan_value = std::numeric_limits<double>::quiet_NaN();
const Vector3 y_up{0, 1, 0};

std::vector<Point3> strip_of(const std::vector<Point3>& chain, double width = 2, Vector3 up = y_up)
{
    std::vector<Point3> strip;
    ChainToQuadStrip(chain, std::vector<Vector3>(chain.size(), up), std::vector<double>(chain.size(), width), strip);
    return strip;
}

// The straight strip along x with stations at x = 0, 10 and 20, 2 wide.
std::vector<Point3> straight_strip() { return strip_of({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}); }

// A random chain on rolling ground turning 6 to 100 degrees either way at
// each point, now and then turning straight back.
std::vector<Point3> random_chain(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<double> step(1, 20), turn(0.1, 1.75), rise(-0.3, 0.3);
    std::uniform_int_distribution<int> back(0, 9), sign(0, 1);
    std::vector<Point3> chain = {{0, 0, 0}};
    double heading = 0;
    for (int i = 1; i < n; ++i) {
        const double len = step(rng);
        heading += back(rng) == 0 ? 3.141592653589793 : (sign(rng) ? 1 : -1) * turn(rng);
        const Point3& last = chain.back();
        chain.push_back({last.x + len * std::cos(heading), last.y + len * rise(rng), last.z + len * std::sin(heading)});
    }
    return chain;
}

}  // namespace

TEST(geo_strip, ChainToQuadStrip)
{
    const double last = std::sqrt(100.01);  // length of the last side of the nearly straight chain
    const struct {
        const char* name;
        std::vector<Point3> chain;
        std::vector<Vector3> ups;
        std::vector<double> widths;
        std::vector<Point3> want;
    } cases[] = {
        {"straight",
         {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}},
         {y_up, y_up, y_up},
         {2, 2, 2},
         {{0, 0, 1}, {0, 0, -1}, {10, 0, 1}, {10, 0, -1}, {20, 0, 1}, {20, 0, -1}}},
        // A right turn of 90 degrees: the mitred points sit h sqrt 2 from
        // the corner, inside on the right, outside on the left.
        {"square turn",
         {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}},
         {y_up, y_up, y_up},
         {2, 2, 2},
         {{0, 0, 1}, {0, 0, -1}, {9, 0, 1}, {11, 0, -1}, {9, 0, 10}, {11, 0, 10}}},
        {"turning straight back gives two pairs",
         {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}},
         {y_up, y_up, y_up},
         {2, 2, 2},
         {{0, 0, 1}, {0, 0, -1}, {10, 0, 1}, {10, 0, -1}, {10, 0, -1}, {10, 0, 1}, {0, 0, -1}, {0, 0, 1}}},
        {"per-point widths and a tilted up",
         {{0, 0, 0}, {10, 0, 0}},
         {{0, 0, 1}, {0, 0, 1}},
         {2, 6},
         {{0, -1, 0}, {0, 1, 0}, {10, -3, 0}, {10, 3, 0}}},
        // Within 0.9995 of straight on there is no mitre: the pair is
        // square to the incoming side.
        {"nearly straight",
         {{0, 0, 0}, {10, 0, 0}, {20, 0, 0.1}},
         {y_up, y_up, y_up},
         {2, 2, 2},
         {{0, 0, 1}, {0, 0, -1}, {10, 0, 1}, {10, 0, -1}, {20 - 0.1 / last, 0, 0.1 + 10 / last},
          {20 + 0.1 / last, 0, 0.1 - 10 / last}}},
        // A repeated point has no direction: its pair pinches to the point.
        {"repeated point",
         {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}},
         {y_up, y_up, y_up},
         {2, 2, 2},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {10, 0, 1}, {10, 0, -1}}},
        {"an up along the chain pinches the ends",
         {{0, 0, 0}, {10, 0, 0}},
         {{1, 0, 0}, {1, 0, 0}},
         {2, 2},
         {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 0, 0}}},
        {"ups shorter than the chain give nothing", {{0, 0, 0}, {10, 0, 0}}, {y_up}, {2, 2}, {}},
        {"widths shorter than the chain give nothing", {{0, 0, 0}, {10, 0, 0}}, {y_up, y_up}, {2}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Point3> strip = {{9, 9, 9}};
        ChainToQuadStrip(c.chain, c.ups, c.widths, strip);
        expect_points3(strip, c.want, 1e-12);
    }

    // Fewer than two points: the strip is not even cleared.
    std::vector<Point3> strip = {{9, 9, 9}};
    ChainToQuadStrip({{1, 2, 3}}, {y_up}, {2}, strip);
    expect_points3(strip, {{9, 9, 9}}, 0);
}

TEST(geo_strip, MitredCornersLieOnBothOffsetSides)
{
    // Each mitred pair's points are h from both neighbouring sides, one on
    // each side of the band, level with the corner about its up vector.
    std::mt19937 rng(105);
    std::uniform_real_distribution<double> width(0.5, 8);
    int mitred = 0;
    for (int round = 0; round < 100; ++round) {
        const std::vector<Point3> chain = random_chain(rng, 12);
        std::vector<double> widths(chain.size());
        for (double& w : widths) w = width(rng);
        std::vector<Point3> strip;
        ChainToQuadStrip(chain, std::vector<Vector3>(chain.size(), y_up), widths, strip);
        size_t at = 2;  // the first inner pair
        for (size_t k = 1; k + 1 < chain.size(); ++k) {
            const Point3& p = chain[k];
            const Vector3 r_in = Normalize3(Cross3(Normalize3(Sub3(p, chain[k - 1])), y_up));
            const Vector3 r_out = Normalize3(Cross3(Normalize3(Sub3(chain[k + 1], p)), y_up));
            const double c = Dot3(r_in, r_out), h = widths[k] / 2;
            if (c < -0.9995) {
                at += 4;
                continue;
            }
            if (c <= 0.9995) {
                ++mitred;
                for (int side = 0; side < 2; ++side) {
                    const Vector3 off = Sub3(strip[at + side], p);
                    const double want = side == 0 ? h : -h;
                    EXPECT_NEAR(Dot3(r_in, off), want, 1e-9) << "round " << round << " point " << k;
                    EXPECT_NEAR(Dot3(r_out, off), want, 1e-9) << "round " << round << " point " << k;
                    EXPECT_NEAR(Dot3(y_up, off), 0, 1e-9) << "round " << round << " point " << k;
                }
            }
            at += 2;
        }
        EXPECT_EQ(at + 2, strip.size());
    }
    EXPECT_GT(mitred, 500);
}

// Mitres and turn-backs are symmetric, so the reversed strip is the strip
// of the reversed chain. (A nearly straight join is not: its pair stands
// square to the incoming side, which reversal makes the other one.)
TEST(geo_strip, ReversedStripIsTheStripOfTheReversedChain)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> length(2, 30);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::vector<Point3> chain = random_chain(rng, length(rng));
        const std::vector<Point3> strip = strip_of(chain, 3);
        std::vector<Point3> reversed = strip;
        ReverseQuadStrip(reversed);
        std::reverse(chain.begin(), chain.end());
        expect_points3(reversed, strip_of(chain, 3), 1e-9);
        ReverseQuadStrip(reversed);
        expect_points3(reversed, strip, 0);
    }
}

TEST(geo_strip, LongerSideOfQuad)
{
    const struct {
        const char* name;
        std::vector<Point3> strip;
        double want;
    } cases[] = {
        {"square quad", {{0, 0, 1}, {0, 0, -1}, {10, 0, 1}, {10, 0, -1}}, 0},
        {"left reaches back", {{0, 0, 1}, {-2, 0, -1}, {10, 0, 1}, {10, 0, -1}}, -2},
        {"right reaches back", {{-3, 0, 1}, {0, 0, -1}, {10, 0, 1}, {10, 0, -1}}, 3},
        {"fewer than four points", {{0, 0, 1}, {0, 0, -1}, {10, 0, 1}}, 0},
        // A side of no length measures from its first point, not 0 / 0.
        {"left side of no length", {{0, 0, 1}, {10, 0, -1}, {10, 0, 1}, {10, 0, -1}}, 0},
        {"both sides of no length", {{0, 0, 1}, {0, 0, -1}, {0, 0, 1}, {0, 0, -1}}, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(LongerSideOfQuad(c.strip), c.want, 1e-12) << c.name;
}

TEST(geo_strip, RemoveFromQuadStripFront)
{
    // Station 1's left point lies far back, so the sides cut in different
    // stations and station 1 goes to neither list.
    const std::vector<Point3> uneven = {{0, 0, 1}, {0, 0, -1}, {10, 0, 1}, {1, 0, -1}, {20, 0, 1}, {20, 0, -1}};
    const std::vector<Point3> skewed = {{0, 0, 1}, {-2, 0, -1}, {10, 0, 1}, {10, 0, -1}, {20, 0, 1}, {20, 0, -1}};
    const struct {
        const char* name;
        std::vector<Point3> strip;
        double distance;
        bool square;
        std::vector<Point3> want_strip, want_removed;
    } cases[] = {
        {"half a quad", straight_strip(), 5, false,
         {{5, 0, 1}, {5, 0, -1}, {10, 0, 1}, {10, 0, -1}, {20, 0, 1}, {20, 0, -1}},
         {{0, 0, 1}, {0, 0, -1}, {5, 0, 1}, {5, 0, -1}}},
        {"exactly one quad", straight_strip(), 10, false, {{10, 0, 1}, {10, 0, -1}, {20, 0, 1}, {20, 0, -1}},
         {{0, 0, 1}, {0, 0, -1}, {10, 0, 1}, {10, 0, -1}}},
        {"into the second quad", straight_strip(), 15, false, {{15, 0, 1}, {15, 0, -1}, {20, 0, 1}, {20, 0, -1}},
         {{0, 0, 1}, {0, 0, -1}, {10, 0, 1}, {10, 0, -1}, {15, 0, 1}, {15, 0, -1}}},
        {"square cut of a skewed start", skewed, 5, true,
         {{5, 0, 1}, {5, 0, -1}, {10, 0, 1}, {10, 0, -1}, {20, 0, 1}, {20, 0, -1}},
         {{0, 0, 1}, {-2, 0, -1}, {5, 0, 1}, {5, 0, -1}}},
        {"sides cut in different stations", uneven, 5, false, {{5, 0, 1}, {5, 0, -1}, {20, 0, 1}, {20, 0, -1}},
         {{0, 0, 1}, {0, 0, -1}, {5, 0, 1}, {5, 0, -1}}},
        // The left side's cut must fall before a segment's end: the whole
        // length leaves it without one, so nothing changes.
        {"the whole length", straight_strip(), 20, false, straight_strip(), {}},
        {"longer than the strip", straight_strip(), 25, false, straight_strip(), {}},
        {"zero", straight_strip(), 0, false, straight_strip(), {}},
        {"negative", straight_strip(), -3, true, straight_strip(), {}},
        {"NaN", straight_strip(), nan_value, true, straight_strip(), {}},
        {"fewer than four points", {{0, 0, 1}, {0, 0, -1}}, 1, false, {{0, 0, 1}, {0, 0, -1}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Point3> strip = c.strip, removed = {{9, 9, 9}};
        RemoveFromQuadStripFront(strip, c.distance, removed, c.square);
        expect_points3(strip, c.want_strip, 1e-12);
        expect_points3(removed, c.want_removed, 1e-12);
    }
}

TEST(geo_strip, RemoveFromQuadStripBack)
{
    std::vector<Point3> strip = straight_strip(), removed;
    RemoveFromQuadStripBack(strip, 5, removed, false);
    expect_points3(strip, {{0, 0, 1}, {0, 0, -1}, {10, 0, 1}, {10, 0, -1}, {15, 0, 1}, {15, 0, -1}}, 1e-12);
    // From the last station, each pair left point first.
    expect_points3(removed, {{20, 0, -1}, {20, 0, 1}, {15, 0, -1}, {15, 0, 1}}, 1e-12);

    strip = straight_strip();
    RemoveFromQuadStripBack(strip, 30, removed, true);
    expect_points3(strip, straight_strip(), 0);
    EXPECT_TRUE(removed.empty());

    // A malformed strip of an odd count is cut without reading past its end.
    strip = {{0, 0, 1}, {0, 0, -1}, {1, 0, 1}, {10, 0, -1}, {20, 0, 1}};
    RemoveFromQuadStripFront(strip, 5, removed, false);
    EXPECT_EQ(removed.size(), 4u);
    expect_points3(strip, {{5, 0, 1}, {5, 0, -1}, {20, 0, 1}}, 1e-12);
}

TEST(geo_strip, BezierCurve)
{
    const Point3 s{0, 0, 0}, e{30, 0, 0}, off{10, 20, 0}, off2{20, 20, 0}, on{10, 0, 0}, on2{20, 0, 0};
    const struct {
        const char* name;
        bool has_a, has_b;
        Point3 a, b;
        int steps;
        double start_gap, end_gap;
        size_t want_count;
    } cases[] = {
        {"no control points", false, false, off, off2, 10, 0, 0, 2},
        {"controls on the chord", true, true, on, on2, 10, 0, 0, 2},
        {"controls on the chord's line beyond its ends", true, true, {-10, 0, 0}, {50, 0, 0}, 10, 0, 0, 2},
        {"four steps", true, true, off, off2, 4, 0, 0, 5},
        {"start control only", true, false, off, off2, 4, 0, 0, 5},
        {"end control only", false, true, off, off2, 4, 0, 0, 5},
        {"start gap longer than the curve", true, true, off, off2, 4, 100, 0, 2},
        {"end gap longer than the curve", true, true, off, off2, 4, 0, 100, 2},
        {"small gaps drop the nearest points", true, true, off, off2, 10, 8, 8, 9},
        {"zero steps", true, true, off, off2, 0, 0, 0, 2},
        {"negative steps", true, true, off, off2, -5, 0, 0, 2},
        {"one step", true, true, off, off2, 1, 0, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Point3> out = {{9, 9, 9}};
        BezierCurve(s, e, c.has_a, c.has_b, c.a, c.b, c.steps, c.start_gap, c.end_gap, out);
        ASSERT_EQ(out.size(), c.want_count);
        EXPECT_TRUE(near3(out.front(), s, 0));
        EXPECT_TRUE(near3(out.back(), e, 0));
    }
}

TEST(geo_strip, BezierCurveMatchesTheBernsteinForm)
{
    std::mt19937 rng(8105);
    std::uniform_real_distribution<double> coord(-100, 100);
    std::uniform_int_distribution<int> steps(2, 60);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Point3 p[4];
        for (Point3& q : p) q = {coord(rng), coord(rng), coord(rng)};
        const int n = steps(rng);
        std::vector<Point3> out;
        BezierCurve(p[0], p[3], true, true, p[1], p[2], n, 0, 0, out);
        ASSERT_EQ(out.size(), size_t(n) + 1);
        for (int i = 0; i <= n; ++i) {
            const long double t = (long double)i / n, u = 1 - t;
            const long double b[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
            long double x = 0, y = 0, z = 0;
            for (int k = 0; k < 4; ++k) {
                x += b[k] * p[k].x;
                y += b[k] * p[k].y;
                z += b[k] * p[k].z;
            }
            // The weights are single precision: about 1e-7 of the reach.
            EXPECT_TRUE(near3(out[size_t(i)], {double(x), double(y), double(z)}, 1e-4)) << "point " << i;
        }
    }
}
