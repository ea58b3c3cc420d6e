// D3DX matrices: products, inverses, transforms, rotations, cameras and projections, decomposition.
#include "platform/d3dx9math.h"

#include <algorithm>
#include <cstring>

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// The comparison is exact, so a product that is the identity only up to rounding, or that holds a
// -0.0f, gives false.
bool D3DXMatrixIsIdentity(const D3DXMATRIX* m)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return *m == identity;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    // The result is built apart from out, so out may be a or b. Writing in place would overwrite
    // elements that later sums still read.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    // A separate result is needed when out is m, or half the elements would be overwritten before
    // being read.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

namespace
{
    // Cofactor expansion of a 4x4 matrix; inv receives the adjugate.
    float Adjugate(const float* a, float* inv)
    {
        // Both arrays are in row order, so index 4 is row 1, column 0. Each entry is a signed 3x3
        // minor taken at the transposed position: inv[4] leaves out row 0 and column 1 of a. inv
        // must not overlap a, which is read to the end.
        inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
        inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
        inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
        inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
        inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
        inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
        inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
        inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
        inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
        inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
        inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
        inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
        inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
        inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
        inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
        inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
        // The determinant, expanded along the first row of a: its cofactors already stand in the
        // first column of inv.
        return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    }
}

float D3DXMatrixDeterminant(const D3DXMATRIX* m)
{
    // The adjugate is only scratch space here.
    float inv[16];
    return Adjugate(&m->_11, inv);
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m)
{
    float inv[16];
    const float det = Adjugate(&m->_11, inv);
    // Stored before the test for zero, so the caller gets the determinant even when the inverse
    // fails. The pointer may be null.
    if (determinant)
        *determinant = det;
    // Only an exact zero is refused, and out then stays as it was. A nearly singular matrix still
    // yields an inverse, with very large elements.
    if (det == 0.0f)
        return nullptr;
    // The inverse is the adjugate divided by the determinant. For a scaling by 2 on three axes the
    // determinant is 8 and inv[0] is 4, giving 0.5.
    const float f = 1.0f / det;
    for (float& v : inv)
        v *= f;
    *out = D3DXMATRIX(inv);
    return out;
}

// The offset goes in the fourth row because vectors are rows multiplied from the left; points with
// w = 1 pick it up.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z)
{
    D3DXMatrixIdentity(out);
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z)
{
    D3DXMatrixIdentity(out);
    out->_11 = x;
    out->_22 = y;
    out->_33 = z;
    return out;
}

// The angle is in radians. A positive one turns +y towards +z: at a quarter turn (0, 1, 0) becomes
// (0, 0, 1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_22 = c; out->_23 = s;
    out->_32 = -s; out->_33 = c;
    return out;
}

// Turns +z towards +x, which is why the minus sign sits above the diagonal here and below it for X
// and Z.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_11 = c; out->_13 = -s;
    out->_31 = s; out->_33 = c;
    return out;
}

// Turns +x towards +y: at a quarter turn (1, 0, 0) becomes (0, 1, 0).
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_11 = c; out->_12 = s;
    out->_21 = -s; out->_22 = c;
    return out;
}

// The axis may have any length except zero, since it is normalised first. With axis (0, 0, 1) the
// terms reduce to exactly the layout of D3DXMatrixRotationZ.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    D3DXMatrixIdentity(out);
    out->_11 = t * v.x * v.x + c;       out->_12 = t * v.x * v.y + s * v.z; out->_13 = t * v.x * v.z - s * v.y;
    out->_21 = t * v.x * v.y - s * v.z; out->_22 = t * v.y * v.y + c;       out->_23 = t * v.y * v.z + s * v.x;
    out->_31 = t * v.x * v.z + s * v.y; out->_32 = t * v.y * v.z - s * v.x; out->_33 = t * v.z * v.z + c;
    return out;
}

