/*
 * Builds, multiplies and inverts the stage's 4x4 matrices and carries points and directions
 * through them. Vectors are rows, so in a product the left matrix acts first, and a translation
 * sits in row 3. The functions return new values and share no state. multiplyAffine and
 * transformPoint ignore the fourth column, so a projection has to go through multiply, which keeps
 * it.
 */
#include "Stage/AGMatrix.h"

#include <cmath>

AGMatrix multiplyAffine(const AGMatrix& a, const AGMatrix& b) {
    AGMatrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        r.m[i][3] = 0.0f;
    }
    // Row 3 of a has an implied 1 in its fourth column, which picks up b's translation; rows 0-2
    // have an implied 0 and get none. Translations (1, 0, 0) and (0, 2, 0) combine to (1, 2, 0).
    for (int j = 0; j < 3; ++j) r.m[3][j] += b.m[3][j];
    r.m[3][3] = 1.0f;
    return r;
}

AGMatrix multiply(const AGMatrix& a, const AGMatrix& b) {
    AGMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// A quarter turn about z, q = (0, 0, 0.7071, 0.7071), gives row 0 = (0, 1, 0), so +x turns to +y.
// q is not normalised here: any other length distorts the 3x3 part.
AGMatrix matrixFromRotation(const AGQuaternion& q, const AGVector3& t) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    AGMatrix r;
    r.m[0][0] = 1 - 2 * (y * y + z * z);
    r.m[0][1] = 2 * (x * y + z * w);
    r.m[0][2] = 2 * (x * z - y * w);
    r.m[1][0] = 2 * (x * y - z * w);
    r.m[1][1] = 1 - 2 * (x * x + z * z);
    r.m[1][2] = 2 * (y * z + x * w);
    r.m[2][0] = 2 * (x * z + y * w);
    r.m[2][1] = 2 * (y * z - x * w);
    r.m[2][2] = 1 - 2 * (x * x + y * y);
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

AGMatrix inverse(const AGMatrix& a) {
    // Flat view of the rows: element (row, column) is m[4 * row + column]. inv takes the
    // transposed cofactors in the same layout.
    const float* m = &a.m[0][0];
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    // Expansion along row 0, whose cofactors already sit in the first column of inv.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    AGMatrix r;
    // Only an exact zero counts as singular; a tiny determinant still divides and gives very large
    // elements.
    if (det == 0.0f) return r;
    const float scale = 1.0f / det;
    for (int i = 0; i < 16; ++i) (&r.m[0][0])[i] = inv[i] * scale;
    return r;
}

// The camera axes form the columns, and row 3 moves the eye to the origin. From eye (0, 0, -5) to
// target (0, 0, 0) the axes are the world's and row 3 is (0, 0, 5), so the target lands at depth
// 5.
AGMatrix lookAtMatrix(const AGVector3& eye, const AGVector3& target) {
    const AGVector3 z = normalise(subtract(target, eye));
    const AGVector3 x = normalise(cross({0.0f, 1.0f, 0.0f}, z));
    const AGVector3 y = cross(z, x);
    return {{{x.x, y.x, z.x, 0.0f},
             {x.y, y.y, z.y, 0.0f},
             {x.z, y.z, z.z, 0.0f},
             {-dot(x, eye), -dot(y, eye), -dot(z, eye), 1.0f}}};
}

// The 1 in row 2 copies view depth into w, and the divide by w then maps nearZ to 0 and farZ to 1.
// With 1 and 101 the depth terms are 1.01 and -1.01: z = 101 gives 101 / 101 = 1. nearZ and farZ
// must differ.
AGMatrix makePerspectiveFov(float fovDegrees, float aspect, float nearZ, float farZ) {
    constexpr float k_degreesToRadians = 0.017453292f;
    const float s = 1.0f / std::tan(fovDegrees * 0.5f * k_degreesToRadians);
    return {{{s / aspect, 0.0f, 0.0f, 0.0f},
             {0.0f, s, 0.0f, 0.0f},
             {0.0f, 0.0f, farZ / (farZ - nearZ), 1.0f},
             {0.0f, 0.0f, -nearZ * farZ / (farZ - nearZ), 0.0f}}};
}

AGVector3 transformPoint(const AGVector3& p, const AGMatrix& a) {
    return {p.x * a.m[0][0] + p.y * a.m[1][0] + p.z * a.m[2][0] + a.m[3][0],
            p.x * a.m[0][1] + p.y * a.m[1][1] + p.z * a.m[2][1] + a.m[3][1],
            p.x * a.m[0][2] + p.y * a.m[1][2] + p.z * a.m[2][2] + a.m[3][2]};
}

// Each component is v dotted with one row of a, which equals v times the transposed 3x3 part.
// Translation plays no part, and the result is not brought back to unit length.
AGVector3 rotateByColumns(const AGVector3& v, const AGMatrix& a) {
    return {v.x * a.m[0][0] + v.y * a.m[0][1] + v.z * a.m[0][2], v.x * a.m[1][0] + v.y * a.m[1][1] + v.z * a.m[1][2],
            v.x * a.m[2][0] + v.y * a.m[2][1] + v.z * a.m[2][2]};
}
