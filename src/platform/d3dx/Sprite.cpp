// The sprite batch: screen-space quads drawn through the device, with the device's state saved
// at Begin and given back at End.
#include "platform/d3dx9core.h"

#include "../core/ComObject.h"

#include <cstring>

namespace
{
    // Already in screen space, so the device does not transform it. The order and sizes of the
    // fields must match kSpriteFvf: position with rhw, then colour, then one pair of texture
    // coordinates. Its size is also the stride given to DrawPrimitiveUP.
    struct SpriteVertex
    {
        float x, y, z, rhw;
        D3DCOLOR colour;
        float u, v;
    };
    const DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

    // Draws each quad at once instead of collecting them, so the batch is really a span of device
    // state: Begin saves and sets it, Draw changes only the texture, and End puts it back. State
    // the caller changes in between therefore affects the sprites that follow.
    class Sprite final : public platform::ComObject<ID3DXSprite>
    {
    public:
        explicit Sprite(IDirect3DDevice9* device) : m_device(ShareRef(device)) { D3DXMatrixIdentity(&m_transform); }

        HRESULT GetDevice(IDirect3DDevice9** device) override
        {
            if (!device)
                return D3DERR_INVALIDCALL;
            *device = m_device.NewReference();
            return D3D_OK;
        }

        HRESULT GetTransform(D3DXMATRIX* transform) override
        {
            if (!transform)
                return D3DERR_INVALIDCALL;
            *transform = m_transform;
            return D3D_OK;
        }

        // Affects later Draw calls only, as earlier quads have already gone to the device. It may
        // be called inside or outside a batch.
        HRESULT SetTransform(const D3DXMATRIX* transform) override
        {
            if (!transform)
                return D3DERR_INVALIDCALL;
            m_transform = *transform;
            return D3D_OK;
        }

        HRESULT Begin(DWORD flags) override
        {
            if (m_inBatch)
                return D3DERR_INVALIDCALL;
            // Stored before anything else because SetBatchStates and End both read it.
            m_flags = flags;
            if (!(flags & D3DXSPRITE_DONOTSAVESTATE))
            {
                // The state block is made by the first Begin that saves state and reused by later
                // ones.
                if (!m_saved && FAILED(RecordSavedStates()))
                    return D3DERR_INVALIDCALL;
                // Must run before SetBatchStates, so that it takes the caller's values. It is
                // needed right after recording as well, since a fresh block holds the batch's
                // values and not those of the device.
                m_saved->Capture();
            }
            SetBatchStates();
            // Set last, so a Begin that failed leaves no batch open.
            m_inBatch = true;
            return D3D_OK;
        }

