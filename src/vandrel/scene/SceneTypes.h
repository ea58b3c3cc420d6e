// The records the scene manager builds from a level: the level vertex, a face's lightmap box in
// texels, and the boxes of the tree's nodes and leaves.
#pragma once

#include "platform/d3d9.h"
#include "platform/d3dx9math.h"

#include <cstdint>

namespace Vandrel
{
    // One vertex per face edge, in face-edge order; faces are drawn as triangle fans from it.
    struct FaceVertex
    {
        float position[3];
        float normal[3];
        float uv[2];          // colour-map coordinates
        float lightmapUv[2];  // lightmap coordinates
        float tangent[3];
    };
    static_assert(sizeof(FaceVertex) == 52, "the level vertex is 52 bytes");

    // Exactly the elements of FaceVertex, one stream.
    inline constexpr D3DVERTEXELEMENT9 kFaceVertexElements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 32, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        {0, 40, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        D3DDECL_END(),
    };

    // A face's texture-space box in texels; both multiples of 16 (one lightmap sample covers
    // 16 x 16 texels).
    struct FaceExtents
    {
        int16_t mins[2];
        int16_t size[2];
    };

    struct NodeBox
    {
        D3DXVECTOR3 centre;
        D3DXVECTOR3 halfExtents;
    };

    // A texture's height map, which the level load turns into its normal map: name + suffix.
    inline constexpr const char* kNormalMapSuffix = "_local";

    // The smallest power of two that is >= n (1 for 0 and 1).
    unsigned NextPowerOfTwo(const unsigned& n);
}
