// The space routines: tables of main paths and degenerate inputs, the
// space inset against the plane one (which is checked against GEOS) and
// under rotation, the convex point test against a brute-force ray count,
// and bounding spheres against every point they must hold.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "geo_3d.h"
#include "geo_test_util.h"

using geo_test::expect_points3;
using geo_test::near3;

namespace {

// NaN makes every ordered comparison false, so a routine that tests for "outside" instead of
// "inside" would let such a point through. The rows using it pin which way each routine must fall.
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// A plane polygon laid flat in space with y up: (x, y) goes to (x, h, -y),
// which keeps left as left.
Polygon3 lay_flat(const Polygon2& poly, double h)
{
    // With y up, the left of +x is -z, as the first row of MoveSegLeft shows, while in the plane
    // it is +y. Hence the minus sign: without it a counterclockwise polygon would have its inside
    // on the right and an inset would grow it.
    Polygon3 out;
    for (const Point2& p : poly) out.push_back({p.x, h, -p.y});
    return out;
}

// A random rotation (the columns of an orthonormal basis) and its use.
struct Rotation {
    // Where the x, y and z axes land. They must be unit length, mutually perpendicular and
    // right-handed for apply to keep distances and sides.
    Vector3 e1, e2, e3;
    // Sums the three columns weighted by the coordinates. There is no translation, so the origin
    // stays put and the same arithmetic serves directions too.
    Point3 apply(const Point3& p) const
    {
        return {p.x * e1.x + p.y * e2.x + p.z * e3.x, p.x * e1.y + p.y * e2.y + p.z * e3.y,
                p.x * e1.z + p.y * e2.z + p.z * e3.z};
    }
    // Directions such as an up vector must turn exactly as the points do, so this goes through the
    // point version instead of repeating the sum.
    Vector3 apply(const Vector3& v) const
    {
        const Point3 p = apply(Point3{v.x, v.y, v.z});
        return {p.x, p.y, p.z};
    }
};

// Three independent normal draws favour no direction, so a is spread evenly over the sphere.
// Crossing a with a second random vector gives b square to it. Taking the third column as a x b,
// not b x a, makes this a rotation and not a mirror image; a mirror would swap left and right and
// break the inset comparison.
Rotation random_rotation(std::mt19937& rng)
{
    std::normal_distribution<double> g;
    const Vector3 a = Normalize3({g(rng), g(rng), g(rng)});
    const Vector3 b = Normalize3(Cross3(a, {g(rng), g(rng), g(rng)}));
    return {a, b, Cross3(a, b)};
}

// Left squared, as Sphere3 stores its radius; callers take the root before they add lengths or a
// tolerance.
double distance_sq(const Point3& a, const Point3& b)
{
    const Vector3 d = Sub3(a, b);
    return Dot3(d, d);
}

}  // namespace

// Left is up x direction: for up (0, 1, 0) and direction (1, 0, 0) that is (0, 0, -1), so d = 2
// moves the segment to z = -2 and d = -2 to z = 2. The last three rows have no such direction,
// because the product is zero, and must give the input back unmoved.
TEST(geo_3d, MoveSegLeft)
{
    const struct { Segment3 in; double d; Vector3 up; Segment3 want; } cases[] = {
        {{{0, 0, 0}, {10, 0, 0}}, 2, {0, 1, 0}, {{0, 0, -2}, {10, 0, -2}}},
        {{{0, 0, 0}, {10, 0, 0}}, -2, {0, 1, 0}, {{0, 0, 2}, {10, 0, 2}}},
        {{{0, 0, 0}, {10, 0, 0}}, 2, {0, 5, 0}, {{0, 0, -2}, {10, 0, -2}}},  // up's length does not count
        {{{0, 0, 0}, {10, 0, 0}}, 1, {0, 0, 1}, {{0, 1, 0}, {10, 1, 0}}},
        {{{1, 2, 3}, {1, 9, 3}}, 4, {0, 1, 0}, {{1, 2, 3}, {1, 9, 3}}},  // along up: unchanged
        {{{1, 2, 3}, {1, 2, 3}}, 4, {0, 1, 0}, {{1, 2, 3}, {1, 2, 3}}},  // zero length
        {{{1, 2, 3}, {4, 2, 3}}, 4, {0, 0, 0}, {{1, 2, 3}, {4, 2, 3}}},  // no up
    };
    for (const auto& c : cases) {
        // Separate from the input, so the unchanged rows pass when the segment is really written
        // to out and not merely left alone.
        Segment3 out;
        MoveSegLeft(c.in, c.d, out, c.up);
        EXPECT_TRUE(near3(out.p1, c.want.p1, 1e-12));
        EXPECT_TRUE(near3(out.p2, c.want.p2, 1e-12));
    }
}