// Expects a unit quaternion and does not normalise it; another length would bring scaling or skew
// into the matrix. A quarter turn about Z has z = w = 0.7071, so _11 = 1 - 2 * 0.5 = 0 and _12 = 2
// * 0.5 = 1, as D3DXMatrixRotationZ gives.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q)
{
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    D3DXMatrixIdentity(out);
    out->_11 = 1.0f - 2.0f * (y * y + z * z);
    out->_12 = 2.0f * (x * y + z * w);
    out->_13 = 2.0f * (x * z - y * w);
    out->_21 = 2.0f * (x * y - z * w);
    out->_22 = 1.0f - 2.0f * (x * x + z * z);
    out->_23 = 2.0f * (y * z + x * w);
    out->_31 = 2.0f * (x * z + y * w);
    out->_32 = 2.0f * (y * z - x * w);
    out->_33 = 1.0f - 2.0f * (x * x + y * y);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll)
{
    // Roll about Z, then pitch about X, then yaw about Y.
    D3DXMATRIX r, p, y;
    D3DXMatrixRotationZ(&r, roll);
    D3DXMatrixRotationX(&p, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = r * p * y;
    return out;
}

namespace
{
    // Builds a view matrix from the direction that becomes +z in view space. The axes fill the
    // columns, so multiplying a point measures it along each one, and the fourth row moves the eye
    // to the origin. With the eye at (0, 0, -5) facing +z, the world origin lands at z = 5. up
    // must not be parallel to forward, or the x and y axes come out zero.
    D3DXMATRIX* LookAt(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3& forward, const D3DXVECTOR3* up)
    {
        D3DXVECTOR3 zaxis, xaxis, yaxis;
        D3DXVec3Normalize(&zaxis, &forward);
        D3DXVec3Cross(&xaxis, up, &zaxis);
        D3DXVec3Normalize(&xaxis, &xaxis);
        // Needs no normalising, because zaxis and xaxis are already unit length and perpendicular.
        // This also means up itself need not be perpendicular to forward.
        D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
        *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0.0f,
                          xaxis.y, yaxis.y, zaxis.y, 0.0f,
                          xaxis.z, yaxis.z, zaxis.z, 0.0f,
                          -D3DXVec3Dot(&xaxis, eye), -D3DXVec3Dot(&yaxis, eye), -D3DXVec3Dot(&zaxis, eye), 1.0f);
        return out;
    }
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up)
{
    return LookAt(out, eye, *at - *eye, up);
}

// The direction is reversed compared with the left-handed version, so the camera looks down -z.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up)
{
    return LookAt(out, eye, *eye - *at, up);
}

// fovy is the full vertical angle in radians, and aspect is width over height: a right angle gives
// ys = 1, and 16:9 then gives xs = 0.5625. The resulting w is the view depth, and after dividing
// by it zn maps to 0 and zf to 1. With zn 1 and zf 101, depth 101 gives (102.01 - 1.01) / 101 = 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf)
{
    const float ys = 1.0f / std::tan(fovy / 2.0f);
    const float xs = ys / aspect;
    *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1.0f, 0, 0, -zn * zf / (zf - zn), 0);
    return out;
}

// Visible points have negative z here, so w is -z, which keeps it positive; depth still runs from
// 0 at zn to 1 at zf.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf)
{
    const float ys = 1.0f / std::tan(fovy / 2.0f);
    const float xs = ys / aspect;
    *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zn - zf), -1.0f, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

