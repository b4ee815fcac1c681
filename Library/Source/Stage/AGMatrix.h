// The 4x4 matrices of the 3D stage: row vectors, translation in the last row (the layout the
// device's transforms take). Used by the thread that builds and updates the 3D stage.
#pragma once

#include "Stage/AGVector.h"

struct AGMatrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static AGMatrix identity() { return {}; }
    bool operator==(const AGMatrix&) const = default;
};

// a x b with the fourth column of both taken as (0, 0, 0, 1).
AGMatrix multiplyAffine(const AGMatrix& a, const AGMatrix& b);
// The full product a x b (projection and view matrices have a live fourth column).
AGMatrix multiply(const AGMatrix& a, const AGMatrix& b);
// The rotation of a unit quaternion with a translation in the last row.
AGMatrix matrixFromRotation(const AGQuaternion& q, const AGVector3& translation = {});
// The cofactor inverse; a singular matrix gives the identity.
AGMatrix inverse(const AGMatrix& a);
// The view from `eye` towards `target`, up +y (left-handed).
AGMatrix lookAtMatrix(const AGVector3& eye, const AGVector3& target);
// The left-handed projection of a vertical field of view in degrees, an aspect (width / height)
// and the near and far distances.
AGMatrix makePerspectiveFov(float fovDegrees, float aspect, float nearZ, float farZ);
// The point (x, y, z, 1) times the matrix's rows 0-2 plus row 3.
AGVector3 transformPoint(const AGVector3& p, const AGMatrix& a);
// The direction times the 3x3 part taken column-wise: with an inverse, the normal's transform.
AGVector3 rotateByColumns(const AGVector3& v, const AGMatrix& a);