        HRESULT Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR3* center,
                     const D3DXVECTOR3* position, D3DCOLOR colour) override
        {
            D3DSURFACE_DESC desc;
            if (!m_inBatch || !texture || FAILED(texture->GetLevelDesc(0, &desc)))
                return D3DERR_INVALIDCALL;
            const RECT source = sourceRect ? *sourceRect : RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};
            const float cx = center ? center->x : 0.0f, cy = center ? center->y : 0.0f;
            const float px = position ? position->x : 0.0f, py = position ? position->y : 0.0f;
            const float w = float(source.right - source.left), h = float(source.bottom - source.top);
            // Top left, top right, bottom left, bottom right: the order in which a strip of two
            // triangles covers the rectangle.
            const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
            SpriteVertex quad[4];
            for (int i = 0; i < 4; ++i)
            {
                // Centre and position are applied before the transform, so a scale also scales the
                // position. With centre 8, position 100 and scale 2, the left edge is (0 - 8 +
                // 100) * 2 - 0.5 = 183.5. The position's z is not used.
                const float x = corners[i][0] - cx + px, y = corners[i][1] - cy + py;
                // Texel centres on pixel centres.
                quad[i].x = x * m_transform._11 + y * m_transform._21 + m_transform._41 - 0.5f;
                quad[i].y = x * m_transform._12 + y * m_transform._22 + m_transform._42 - 0.5f;
                quad[i].z = 0.0f;
                quad[i].rhw = 1.0f;
                quad[i].colour = colour;
                // Divided by the size of the whole top level, not of the source rectangle: a left
                // edge of 32 in a texture 128 wide gives 0.25.
                quad[i].u = (float(source.left) + corners[i][0]) / float(desc.Width);
                quad[i].v = (float(source.top) + corners[i][1]) / float(desc.Height);
            }
            m_device->SetTexture(0, texture);
            return m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex));
        }

        // Nothing is ever pending, so this only reports whether a batch is open.
        HRESULT Flush() override { return m_inBatch ? D3D_OK : D3DERR_INVALIDCALL; }

        HRESULT End() override
        {
            if (!m_inBatch)
                return D3DERR_INVALIDCALL;
            m_inBatch = false;
            // The flag is tested as well as the block, because m_saved may remain from an earlier
            // batch that did save. Without saving, the batch's states stay on the device.
            if (!(m_flags & D3DXSPRITE_DONOTSAVESTATE) && m_saved)
                m_saved->Apply();
            return D3D_OK;
        }

        // Closes an open batch, so that the next Begin is not refused.
        HRESULT OnLostDevice() override
        {
            if (m_inBatch)
                End();
            return D3D_OK;
        }

        HRESULT OnResetDevice() override { return D3D_OK; }

    private:
        // The block that saves every state a batch sets, recorded once.
        HRESULT RecordSavedStates()
        {
            // From here to EndStateBlock the device records the state calls instead of applying
            // them, which is how SetBatchStates can double as the list of what to save.
            if (FAILED(m_device->BeginStateBlock()))
                return D3DERR_INVALIDCALL;
            const DWORD flags = m_flags;
            // The block outlives this batch, so it is recorded with one fixed setting. The
            // caller's flags have to be back before Begin calls SetBatchStates for real.
            m_flags |= D3DXSPRITE_ALPHABLEND;
            SetBatchStates();
            m_flags = flags;
            return m_device->EndStateBlock(m_saved.Out());
        }

        // Serves both to record the saved block and to set up each batch, so a state added here is
        // saved and restored without further work. Every state must be set whatever the flags are:
        // one set only under a condition could be missing from the block, which is recorded once.
        void SetBatchStates()
        {
            const bool blend = m_flags & D3DXSPRITE_ALPHABLEND;
            IDirect3DDevice9* d = m_device.Get();
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
            d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
            // When blending, pixels with alpha 0 are dropped outright, given the GREATER test
            // against 0 below.
            d->SetRenderState(D3DRS_ALPHATESTENABLE, blend ? TRUE : FALSE);
            d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
            d->SetRenderState(D3DRS_ALPHAREF, 0);
            d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
            d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
            d->SetRenderState(D3DRS_FOGENABLE, FALSE);
            d->SetRenderState(D3DRS_LIGHTING, FALSE);
            d->SetRenderState(D3DRS_CLIPPING, TRUE);
            d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
            d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
            d->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
            // Texture times vertex colour, for colour and alpha alike, so the colour passed to
            // Draw tints and fades the sprite.
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
            d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
            // Ends the texture cascade after stage 0, whatever the caller had set up in the later
            // stages.
            d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
            d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
            // Puts the texture of stage 0 into the recorded block, so that End also undoes the
            // textures bound by Draw.
            d->SetTexture(0, nullptr);
            // No shaders: the quads go through the fixed-function pipeline set up above.
            d->SetVertexShader(nullptr);
            d->SetPixelShader(nullptr);
            d->SetVertexDeclaration(nullptr);
            // Comes after the vertex declaration, because the two replace each other and the later
            // call wins.
            d->SetFVF(kSpriteFvf);
        }

        ComRef<IDirect3DDevice9> m_device;
        D3DXMATRIX m_transform;
        ComRef<IDirect3DStateBlock9> m_saved;
        // The flags of the latest Begin, changed only briefly while the state block is recorded.
        DWORD m_flags = 0;
        bool m_inBatch = false;
    };
}

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite)
{
    if (!device || !sprite)
        return D3DERR_INVALIDCALL;
    *sprite = new Sprite(device);
    return D3D_OK;
}
