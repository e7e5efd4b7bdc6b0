// The plane routines, case by case: direction tests, rectangle mapping,
// segment moves, largest insets, thinning and insets, with their degenerate
// inputs (zero lengths, parallel sides, too few points, NaN and infinity).
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "geo_2d.h"
#include "geo_test_util.h"

using geo_test::expect_polygon2;
using geo_test::near2;

namespace {

const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf_value = std::numeric_limits<double>::infinity();

}  // namespace

TEST(geo_2d, NormalizeAxisShortcutsAndZero)
{
    const struct { Vector2 in, want; } cases[] = {
        {{3, 4}, {0.6, 0.8}},  {{-3, -4}, {-0.6, -0.8}}, {{0, -7}, {0, -1}},
        {{5, 0}, {1, 0}},      {{0, 0}, {0, 0}},
        // Both non-zero but the length underflows to 0: left as it is.
        {{1e-200, 1e-200}, {1e-200, 1e-200}},
    };
    for (const auto& c : cases) {
        const Vector2 got = Normalize2(c.in);
        EXPECT_DOUBLE_EQ(got.x, c.want.x) << c.in.x << "," << c.in.y;
        EXPECT_DOUBLE_EQ(got.y, c.want.y) << c.in.x << "," << c.in.y;
    }
}