// Each corner takes its height from the side that leaves it. In the sloping square the first side
// rises with x and moves to z = -1, and the second stays at height 4 and moves to x = 3. They meet
// in plan at (3, -1), where the first side has height 3 and the second 4; the wanted corner is (3,
// 4, -1).
TEST(geo_3d, InsetPolygon)
{
    const Vector3 y_up{0, 1, 0};
    const struct {
        const char* name;
        Polygon3 in;
        double inset;
        bool closed;
        Vector3 up;
        Polygon3 want;
    } cases[] = {
        {"flat square", lay_flat({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 2), 1, true, y_up,
         lay_flat({{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 2)},
        // Sides stay in their vertical planes: a sloping side keeps its slope.
        {"sloping square", {{0, 0, 0}, {4, 4, 0}, {4, 4, -4}, {0, 0, -4}}, 1, true, y_up,
         {{1, 1, -1}, {3, 4, -1}, {3, 3, -3}, {1, 0, -3}}},
        {"segment there and back gets two caps", {{0, 0, 0}, {10, 0, 0}}, 1, true, y_up,
         {{-1, 0, 1}, {-1, 0, -1}, {11, 0, -1}, {11, 0, 1}}},
        {"open straight path keeps its ends", {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 1, false, y_up,
         {{0, 0, -1}, {10, 0, -1}}},
        {"one point is copied", {{1, 2, 3}}, 1, true, y_up, {{1, 2, 3}}},
        {"empty", {}, 1, true, y_up, {}},
        {"NaN point gives nothing", {{0, 0, 0}, {4, nan_value, 0}, {4, 0, 4}}, 1, true, y_up, {}},
        {"NaN up gives nothing", {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}, 1, true, {0, nan_value, 0}, {}},
        // With no up every side is parallel to its neighbour's plane.
        {"zero up: no corners", lay_flat({{0, 0}, {4, 0}, {4, 4}}, 0), 1, true, {0, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a stray point so that the rows expecting an empty result also prove that old
        // contents are cleared.
        Polygon3 out = {{9, 9, 9}};
        InsetPolygon(c.in, nullptr, c.inset, c.closed, c.up, out);
        expect_points3(out, c.want, 1e-12);
    }
}

TEST(geo_3d, InsetPolygonAgreesWithThePlaneInsetAndTurnsWithSpace)
{
    std::mt19937 rng(3104);
    std::uniform_int_distribution<int> sides(3, 25);
    std::uniform_real_distribution<double> ratio(0.5, 2);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Odd rounds take a star of 5 to 27 sides, even rounds a convex polygon of 3 to 25. With
        // every third round open, both shapes are met both open and closed.
        const Polygon2 poly = round % 2 ? geo_test::random_star(rng, sides(rng) + 2)
                                        : geo_test::random_convex(rng, sides(rng));
        std::vector<double> ratios(poly.size());
        for (double& r : ratios) r = ratio(rng);
        // The largest inset is computed without ratios. As these reach 2, the factor 0.3 keeps
        // ratio times inset within 0.6 of it.
        const double inset = 0.3 * CalcMaxInset(poly, nullptr, true);
        const bool closed = round % 3 != 0;
        Polygon2 flat;
        InsetPolygon(poly, ratios.data(), inset, closed, flat, nullptr, nullptr);
        Polygon3 got;
        InsetPolygon(lay_flat(poly, 7), ratios.data(), inset, closed, {0, 1, 0}, got);
        expect_points3(got, lay_flat(flat, 7), 1e-9);

        // Turning the polygon and its up turns the inset with them.
        const Rotation rot = random_rotation(rng);
        // The up vector has to turn with the points: left the same, it would tilt against the
        // polygon and define other side planes, and the results would rightly differ.
        Polygon3 turned;
        for (const Point3& p : lay_flat(poly, 7)) turned.push_back(rot.apply(p));
        Polygon3 got_turned;
        InsetPolygon(turned, ratios.data(), inset, closed, rot.apply(Vector3{0, 1, 0}), got_turned);
        // Stops the test on a mismatch, since the loop below indexes both lists by the size of
        // one.
        ASSERT_EQ(got_turned.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(near3(got_turned[i], rot.apply(got[i]), 1e-9));
    }
}

TEST(geo_3d, PointInPolygon3)
{
    // The same triangle in both directions must give the same answers, so the sign of the normal
    // may not matter. Its slanted edge is x + y = 4: (2, 2) lies on it and counts as in, (3, 3) is
    // beyond.
    const Polygon3 triangle = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    const Polygon3 clockwise = {{0, 0, 0}, {0, 4, 0}, {4, 0, 0}};
    // The first three points lie on one line: the normal comes from the
    // whole polygon instead of being zero (which would put every point in).
    const Polygon3 straight_start = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    // No three of these points span a plane, so there is no normal to test against and the answer
    // is false, even for a point of the polygon itself.
    const Polygon3 all_on_a_line = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}};
    const struct {
        const char* name;
        // A reference, so the polygons are named locals that outlive the table.
        const Polygon3& poly;
        Point3 p;
        bool want;
    } cases[] = {
        {"inside", triangle, {1, 1, 0}, true},
        {"on an edge", triangle, {2, 0, 0}, true},
        {"on the slanted edge", triangle, {2, 2, 0}, true},
        {"at a corner", triangle, {4, 0, 0}, true},
        {"outside", triangle, {3, 3, 0}, false},
        {"over it (a prism test)", triangle, {1, 1, 50}, true},
        {"clockwise inside", clockwise, {1, 1, 0}, true},
        {"clockwise outside", clockwise, {-1, 1, 0}, false},
        {"straight start inside", straight_start, {2, 2, 0}, true},
        {"straight start outside", straight_start, {5, 5, 0}, false},
        {"all on a line", all_on_a_line, {2, 0, 0}, false},
        {"NaN point", triangle, {nan_value, 1, 0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PointInPolygon3(c.poly, c.p), c.want) << c.name;
    // Fewer than three points hold nothing, not even a point in the middle of the segment.
    EXPECT_FALSE(PointInPolygon3({{0, 0, 0}, {4, 0, 0}}, {2, 0, 0}));
    EXPECT_FALSE(PointInPolygon3({}, {0, 0, 0}));
    EXPECT_FALSE(PointInPolygon3({{0, 0, 0}, {4, 0, nan_value}, {0, 4, 0}}, {1, 1, 0}));
}

TEST(geo_3d, PointInPolygon3AgreesWithRayCount)
{
    // Random convex polygons in random planes, random points near them and
    // off the plane: the answer is the plane ray count of the point's
    // projection.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sides(3, 20);
    std::uniform_real_distribution<double> spread(-12, 12), height(-5, 5);
    // Tallies for the closing check, which guards against a run where nearly all points fall on
    // one side and the comparison proves little.
    int inside = 0, tried = 0;
    for (int round = 0; round < 100; ++round) {
        const Polygon2 poly = geo_test::random_convex(rng, sides(rng));
        const Rotation rot = random_rotation(rng);
        Polygon3 space;
        for (const Point2& p : poly) space.push_back(rot.apply(Point3{p.x, p.y, 0}));
        // Must start at zero, since the loop below adds each corner's share to it.
        Point2 centre{};
        for (const Point2& p : poly) centre = {centre.x + p.x / poly.size(), centre.y + p.y / poly.size()};
        for (int k = 0; k < 50; ++k) {
            const Point2 q{centre.x + spread(rng), centre.y + spread(rng)};
            // Points this close to a side are skipped: PointInPolygon3 counts the boundary as in,
            // a ray count may go either way there, and the rounding of the rotation could move the
            // point across.
            bool near_edge = false;
            for (size_t i = 0; i < poly.size(); ++i)
                near_edge |= geo_test::segment_distance(q, poly[i], poly[(i + 1) % poly.size()]) < 1e-7;
            if (near_edge) continue;
            const bool want = geo_test::ray_count_inside(poly, q);
            // The height is applied before the rotation, so it moves the point along the polygon's
            // normal, which must not change the answer.
            EXPECT_EQ(PointInPolygon3(space, rot.apply(Point3{q.x, q.y, height(rng)})), want)
                << "round " << round << " point " << k;
            inside += want;
            ++tried;
        }
    }
    // Both answers were exercised.
    EXPECT_GT(inside, tried / 10);
    // With all 5000 points tried, inside must lie from 501 to 4499.
    EXPECT_LT(inside, tried - tried / 10);
}

TEST(geo_3d, ClipToHalfPlane3)
{
    // A plane is a normal and an offset, and the kept side is where normal . p <= offset: here x
    // <= 2. The normal need not be unit length. For {1, 1, 0} and 4 the corners (4, 0) and (0, 4)
    // give exactly 4 and stay, while (4, 4) gives 8 and goes.
    const Plane3 x_below_2{{1, 0, 0}, 2};
    const struct {
        const char* name;
        Polygon3 in;
        Plane3 plane;
        Polygon3 want;
    } cases[] = {
        {"one point beyond", {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, x_below_2,
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 4, 0}}},
        {"starting beyond", {{4, 0, 0}, {0, 4, 0}, {0, 0, 0}}, x_below_2,
         {{2, 2, 0}, {0, 4, 0}, {0, 0, 0}, {2, 0, 0}}},
        {"all kept", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, x_below_2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {"all beyond", {{3, 0, 0}, {5, 0, 0}, {3, 1, 0}}, x_below_2, {}},
        {"empty", {}, x_below_2, {}},
        // Corners on the plane are kept and the side after them is measured
        // again: a square cut along its diagonal leaves a triangle.
        {"cut through two corners", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{1, 1, 0}, 4},
         {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}},
        {"touching at one corner", {{2, 0, 0}, {0, 1, 0}, {0, -1, 0}}, x_below_2,
         {{2, 0, 0}, {0, 1, 0}, {0, -1, 0}}},
        {"NaN plane keeps nothing", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{nan_value, 0, 0}, 2}, {}},
    };
    // Output follows input order. In "starting beyond", (4, 0, 0) is dropped, the side to (0, 4,
    // 0) enters at (2, 2, 0), which therefore comes first, and the closing side leaves at (2, 0,
    // 0), which comes last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Polygon3 out = {{9, 9, 9}};
        ClipToHalfPlane3(c.in, c.plane, out);
        expect_points3(out, c.want, 1e-12);
    }
}

// The lines need not meet: they are crossed as seen along the cross product of their directions,
// and the junction supplies the coordinate along that view. In the first row one line has y = 1
// and the other x = 5, z free, y = 3; the view is along y, so x = 5 and z = 0 come from the lines
// and y = 2 from the junction.
TEST(geo_3d, IntersectLinesAroundJunction)
{
    const struct {
        const char* name;
        Line3 a, b;
        Point3 junction;
        bool ok;
        Point3 want;
    } cases[] = {
        {"crossing in plan at different heights", {{0, 1, 0}, {1, 0, 0}}, {{5, 3, 0}, {0, 0, 1}}, {5, 2, 0}, true,
         {5, 2, 0}},
        {"the junction's height decides", {{0, 1, 0}, {1, 0, 0}}, {{5, 3, -8}, {0, 0, 2}}, {0, 7, 0}, true,
         {5, 7, 0}},
        {"seen along z", {{0, 0, 0}, {1, 0, 0}}, {{5, -3, 2}, {0, 1, 0}}, {1, 1, 9}, true, {5, 0, 9}},
        {"parallel", {{0, 0, 0}, {1, 0, 0}}, {{0, 5, 0}, {-3, 0, 0}}, {0, 0, 0}, false, {}},
        {"zero direction", {{0, 0, 0}, {0, 0, 0}}, {{0, 5, 0}, {1, 0, 0}}, {0, 0, 0}, false, {}},
        {"NaN point", {{nan_value, 0, 0}, {1, 0, 0}}, {{5, 3, 0}, {0, 0, 1}}, {5, 2, 0}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A recognisable value, so that a failed call can be shown to have left out as it was.
        Point3 out{-1, -1, -1};
        ASSERT_EQ(IntersectLinesAroundJunction(c.a, c.b, c.junction, out), c.ok);
        if (c.ok) EXPECT_TRUE(near3(out, c.want, 1e-12));
        else EXPECT_TRUE(near3(out, {-1, -1, -1}, 0));  // untouched
    }
}

TEST(geo_3d, SphereOrderingAndExtension)
{
    // Compares y, then x, then z. Equal points must give false, as a strict ordering such as
    // std::sort needs.
    EXPECT_TRUE(lesser_y_then_x_then_z({9, 1, 9}, {0, 2, 0}));
    EXPECT_TRUE(lesser_y_then_x_then_z({1, 2, 9}, {2, 2, 0}));
    EXPECT_TRUE(lesser_y_then_x_then_z({2, 2, 0}, {2, 2, 1}));
    EXPECT_FALSE(lesser_y_then_x_then_z({2, 2, 1}, {2, 2, 1}));

    const struct {
        const char* name;
        Sphere3 sphere;
        Point3 p;
        // False sends the row to ExtendBoundingSphereToPt1, which this table calls only with a
        // point outside the sphere.
        bool test_inside;
        Sphere3 want;
    } cases[] = {
        {"inside: unchanged", {{0, 0, 0}, 4}, {1, 1, 0}, true, {{0, 0, 0}, 4}},
        {"outside", {{0, 0, 0}, 1}, {3, 0, 0}, true, {{1, 0, 0}, 4}},
        {"outside, untested", {{0, 0, 0}, 1}, {3, 0, 0}, false, {{1, 0, 0}, 4}},
        {"from a one-point sphere", {{1, 1, 1}, 0}, {3, 1, 1}, true, {{2, 1, 1}, 1}},
        {"on the surface: unchanged", {{0, 0, 0}, 9}, {0, 3, 0}, true, {{0, 0, 0}, 9}},
    };
    // The grown sphere spans from the far side of the old one to the point. Radius 1 at the origin
    // and a point at x = 3 span -1 to 3: centre 1, radius 2, stored as 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sphere3 s = c.sphere;
        if (c.test_inside) ExtendBoundingSphereToPt(c.p, s);
        else ExtendBoundingSphereToPt1(c.p, s);
        EXPECT_TRUE(near3(s.c, c.want.c, 1e-12));
        EXPECT_NEAR(s.radius_sq, c.want.radius_sq, 1e-12);
    }
}

TEST(geo_3d, ExtendBoundingSphereToSphere)
{
    // A radius_sq of 0 marks a sphere as empty, and its centre must then have no influence, so it
    // is put well away from the others.
    const Sphere3 empty{{5, 5, 5}, 0};
    const struct {
        const char* name;
        Sphere3 src, dst, want;
    } cases[] = {
        {"empty source changes nothing", empty, {{0, 0, 0}, 4}, {{0, 0, 0}, 4}},
        {"into an empty sphere copies", {{1, 2, 3}, 4}, empty, {{1, 2, 3}, 4}},
        {"already held", {{1, 0, 0}, 1}, {{0, 0, 0}, 9}, {{0, 0, 0}, 9}},
        // The source holds dst: keeping dst would leave the source outside.
        {"holding dst gives the source", {{0, 0, 0}, 9}, {{1, 0, 0}, 1}, {{0, 0, 0}, 9}},
        {"apart", {{4, 0, 0}, 1}, {{0, 0, 0}, 1}, {{2, 0, 0}, 9}},
        {"same centre, larger source", {{0, 0, 0}, 4}, {{0, 0, 0}, 1}, {{0, 0, 0}, 4}},
    };
    // In "apart" the spheres span x from -1 to 5, giving centre 2 and radius 3, stored as 9. With
    // equal centres there is no direction from one to the other, so that row must be settled
    // without dividing by their distance.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sphere3 dst = c.dst;
        ExtendBoundingSphereToSphere(c.src, dst);
        EXPECT_TRUE(near3(dst.c, c.want.c, 1e-12));
        EXPECT_NEAR(dst.radius_sq, c.want.radius_sq, 1e-12);
    }
}

TEST(geo_3d, FastBoundingSphereDegenerateLists)
{
    // Arbitrary values, to show that an empty list leaves the sphere alone.
    Sphere3 s{{7, 7, 7}, 3};
    FastBoundingSphere({}, s);
    EXPECT_TRUE(near3(s.c, {7, 7, 7}, 0));
    EXPECT_EQ(s.radius_sq, 3);

    // The sphere is built afresh, not extended: the earlier centre (7, 7, 7) must leave no trace.
    FastBoundingSphere({{1, 2, 3}}, s);
    EXPECT_TRUE(near3(s.c, {1, 2, 3}, 0));
    EXPECT_EQ(s.radius_sq, 0);

    FastBoundingSphere({{0, 0, 0}, {0, 4, 0}}, s);
    EXPECT_TRUE(near3(s.c, {0, 2, 0}, 0));
    EXPECT_EQ(s.radius_sq, 4);

    // Non-finite points cannot be held and are left out.
    FastBoundingSphere({{0, 0, 0}, {nan_value, 1, 1}, {0, 4, 0}, {1, std::numeric_limits<double>::infinity(), 0}},
                       s);
    EXPECT_TRUE(near3(s.c, {0, 2, 0}, 0));
    EXPECT_EQ(s.radius_sq, 4);
    // A list with no finite point counts as an empty one.
    Sphere3 untouched{{7, 7, 7}, 3};
    FastBoundingSphere({{nan_value, 0, 0}}, untouched);
    EXPECT_EQ(untouched.radius_sq, 3);
}

TEST(geo_3d, BoundingSpheresHoldEveryPoint)
{
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> count(1, 300);
    std::uniform_real_distribution<double> coord(-1000, 1000), scale(0.001, 100);
    std::normal_distribution<double> g;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Clouds of different shapes: boxes, flat sheets, long needles.
        const double sx = scale(rng), sy = round % 3 == 1 ? 0 : scale(rng), sz = round % 3 == 2 ? 1e-3 : scale(rng);
        const Point3 centre{coord(rng), coord(rng), coord(rng)};
        // At least one point, so points[0] below exists and FastBoundingSphere has something to
        // set fast from.
        std::vector<Point3> points(static_cast<size_t>(count(rng)));
        for (Point3& p : points) p = {centre.x + sx * g(rng), centre.y + sy * g(rng), centre.z + sz * g(rng)};

        Sphere3 fast;
        FastBoundingSphere(points, fast);
        // Grows from a zero-radius sphere on the first point. The loop passes that point again,
        // which must change nothing.
        Sphere3 grown{points[0], 0};
        for (const Point3& p : points) ExtendBoundingSphereToPt(p, grown);
        // Up to rounding at coordinates near 1000.
        for (const Point3& p : points) {
            // Roots are compared, not squares, so that the tolerance is a length whatever the size
            // of the cloud.
            EXPECT_LE(std::sqrt(distance_sq(p, fast.c)), std::sqrt(fast.radius_sq) + 1e-9);
            EXPECT_LE(std::sqrt(distance_sq(p, grown.c)), std::sqrt(grown.radius_sq) + 1e-9);
        }

        // The union of two spheres holds both (a one-point cloud's sphere
        // has radius 0, which marks it empty: it holds nothing to keep).
        Sphere3 both = fast;
        // The product of two scales serves as the squared radius. It is above zero, so this sphere
        // is never taken for an empty one.
        const Sphere3 other{{coord(rng), coord(rng), coord(rng)}, scale(rng) * scale(rng)};
        ExtendBoundingSphereToSphere(other, both);
        for (const Sphere3* s : std::vector<const Sphere3*>{&fast, &other}) {
            if (s->radius_sq == 0) continue;
            // The farthest point of s from the centre of both is the distance between centres plus
            // the radius of s; s is held when that is within the radius of both. For the "apart"
            // spheres above it is 2 + 1 = 3, exactly the radius.
            const double reach = std::sqrt(distance_sq(s->c, both.c)) + std::sqrt(s->radius_sq);
            EXPECT_LE(reach, std::sqrt(both.radius_sq) + 1e-9);
        }
    }
}
