/*
 * Draws a textured cube around the eye through the fixed-function pipeline. Load fetches the six
 * face textures and fills one vertex buffer with the cube at its full size; Render then moves the
 * cube to the eye each time and shrinks it if the far plane would cut it. The vertex table, the
 * suffix list and the texture array share one face order, so they have to change together. Without
 * a vertex buffer Render draws nothing.
 */
#include "scene/Skybox.h"

#include "core/Check.h"
#include "graphics/Graphics.h"
#include "graphics/Texture.h"

#include <cmath>
#include <cstring>

namespace Vandrel
{
    void Skybox::BuildVertices(float s, SkyVertex out[4 * FACES])
    {
        // Each row is a triangle fan, so its four corners must run around the face. On the side
        // faces v is 0 at the top, z = s, and 1 at the bottom.
        const SkyVertex table[4 * FACES] = {
            // lf: x = -s
            {{-s, s, -s}, 1, 1}, {{-s, -s, -s}, 0, 1}, {{-s, -s, s}, 0, 0}, {{-s, s, s}, 1, 0},
            // up: z = s
            {{-s, s, s}, 0, 0}, {{-s, -s, s}, 1, 0}, {{s, -s, s}, 1, 1}, {{s, s, s}, 0, 1},
            // ft: y = -s
            {{s, -s, -s}, 0, 1}, {{s, -s, s}, 0, 0}, {{-s, -s, s}, 1, 0}, {{-s, -s, -s}, 1, 1},
            // rt: x = s
            {{s, -s, -s}, 1, 1}, {{s, s, -s}, 0, 1}, {{s, s, s}, 0, 0}, {{s, -s, s}, 1, 0},
            // dn: z = -s
            {{s, s, -s}, 0, 0}, {{s, -s, -s}, 1, 0}, {{-s, -s, -s}, 1, 1}, {{-s, s, -s}, 0, 1},
            // bk: y = s
            {{s, s, -s}, 1, 1}, {{-s, s, -s}, 0, 1}, {{-s, s, s}, 0, 0}, {{s, s, s}, 1, 0},
        };
        std::memcpy(out, table, sizeof table);
    }

    D3DXMATRIX Skybox::WorldTransform(float s, const D3DXVECTOR3& eye, const D3DXMATRIX& projection)
    {
        D3DXMATRIX world;
        D3DXMatrixTranslation(&world, eye.x, eye.y, eye.z);
        // A perspective projection puts a view depth z on the far plane where z _33 + _43 = z _34.
        const float denominator = projection._34 - projection._33;
        // An orthographic projection has _34 = 0, and a zero denominator means no finite far
        // plane; the cube then keeps its full size.
        if (projection._34 == 0.0f || denominator == 0.0f)
            return world;
        const float farPlane = std::fabs(projection._43 / denominator);
        // The corners are the farthest points, at s times the root of 3. For s = 1000 and a far
        // plane at 1000 they lie at about 1732, so the scale is 990 / 1732, about 0.57, and they
        // end up at 990.
        const float corner = s * std::sqrt(3.0f);
        constexpr float kInside = 0.99f;
        if (!(farPlane > 0.0f) || corner <= kInside * farPlane)
            return world;
        const float scale = kInside * farPlane / corner;
        D3DXMATRIX shrink;
        D3DXMatrixScaling(&shrink, scale, scale, scale);
        // The scale comes first in the product, so the translation to the eye is not shrunk with
        // it.
        D3DXMatrixMultiply(&world, &shrink, &world);
        return world;
    }

    void Skybox::Load(float size, String name)
    {
        Release();
        m_size = size;
        m_device = ComRef<IDirect3DDevice9>::Share(g_Graphics->GetDevice());
        for (int i = 0; i < FACES; ++i)
            LoadFace("env/" + name + SUFFIXES[i] + ".tga", i);

        VCHECK_DX(m_device->CreateVertexBuffer(4 * FACES * sizeof(SkyVertex), D3DUSAGE_WRITEONLY, FVF, D3DPOOL_MANAGED,
                                               m_vertexBuffer.Out(), nullptr));
        void* data = nullptr;
        if (SUCCEEDED(m_vertexBuffer->Lock(0, 0, &data, 0)))
        {
            BuildVertices(size, static_cast<SkyVertex*>(data));
            m_vertexBuffer->Unlock();
        }
    }

    void Skybox::LoadFace(const char* file, int index)
    {
        m_faceTextures[index] = ComRef<IDirect3DTexture9>::Share(Cached<Texture>::Get(file, false)->GetTexture());
    }

    void Skybox::Release()
    {
        // The textures and the device stay referenced; a later Load replaces them.
        m_vertexBuffer.Reset();
    }

    void Skybox::Render(const D3DXVECTOR3& eye, const D3DXMATRIX& projection)
    {
        if (!m_vertexBuffer)
            return;
        const D3DXMATRIX world = WorldTransform(m_size, eye, projection);
        m_device->SetTransform(D3DTS_WORLD, &world);
        m_device->SetStreamSource(0, m_vertexBuffer.Get(), 0, sizeof(SkyVertex));
        m_device->SetVertexShader(nullptr);
        m_device->SetPixelShader(nullptr);
        m_device->SetFVF(FVF);

        Graphics& g = *g_Graphics;
        // The vertices carry no normals, so lighting has nothing to work with.
        g.SetRenderState(D3DRS_LIGHTING, FALSE);
        g.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        g.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        g.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        g.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        // Clamping keeps filtering at a face's border from blending in the opposite edge, which
        // would show as seams along the cube.
        g.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        g.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

        for (int i = 0; i < FACES; ++i)
        {
            m_device->SetTexture(0, m_faceTextures[i].Get());
            m_device->DrawPrimitive(D3DPT_TRIANGLEFAN, 4 * i, 2);
        }
    }
}
