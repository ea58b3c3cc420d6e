// Timed debug drawing in the 3D scene: coloured points and lines and white oriented boxes, each
// kept for its own lifetime. DrawBox also draws a single box at once.
#pragma once

#include "graphics/ColourVertex.h"
#include "graphics/ComRef.h"
#include "graphics/Graphics.h"
#include "interface/OrientedBox.h"

#include <vector>

namespace Vandrel
{
    class PrimitiveTool : public Graphics::Observer
    {
    public:
        PrimitiveTool();
        ~PrimitiveTool() override;
        PrimitiveTool(const PrimitiveTool&) = delete;
        PrimitiveTool& operator=(const PrimitiveTool&) = delete;

        void AddLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, D3DCOLOR colour, float lifetime);
        void AddPoint(const D3DXVECTOR3& position, D3DCOLOR colour, float lifetime);
        // Boxes are always drawn white; the colour is not used.
        void AddBox(const D3DXVECTOR3& centre, const D3DXVECTOR3 axes[3], const D3DXVECTOR3& extents, D3DCOLOR colour,
                    float lifetime);

        // Ages every primitive by dt seconds and drops those whose time ran out.
        void Update(float dt);
        void Draw();

        // One white box, world transform left at its centre.
        static void DrawBox(const D3DXVECTOR3* centre, const D3DXVECTOR3* axes, const D3DXVECTOR3* extents);

        void OnLostDevice() override;
        void OnResetDevice() override;

    private:
        template <typename Item>
        static void Expire(std::vector<Item>& items, std::vector<float>& lifetimes, float dt);
        ComRef<IDirect3DStateBlock9> RecordStates();

        std::vector<ColourVertex> m_lines;
        std::vector<ColourVertex> m_points;
        std::vector<OrientedBox> m_boxes;
        std::vector<float> m_lineLifetimes;
        std::vector<float> m_pointLifetimes;
        std::vector<float> m_boxLifetimes;
        ComRef<IDirect3DStateBlock9> m_drawStates;
        ComRef<IDirect3DStateBlock9> m_savedStates;
        ComRef<IDirect3DDevice9> m_device;
    };

    extern PrimitiveTool* g_PrimitiveTool;
}
