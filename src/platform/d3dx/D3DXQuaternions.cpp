// D3DX quaternions: products, rotations, conversions and interpolation.
#include "platform/d3dx9math.h"

#include <algorithm>
#include <cstring>

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out)
{
    *out = D3DXQUATERNION(0, 0, 0, 1);
    return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    // The length is taken before out is written, so out may be q itself. Only an exact length of
    // zero takes the first branch, which gives all zeros instead of dividing by zero.
    const float length = D3DXQuaternionLength(q);
    if (length == 0.0f)
        *out = D3DXQUATERNION(0, 0, 0, 0);
    else
        *out = *q / length;
    return out;
}

D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    // The squared length must be read before the next call, which overwrites q when out is the
    // same object. A zero quaternion skips the division and stays zero.
    const float n = D3DXQuaternionDot(q, q);
    D3DXQuaternionConjugate(out, q);
    if (n != 0.0f)
        *out /= n;
    return out;
}

// The product is finished in a local before out is assigned, so out may be the same object as a or
// b.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b)
{
    // The rotation a followed by b: the Hamilton product b * a.
    const D3DXQUATERNION r(b->w * a->x + b->x * a->w + b->y * a->z - b->z * a->y,
                           b->w * a->y - b->x * a->z + b->y * a->w + b->z * a->x,
                           b->w * a->z + b->x * a->y - b->y * a->x + b->z * a->w,
                           b->w * a->w - b->x * a->x - b->y * a->y - b->z * a->z);
    *out = r;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    // A quaternion holds half the angle: a turn of pi about z gives sine 1 and cosine 0, so (0, 0,
    // 1, 0).
    const float s = std::sin(angle / 2.0f);
    *out = D3DXQUATERNION(v.x * s, v.y * s, v.z * s, std::cos(angle / 2.0f));
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m)
{
    // Each branch divides by four times one component, chosen to be large so that the divisor
    // stays well away from zero. With w known to be large the trace decides, otherwise the biggest
    // diagonal element does.
    const float trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    if (trace > 0.0f)
    {
        // For a rotation matrix trace + 1 is 4w², so s is 4w. The identity has trace 3, giving s =
        // 4 and w = 1.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m->_23 - m->_32) / s;
        q.y = (m->_31 - m->_13) / s;
        q.z = (m->_12 - m->_21) / s;
    }
    else if (m->_11 > m->_22 && m->_11 > m->_33)
    {
        // Here s is 4x. A half turn about x has the diagonal 1, -1, -1, so s = 4, x = 1 and w = 0.
        const float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;
        q.w = (m->_23 - m->_32) / s;
        q.x = 0.25f * s;
        q.y = (m->_12 + m->_21) / s;
        q.z = (m->_13 + m->_31) / s;
    }
    else if (m->_22 > m->_33)
    {
        const float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;
        q.w = (m->_31 - m->_13) / s;
        q.x = (m->_12 + m->_21) / s;
        q.y = 0.25f * s;
        q.z = (m->_23 + m->_32) / s;
    }
    else
    {
        const float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;
        q.w = (m->_12 - m->_21) / s;
        q.x = (m->_13 + m->_31) / s;
        q.y = (m->_23 + m->_32) / s;
        q.z = 0.25f * s;
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll)
{
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, roll);
    return D3DXQuaternionRotationMatrix(out, &m);
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, float t)
{
    float cosTheta = D3DXQuaternionDot(a, b);
    D3DXQUATERNION end = *b;
    // q and -q are the same rotation, so flipping the end makes the path take the shorter arc.
    if (cosTheta < 0.0f)
    {
        cosTheta = -cosTheta;
        end = -end;
    }
    float wa, wb;
    // Near-equal rotations have a sine close to zero, which the general formula would divide by,
    // so plain linear weights replace it.
    if (cosTheta > 0.9999f)
    {
        wa = 1.0f - t;
        wb = t;
    }
    else
    {
        const float theta = std::acos(cosTheta);
        const float sinTheta = std::sin(theta);
        // At 90 degrees between the ends and t = 0.5, both weights are sin 45° / 1, about 0.707.
        wa = std::sin((1.0f - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    *out = *a * wa + end * wb;
    return out;
}

void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle)
{
    // Either output may be null. The axis is the raw vector part, so for a unit q its length is
    // the sine of half the angle.
    if (axis)
        *axis = D3DXVECTOR3(q->x, q->y, q->z);
    if (angle)
        *angle = 2.0f * std::acos(std::clamp(q->w, -1.0f, 1.0f));
}
