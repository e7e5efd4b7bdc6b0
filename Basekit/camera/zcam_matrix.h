// zcam_matrix: 4 x 4 double-precision matrix routines that build, on the
// processor, the matrices fixed-function GL builds (frustum, ortho, rotate,
// translate, look-at, perspective), so the camera can keep, invert and apply
// its own copies. A matrix is 16 doubles in column-major order, as
// glLoadMatrixd takes it: row r, column c at index c x 4 + r; points are
// column vectors (x' = m[0] x + m[4] y + m[8] z + m[12] w).
// Owns: gIdentity. Depends on nothing. Does not: allocate or keep state.
// Threads: any thread, on the caller's arrays.
#pragma once

extern const double gIdentity[16];

void setIdentityMatrix(double m[16]);
void copyMatrix(double dst[16], const double src[16]);
// dst and src must differ.
void transposeMatrix(double dst[16], const double src[16]);
// dst may be a or b.
void addMatrices(double dst[16], const double a[16], const double b[16]);
// dst = a x b (a on the left, as glMultMatrix applies b); dst must differ
// from a and b.
void multMatrices(double dst[16], const double a[16], const double b[16]);
// 1 and dst = the inverse; 0 with dst untouched when src is singular. dst
// may be src.
int invertMatrix(double dst[16], const double src[16]);

void buildFrustumMatrix(double m[16], double left, double right, double bottom, double top, double znear,
                        double zfar);
void buildPerspectiveMatrix(double m[16], double fovy_deg, double aspect, double znear, double zfar);
void buildOrthoMatrix(double m[16], double left, double right, double bottom, double top, double znear,
                      double zfar);
void buildLookAtMatrix(double m[16], double eyex, double eyey, double eyez, double centerx, double centery,
                       double centerz, double upx, double upy, double upz);
void buildRotation(double m[16], double angle_deg, double x, double y, double z);
// m = m x translation(x, y, z).
void applyTranslation(double m[16], double x, double y, double z);
// m = m x rotation(angle, axis).
void applyRotation(double m[16], double angle_deg, double x, double y, double z);

void vec3_assign(double v[3], double x, double y, double z);
// v divided by its length; a zero vector stays as it is.
void vec3_normalize(double v[3]);
// out = a x b; out must differ from a and b.
void vec3_cross(double out[3], const double a[3], const double b[3]);
// Prints the title and the four rows to standard output.
void printMatrix(const char* title, const double m[16]);