TEST(geo_2d, IsCcwBetween)
{
    const struct { Vector2 a, b, c; bool want; } cases[] = {
        {{1, 0}, {0, 1}, {-1, 0}, true},
        {{1, 0}, {0, -1}, {-1, 0}, false},
        {{1, 0}, {0, -1}, {1, 0}, true},     // a and c the same angle: any b
        {{1, 0}, {0, -1}, {2, 0}, true},     // same angle, other length
        {{1, 0}, {1, 0}, {0, 1}, false},     // strictly: b on a
        {{1, 0}, {0, 1}, {0, 1}, false},     // strictly: b on c
        {{0, -1}, {1, 0}, {0, 1}, true},     // across angle 0
        {{-1, 1}, {-1, -1}, {1, -1}, true},  // across the +-pi cut
        {{-1, 1}, {1, 1}, {1, -1}, false},
        {{-1, -0.0}, {0, -1}, {1, 0}, true},  // a at -pi wraps to +pi
        {{-1, 0}, {0, -1}, {1, 0}, true},
        {{1, 0}, {0, -1}, {0, 1}, false},  // the long way round is not between
        {{nan_value, 0}, {0, 1}, {-1, 0}, false},
        // Beyond the single-precision range the angles still come out.
        {{1e300, 0}, {0, 1e300}, {-1e300, 1}, true},
        {{1e300, 0}, {0, -1e300}, {-1e300, 1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Is_CCW_Between(c.a, c.b, c.c), c.want)
            << "a (" << c.a.x << "," << c.a.y << ") b (" << c.b.x << "," << c.b.y << ") c (" << c.c.x << ","
            << c.c.y << ")";
}

TEST(geo_2d, CoordTranslatorMapsBothWays)
{
    const struct { CoordTranslator t; Point2 in, want; } cases[] = {
        {{{0, 0}, {10, 10}, {100, 200}, {200, 400}}, {5, 5}, {150, 300}},
        {{{0, 0}, {10, 10}, {100, 200}, {200, 400}}, {-10, 20}, {0, 600}},
        // Corners given the other way round flip the axis.
        {{{0, 0}, {10, 10}, {200, 400}, {100, 200}}, {2, 8}, {180, 240}},
        {{{-1, -1}, {1, 1}, {0, 0}, {1024, 768}}, {0.5, -0.5}, {768, 192}},
    };
    for (const auto& c : cases) {
        const Point2 there = c.t.Forward(c.in);
        EXPECT_TRUE(near2(there, c.want, 1e-12));
        EXPECT_TRUE(near2(c.t.Reverse(there), c.in, 1e-12));
    }
}

TEST(geo_2d, CoordTranslatorFlatRectangleMapsToMinimum)
{
    // A source without width would divide by zero: x goes to the minimum.
    const CoordTranslator t{{3, 0}, {3, 10}, {100, 200}, {200, 400}};
    const Point2 got = t.Forward({7, 5});
    EXPECT_EQ(got.x, 100);
    EXPECT_EQ(got.y, 300);
    const CoordTranslator flat_dst{{0, 0}, {10, 10}, {5, 5}, {5, 9}};
    EXPECT_EQ(flat_dst.Reverse({5, 7}).x, 0);
    EXPECT_TRUE(std::isfinite(flat_dst.Reverse({5, 7}).y));
}

TEST(geo_2d, MoveSegLeft)
{
    const struct { Segment2 in; double d; Segment2 want; } cases[] = {
        {{{0, 0}, {10, 0}}, 2, {{0, 2}, {10, 2}}},
        {{{0, 0}, {10, 0}}, -2, {{0, -2}, {10, -2}}},
        {{{0, 0}, {0, 5}}, 1, {{-1, 0}, {-1, 5}}},
        {{{0, 0}, {3, 4}}, 5, {{-4, 3}, {-1, 7}}},
        {{{10, 0}, {0, 0}}, 1, {{10, -1}, {0, -1}}},
        {{{2, 2}, {2, 2}}, 3, {{2, 2}, {2, 2}}},  // zero length: unchanged
        {{{2, 2}, {2, 2}}, inf_value, {{2, 2}, {2, 2}}},
    };
    for (const auto& c : cases) {
        Segment2 out;
        MoveSegLeft(c.in, c.d, out);
        EXPECT_TRUE(near2(out.p1, c.want.p1, 1e-12)) << "distance " << c.d;
        EXPECT_TRUE(near2(out.p2, c.want.p2, 1e-12)) << "distance " << c.d;
    }
}

TEST(geo_2d, CalcMaxInset)
{
    const double square_ratios[] = {1, 1, 1, 3};
    const double open_ratios[] = {1, 1};  // one per side only
    const struct {
        const char* name;
        Polygon2 poly;
        const double* ratios;
        bool closed;
        double want, tol;
    } cases[] = {
        {"positive square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, nullptr, true, 2, 1e-6},
        {"reversed square", {{0, 0}, {0, 4}, {4, 4}, {4, 0}}, nullptr, true, 0, 0},
        {"rectangle", {{0, 0}, {10, 0}, {10, 3}, {0, 3}}, nullptr, true, 1.5, 1e-6},
        {"equilateral triangle", {{0, 0}, {6, 0}, {3, 6 * std::sqrt(0.75)}}, nullptr, true, std::sqrt(3.0), 1e-6},
        {"square, one side at 3", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, square_ratios, true, 1, 1e-6},
        // An open path's free ends shorten nothing: side 0 goes at d = 4.
        {"open corner", {{0, 0}, {4, 0}, {4, 4}}, open_ratios, false, 4, 1e-5},
        {"open straight", {{0, 0}, {4, 0}}, nullptr, false, 0, 0},
        {"segment there and back", {{0, 0}, {10, 0}}, nullptr, true, 0, 1e-6},
        {"empty", {}, nullptr, true, 0, 0},
        {"one point", {{1, 1}}, nullptr, true, 0, 0},
        {"one point, open", {{1, 1}}, nullptr, false, 0, 0},
        {"NaN point", {{0, 0}, {4, 0}, {nan_value, 4}, {0, 4}}, nullptr, true, 0, 0},
        {"infinite point", {{0, 0}, {inf_value, 0}, {4, 4}, {0, 4}}, nullptr, true, 0, 0},
        // Finite coordinates near the largest double: side lengths and their
        // squares overflow unless the polygon is scaled first.
        {"square near the double limit", {{0, 0}, {1e308, 0}, {1e308, 1e308}, {0, 1e308}}, nullptr, true, 5e307,
         5e301},
        {"square across the double range", {{-1e308, -1e308}, {1e308, -1e308}, {1e308, 1e308}, {-1e308, 1e308}},
         nullptr, true, 1e308, 1e302},
        {"rectangle of 1e300", {{0, 0}, {1e300, 0}, {1e300, 3e299}, {0, 3e299}}, nullptr, true, 1.5e299, 1.5e293},
        {"large square, one side at 3", {{0, 0}, {4e200, 0}, {4e200, 4e200}, {0, 4e200}}, square_ratios, true,
         1e200, 1e194},
        // A slight bend of a huge open path allows an inset past the double range.
        {"inset beyond the double range", {{-1e308, 0}, {0, 0}, {1e308, 1e305}}, open_ratios, false, 0, 0},
    };
    for (const auto& c : cases) {
        const double got = CalcMaxInset(c.poly, c.ratios, c.closed);
        EXPECT_TRUE(std::isfinite(got)) << c.name;
        EXPECT_NEAR(got, c.want, c.tol) << c.name;
    }
}

TEST(geo_2d, ReducePolygon)
{
    const struct {
        const char* name;
        Polygon2 in;
        double max_dev_sq, min_cos, long_side, short_side;
        Polygon2 want;
    } cases[] = {
        {"two points are never examined", {{0, 0}, {0.01, 0}}, 1, 0, 0, 5, {{0, 0}, {0.01, 0}}},
        {"short side of a triangle loses a point",
         {{0, 0}, {10, 0}, {10, 0.1}}, 0, 0.99, 0, 1, {{0, 0}, {10, 0.1}}},
        // Limits loose enough to take any point: the pass still stops as
        // soon as two points are left.
        {"stops at two points within a pass", {{0, 0}, {0.05, 0}, {5, 5}}, 100, -2, 0, 0.1, {{0.05, 0}, {5, 5}}},
        {"collinear point goes", {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}, 0.01, 0.99, 1, 0.1,
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}}},
        {"deviation above the limit stays", {{0, 0}, {2, 0.5}, {4, 0}, {4, 4}, {0, 4}}, 0.01, 0.9, 1, 0.1,
         {{0, 0}, {2, 0.5}, {4, 0}, {4, 4}, {0, 4}}},
        {"collinear point with short sides stays", {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}, 0.01, 0.99, 3, 0.1,
         {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}},
        {"close to a neighbour goes whatever its angle", {{0, 0}, {4, 0}, {4, 4}, {4, 4.05}, {0, 4}}, 0, 0.99, 100,
         0.1, {{0, 0}, {4, 0}, {4, 4.05}, {0, 4}}},
        // Each pass looks again at what the last one left.
        {"runs of points go over several passes", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 4}, {0, 4}}, 0.01,
         0.99, 0.5, 0.1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}},
        // A spike's neighbours coincide: the line through them is a point.
        {"spike stays with ordinary limits", {{0, 0}, {9, 0}, {9, 9}, {5, 9}, {5, 30}, {5, 9}, {0, 9}}, 0.01, 0.99,
         1, 0.1, {{0, 0}, {9, 0}, {9, 9}, {5, 9}, {5, 30}, {5, 9}, {0, 9}}},
        {"NaN point is left", {{0, 0}, {nan_value, 0}, {4, 0}, {4, 4}}, 0.01, 0.99, 1, 0.1,
         {{0, 0}, {nan_value, 0}, {4, 0}, {4, 4}}},
    };
    for (const auto& c : cases) {
        Polygon2 poly = c.in;
        ReducePolygon(poly, c.max_dev_sq, c.min_cos, c.long_side, c.short_side);
        ASSERT_EQ(poly.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < poly.size(); ++i) {
            if (std::isnan(c.want[i].x)) continue;
            EXPECT_TRUE(near2(poly[i], c.want[i], 0)) << c.name << " point " << i;
        }
    }
}

