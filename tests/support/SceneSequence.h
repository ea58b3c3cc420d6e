// A frame drawn the way a level and its models are: lit and fogged geometry in world space with
// textures, blended and alpha-tested sprites, stencilled shadows, points and screen-space overlays,
// the states changing between draws as they do in a game. Used by the state-tracking test and the
// draw benchmark.
#pragma once

#include "platform/d3d9.h"

#include <cmath>
#include <cstring>

namespace TestSupport
{
    // Draws one fixed frame through the fixed-function pipeline, so that many state changes fall
    // between small draws. The constructor fills two textures, and Frame sets the camera, light
    // and fog once, then runs its passes in order: level, models, shadow, particles, points, HUD.
    // The passes share the device's state, so each inherits what the one before left set, and
    // moving a pass changes what it draws with. Quad and Overlay send vertices straight from the
    // stack and count themselves; a frame adds 63 to draws.
    struct SceneVertex
    {
        float x, y, z;
        float nx, ny, nz;
        D3DCOLOR colour;
        float u, v;
    };

    // Position already in pixels, with rhw, so the transforms and lighting are skipped. The field
    // order must match the vertex format Overlay sets, as the stride is taken from this struct.
    struct OverlayVertex
    {
        float x, y, z, rhw;
        D3DCOLOR colour;
        float u, v;
    };

