/*
 * Builds a ribbon from rows of points and draws it with the fixed-function pipeline. Update fades
 * the vertices, adds a row to m_points, copies the strip between the last two rows into m_vertices
 * as triangles, and decides whether the trail has finished. Render draws m_vertices alone, so a
 * single row shows nothing.
 */
#include "particles/Trail.h"

#include "graphics/ColourVertex.h"

#include <algorithm>

namespace Vandrel
{
    void Trail::Update(float dt, const D3DXVECTOR3* points, unsigned count)
    {
        const D3DCOLOR fresh = Colour(m_alpha);
        m_time += dt;

        // A fade time of 0 skips the fade and its division; the vertices then keep their colour
        // until the trail finishes.
        if (m_fadeTime != 0.0f)
        {
            for (TrailVertex& vertex : m_vertices)
            {
                const float age = m_time - vertex.time;
                if (age > m_holdTime)
                {
                    // With hold 2, fade 4 and alpha 200, a vertex aged 3 gets 0.75 x 200 = 150.
                    // The clamp stops older vertices from wrapping round to a visible alpha.
                    const float f = std::max(0.0f, 1.0f - (age - m_holdTime) / m_fadeTime);
                    vertex.colour = Colour(BYTE(int(m_alpha * f)));
                }
            }
        }

        if (count > 0 && points)
        {
            // Rows are found by their count: a row of another count starts the ribbon afresh, and
            // its age with it.
            if (m_points.size() != size_t(m_rows) * count)
            {
                m_points.clear();
                m_vertices.clear();
                m_rows = 0;
                m_time = 0.0f;
            }
            for (unsigned i = 0; i < count; ++i)
                m_points.push_back(TrailVertex{points[i], fresh, m_time});
            ++m_rows;
            if (m_rows >= 2)
            {
                // p and n are where the last two rows start. With three rows of two points they
                // are 2 and 4, giving triangles 2, 3, 5 and 5, 4, 2. Rows of one point give none.
                const size_t p = size_t(m_rows - 2) * count;
                const size_t n = p + count;
                for (unsigned j = 1; j < count; ++j)
                {
                    for (size_t index : {p + j - 1, p + j, n + j, n + j, n + j - 1, p + j - 1})
                        m_vertices.push_back(m_points[index]);
                }
            }
        }

        // The newest vertex decides the end, so adding rows keeps the trail going. With no
        // triangles yet, age counts from the clock's zero.
        float newest = 0.0f;
        for (const TrailVertex& vertex : m_vertices)
            newest = std::max(newest, vertex.time);
        const float age = m_time - newest;
        if (age > m_holdTime && age - m_holdTime > m_fadeTime)
            m_finished = true;
    }

    void Trail::Render(IDirect3DDevice9* device)
    {
        if (m_vertices.empty() || m_finished)
            return;
        Graphics& g = *g_Graphics;
        device->SetFVF(ColourVertex::FVF);
        // The ribbon is visible from both sides.
        g.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        g.SetRenderState(D3DRS_LIGHTING, FALSE);
        g.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        g.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        g.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        g.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        g.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        g.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        g.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        g.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        g.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetPixelShader(nullptr);
        device->SetVertexShader(nullptr);
        // The points are already in world space.
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device->SetTransform(D3DTS_WORLD, &identity);

        const size_t triangles = m_vertices.size() / 3;
        for (size_t first = 0; first < triangles; first += kBatchTriangles)
        {
            // The last batch takes the rest: 70 triangles go out as 32, 32 and 6.
            const size_t batch = std::min<size_t>(kBatchTriangles, triangles - first);
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(batch), &m_vertices[first * 3], sizeof(TrailVertex));
        }

        g.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        g.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        g.SetRenderState(D3DRS_LIGHTING, TRUE);
    }
}