namespace {

// Thinning in its plainest form, erasing in place (quadratic): the linear
// pass must remove exactly the same points.
void reduce_by_erasing(Polygon2& poly, double max_dev_sq, double min_cos, double long_side, double short_side)
{
    for (bool removed = true; removed;) {
        removed = false;
        for (size_t i = 0; i < poly.size(); ++i) {
            if (poly.size() < 3) return;
            const size_t n = poly.size();
            const Point2 A = poly[(i + n - 1) % n], P = poly[i], B = poly[(i + 1) % n];
            Vector2 u{P.x - A.x, P.y - A.y}, v{B.x - P.x, B.y - P.y};
            const double abx = B.x - A.x, aby = B.y - A.y, ab_sq = abx * abx + aby * aby;
            const double f = ab_sq == 0 ? 0 : (P.x - A.x) * abx + (P.y - A.y) * aby;
            const double fx = ab_sq == 0 ? A.x : A.x + abx * f / ab_sq, fy = ab_sq == 0 ? A.y : A.y + aby * f / ab_sq;
            const double e_sq = (fx - P.x) * (fx - P.x) + (fy - P.y) * (fy - P.y);
            const double u_sq = u.x * u.x + u.y * u.y, v_sq = v.x * v.x + v.y * v.y;
            bool drop = u_sq < short_side * short_side || v_sq < short_side * short_side;
            if (!drop && long_side * long_side < u_sq && long_side * long_side < v_sq) {
                u = Normalize2(u);
                v = Normalize2(v);
                drop = e_sq < max_dev_sq && u.x * v.x + u.y * v.y > min_cos;
            }
            if (drop) {
                poly.erase(poly.begin() + long(i));
                removed = true;
            }
        }
    }
}

}  // namespace

