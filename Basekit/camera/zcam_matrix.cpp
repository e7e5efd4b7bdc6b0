// zcam_matrix: matrix routines in GL's conventions.
#include "zcam_matrix.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

// [SECTION] globals
const double gIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

static const double pi = 3.14159265358979323846;

// [SECTION] copies and products
void setIdentityMatrix(double m[16]) { std::memcpy(m, gIdentity, sizeof gIdentity); }

// memmove copes with overlapping arrays, which memcpy does not allow.
void copyMatrix(double dst[16], const double src[16]) { std::memmove(dst, src, 16 * sizeof(double)); }

void transposeMatrix(double dst[16], const double src[16])
{
    // Each entry is written straight to dst, so in place src[4] would be overwritten by src[1]
    // before it is read.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dst[c * 4 + r] = src[r * 4 + c];
}

void addMatrices(double dst[16], const double a[16], const double b[16])
{
    for (int i = 0; i < 16; ++i) dst[i] = a[i] + b[i];
}

void multMatrices(double dst[16], const double a[16], const double b[16])
{
    // Entries of a and b are still read after the first writes to dst, which is why applyRotation
    // goes through a temporary.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            dst[c * 4 + r] = a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] +
                             a[12 + r] * b[c * 4 + 3];
}

// [SECTION] inverse
// Gauss-Jordan on rows [src row | identity row] with partial pivoting; the
// pivot search is one upward pass of neighbour swaps, so among equal values
// the upper row stays.
int invertMatrix(double dst[16], const double src[16])
{
    // All work is done on this copy, so dst may be src and stays untouched on the singular return.
    double w[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            w[r][c] = src[c * 4 + r];
            w[r][4 + c] = r == c ? 1.0 : 0.0;
        }
    for (int k = 0; k < 4; ++k) {
        // Neighbour swaps carry the largest entry of column k up to row k; the identity half moves
        // along, so the row order needs no undoing.
        for (int r = 3; r > k; --r)
            if (std::fabs(w[r][k]) > std::fabs(w[r - 1][k])) std::swap(w[r], w[r - 1]);
        const double pivot = w[k][k];
        // Only an exact zero counts as singular; a tiny pivot passes and gives very large entries.
        if (pivot == 0.0) return 0;
        for (int r = k + 1; r < 4; ++r) {
            const double f = w[r][k] / pivot;
            if (f == 0.0) continue;
            for (int c = k; c < 8; ++c)
                if (w[k][c] != 0.0) w[r][c] -= f * w[k][c];
        }
    }
    for (int r = 3; r >= 0; --r) {
        // Back substitution from the bottom: the right halves of the rows below already hold
        // finished inverse rows. The left half is only read, never updated.
        for (int j = r + 1; j < 4; ++j) {
            const double f = w[r][j];
            if (f == 0.0) continue;
            for (int c = 4; c < 8; ++c) w[r][c] -= f * w[j][c];
        }
        for (int c = 4; c < 8; ++c) w[r][c] /= w[r][r];
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dst[c * 4 + r] = w[r][4 + c];
    return 1;
}

// [SECTION] projections
void buildFrustumMatrix(double m[16], double l, double r, double b, double t, double n, double f)
{
    std::memset(m, 0, 16 * sizeof(double));
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    // With n = 1, f = 3 this is -2 and m[14] is -3: z = -1 gives -1 / 1 = -1 and z = -3 gives 3 /
    // 3 = 1.
    m[10] = -(f + n) / (f - n);
    // Makes the clip w equal to -z, the distance ahead of the eye that the perspective division
    // uses.
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
}

void buildPerspectiveMatrix(double m[16], double fovy, double aspect, double n, double f)
{
    // Dividing by 360 halves the full angle and converts it to radians: 90 degrees with n = 1
    // gives ymax = 1.
    const double ymax = n * std::tan(fovy * pi / 360.0);
    buildFrustumMatrix(m, -ymax * aspect, ymax * aspect, -ymax, ymax, n, f);
}

void buildOrthoMatrix(double m[16], double l, double r, double b, double t, double n, double f)
{
    std::memset(m, 0, 16 * sizeof(double));
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -2 / (f - n);
    // For l = 0, r = 800, m[0] is 0.0025 and this is -1, so x = 800 lands on 1.
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1;
}

// [SECTION] view matrices
void vec3_normalize(double v[3])
{
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0) return;
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
}

