// Level loading: the vertex buffer of every face edge, the face lightmaps, the normal maps of the
// level's textures, the sky and the node and leaf boxes.
#include "scene/BspSceneManager.h"

#include "EntParser.h"
#include "core/Check.h"
#include "filesystem/FileSystem.h"
#include "graphics/Texture.h"
#include "platform/d3dx9tex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>

namespace Vandrel
{
    namespace
    {
        // The lightmap samples of one face, summed over its styles; one buffer for every face.
        float s_accumulation[BspSceneManager::MAX_LIGHTMAP_SIDE * BspSceneManager::MAX_LIGHTMAP_SIDE * 3];

        // The styles a face uses: those before the first 255, at most four.
        int StyleCount(const BspFace& face)
        {
            // Counting stops at the first 255, so styles {0, 32, 255, 255} give 2. A first style
            // of 255 gives 0, and the face's lightmap then stays black.
            int n = 0;
            while (n < 4 && face.styles[n] != 255)
                ++n;
            return n;
        }

        // The face's box in lightmap samples, from the least and greatest texture coordinates of
        // its vertices: false unless it is finite, not empty, and its texel bounds and size fit the
        // 16-bit extents. Checked on the floats, before anything is converted.
        bool SampleBox(const D3DXVECTOR2& minUv, const D3DXVECTOR2& maxUv, int lo[2], int hi[2])
        {
            // One lightmap sample spans 16 texels. The lower bound rounds down and the upper one
            // up, so the box encloses the vertices: u from -20 to 100 is -1.25 to 6.25 in samples
            // and becomes -2 to 7.
            const float low[2] = {std::floor(minUv.x / 16), std::floor(minUv.y / 16)};
            const float high[2] = {std::ceil(maxUv.x / 16), std::ceil(maxUv.y / 16)};
            for (int a = 0; a < 2; ++a)
            {
                const bool fits = low[a] * 16 >= INT16_MIN && high[a] * 16 <= INT16_MAX && high[a] >= low[a] &&
                                  (high[a] - low[a]) * 16 <= INT16_MAX;   // false for NaN too
                // On failure lo and hi are left unwritten, so a caller must test the result or
                // give them values beforehand.
                if (!fits)
                    return false;
            }
            for (int a = 0; a < 2; ++a)
                lo[a] = int(low[a]), hi[a] = int(high[a]);
            return true;
        }
    }

    // Doubles p until it reaches n: 5 gives 8, 8 stays 8 and 0 gives 1. The loop stops at the top
    // bit because one more shift would make p zero and the loop endless; an n above that bit comes
    // back unchanged.
    unsigned NextPowerOfTwo(const unsigned& n)
    {
        unsigned p = 1;
        while (p < n && p != 0x80000000u)
            p <<= 1;
        return p < n ? n : p;
    }

    // The old level is taken down before the new file is read. If BuildLevel then throws, the
    // half-built data is dropped, the level is unloaded and the exception goes on to the caller.
    void BspSceneManager::LoadLevel(String name)
    {
        ReleaseLevelResources();
        OnLostDevice();
        ForgetLevel();
        m_level.Load(name, *g_FileSystem);
        try
        {
            BuildLevel();
        }
        catch (...)
        {
            // Only a whole load counts: nothing of the new level stays behind.
            ReleaseLevelResources();
            ForgetLevel();
            m_level.Unload();
            CreateTintQuad();
            throw;
        }
    }

    // The face lists hold pointers into the faces of m_level, so this has to run before that data
    // is replaced or unloaded. It leaves m_level itself and the vertex buffer to the caller.
    void BspSceneManager::ForgetLevel()
    {
        m_lightmaps.clear();
        m_faceExtents.clear();
        m_nodeBoxes.clear();
        m_leafBoxes.clear();
        m_opaqueFaces.clear();
        m_translucentFaces.clear();
        m_skyVisible = false;
        m_skybox.Release();
    }