TEST(geo_2d, ReducePolygonMatchesThinningByErasing)
{
    std::mt19937 rng(8103);
    std::uniform_int_distribution<int> sides(3, 200);
    std::uniform_real_distribution<double> dev(0, 4), cosine(-1, 1), side(0, 3);
    size_t removed = 0;
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        Polygon2 poly = round % 2 ? geo_test::random_star(rng, sides(rng)) : geo_test::random_convex(rng, sides(rng));
        // Some duplicated points and straight runs, as digitised outlines have.
        for (size_t i = 0; i + 1 < poly.size(); i += 7) poly.insert(poly.begin() + long(i) + 1, poly[i]);
        Polygon2 want = poly;
        const double d = dev(rng), c = cosine(rng), l = side(rng), s = side(rng) / 4;
        reduce_by_erasing(want, d, c, l, s);
        Polygon2 got = poly;
        ReducePolygon(got, d, c, l, s);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(near2(got[i], want[i], 0)) << "point " << i;
        removed += poly.size() - got.size();
    }
    EXPECT_GT(removed, 5000u);
}

namespace {

void record_insert(int index, void* ref) { static_cast<std::vector<int>*>(ref)->push_back(index); }

}  // namespace

TEST(geo_2d, InsetPolygon)
{
    const double one_side_at_3[] = {1, 1, 1, 3};
    const struct {
        const char* name;
        Polygon2 in;
        const double* ratios;
        double inset;
        bool closed;
        Polygon2 want;
        std::vector<int> inserted;
    } cases[] = {
        {"square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, nullptr, 1, true, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}, {}},
        {"square outward", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, nullptr, -1, true, {{-1, -1}, {5, -1}, {5, 5}, {-1, 5}},
         {}},
        {"zero inset", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, nullptr, 0, true, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {}},
        {"per-side ratios", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, one_side_at_3, 1, true,
         {{3, 1}, {3, 1}, {3, 3}, {3, 3}}, {}},
        {"segment there and back gets two caps", {{0, 0}, {10, 0}}, nullptr, 1, true,
         {{-1, -1}, {-1, 1}, {11, 1}, {11, -1}}, {0, 2}},
        {"straight point is dropped", {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}, nullptr, 1, true,
         {{1, 1}, {3, 1}, {3, 3}, {1, 3}}, {}},
        {"open straight path keeps its ends", {{0, 0}, {5, 0}, {10, 0}}, nullptr, 1, false, {{0, 1}, {10, 1}}, {}},
        {"open corner", {{0, 0}, {4, 0}, {4, 4}}, nullptr, 1, false, {{0, 1}, {3, 1}, {3, 4}}, {}},
        {"open path turning back", {{0, 0}, {10, 0}, {0, 0}}, nullptr, 1, false,
         {{0, 1}, {11, 1}, {11, -1}, {0, -1}}, {1}},
        {"open two points", {{0, 0}, {0, 3}}, nullptr, 2, false, {{-2, 0}, {-2, 3}}, {}},
        {"one point is copied", {{7, 8}}, nullptr, 1, true, {{7, 8}}, {}},
        {"empty", {}, nullptr, 1, true, {}, {}},
        {"NaN point gives nothing", {{0, 0}, {4, 0}, {4, nan_value}, {0, 4}}, nullptr, 1, true, {}, {}},
        {"infinite inset gives nothing", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, nullptr, inf_value, true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Polygon2 out = {{99, 99}};  // cleared first
        std::vector<int> inserted;
        InsetPolygon(c.in, c.ratios, c.inset, c.closed, out, record_insert, &inserted);
        expect_polygon2(out, c.want, 1e-12);
        EXPECT_EQ(inserted, c.inserted);
    }
}

TEST(geo_2d, InsetPolygonNearlyParallelSidesGiveNoInfinitePoint)
{
    // The moved sides at point 1 are not exactly parallel, but their
    // crossing lies beyond the range of a double: it is dropped like a
    // parallel one rather than added as an infinite point.
    const Polygon2 in = {{0, 0}, {1e300, 0}, {1.9e300, 1e-300}, {0, 5}};
    Polygon2 out;
    InsetPolygon(in, nullptr, 1, true, out, nullptr, nullptr);
    for (const Point2& p : out) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(geo_2d, InsetPolygonOpenPathReadsOneRatioPerSide)
{
    // An open path of n points has n - 1 sides; the closing side is never
    // formed, so a ratio table of n - 1 entries is enough (ASan checks it).
    const std::vector<double> ratios = {1, 2};
    const Polygon2 in = {{0, 0}, {4, 0}, {4, 4}};
    Polygon2 out;
    InsetPolygon(in, ratios.data(), 1, false, out, nullptr, nullptr);
    expect_polygon2(out, {{0, 1}, {2, 1}, {2, 4}}, 1e-12);
}
