// Small levels and stand-in objects shared by the world tests.
#pragma once

#include "BspWriter.h"
#include "world/BspLevel.h"
#include "world/BspLink.h"

#include <vector>

namespace WorldTest
{
    using TestBsp::Box;

    // A closed room 512 x 512 x 256 (inside x, y in [-256, 256], z in [0, 256]), walls 16 thick,
    // with a ledge 24 high (x in [128, 256], y in [-256, 0]) and a pillar (x in [-64, 0],
    // y in [64, 128]). Brush model *1 is a solid box, *2 a trigger box, *3 a box on a plinth
    // (two brushes).
    inline TestBsp::BoxLevel RoomLevel()
    {
        TestBsp::BoxLevel level;
        level.AddWorldBrush({{-272, -272, -16}, {272, 272, 0}});       // floor
        level.AddWorldBrush({{-272, -272, 256}, {272, 272, 272}});     // ceiling
        level.AddWorldBrush({{-272, -272, 0}, {-256, 272, 256}});      // wall -x
        level.AddWorldBrush({{256, -272, 0}, {272, 272, 256}});        // wall +x
        level.AddWorldBrush({{-256, -272, 0}, {256, -256, 256}});      // wall -y
        level.AddWorldBrush({{-256, 256, 0}, {256, 272, 256}});        // wall +y
        level.AddWorldBrush({{128, -256, 0}, {256, 0, 24}});           // ledge
        level.AddWorldBrush({{-64, 64, 0}, {0, 128, 256}});            // pillar
        level.AddBrushModel({{{-200, -200, 0}, {-168, -168, 64}}});
        level.AddBrushModel({{{0, -200, 0}, {32, -100, 64}}});
        level.AddBrushModel({{{100, 100, 0}, {140, 140, 8}}, {{110, 110, 8}, {130, 130, 40}}});
        return level;
    }

    // Below z = 0 solid (leaf 3, no cluster); above it cluster 0 (A) for x < 0, 1 (B) for x in
    // [0, 100), 2 (C) from x = 100. A cannot see C, B cannot hear C.
    inline TestBsp::Writer ThreeRooms(bool withVisibility = true)
    {
        TestBsp::Writer w;
        w.planes = {{{0, 0, 1}, 0, 2}, {{1, 0, 0}, 0, 0}, {{1, 0, 0}, 100, 0}};
        w.nodes = {{0, {1, -4}, {}, {}, 0, 0}, {1, {2, -1}, {}, {}, 0, 0}, {2, {-3, -2}, {}, {}, 0, 0}};
        w.leaves.resize(4);
        for (int i = 0; i < 3; ++i)
            w.leaves[i].cluster = int16_t(i);
        w.leaves[3].contents = 1;
        w.leaves[3].cluster = -1;
        w.models = {TestBsp::Model{}};
        if (withVisibility)
        {
            const std::vector<std::vector<bool>> visible = {{true, true, false}, {true, true, true}, {false, true, true}};
            const std::vector<std::vector<bool>> audible = {{true, true, true}, {true, true, false}, {true, true, true}};
            w.visibility = TestBsp::CodeVisibility(visible, audible);
        }
        return w;
    }

    inline std::vector<uint8_t> RoomBytes() { return RoomLevel().Build().Write(); }

    // Floor, ceiling and walls 16 thick round the inside x, y in [-half, half], z in [0, height].
    inline void AddClosedHall(TestBsp::BoxLevel& level, float half, float height)
    {
        const float out = half + 16;
        level.AddWorldBrush({{-out, -out, -16}, {out, out, 0}});
        level.AddWorldBrush({{-out, -out, height}, {out, out, height + 16}});
        level.AddWorldBrush({{-out, -out, 0}, {-half, out, height}});
        level.AddWorldBrush({{half, -out, 0}, {out, out, height}});
        level.AddWorldBrush({{-half, -out, 0}, {half, -half, height}});
        level.AddWorldBrush({{-half, half, 0}, {half, out, height}});
    }

    inline void LoadBytes(Vandrel::BspLevel& level, const std::vector<uint8_t>& bytes, const char* name = "maps/test.bsp")
    {
        level.LoadFromMemory(name, bytes.data(), bytes.size());
    }

    // A placed model as the level sees it.
    struct FakeModel
    {
        D3DXVECTOR3 position{0, 0, 0};
        D3DXVECTOR3 extents{0, 0, 0};
        D3DXVECTOR3 centreOffset{0, 0, 0};
        int id = 0;
        int collisionType = 0;
        int brushModel = -1;
        Vandrel::BspLink link;

        const D3DXVECTOR3* GetPosition() { return &position; }
        const D3DXVECTOR3* GetExtents() { return &extents; }
        D3DXVECTOR3 GetBoxMin() { return position - extents; }
        D3DXVECTOR3 GetBoxMax() { return position + extents; }
        const D3DXVECTOR3& GetCentreOffset() { return centreOffset; }
        int GetId() { return id; }
        int GetCollisionType() { return collisionType; }
        int GetBrushModel() { return brushModel; }
        int* GetClusters() { return link.GetClusters(); }
    };

    // The reported pointer of a stand-in model; the tests only compare it.
    inline Vandrel::IModel* TraceHit(FakeModel* m) { return reinterpret_cast<Vandrel::IModel*>(m); }

    // A brush model placed where the level put it, as model creation does.
    inline FakeModel BrushModel(const Vandrel::BspLevel& level, int number, int collisionType, int id)
    {
        const Vandrel::BspModel* m = level.GetModel(number);
        FakeModel model;
        model.brushModel = number;
        model.collisionType = collisionType;
        model.id = id;
        model.centreOffset = (D3DXVECTOR3(m->mins) + D3DXVECTOR3(m->maxs)) * 0.5f;
        model.position = model.centreOffset;
        model.extents = (D3DXVECTOR3(m->maxs) - D3DXVECTOR3(m->mins)) * 0.5f;
        return model;
    }

    struct FakeParticles
    {
        D3DXVECTOR3 position{0, 0, 0};
        float radius = 0;
        Vandrel::BspLink link;

        D3DXVECTOR3 GetPosition() { return position; }
        float GetRadius() { return radius; }
        int* GetClusters() { return link.GetClusters(); }
    };
}