void vec3_cross(double out[3], const double a[3], const double b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void buildLookAtMatrix(double m[16], double ex, double ey, double ez, double cx, double cy, double cz, double ux,
                       double uy, double uz)
{
    // Points from the target back to the eye, because the view looks down its negative z axis.
    double z[3] = {ex - cx, ey - cy, ez - cz};
    vec3_normalize(z);
    const double up[3] = {ux, uy, uz};
    double x[3], y[3];
    // The up vector need not be perpendicular to the view direction, but must not be parallel to
    // it, or this product vanishes.
    vec3_cross(x, up, z);
    vec3_cross(y, z, x);
    vec3_normalize(x);
    vec3_normalize(y);
    const double eye[3] = {ex, ey, ez};
    // The axes become the rows of the matrix, which is the inverse of the rotation that has them
    // as columns.
    for (int i = 0; i < 3; ++i) {
        m[i * 4 + 0] = x[i];
        m[i * 4 + 1] = y[i];
        m[i * 4 + 2] = z[i];
        m[i * 4 + 3] = 0;
    }
    // Moves the eye to the origin: each term cancels the eye's coordinate along that axis.
    m[12] = -(x[0] * eye[0] + x[1] * eye[1] + x[2] * eye[2]);
    m[13] = -(y[0] * eye[0] + y[1] * eye[1] + y[2] * eye[2]);
    m[14] = -(z[0] * eye[0] + z[1] * eye[1] + z[2] * eye[2]);
    m[15] = 1;
}

void buildRotation(double m[16], double angle, double x, double y, double z)
{
    const double s = std::sin(angle * pi / 180.0), c = std::cos(angle * pi / 180.0);
    setIdentityMatrix(m);
    // On a coordinate axis only the sign of the component counts, so no length is needed: x = -5
    // at 90 degrees gives m[6] = -1, m[9] = 1.
    if (y == 0 && z == 0 && x != 0) {
        m[5] = m[10] = c;
        m[6] = x >= 0 ? s : -s;
        m[9] = -m[6];
    } else if (x == 0 && z == 0 && y != 0) {
        m[0] = m[10] = c;
        m[8] = y >= 0 ? s : -s;
        m[2] = -m[8];
    } else if (x == 0 && y == 0 && z != 0) {
        m[0] = m[5] = c;
        m[1] = z >= 0 ? s : -s;
        m[4] = -m[1];
    } else {
        const double len = std::sqrt(x * x + y * y + z * z);
        // A near-zero axis leaves the identity set above; the negated test also catches a NaN
        // length.
        if (!(len > 0.0001)) return;
        x /= len;
        y /= len;
        z /= len;
        const double k = 1 - c;
        m[0] = x * x * k + c;
        m[4] = x * y * k - s * z;
        m[8] = x * z * k + s * y;
        m[1] = x * y * k + s * z;
        m[5] = y * y * k + c;
        m[9] = y * z * k - s * x;
        m[2] = x * z * k - s * y;
        m[6] = y * z * k + s * x;
        m[10] = z * z * k + c;
    }
}

void applyTranslation(double m[16], double x, double y, double z)
{
    // Only the last column changes, and each row reads its own old value before writing, so no
    // temporary is needed.
    for (int r = 0; r < 4; ++r) m[12 + r] = x * m[r] + y * m[4 + r] + z * m[8 + r] + m[12 + r];
}

void applyRotation(double m[16], double angle, double x, double y, double z)
{
    double rot[16], tmp[16];
    buildRotation(rot, angle, x, y, z);
    multMatrices(tmp, m, rot);
    copyMatrix(m, tmp);
}

// [SECTION] small helpers
void vec3_assign(double v[3], double x, double y, double z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void printMatrix(const char* title, const double m[16])
{
    std::puts(title ? title : "");
    for (int r = 0; r < 4; ++r)
        std::printf(r < 3 ? " [ %f %f %f %f ]\n" : " [ %f %f %f %f ]\n\n", m[r], m[4 + r], m[8 + r], m[12 + r]);
}
