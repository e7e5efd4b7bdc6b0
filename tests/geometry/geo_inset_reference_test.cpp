// Insets against an independent reference and against their properties:
// - GEOS's mitred buffer and offset curve (a committed table written by
//   make_inset_reference.py, so the tests need no Python at run time) for
//   straight insets of closed polygons and open paths, and GEOS's first lost
//   corner for the largest inset of convex polygons;
// - over seeded random convex and concave polygons: insets below the
//   largest one stay inside, keep every side's direction and lie at least the
//   inset from every side; just above it a side turns round.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "geo_2d.h"
#include "geo_test_util.h"

using geo_test::near2;
using geo_test::ray_count_inside;
using geo_test::segment_distance;

namespace {

struct InsetReference {
    const char* name;
    bool closed;
    Polygon2 in;
    double inset;
    Polygon2 want;
};

struct CollapseReference {
    const char* name;
    Polygon2 in;
    double inset;
};

#include "inset_reference.inc"

// GEOS starts its rings elsewhere and runs them the other way: match each
// point to the reference point it lies on, one to one.
void expect_same_ring(const Polygon2& got, const Polygon2& want, double tol)
{
    ASSERT_EQ(got.size(), want.size());
    std::vector<bool> used(want.size(), false);
    for (const Point2& p : got) {
        size_t best = 0;
        double best_d = 1e300;
        for (size_t j = 0; j < want.size(); ++j) {
            const double d = std::hypot(p.x - want[j].x, p.y - want[j].y);
            if (d < best_d) best_d = d, best = j;
        }
        EXPECT_LT(best_d, tol) << "point (" << p.x << ", " << p.y << ")";
        EXPECT_FALSE(used[best]) << "two points on one reference point";
        used[best] = true;
    }
}

// Whether side i of out runs the same way as side i of in.
bool sides_keep_direction(const Polygon2& in, const Polygon2& out)
{
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        const Point2 a = in[i], b = in[(i + 1) % n], c = out[i], d = out[(i + 1) % n];
        if ((b.x - a.x) * (d.x - c.x) + (b.y - a.y) * (d.y - c.y) < 0) return false;
    }
    return true;
}

// Every output point inside in and at least d from each of its sides (up
// to rounding at coordinates near 100).
void expect_inside_by(const Polygon2& in, const Polygon2& out, double d)
{
    for (const Point2& p : out) {
        EXPECT_TRUE(ray_count_inside(in, p)) << "(" << p.x << ", " << p.y << ")";
        for (size_t i = 0; i < in.size(); ++i)
            EXPECT_GE(segment_distance(p, in[i], in[(i + 1) % in.size()]), d - 1e-9) << "side " << i;
    }
}

// An inset that no topology change can reach: each corner moves
// d / sin(half its angle), kept below half its clearance from the sides
// that do not touch it (which also keeps every side from collapsing).
double safe_inset(const Polygon2& poly)
{
    const size_t n = poly.size();
    double safe = 1e300;
    for (size_t i = 0; i < n; ++i) {
        const Point2 prev = poly[(i + n - 1) % n], p = poly[i], next = poly[(i + 1) % n];
        double turn = std::atan2(next.y - p.y, next.x - p.x) - std::atan2(p.y - prev.y, p.x - prev.x);
        while (turn <= -3.141592653589793) turn += 2 * 3.141592653589793;
        while (turn > 3.141592653589793) turn -= 2 * 3.141592653589793;
        const double interior = 3.141592653589793 - turn;
        double clearance = 1e300;
        for (size_t j = 0; j < n; ++j)
            if (j != i && (j + 1) % n != i)
                clearance = std::min(clearance, segment_distance(p, poly[j], poly[(j + 1) % n]));
        safe = std::min(safe, 0.45 * clearance * std::sin(interior / 2));
    }
    return safe;
}

}  // namespace

TEST(geo_inset_reference, StraightInsetsMatchGeos)
{
    for (const InsetReference& c : kInsetReference) {
        SCOPED_TRACE(c.name);
        Polygon2 out;
        InsetPolygon(c.in, nullptr, c.inset, c.closed, out, nullptr, nullptr);
        if (c.closed) {
            expect_same_ring(out, c.want, 1e-9);
        } else {
            ASSERT_EQ(out.size(), c.want.size());
            for (size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(near2(out[i], c.want[i], 1e-9)) << "point " << i;
        }
    }
}

TEST(geo_inset_reference, LargestInsetOfConvexPolygonsMatchesGeos)
{
    // GEOS's figure is where its buffer first loses a corner; ours rounds
    // through single-precision angles, hence the relative tolerance.
    for (const CollapseReference& c : kCollapseReference)
        EXPECT_NEAR(CalcMaxInset(c.in, nullptr, true), c.inset, 1e-5 * c.inset) << c.name;
}

TEST(geo_inset_reference, ConvexInsetsStayInsideUpToTheLargest)
{
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> sides(3, 40);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const Polygon2 poly = geo_test::random_convex(rng, sides(rng));
        const double max_inset = CalcMaxInset(poly, nullptr, true);
        ASSERT_GT(max_inset, 0);
        Polygon2 out;
        InsetPolygon(poly, nullptr, 0.99 * max_inset, true, out, nullptr, nullptr);
        ASSERT_EQ(out.size(), poly.size());
        EXPECT_TRUE(sides_keep_direction(poly, out));
        expect_inside_by(poly, out, 0.99 * max_inset);
        // Past the largest inset the shortest-lived side has turned round.
        InsetPolygon(poly, nullptr, 1.01 * max_inset, true, out, nullptr, nullptr);
        ASSERT_EQ(out.size(), poly.size());
        EXPECT_FALSE(sides_keep_direction(poly, out));
    }
}

TEST(geo_inset_reference, ConcaveInsetsStayInside)
{
    std::mt19937 rng(131);
    std::uniform_int_distribution<int> sides(5, 30);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const Polygon2 poly = geo_test::random_star(rng, sides(rng));
        const double d = safe_inset(poly);
        ASSERT_GT(d, 0);
        EXPECT_LE(d, CalcMaxInset(poly, nullptr, true) * (1 + 1e-6));
        Polygon2 out;
        InsetPolygon(poly, nullptr, d, true, out, nullptr, nullptr);
        ASSERT_EQ(out.size(), poly.size());
        EXPECT_TRUE(sides_keep_direction(poly, out));
        expect_inside_by(poly, out, d);
    }
}
