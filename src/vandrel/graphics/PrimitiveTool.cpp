/*
 * Keeps lines, points and boxes as arrays of items, each paired with an array of remaining
 * lifetimes, and draws them straight from that memory. The Add methods append to both arrays of a
 * pair, Update ages and removes, and Draw submits whatever is left, so the two arrays must stay
 * equally long. One state block sets the states needed for drawing and the other holds the
 * device's previous values meanwhile. OnResetDevice records both blocks and OnLostDevice releases
 * them; until they are recorded again Draw does nothing.
 */
#include "graphics/PrimitiveTool.h"

#include "core/Check.h"

#include <cstring>

namespace Vandrel
{
    PrimitiveTool* g_PrimitiveTool = nullptr;

    namespace
    {
        // SetRenderState takes a DWORD even for states that hold a float, so the bit pattern is
        // passed, not the converted number: 10.0f becomes 0x41200000, not 10.
        DWORD FloatBits(float value)
        {
            DWORD bits;
            std::memcpy(&bits, &value, sizeof bits);
            return bits;
        }
    }

    // g_Graphics must already own a device here. m_device is set before the body runs because
    // OnResetDevice records the state blocks on it.
    PrimitiveTool::PrimitiveTool() : m_device(ShareRef(g_Graphics->GetDevice())) { OnResetDevice(); }

    PrimitiveTool::~PrimitiveTool() { OnLostDevice(); }