    class SceneSequence
    {
    public:
        // Makes the two textures the frame samples: a checker and a soft-edged spot.
        explicit SceneSequence(IDirect3DDevice9* device) : m_device(device)
        {
            m_device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_checker, nullptr);
            m_device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_spot, nullptr);
            // Squares of 4 x 4 texels: (0, 0) gives an even sum and blue, (4, 0) an odd one and
            // yellow.
            Fill(m_checker, [](int x, int y) { return ((x / 4 + y / 4) & 1) ? 0xffe0c040u : 0xff2040a0u; });
            Fill(m_spot, [](int x, int y) {
                // Distance from texel (8, 8) in units of 8 texels. The centre gets alpha 255, (12,
                // 8) has d = 0.5 and gets 127, and from d = 1 outwards it is 0; the colour stays
                // white throughout.
                const float d = std::sqrt(float((x - 8) * (x - 8) + (y - 8) * (y - 8))) / 8.0f;
                const DWORD a = d >= 1.0f ? 0 : DWORD((1.0f - d) * 255.0f);
                return (a << 24) | 0x00ffffffu;
            });
        }
        ~SceneSequence()
        {
            m_checker->Release();
            m_spot->Release();
        }

        // Draws one frame (between BeginScene and EndScene, the back buffer cleared first); the
        // draws counted in draws.
        void Frame(int& draws)
        {
            IDirect3DDevice9* d = m_device;
            // The stencil must start at 0, because the shadow pass treats anything else as marked.
            d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xff101820, 1.0f, 0);
            d->BeginScene();
            D3DMATRIX view = Identity(), projection = Identity();
            // Undoes the 4 that Quad takes off z, so the z given to Quad is the distance from the
            // eye.
            view._43 = 4.0f;
            projection._11 = 0.75f;
            // Near plane 0.1, far plane 100: with _43 below, z = 0.1 maps to depth 0 and z = 100
            // to depth 1. _34 = 1 and _44 = 0 put the eye distance into w for the perspective
            // divide.
            projection._33 = 1.0f / (1.0f - 0.1f / 100.0f);
            projection._34 = 1.0f;
            projection._43 = -0.1f * projection._33;
            projection._44 = 0.0f;
            d->SetTransform(D3DTS_VIEW, &view);
            d->SetTransform(D3DTS_PROJECTION, &projection);

            D3DLIGHT9 light{};
            light.Type = D3DLIGHT_DIRECTIONAL;
            light.Diffuse = {1.0f, 0.9f, 0.8f, 1.0f};
            light.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
            light.Direction = {0.3f, -0.5f, 1.0f};
            d->SetLight(0, &light);
            d->LightEnable(0, TRUE);
            D3DMATERIAL9 material{};
            material.Diffuse = {1, 1, 1, 1};
            material.Ambient = {1, 1, 1, 1};
            d->SetMaterial(&material);
            d->SetRenderState(D3DRS_AMBIENT, 0xff303030);
            d->SetRenderState(D3DRS_FOGENABLE, TRUE);
            d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
            d->SetRenderState(D3DRS_FOGCOLOR, 0xff406080);
            SetFloat(D3DRS_FOGSTART, 3.0f);
            SetFloat(D3DRS_FOGEND, 9.0f);

            // The level: many lit, textured, fogged quads, a texture change now and then.
            d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            d->SetRenderState(D3DRS_LIGHTING, TRUE);
            d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            for (int i = 0; i < 24; ++i)
            {
                d->SetTexture(0, i % 6 == 5 ? m_spot : m_checker);
                d->SetTextureStageState(0, D3DTSS_COLOROP, i % 4 == 3 ? D3DTOP_ADD : D3DTOP_MODULATE);
                // Two rows of twelve at five depths: i = 17 gives x = -0.4, y = 0.2, z = 1.5. The
                // colour step takes at most 115 off a channel (red at i = 23), so no borrow
                // reaches the next channel or alpha.
                Quad(-2.4f + 0.4f * float(i % 12), i < 12 ? -0.8f : 0.2f, 1.0f + 0.25f * float(i % 5), 0.35f,
                     0xffffffffu - DWORD(i) * 0x00050301u, draws);
            }
            d->SetRenderState(D3DRS_FOGENABLE, FALSE);

            // Models: the same quads again with other materials and culling.
            d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            // The last level quad, i = 23, left the spot texture and D3DTOP_ADD in stage 0, and
            // these draws use both.
            for (int i = 0; i < 8; ++i)
            {
                material.Diffuse = {0.5f + 0.06f * float(i), 0.4f, 1.0f - 0.1f * float(i), 1.0f};
                d->SetMaterial(&material);
                Quad(-1.6f + 0.4f * float(i), -0.2f, 1.5f, 0.3f, 0xffffffff, draws);
            }
            d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
            d->SetRenderState(D3DRS_LIGHTING, FALSE);

            // A stencilled shadow: marks the stencil without colour, then darkens where it is marked.
            d->SetTexture(0, nullptr);
            d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
            d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
            d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
            d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
            // Depth writes stay off through the particles and the HUD, until the end of the frame.
            d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
            Quad(-0.5f, -0.6f, 1.2f, 0.8f, 0xff000000, draws);
            d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
            // With reference 0 this passes where the increment left 1 and fails where the cleared
            // 0 remains.
            d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
            d->SetRenderState(D3DRS_STENCILREF, 0);
            d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            // Black at alpha 0x80 roughly halves what is below it. The rectangle covers an 800 x
            // 600 back buffer.
            Overlay(0, 0, 800, 600, 0x80000000, nullptr, draws);
            d->SetRenderState(D3DRS_STENCILENABLE, FALSE);

            // Particles: alpha-tested, additive sprites and points.
            d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            // Overlay has just bound a null texture, so the spot has to be set again.
            d->SetTexture(0, m_spot);
            d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
            d->SetRenderState(D3DRS_ALPHAREF, 0x20);
            // Adds to the target instead of covering it, so the order of the sprites does not
            // matter.
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            for (int i = 0; i < 16; ++i)
                Quad(-1.8f + 0.23f * float(i), 0.5f + 0.05f * float(i % 3), 2.0f, 0.2f, 0xff80ff40 + DWORD(i) * 8, draws);
            d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
            d->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
            SetFloat(D3DRS_POINTSIZE, 6.0f);
            const SceneVertex points[3] = {{-1, 1.2f, 2, 0, 0, -1, 0xffff8000, 0, 0},
                                           {0, 1.3f, 2, 0, 0, -1, 0xff00ff80, 0, 0},
                                           {1, 1.2f, 2, 0, 0, -1, 0xff8000ff, 0, 0}};
            // No world matrix is set here, so the points use the last particle's, a move by (1.65,
            // 0.5, -2): the first one lands at (0.65, 1.7, 4) from the eye.
            d->DrawPrimitiveUP(D3DPT_POINTLIST, 3, points, sizeof(SceneVertex));
            ++draws;
            d->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
            // Back from adding to ordinary blending, which the HUD needs for its alpha of 0xe0.
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

            // The HUD: screen-space pictures and text-sized quads.
            d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            for (int i = 0; i < 12; ++i)
                Overlay(20.0f + 60.0f * float(i), 540, 70.0f + 60.0f * float(i), 580, 0xe0ffffff,
                        i % 2 ? m_checker : m_spot, draws);
            d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
            d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            // The last HUD picture left the checker bound; unbinding it drops the device's hold on
            // the texture.
            d->SetTexture(0, nullptr);
            d->EndScene();
        }

    private:
        // Calls colour(x, y) for each texel of a 16 x 16 texture with 32-bit texels; both sizes
        // are fixed in the loops.
        template <typename F>
        static void Fill(IDirect3DTexture9* texture, F colour)
        {
            D3DLOCKED_RECT locked;
            texture->LockRect(0, &locked, nullptr, 0);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                {
                    const DWORD c = colour(x, y);
                    // Rows are Pitch bytes apart, which may be more than the 64 bytes of texels.
                    std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, &c, 4);
                }
            texture->UnlockRect(0);
        }

        static D3DMATRIX Identity()
        {
            D3DMATRIX m{};
            m._11 = m._22 = m._33 = m._44 = 1.0f;
            return m;
        }

        // Render states take a DWORD, so the float's bits are copied unchanged: 3.0f goes in as
        // 0x40400000, where a conversion would pass 3.
        void SetFloat(D3DRENDERSTATETYPE state, float value)
        {
            DWORD bits;
            std::memcpy(&bits, &value, 4);
            m_device->SetRenderState(state, bits);
        }

        // (x, y) is the lower left corner, and v runs from 1 there to 0 at the top. The world
        // matrix stays set after the draw.
        void Quad(float x, float y, float z, float size, D3DCOLOR colour, int& draws)
        {
            D3DMATRIX world = Identity();
            world._41 = x, world._42 = y, world._43 = z - 4.0f;
            m_device->SetTransform(D3DTS_WORLD, &world);
            const SceneVertex quad[4] = {{0, 0, 0, 0, 0, -1, colour, 0, 1},
                                         {size, 0, 0, 0, 0, -1, colour, 1, 1},
                                         {0, size, 0, 0, 0, -1, colour, 0, 0},
                                         {size, size, 0, 0, 0, -1, colour, 1, 0}};
            m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SceneVertex));
            ++draws;
        }

        // Corners are in pixels, (x1, y1) at the top left. The texture stays bound afterwards, but
        // the scene's vertex format is put back so that Quad can follow directly.
        void Overlay(float x1, float y1, float x2, float y2, D3DCOLOR colour, IDirect3DTexture9* texture, int& draws)
        {
            m_device->SetTexture(0, texture);
            m_device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            const OverlayVertex quad[4] = {{x1, y1, 0, 1, colour, 0, 0}, {x2, y1, 0, 1, colour, 1, 0},
                                           {x1, y2, 0, 1, colour, 0, 1}, {x2, y2, 0, 1, colour, 1, 1}};
            m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(OverlayVertex));
            m_device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            ++draws;
        }

        // Held without a reference of its own, so the device must outlive this object.
        IDirect3DDevice9* m_device;
        IDirect3DTexture9* m_checker = nullptr;
        IDirect3DTexture9* m_spot = nullptr;
    };
}
