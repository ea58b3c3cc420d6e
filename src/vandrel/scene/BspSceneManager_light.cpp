// The light colour at a point: the lightmap sample of the first face below it.
#include "scene/BspSceneManager.h"

#include <cmath>

namespace Vandrel
{
    void BspSceneManager::LightPoint(D3DXVECTOR4* colour, const D3DXVECTOR3& p)
    {
        // Alpha is set even when no level is loaded; the other channels then keep the caller's
        // values.
        colour->w = 1;
        if (!m_level.IsLoaded())
            return;
        if (!m_level.GetLighting())
        {
            colour->x = colour->y = colour->z = 1;
            return;
        }
        // The walk starts at the root node with a segment straight down the z axis.
        LightPointNode(colour, 0, p, p + D3DXVECTOR3(0, 0, -LIGHT_REACH));
    }

    // Follows the segment through the tree from start to end: the near half first, then the faces
    // of this node at the crossing, then the far half, so the face nearest to start decides.
    // Returns -1 if no face was met, 0 for a face without a lightmap, with the colour left alone,
    // and 1 once the colour is written.
    int BspSceneManager::LightPointNode(D3DXVECTOR4* colour, int node, const D3DXVECTOR3& start, const D3DXVECTOR3& end)
    {
        if (node < 0)
            return -1;
        const BspNode& n = *m_level.GetNode(node);
        const BspPlane& plane = *m_level.GetPlane(n.plane);
        const D3DXVECTOR3 normal(plane.normal);
        const float front = D3DXVec3Dot(&normal, &start) - plane.dist;
        const float back = D3DXVec3Dot(&normal, &end) - plane.dist;
        const int side = front < 0 ? 1 : 0;
        // Both ends lie on one side of the plane, so the faces of this node cannot be crossed.
        if ((back < 0) == (front < 0))
            return LightPointNode(colour, n.children[side], start, end);

        // The signs differ here, so the divisor is not zero. With front 100 and back -1948 the
        // fraction is 100 / 2048, and mid lies 100 units below start.
        const float frac = front / (front - back);
        const D3DXVECTOR3 mid = start + (end - start) * frac;
        const int r = LightPointNode(colour, n.children[side], start, mid);
        // A result of 0 also ends the walk: an unlit face hides what lies beneath it.
        if (r >= 0)
            return r;

        const uint8_t* lighting = m_level.GetLighting();
        const size_t available = size_t(m_level.GetLightingSize());
        for (int f = n.firstFace; f < n.firstFace + n.numFaces; ++f)
        {
            const BspFace& face = *m_level.GetFace(f);
            const BspTexInfo& ti = *m_level.GetTexInfo(face.texInfo);
            const FaceExtents& e = m_faceExtents[size_t(f)];
            // The point's texel, compared as a float: only one inside the face's box (never NaN)
            // becomes an integer.
            const float s = std::trunc(ti.s[0] * mid.x + ti.s[1] * mid.y + ti.s[2] * mid.z + ti.s[3]);
            const float t = std::trunc(ti.t[0] * mid.x + ti.t[1] * mid.y + ti.t[2] * mid.z + ti.t[3]);
            if (!(s >= e.mins[0] && s <= e.mins[0] + e.size[0] && t >= e.mins[1] && t <= e.mins[1] + e.size[1]))
                continue;
            int ds = int(s) - e.mins[0], dt = int(t) - e.mins[1];
            if (face.lightOffset == -1)
                return 0;
            // From texels to samples, in the layout BuildFaceLightmap reads. For a size of 144 x
            // 48 a row has 10 samples and a style 10 * 4 * 3 = 120 bytes; ds 50 and dt 20 become 3
            // and 1, which is byte 3 * (1 * 10 + 3) = 39.
            ds >>= 4, dt >>= 4;
            colour->x = colour->y = colour->z = 0;
            const size_t rowSamples = size_t(e.size[0] >> 4) + 1;
            const size_t styleBytes = rowSamples * (size_t(e.size[1] >> 4) + 1) * 3;
            size_t at = size_t(face.lightOffset) + 3 * (size_t(dt) * rowSamples + size_t(ds));
            for (int style = 0; style < 4 && face.styles[style] != 255; ++style, at += styleBytes)
            {
                // Samples past the end of the level's lighting add nothing.
                if (at + 3 > available)
                    break;
                // The styles add up without a limit, so a channel can exceed 1.
                colour->x += lighting[at] / 255.0f;
                colour->y += lighting[at + 1] / 255.0f;
                colour->z += lighting[at + 2] / 255.0f;
            }
            return 1;
        }
        return LightPointNode(colour, n.children[1 - side], mid, end);
    }
}
