// A ribbon through rows of world-space points: consecutive rows are joined by two triangles per
// segment; every vertex keeps its start alpha for the hold time, then fades over the fade time.
// Every row has the count of points of the first; a row of another count starts a new ribbon,
// whose age counts from that row.
#pragma once

#include "graphics/AutoList.h"
#include "graphics/Graphics.h"
#include "interface/ITrail.h"

#include "platform/d3d9.h"

#include <vector>

namespace Vandrel
{
    struct TrailVertex
    {
        D3DXVECTOR3 position;
        D3DCOLOR colour;
        float time;   // the trail clock when the vertex was added; the device skips it
    };
    static_assert(sizeof(TrailVertex) == 20, "trail vertices are drawn with a stride of 20 bytes");

    class Trail : public ITrail, public AutoList<Trail>, public Graphics::Observer
    {
    public:
        // The live trails list (observers have a list of their own).
        using AutoList<Trail>::Begin;
        using AutoList<Trail>::End;

        static constexpr unsigned kBatchTriangles = 32;

        Trail() = default;
        Trail(const Trail&) = delete;
        Trail& operator=(const Trail&) = delete;

        void SetHoldTime(float seconds) override { m_holdTime = seconds; }
        void SetFadeTime(float seconds) override { m_fadeTime = seconds; }
        void SetColour(D3DCOLOR colour) override { m_colour = colour; }
        void SetAlpha(BYTE alpha) override { m_alpha = alpha; }
        void Update(float dt, const D3DXVECTOR3* points, unsigned count) override;
        bool IsFinished() override { return m_finished; }

        void Render(IDirect3DDevice9* device);
        // A trail holds no device resources.
        void OnLostDevice() override {}
        void OnResetDevice() override {}

        // The triangle list that is drawn, three vertices per triangle.
        const std::vector<TrailVertex>& GetVertices() const { return m_vertices; }
        unsigned GetRows() const { return m_rows; }

    private:
        D3DCOLOR Colour(BYTE alpha) const { return (D3DCOLOR(alpha) << 24) | (m_colour & 0x00ffffffu); }

        std::vector<TrailVertex> m_points;
        std::vector<TrailVertex> m_vertices;
        D3DCOLOR m_colour = 0xffffffffu;
        BYTE m_alpha = 255;
        float m_time = 0.0f;
        float m_holdTime = 30.0f;
        float m_fadeTime = 0.0f;
        unsigned m_rows = 0;
        bool m_finished = false;
    };
}
