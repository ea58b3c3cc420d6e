/*
 * Checks the D3DX maths functions against hand-worked values and against each other. It fixes the
 * conventions that callers lean on: row vectors, a left-handed view space, and quaternion products
 * that run in the same order as matrix products. The tests are independent of one another and
 * share only a per-component vector comparison with an absolute tolerance.
 */
#include "platform/d3dx9math.h"

#include <gtest/gtest.h>

namespace
{
    void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }
}

TEST(D3DXMath, RowVectorsAndRotationDirections)
{
    D3DXMATRIX r;
    D3DXVECTOR3 out;
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    D3DXMatrixRotationZ(&r, D3DX_PI / 2);
    // With row vectors the image of x is the first row of the matrix, (cos, sin, 0). A transposed
    // matrix would give -y here.
    ExpectNear(*D3DXVec3TransformCoord(&out, &x, &r), D3DXVECTOR3(0, 1, 0));
    D3DXMatrixRotationX(&r, D3DX_PI / 2);
    ExpectNear(*D3DXVec3TransformNormal(&out, &y, &r), D3DXVECTOR3(0, 0, 1));

    // Translation lives in the fourth row and moves points, not directions.
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 5, 6, 7);
    ExpectNear(*D3DXVec3TransformCoord(&out, &x, &t), D3DXVECTOR3(6, 6, 7));
    ExpectNear(*D3DXVec3TransformNormal(&out, &x, &t), x);
}

TEST(D3DXMath, NormalisingZeroGivesZero)
{
    const D3DXVECTOR3 zero(0, 0, 0);
    // Starting from 9s means a call that leaves the output untouched fails.
    D3DXVECTOR3 out(9, 9, 9);
    ExpectNear(*D3DXVec3Normalize(&out, &zero), zero);
}

TEST(D3DXMath, InverseAndLookAt)
{
    D3DXMATRIX m, inv, product;
    D3DXMatrixRotationYawPitchRoll(&m, 0.3f, -0.7f, 1.1f);
    m._41 = 3;
    m._42 = -2;
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);
    product = m * inv;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);

    D3DXMATRIX singular;
    // A y scale of 0 makes the determinant 0, so no inverse exists and the null return reports it.
    D3DXMatrixScaling(&singular, 1, 0, 1);
    EXPECT_EQ(D3DXMatrixInverse(&inv, nullptr, &singular), nullptr);

    // Left-handed view: the target lies on +Z in view space.
    const D3DXVECTOR3 eye(10, 0, 0), at(0, 0, 0), up(0, 0, 1);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXVECTOR3 out;
    ExpectNear(*D3DXVec3TransformCoord(&out, &at, &view), D3DXVECTOR3(0, 0, 10));
}

TEST(D3DXMath, QuaternionsMatchMatrices)
{
    const D3DXVECTOR3 zAxis(0, 0, 1), xAxis(1, 0, 0);
    D3DXQUATERNION qz, qx, both;
    D3DXQuaternionRotationAxis(&qz, &zAxis, D3DX_PI / 2);
    D3DXQuaternionRotationAxis(&qx, &xAxis, D3DX_PI / 2);
    // qz followed by qx, as the matrices Rz * Rx.
    D3DXQuaternionMultiply(&both, &qz, &qx);
    D3DXMATRIX fromQ, rz, rx;
    D3DXMatrixRotationQuaternion(&fromQ, &both);
    D3DXMatrixRotationZ(&rz, D3DX_PI / 2);
    D3DXMatrixRotationX(&rx, D3DX_PI / 2);
    const D3DXMATRIX expected = rz * rx;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(fromQ.m[i][j], expected.m[i][j], 1e-5f);

    D3DXQUATERNION back;
    D3DXQuaternionRotationMatrix(&back, &fromQ);
    // q and -q are the same rotation and the way back from a matrix may give either, hence the
    // absolute value.
    EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&back, &both)), 1.0f, 1e-5f);

    D3DXQUATERNION half, identity;
    D3DXQuaternionIdentity(&identity);
    D3DXQuaternionSlerp(&half, &identity, &qz, 0.5f);
    D3DXQUATERNION expectedHalf;
    D3DXQuaternionRotationAxis(&expectedHalf, &zAxis, D3DX_PI / 4);
    EXPECT_NEAR(D3DXQuaternionDot(&half, &expectedHalf), 1.0f, 1e-5f);
}

TEST(D3DXMath, ColourPacking)
{
    // Channels are clamped to 0..1, then rounded: 0.5 * 255 = 127.5 is stored as 80 hex.
    EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(1.5f, 0.5f, -1.0f, 1.0f)), 0xFFFF8000u);
    const D3DXCOLOR c(0x80FF0040u);
    EXPECT_NEAR(c.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
}