    void PrimitiveTool::AddLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, D3DCOLOR colour, float lifetime)
    {
        // A line is two vertices, each with a lifetime entry of its own. Equal lifetimes make both
        // ends expire in the same Update, which keeps the pairs of the line list aligned.
        m_lines.push_back({to, colour});
        m_lineLifetimes.push_back(lifetime);
        m_lines.push_back({from, colour});
        m_lineLifetimes.push_back(lifetime);
    }

    void PrimitiveTool::AddPoint(const D3DXVECTOR3& position, D3DCOLOR colour, float lifetime)
    {
        m_points.push_back({position, colour});
        m_pointLifetimes.push_back(lifetime);
    }

    void PrimitiveTool::AddBox(const D3DXVECTOR3& centre, const D3DXVECTOR3 axes[3], const D3DXVECTOR3& extents,
                               D3DCOLOR, float lifetime)
    {
        m_boxes.push_back({centre, {axes[0], axes[1], axes[2]}, extents});
        m_boxLifetimes.push_back(lifetime);
    }

    // Compacts both arrays in one pass, so that index i still means the same primitive in each.
    // With lifetimes 0.5, 0.1 and 0.3 and a dt of 0.2, the second item falls below zero and is
    // dropped; the third moves to index 1 and the arrays end with two entries, about 0.3 and 0.1.
    template <typename Item>
    void PrimitiveTool::Expire(std::vector<Item>& items, std::vector<float>& lifetimes, float dt)
    {
        // Survivors move down over the expired ones, keeping their order.
        size_t kept = 0;
        for (size_t i = 0; i < items.size(); ++i)
        {
            const float left = lifetimes[i] - dt;
            // A lifetime that reaches exactly zero survives this step and goes at the next one
            // with a positive dt.
            if (left < 0.0f)
                continue;
            items[kept] = items[i];
            lifetimes[kept] = left;
            ++kept;
        }
        items.resize(kept);
        lifetimes.resize(kept);
    }

    void PrimitiveTool::Update(float dt)
    {
        Expire(m_lines, m_lineLifetimes, dt);
        Expire(m_points, m_pointLifetimes, dt);
        Expire(m_boxes, m_boxLifetimes, dt);
    }

    void PrimitiveTool::Draw()
    {
        // A lost device that has not been reset yet has no state blocks to draw with.
        if (!m_drawStates || !m_savedStates)
            return;
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // Lines and points are stored in world space, so they need an identity world matrix. The
        // state blocks record no transform, so this matrix is not put back afterwards.
        m_device->SetTransform(D3DTS_WORLD, &identity);

        // Capture must come before Apply, or the tool's own states would be saved as the previous
        // ones. It refreshes just the states that were recorded into the block.
        m_savedStates->Capture();
        m_drawStates->Apply();
        if (!m_lines.empty())
            m_device->DrawPrimitiveUP(D3DPT_LINELIST, UINT(m_lines.size() / 2), m_lines.data(), sizeof(ColourVertex));
        if (!m_points.empty())
            m_device->DrawPrimitiveUP(D3DPT_POINTLIST, UINT(m_points.size()), m_points.data(), sizeof(ColourVertex));
        for (const OrientedBox& box : m_boxes)
            DrawBox(&box.centre, box.axes, &box.extents);
        m_savedStates->Apply();
    }

    void PrimitiveTool::DrawBox(const D3DXVECTOR3* centre, const D3DXVECTOR3* axes, const D3DXVECTOR3* extents)
    {
        static ColourVertex vertices[24];
        // The array is shared by all calls and the colours are filled in once, on the first call;
        // later calls rewrite the positions alone.
        static const bool coloured = [] {
            for (ColourVertex& v : vertices)
                v.colour = 0xFFFFFFFF;
            return true;
        }();
        (void)coloured;

        // The extents are half lengths: with unit axes, extents of 1, 2 and 3 give a box measuring
        // 2 by 4 by 6.
        const D3DXVECTOR3 a = axes[0] * extents->x;
        const D3DXVECTOR3 b = axes[1] * extents->y;
        const D3DXVECTOR3 c = axes[2] * extents->z;
        // Each edge joins two corners that differ in the sign of one of the three half axes.
        const D3DXVECTOR3 half[3] = {a, b, c};
        int n = 0;
        // Each direction yields four parallel edges, one for each sign pair of the other two half
        // axes. For along = 0 the edges run from -a to +a at the offsets -b-c, -b+c, b-c and b+c.
        // Three directions times four edges times two ends fill the 24 vertices.
        for (int along = 0; along < 3; ++along)
        {
            const D3DXVECTOR3& u = half[(along + 1) % 3];
            const D3DXVECTOR3& v = half[(along + 2) % 3];
            for (float su : {-1.0f, 1.0f})
                for (float sv : {-1.0f, 1.0f})
                {
                    const D3DXVECTOR3 side = u * su + v * sv;
                    vertices[n++].position = side - half[along];
                    vertices[n++].position = side + half[along];
                }
        }

        IDirect3DDevice9* device = g_Graphics->GetDevice();
        D3DXMATRIX world;
        // The vertices are relative to the box centre, so the world matrix has to carry the
        // translation.
        D3DXMatrixTranslation(&world, centre->x, centre->y, centre->z);
        device->SetTransform(D3DTS_WORLD, &world);

        // Set here as well because DrawBox can be called without Draw and its state block. Stage 0
        // passes the vertex colour through and stage 1 ends the texture cascade.
        g_Graphics->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        g_Graphics->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        g_Graphics->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        g_Graphics->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        g_Graphics->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetFVF(ColourVertex::FVF);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->DrawPrimitiveUP(D3DPT_LINELIST, 12, vertices, sizeof(ColourVertex));
    }

    // Between BeginStateBlock and EndStateBlock the Set calls are recorded and not applied. They
    // go to the device directly because the cache in Graphics drops calls whose value it already
    // holds, which would leave gaps in the block, and would remember values the device never took.
    ComRef<IDirect3DStateBlock9> PrimitiveTool::RecordStates()
    {
        VCHECK_DX(m_device->BeginStateBlock());
        IDirect3DDevice9* d = m_device.Get();
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHAREF, 8);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        d->SetRenderState(D3DRS_CLIPPING, TRUE);
        d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
        d->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_FOGENABLE, FALSE);

        // Both arguments are the vertex colour, so each channel is multiplied by itself: 0.5 comes
        // out as 0.25, while 0 and 1 stay as they are.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);

        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);

        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

        d->SetFVF(ColourVertex::FVF);

        // The minimum size enlarges points that would otherwise be smaller, so a debug point
        // covers at least 10 pixels.
        d->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(10.0f));
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);

        ComRef<IDirect3DStateBlock9> block;
        VCHECK_DX(m_device->EndStateBlock(block.Out()));
        return block;
    }

    void PrimitiveTool::OnResetDevice()
    {
        // Both blocks are recorded by the same calls so that they cover the same states. The
        // values in m_savedStates do not matter, since Draw captures over them before applying it.
        m_drawStates = RecordStates();
        m_savedStates = RecordStates();
    }

    // Direct3D 9 refuses to reset a device while state blocks exist, so both must be released
    // first. The empty references are also what makes Draw return early.
    void PrimitiveTool::OnLostDevice()
    {
        m_drawStates.Reset();
        m_savedStates.Reset();
    }
}
