// geometry_bench: the cost of the geometry routines that scenery builders
// run on long inputs, as the input grows from 100 to 100,000 sides:
// InsetPolygon (plane and space) on a concave star polygon, ChainToQuadStrip
// on a winding chain, and, for scale, CalcMaxInset and ReducePolygon on the
// same polygon. The growth column is the exponent k in time ~ sides^k
// between one size and the one before (1 is linear).
// Usage: geometry_bench [ROUNDS]; prints one line per routine and size.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "bk_hooks.h"
#include "geo_2d.h"
#include "geo_3d.h"
#include "geo_strip.h"

namespace {

using bench_clock = std::chrono::steady_clock;

// A star polygon of n points with radii between 80 and 100: concave at
// about half its points, and a 0.01 inset collapses nothing.
Polygon2 star(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> radius(80, 100);
    Polygon2 poly;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * 3.141592653589793 * i / n, r = radius(rng);
        poly.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return poly;
}

// A chain of n points winding on rolling ground.
std::vector<Point3> chain(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> turn(-1, 1), rise(-0.5, 0.5);
    std::vector<Point3> out = {{0, 0, 0}};
    double heading = 0;
    for (int i = 1; i < n; ++i) {
        heading += turn(rng);
        const Point3& last = out.back();
        out.push_back({last.x + 10 * std::cos(heading), last.y + rise(rng), last.z + 10 * std::sin(heading)});
    }
    return out;
}

// Best time of `rounds` rounds, each running f enough times to last a few
// milliseconds; nanoseconds per call.
double best_ns(int rounds, long repeats, const std::function<void()>& f)
{
    double best = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = bench_clock::now();
        for (long i = 0; i < repeats; ++i) f();
        const double ns =
            double(std::chrono::duration_cast<std::chrono::nanoseconds>(bench_clock::now() - start).count()) /
            double(repeats);
        if (r == 0 || ns < best) best = ns;
    }
    return best;
}

struct Series {
    const char* name;
    double last_ns = 0;
    int last_n = 0;
    void report(int n, double ns)
    {
        std::printf("%-22s sides=%-7d %12.1f us %9.1f ns/side", name, n, ns / 1000, ns / n);
        if (last_n) std::printf("   growth %.2f", std::log(ns / last_ns) / std::log(double(n) / last_n));
        std::printf("\n");
        last_ns = ns;
        last_n = n;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int sizes[] = {100, 1000, 10000, 100000};
    Series inset2{"InsetPolygon 2-D"}, inset3{"InsetPolygon 3-D"}, strip{"ChainToQuadStrip"},
        max_inset{"CalcMaxInset"}, reduce{"ReducePolygon"};
    std::mt19937 rng(31);
    for (int n : sizes) {
        const long repeats = std::max(1L, 2000000L / n);
        const Polygon2 poly = star(n, rng);
        Polygon3 poly3;
        for (const Point2& p : poly) poly3.push_back({p.x, 0, -p.y});
        const std::vector<Point3> path = chain(n, rng);
        const std::vector<Vector3> ups(size_t(n), Vector3{0, 1, 0});
        const std::vector<double> widths(size_t(n), 6.0);

        Polygon2 out2;
        Polygon3 out3;
        std::vector<Point3> quads;
        inset2.report(n, best_ns(rounds, repeats, [&] { InsetPolygon(poly, nullptr, 0.01, true, out2, nullptr, nullptr); }));
        inset3.report(n, best_ns(rounds, repeats, [&] { InsetPolygon(poly3, nullptr, 0.01, true, {0, 1, 0}, out3); }));
        strip.report(n, best_ns(rounds, repeats, [&] { ChainToQuadStrip(path, ups, widths, quads); }));
        volatile double sink = 0;
        max_inset.report(n, best_ns(rounds, repeats, [&] { sink = sink + CalcMaxInset(poly, nullptr, true); }));
        // Thinning that removes about every other point: each removal moves
        // the rest of the list down.
        reduce.report(n, best_ns(rounds, std::max(1L, repeats / 10), [&] {
                          Polygon2 copy = poly;
                          ReducePolygon(copy, 100, -1, 0, 0);
                      }));
        if (out2.size() != poly.size() || quads.size() != 2 * path.size()) {
            std::fprintf(stderr, "unexpected output sizes\n");
            return 1;
        }
    }
    return 0;
}
