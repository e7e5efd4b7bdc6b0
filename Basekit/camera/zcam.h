// zcam: the camera. It keeps the projection and modelview that the renderer
// loads into GL (column-major, zcam_matrix conventions), the parameters they
// came from, the four side planes of a perspective view and a movable far
// plane, and answers questions about the view: direction, up and right,
// billboard axes, half-angle cosines, the world box of what is seen, the
// layout-pixel position of a world point; it can also fit an orthographic
// camera around another camera's view.
// Owns: the global zcam and the two diagnostic switches gKillClip and
// gKillCull, registered debug-switch statistics (0 in this program). Depends on: zcam_matrix; GL for the
// modelview read-back and the viewport; mnw for the origin and scale.
// Threads: main thread only.
#pragma once

#include "UTL_stat.h"

// Diagnostic switches of SetupFrustum: non-zero narrows the projection
// (kill clip) or the side planes (kill cull) to the middle tenth of the view.
extern UTL_stat gKillClip, gKillCull;

class zcam_class {
public:
    zcam_class();
    zcam_class(const zcam_class& other) = default;
    zcam_class& operator=(const zcam_class& other) = default;
    // Copies the camera pointed at; a null pointer gives a default camera.
    explicit zcam_class(const zcam_class* other);

    void SetupOrtho(double left, double right, double bottom, double top, double znear, double zfar);
    void SetupFrustum(double left, double right, double bottom, double top, double znear, double zfar);
    void SetupPerspective(double fovy_deg, double aspect, double znear, double zfar);
    void SetFakeFarClippingPlane(double distance);
    void ResetFakeFarClippingPlane();

    void LookAtPtFromPt(double ex, double ey, double ez, double tx, double ty, double tz, double ux, double uy,
                        double uz);
    void LookAtPtFromDir(double tx, double ty, double tz, double azimuth_deg, double elevation_deg,
                         double distance);
    void Identity();
    void Translate(double x, double y, double z);
    void Rotate(double angle_deg, double x, double y, double z);

    // Perspective: the cosines of the horizontal and vertical half angles and
    // true; orthographic: false, nothing written. Either pointer may be null.
    bool GetFOVHalfCosines(float* horizontal, float* vertical) const;
    void CalcUp(double out[3]);
    void CalcDirection(double out[3]);
    void CalcRight(double out[3]);
    void CalcBillboardGround(float right[3], float up[3]);
    void CalcBillboardCamera(float right[3], float up[3]);

    // Fits this camera as an orthographic one looking along dir at the other
    // camera's eye from dist away, around the other camera's whole view.
    void LookAtCamera(const zcam_class& other, const double dir[3], double dist, double& znear, double& zfar);
    // World box of the view nearer than dist between the heights y_min and
    // y_max; true when that part is not empty.
    bool GetFrustumBounds(double dist, double y_min, double y_max, double min_out[3], double max_out[3]) const;
    // Layout-pixel position of a world point.
    void mtr_to_pix(const double point[3], double out[2]) const;

    unsigned char ortho = 1;     // 1 orthographic, 0 perspective
    double near_depth = 0;       // eye-space z of the near plane (minus the near distance)
    double far_depth = 0;        // eye-space z of the far plane
    double fake_far_depth = 0;   // eye-space z of the movable far plane
    double top_normal[3] = {0, 0, 0};     // inward unit normals of the side planes, eye space
    double left_normal[3] = {0, 0, 0};
    double right_normal[3] = {0, 0, 0};
    double bottom_normal[3] = {0, 0, 0};
    double ortho_top = 0, ortho_left = 0, ortho_right = 0, ortho_bottom = 0;  // last ortho box
    unsigned char changed = 1;   // a matrix changed (nothing here clears it)
    unsigned char read_back = 1; // GL's modelview is the reference: read it before use
    double projection[16];
    double modelview[16];

private:
    void read_back_modelview();
};

// Grows the box min/max by the part of segment a-b inside the slab
// y_min <= y <= y_max (world y is height), in single precision.
void accum_segment(double y_min, double y_max, const double a[3], const double b[3], double min[3],
                   double max[3]);

extern zcam_class zcam;