// w and h are the size of the view volume at the near plane, so changing zn alone also changes the
// field of view.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float w, float h, float zn, float zf)
{
    *out = D3DXMATRIX(2 * zn / w, 0, 0, 0, 0, 2 * zn / h, 0, 0, 0, 0, zf / (zf - zn), 1.0f, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

// w stays 1, so depth is linear: with zn 1 and zf 11, z = 6 gives 0.6 - 0.1 = 0.5.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf)
{
    *out = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf)
{
    *out = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zn - zf), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

// Maps l to -1 and r to +1, and likewise b and t. With l 0 and r 800, x becomes x / 400 - 1.
// Passing b larger than t makes y run downwards, as for screen coordinates.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf)
{
    *out = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zf - zn), 0,
                      (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
    return out;
}

D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scalingCenter,
                                     const D3DXQUATERNION* scalingRotation, const D3DXVECTOR3* scaling,
                                     const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation,
                                     const D3DXVECTOR3* translation)
{
    // m collects the steps in the order they act on a point, and t is reused for each one. All
    // pointers except out may be null, which drops that step.
    D3DXMATRIX m, t;
    D3DXMatrixIdentity(&m);
    const D3DXVECTOR3 sc = scalingCenter ? *scalingCenter : D3DXVECTOR3(0, 0, 0);
    D3DXMATRIX sr, srInv;
    D3DXMatrixIdentity(&sr);
    if (scalingRotation)
        D3DXMatrixRotationQuaternion(&sr, scalingRotation);
    // The transpose of a pure rotation is its inverse, which holds only if scalingRotation is a
    // unit quaternion.
    D3DXMatrixTranspose(&srInv, &sr);
    m *= *D3DXMatrixTranslation(&t, -sc.x, -sc.y, -sc.z);
    // Turning back, scaling and turning forward again scales along the rotated axes. Without
    // scaling the two turns cancel out.
    m *= srInv;
    if (scaling)
        m *= *D3DXMatrixScaling(&t, scaling->x, scaling->y, scaling->z);
    m *= sr;
    m *= *D3DXMatrixTranslation(&t, sc.x, sc.y, sc.z);
    // Shifting the centre to the origin and back makes the rotation pivot there. With centre (1,
    // 0, 0) and a quarter turn about Z, (2, 0, 0) goes to (1, 0, 0), then (0, 1, 0), then (1, 1,
    // 0).
    const D3DXVECTOR3 rc = rotationCenter ? *rotationCenter : D3DXVECTOR3(0, 0, 0);
    m *= *D3DXMatrixTranslation(&t, -rc.x, -rc.y, -rc.z);
    if (rotation)
        m *= *D3DXMatrixRotationQuaternion(&t, rotation);
    m *= *D3DXMatrixTranslation(&t, rc.x, rc.y, rc.z);
    // Comes last, so the offset is neither scaled nor rotated.
    if (translation)
        m *= *D3DXMatrixTranslation(&t, translation->x, translation->y, translation->z);
    *out = m;
    return out;
}

// Equal scaling on all axes looks the same in any orientation, so no scaling rotation is passed;
// the scaling is about the origin.
D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCenter,
                                           const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation)
{
    const D3DXVECTOR3 s(scaling, scaling, scaling);
    return D3DXMatrixTransformation(out, nullptr, nullptr, &s, rotationCenter, rotation, translation);
}

// Expects a matrix made of a scaling, then a rotation, then a translation. Each of the three
// outputs may be null.
HRESULT D3DXMatrixDecompose(D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation, const D3DXMATRIX* m)
{
    D3DXVECTOR3 rows[3] = {D3DXVECTOR3(m->_11, m->_12, m->_13), D3DXVECTOR3(m->_21, m->_22, m->_23),
                           D3DXVECTOR3(m->_31, m->_32, m->_33)};
    // Scaling comes first, so each factor multiplies one whole row, and the length of that row
    // gives the factor back.
    const D3DXVECTOR3 s(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]), D3DXVec3Length(&rows[2]));
    if (translation)
        *translation = D3DXVECTOR3(m->_41, m->_42, m->_43);
    if (scale)
        *scale = s;
    // Translation and scale have already been written at this point; on failure only rotation is
    // left untouched, since a zero row has no direction to recover.
    if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f)
        return E_FAIL;
    D3DXMATRIX r;
    D3DXMatrixIdentity(&r);
    // Each row is divided by its own factor, leaving unit rows: (0, 2, 0) with length 2 becomes
    // (0, 1, 0).
    r._11 = m->_11 / s.x; r._12 = m->_12 / s.x; r._13 = m->_13 / s.x;
    r._21 = m->_21 / s.y; r._22 = m->_22 / s.y; r._23 = m->_23 / s.y;
    r._31 = m->_31 / s.z; r._32 = m->_32 / s.z; r._33 = m->_33 / s.z;
    if (rotation)
        D3DXQuaternionRotationMatrix(rotation, &r);
    return S_OK;
}
