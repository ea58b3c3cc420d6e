// Per-vertex tangent frames from the texture coordinates.
#include "Mesh.h"

#include <cmath>

namespace
{
    // Expects a unit vector. Removing the part of an axis that lies along n leaves a vector at
    // right angles to it.
    D3DXVECTOR3 Perpendicular(const D3DXVECTOR3& n)
    {
        // The axis must not be nearly parallel to n, or almost nothing would be left to normalise.
        // When |n.x| is at least 0.9, |n.y| is at most about 0.44, so the y axis will do.
        const D3DXVECTOR3 axis = std::fabs(n.x) < 0.9f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0);
        D3DXVECTOR3 t = axis - n * D3DXVec3Dot(&n, &axis);
        D3DXVec3Normalize(&t, &t);
        return t;
    }

    // v made orthogonal to the unit vectors given, normalised; the fallback when nothing is left.
    D3DXVECTOR3 Orthonormal(D3DXVECTOR3 v, const D3DXVECTOR3& n, const D3DXVECTOR3* t, const D3DXVECTOR3& fallback)
    {
        v -= n * D3DXVec3Dot(&n, &v);
        if (t)
            v -= *t * D3DXVec3Dot(t, &v);
        // Tested before normalising, because a vector this short has no usable direction.
        if (D3DXVec3Length(&v) < 1e-12f)
            return fallback;
        D3DXVec3Normalize(&v, &v);
        return v;
    }
}

HRESULT D3DXComputeTangent(ID3DXMesh* d3dxMesh, DWORD texStage, DWORD tangentIndex, DWORD binormIndex, DWORD wrap,
                           const DWORD* adjacency)
{
    using namespace platform::mesh;
    auto* mesh = static_cast<Mesh*>(d3dxMesh);
    if (!mesh || wrap != 0 || texStage > 7)
        return D3DERR_INVALIDCALL;
    const auto& elements = mesh->Elements();
    const D3DVERTEXELEMENT9* position = FindElement(elements, D3DDECLUSAGE_POSITION, 0);
    const D3DVERTEXELEMENT9* normal = FindElement(elements, D3DDECLUSAGE_NORMAL, 0);
    const D3DVERTEXELEMENT9* uv = FindElement(elements, D3DDECLUSAGE_TEXCOORD, BYTE(texStage));
    // D3DX_DEFAULT means the output is not wanted. A requested element that the declaration lacks
    // also gives null, and the call goes on as long as the other one exists.
    const D3DVERTEXELEMENT9* tangent =
        tangentIndex == D3DX_DEFAULT ? nullptr : FindElement(elements, D3DDECLUSAGE_TANGENT, BYTE(tangentIndex));
    const D3DVERTEXELEMENT9* binormal =
        binormIndex == D3DX_DEFAULT ? nullptr : FindElement(elements, D3DDECLUSAGE_BINORMAL, BYTE(binormIndex));
    if (!position || !uv || (!tangent && !binormal))
        return D3DERR_INVALIDCALL;

    const DWORD numVertices = mesh->GetNumVertices();
    const UINT stride = mesh->GetNumBytesPerVertex();
    uint8_t* vertices = mesh->Vertices();
    auto at = [&](DWORD v) { return vertices + size_t(v) * stride; };
    std::vector<D3DXVECTOR3> tangents(numVertices, D3DXVECTOR3(0, 0, 0)), binormals(numVertices, D3DXVECTOR3(0, 0, 0));
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f)
    {
        DWORD index[3];
        float p[3][4], t[3][4];
        for (int k = 0; k < 3; ++k)
        {
            index[k] = mesh->Index(f * 3 + k);
            // Vertices are written only in the second loop, so failing here leaves the mesh
            // unchanged.
            if (index[k] >= numVertices)
                return D3DERR_INVALIDCALL;
            ReadFloats(at(index[k]), *position, p[k]);
            ReadFloats(at(index[k]), *uv, t[k]);
        }
        const D3DXVECTOR3 e1(p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]);
        const D3DXVECTOR3 e2(p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]);
        const float du1 = t[1][0] - t[0][0], dv1 = t[1][1] - t[0][1];
        const float du2 = t[2][0] - t[0][0], dv2 = t[2][1] - t[0][1];
        // Each edge equals du times the tangent plus dv times the binormal; r is the determinant
        // of that pair of equations. Texture edges (2, 0) and (0, 1) give r = 2, tangent e1 / 2
        // and binormal e2.
        const float r = du1 * dv2 - du2 * dv1;
        // A triangle without area in texture space defines no directions and would divide by about
        // zero, so it adds nothing. A vertex with no other triangles ends up with the fallback
        // vectors.
        if (std::fabs(r) < 1e-20f)
            continue;
        const D3DXVECTOR3 ft = (e1 * dv2 - e2 * dv1) / r;
        const D3DXVECTOR3 fb = (e2 * du1 - e1 * du2) / r;
        // The sums are not normalised per face, so faces with longer vectors count for more.
        for (DWORD v : index)
        {
            tangents[v] += ft;
            binormals[v] += fb;
        }
    }
    for (DWORD v = 0; v < numVertices; ++v)
    {
        // Without a normal element, or with one of no length, the frame is built around +z.
        float nf[4] = {0, 0, 1, 0};
        if (normal)
            ReadFloats(at(v), *normal, nf);
        D3DXVECTOR3 n(nf[0], nf[1], nf[2]);
        if (D3DXVec3Length(&n) < 1e-12f)
            n = D3DXVECTOR3(0, 0, 1);
        D3DXVec3Normalize(&n, &n);
        // Needed even when only the binormal is stored, as that is made orthogonal to it.
        const D3DXVECTOR3 t = Orthonormal(tangents[v], n, nullptr, Perpendicular(n));
        D3DXVECTOR3 cross;
        D3DXVec3Cross(&cross, &n, &t);
        // Starting from the summed binormal keeps its side, so mirrored texture coordinates give
        // the opposite of the cross product, which serves only as the fallback.
        const D3DXVECTOR3 b = Orthonormal(binormals[v], n, &t, cross);
        const float tv[4] = {t.x, t.y, t.z, 0.0f};
        const float bv[4] = {b.x, b.y, b.z, 0.0f};
        if (tangent)
            WriteFloats(at(v), *tangent, tv);
        if (binormal)
            WriteFloats(at(v), *binormal, bv);
    }
    return D3D_OK;
}
