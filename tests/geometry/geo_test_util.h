// Shared helpers of the geometry tests: point comparisons with readable
// failures, and seeded random polygons.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geo_2d.h"
#include "geo_3d.h"

namespace geo_test {

inline ::testing::AssertionResult near2(const Point2& got, const Point2& want, double tol)
{
    if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << "), want (" << want.x << ", "
                                         << want.y << ")";
}

inline ::testing::AssertionResult near3(const Point3& got, const Point3& want, double tol)
{
    if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol && std::fabs(got.z - want.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), want ("
                                         << want.x << ", " << want.y << ", " << want.z << ")";
}

inline void expect_polygon2(const Polygon2& got, const Polygon2& want, double tol)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(near2(got[i], want[i], tol)) << "point " << i;
}

inline void expect_points3(const std::vector<Point3>& got, const std::vector<Point3>& want, double tol)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(near3(got[i], want[i], tol)) << "point " << i;
}

// A positive convex polygon: points at sorted random angles on a random
// rotated ellipse.
inline Polygon2 random_convex(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<double> axis(1, 10), turn(0, 2 * 3.141592653589793), shift(-100, 100);
    const double a = axis(rng), b = axis(rng), rot = turn(rng) / 2, cx = shift(rng), cy = shift(rng);
    std::vector<double> angles(static_cast<size_t>(n));
    for (double& t : angles) t = turn(rng);
    std::sort(angles.begin(), angles.end());
    Polygon2 poly;
    for (double t : angles) {
        const double x = a * std::cos(t), y = b * std::sin(t);
        poly.push_back({cx + x * std::cos(rot) - y * std::sin(rot), cy + x * std::sin(rot) + y * std::cos(rot)});
    }
    return poly;
}

// A positive star-shaped polygon, usually concave: evenly spread angles
// with jitter and random radii around a random centre.
inline Polygon2 random_star(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<double> jitter(-0.3, 0.3), radius(2, 10), shift(-100, 100);
    const double cx = shift(rng), cy = shift(rng);
    Polygon2 poly;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * 3.141592653589793 * (i + jitter(rng)) / n, r = radius(rng);
        poly.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return poly;
}

// Brute-force point in polygon: the number of sides a ray towards +x crosses.
inline bool ray_count_inside(const Polygon2& poly, Point2 p)
{
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point2 a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

// Distance from p to the segment a-b.
inline double segment_distance(Point2 p, Point2 a, Point2 b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len_sq = dx * dx + dy * dy;
    double t = len_sq == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / len_sq;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace geo_test
