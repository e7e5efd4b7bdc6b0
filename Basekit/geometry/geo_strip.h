// geo_strip: ribbon geometry for linear scenery (anything drawn as a band of
// a given width along a path): a chain of points with per-point up vectors
// and widths becomes a quad strip; strips can be reversed, measured at their
// first quad, and shortened at either end; cubic Bezier curves are sampled
// into points.
// A quad strip is a list of points read in pairs: points 2k and 2k + 1 are
// the right and the left edge of the band at station k, right and left as
// seen travelling along the chain with the given up vector (right of d about
// up u is d x u). The even points form the right side, the odd the left.
// Owns: nothing (free functions, no state). Depends on: geo_3d.
// Threads: any thread, on the caller's data.
#pragma once

#include <vector>

#include "geo_3d.h"

// One pair per chain point (h = width / 2 either side), mitred at turns; a
// point where the chain turns straight back gets two pairs. Fewer than two
// points leave strip untouched; ups or widths with fewer entries than the
// chain leave it empty.
void ChainToQuadStrip(const std::vector<Point3>& chain, const std::vector<Vector3>& ups,
                      const std::vector<double>& widths, std::vector<Point3>& strip);

// Reverses the strip's direction of travel; each pair's right and left
// points change places, so they stay right and left for the new direction.
void ReverseQuadStrip(std::vector<Point3>& strip);

// By how much one side of the first quad reaches further back at the first
// pair than the other: negative for the left side, positive for the right.
// 0 for strips of fewer than four points; a side of zero length measures
// from its first point.
double LongerSideOfQuad(const std::vector<Point3>& strip);

// Cuts distance off the strip's front along each side (square: the side
// that reaches further back cuts that much further, so the cut comes out
// square to the band). removed receives the points before the cut and the
// cut pair (right, left); the strip then starts with the cut pair. A
// distance of at most 0, or longer than either side, or a strip of fewer
// than four points changes nothing and leaves removed empty.
void RemoveFromQuadStripFront(std::vector<Point3>& strip, double distance, std::vector<Point3>& removed,
                              bool square);
// The same from the strip's end; removed runs from the strip's last station
// and holds each pair's left point first.
void RemoveFromQuadStripBack(std::vector<Point3>& strip, double distance, std::vector<Point3>& removed,
                             bool square);

// Samples the cubic from start to end into out: start, up to steps - 1
// inner points (weights in single precision), end. Without control points,
// or with both on the line through start and end, only start and end. Inner
// points nearer than start_gap to start or end_gap to end are left out.
void BezierCurve(const Point3& start, const Point3& end, bool has_start_control, bool has_end_control,
                 const Point3& start_control, const Point3& end_control, int steps, double start_gap,
                 double end_gap, std::vector<Point3>& out);