    // Writes one vertex per surface edge instead of sharing points, so a face owns the run of
    // numEdges vertices from firstEdge and DrawFace can use firstEdge as its start vertex. The
    // first pass goes by face and sums normals; the second goes by vertex, averages them and
    // derives tangents.
    void BspSceneManager::BuildLevel()
    {
        const int edgeCount = m_level.GetSurfEdgeCount();
        const UINT bytes = UINT(edgeCount + SPARE_VERTICES) * sizeof(FaceVertex);
        VCHECK_DX(m_device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, m_vertexBuffer.Out(), nullptr));
        void* data = nullptr;
        VCHECK_DX(m_vertexBuffer->Lock(0, 0, &data, 0));
        FaceVertex* vertices = static_cast<FaceVertex*>(data);
        // The normals are summed with += below, so they must start at zero. The spare records at
        // the end keep these zeros.
        std::memset(vertices, 0, bytes);
        // How many faces each vertex belongs to.
        std::vector<int> faceCounts(size_t(edgeCount), 0);

        // The buffer stays locked through this whole block, so an exception has to unlock it on
        // its way out.
        try
        {
            const int faceCount = m_level.GetFaceCount();
            m_lightmaps.resize(size_t(faceCount));
            m_faceExtents.resize(size_t(faceCount));
            const BspVertex* points = m_level.GetVertices();
            const BspEdge* edges = m_level.GetEdges();
            const int32_t* surfEdges = m_level.GetSurfEdges();
            for (int f = 0; f < faceCount; ++f)
            {
                const BspFace& face = *m_level.GetFace(f);
                const BspTexInfo& ti = *m_level.GetTexInfo(face.texInfo);
                Texture* colourMap = Cached<Texture>::Get(ti.texture, false);
                // The bounds start reversed so that real coordinates replace them. A face without
                // edges keeps them, and SampleBox refuses it because the upper bound lies below
                // the lower.
                D3DXVECTOR2 minUv(32767, 32767), maxUv(-32768, -32768);
                const BspPlane& plane = *m_level.GetPlane(face.plane);
                // A face on the back of its plane looks the other way, so it takes the plane's
                // normal negated.
                const float sign = face.side ? -1.0f : 1.0f;
                for (int i = face.firstEdge; i < face.firstEdge + face.numEdges; ++i)
                {
                    const int32_t e = surfEdges[i];
                    // The sign of a surface edge gives its direction: 7 starts at edges[7].v[0],
                    // while -7 walks the same edge backwards and starts at edges[7].v[1].
                    const BspVertex& p = points[e >= 0 ? edges[e].v[0] : edges[-e].v[1]];
                    FaceVertex& v = vertices[i];
                    v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
                    // These coordinates are still in texels. The bounds and BuildFaceLightmap need
                    // them that way; the latter divides them by the texture size when it is done.
                    v.uv[0] = ti.s[0] * p.x + ti.s[1] * p.y + ti.s[2] * p.z + ti.s[3];
                    v.uv[1] = ti.t[0] * p.x + ti.t[1] * p.y + ti.t[2] * p.z + ti.t[3];
                    minUv.x = std::min(minUv.x, v.uv[0]), minUv.y = std::min(minUv.y, v.uv[1]);
                    maxUv.x = std::max(maxUv.x, v.uv[0]), maxUv.y = std::max(maxUv.y, v.uv[1]);
                    for (int a = 0; a < 3; ++a)
                        v.normal[a] += sign * plane.normal[a];
                    ++faceCounts[size_t(i)];
                }
                // A face without a representable box gets one no point lies in.
                FaceExtents& extents = m_faceExtents[size_t(f)];
                int lo[2], hi[2];
                const bool boxed = SampleBox(minUv, maxUv, lo, hi);
                for (int a = 0; a < 2; ++a)
                {
                    // The extents are kept in texels: samples -2 to 7 become mins -32 and size
                    // 144. A size of -1 puts the upper limit below the lower, so the range test in
                    // LightPointNode fails for any point.
                    extents.mins[a] = boxed ? int16_t(lo[a] * 16) : int16_t(0);
                    extents.size[a] = boxed ? int16_t((hi[a] - lo[a]) * 16) : int16_t(-1);
                }
                BuildFaceLightmap(f, minUv, maxUv, vertices + face.firstEdge, colourMap);
            }

            BuildNormalMaps();

            for (int i = 0; i < edgeCount; ++i)
            {
                // A vertex without a face has no normal to average, and its count of zero must not
                // become a divisor.
                if (faceCounts[size_t(i)] == 0)
                    continue;
                FaceVertex& v = vertices[i];
                D3DXVECTOR3 n(v.normal);
                n /= float(faceCounts[size_t(i)]);
                v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
                D3DXVECTOR3 t;
                // Both forms are perpendicular to n. The larger of n.x and n.y goes under the
                // root, which keeps the divisor above zero for any nonzero normal: (0, 0, 1) gives
                // the tangent (1, 0, 0), and (0, 1, 0) gives (0, 0, -1).
                if (std::fabs(n.y) > std::fabs(n.x))
                    t = D3DXVECTOR3(0, n.z, -n.y) / std::sqrt(n.y * n.y + n.z * n.z);
                else
                    t = D3DXVECTOR3(n.z, 0, -n.x) / std::sqrt(n.x * n.x + n.z * n.z);
                v.tangent[0] = t.x, v.tangent[1] = t.y, v.tangent[2] = t.z;
            }
        }
        catch (...)
        {
            m_vertexBuffer->Unlock();
            throw;
        }
        m_vertexBuffer->Unlock();
        // Asks for the managed buffer to be moved to video memory now instead of at the first
        // draw.
        m_vertexBuffer->PreLoad();

        m_skybox.Load(SKY_SIZE, FindSkyName());
        BuildBoxes();
        // Counterpart of the OnLostDevice call in LoadLevel, reached once everything else has been
        // built.
        OnResetDevice();
    }

    // Finishes the texture coordinates of the face's vertices, lit or not, then builds the texture
    // for a lit one. An early return leaves the face's entry in m_lightmaps null, and the draw
    // methods bind that null.
    void BspSceneManager::BuildFaceLightmap(int f, const D3DXVECTOR2& minUv, const D3DXVECTOR2& maxUv,
                                            FaceVertex* vertices, Texture* colourMap)
    {
        const BspFace& face = *m_level.GetFace(f);
        // If SampleBox fails, these values give a width and height of 0 samples and a texture side
        // of 1.
        int lo[2] = {0, 0}, hi[2] = {-1, -1};
        const bool boxed = SampleBox(minUv, maxUv, lo, hi);
        // Samples lie on both ends of the box, hence the added one: -2 to 7 is 10 samples, in a
        // texture 16 wide.
        const int w = hi[0] - lo[0] + 1, h = hi[1] - lo[1] + 1;
        const unsigned tw = NextPowerOfTwo(unsigned(w)), th = NextPowerOfTwo(unsigned(h));
        const bool lit = face.lightOffset != -1;
        const float width = float(std::max(1u, colourMap->GetWidth())), height = float(std::max(1u, colourMap->GetHeight()));
        for (int i = 0; i < face.numEdges; ++i)
        {
            FaceVertex& v = vertices[i];
            if (lit && boxed)
            {
                // The 8 is half a sample and moves the coordinate to the sample's centre: with lo
                // -2 and tw 16, u = -32 gives 8 / 256, the middle of the first texel. This must
                // come before the divisions below, which turn uv into fractions of the colour map.
                v.lightmapUv[0] = (v.uv[0] - float(lo[0] * 16) + 8) / float(tw * 16);
                v.lightmapUv[1] = (v.uv[1] - float(lo[1] * 16) + 8) / float(th * 16);
            }
            v.uv[0] /= width;
            v.uv[1] /= height;
        }
        if (!lit || face.numEdges <= 0)
            return;
        if (!boxed)
        {
            std::cerr << "WARNING: face " << f << " has texture coordinates out of range; it is drawn without a lightmap"
                      << std::endl;
            return;
        }
        // The limit is on the product, since s_accumulation is used as one flat run: 400 x 20
        // samples pass. SampleBox holds each side to 2048, so the product fits an int.
        if (w * h >= MAX_LIGHTMAP_SIDE * MAX_LIGHTMAP_SIDE)
        {
            std::cerr << "WARNING: face " << f << " needs a lightmap of " << w << " x " << h
                      << " samples, too many; it is drawn without one" << std::endl;
            return;
        }

        ComRef<IDirect3DTexture9> texture;
        VCHECK_DX(D3DXCreateTexture(m_device.Get(), tw, th, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    texture.Out()));

        const size_t values = size_t(w) * size_t(h) * 3;
        std::fill(s_accumulation, s_accumulation + values, 0.0f);
        const int styles = StyleCount(face);
        const uint8_t* samples = m_level.GetLighting();
        // Without lighting data each style counts as full white, and the scaling below brings the
        // sum back to 255.
        if (!samples)
        {
            for (int s = 0; s < styles; ++s)
                for (size_t i = 0; i < values; ++i)
                    s_accumulation[i] += 255.0f;
        }
        else
        {
            // The level's samples end where the file ends: styles past it add nothing.
            const size_t available = size_t(m_level.GetLightingSize());
            // The styles follow one another, each w * h * 3 bytes long, and a style is added whole
            // or not at all.
            size_t at = size_t(face.lightOffset);
            for (int s = 0; s < styles && at + values <= available; ++s, at += values)
                for (size_t i = 0; i < values; ++i)
                    s_accumulation[i] += float(samples[at + i]);
        }

        D3DLOCKED_RECT locked;
        VCHECK_DX(texture->LockRect(0, &locked, nullptr, 0));
        const float* value = s_accumulation;
        for (int y = 0; y < h; ++y)
        {
            uint8_t* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
            for (int x = 0; x < w; ++x, value += 3)
            {
                float r = value[0], g = value[1], b = value[2];
                const float largest = std::max(r, std::max(g, b));
                // Scaling the three channels together keeps the hue and makes the sum fit a byte:
                // (510, 255, 0) is halved and stored as (255, 127, 0).
                if (largest > 255.0f)
                {
                    const float scale = 255.0f / largest;
                    r *= scale, g *= scale, b *= scale;
                }
                // D3DFMT_A8R8G8B8 lies in memory as blue, green, red, alpha.
                row[4 * x + 0] = uint8_t(b);
                row[4 * x + 1] = uint8_t(g);
                row[4 * x + 2] = uint8_t(r);
                row[4 * x + 3] = 255;
            }
        }
        texture->UnlockRect(0);
        // The smaller levels are filtered from the top one, so it has to be filled and unlocked
        // first.
        texture->GenerateMipSubLevels();
        m_lightmaps[size_t(f)] = std::move(texture);
    }

    // DrawOpaqueFaces later fetches the same names with the same suffix and asks for their normal
    // maps, so the conversion has to be done before the first frame.
    void BspSceneManager::BuildNormalMaps()
    {
        for (int t = 0; t < m_level.GetTexInfoCount(); ++t)
            Cached<Texture>::Get(String(m_level.GetTexInfo(t)->texture) + kNormalMapSuffix, false)->ConvertToNormalMap();
    }

    String BspSceneManager::FindSkyName() const
    {
        const String entities = m_level.GetEntities();
        EntParser parser(entities);
        String sky;
        // The parser already stands on the first entity, so the body runs before NextEntity. A
        // worldspawn without a "sky" key yields "default_", and with several worldspawn entities
        // the last one decides.
        do
        {
            String classname;
            parser.GetValue(&classname, "classname", String());
            if (classname == "worldspawn")
                parser.GetValue(&sky, "sky", String("default_"));
        } while (parser.NextEntity());
        return sky;
    }

    void BspSceneManager::BuildBoxes()
    {
        // Turns integer corners into the centre and half size that BoxInFrustum takes: -64 to 192
        // gives centre 64 and half extent 128. The sum is made in int so that two large 16-bit
        // values cannot overflow.
        const auto box = [](const int16_t* mins, const int16_t* maxs) {
            NodeBox b;
            for (int a = 0; a < 3; ++a)
            {
                b.centre[a] = float(int(mins[a]) + int(maxs[a])) / 2;
                b.halfExtents[a] = float(maxs[a]) - b.centre[a];
            }
            return b;
        };
        m_nodeBoxes.resize(size_t(m_level.GetNodeCount()));
        for (int i = 0; i < m_level.GetNodeCount(); ++i)
            m_nodeBoxes[size_t(i)] = box(m_level.GetNode(i)->mins, m_level.GetNode(i)->maxs);
        m_leafBoxes.resize(size_t(m_level.GetLeafCount()));
        for (int i = 0; i < m_level.GetLeafCount(); ++i)
            m_leafBoxes[size_t(i)] = box(m_level.GetLeaf(i)->mins, m_level.GetLeaf(i)->maxs);
    }
}
