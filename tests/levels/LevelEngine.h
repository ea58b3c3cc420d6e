// The fake engine of the game's tests on a real demo level: the level compiled from
// content/maps/<name>.map by the level compiler, its brush models where the level has them, and
// every trace run by the engine's own level code through the level and the live models.
#pragma once

#include "Compiler.h"
#include "FakeEngine.h"

#include "world/BspLevel.h"
#include "world/LevelObjects.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace LevelPhysics
{
    // A model of the game as the engine's level traces it.
    struct TracedModel
    {
        FakeModel* model;
        int brush;
        D3DXVECTOR3 centreOffset;
        int clusters[8] = {-1};

        const D3DXVECTOR3* GetPosition() { return model->GetPosition(); }
        const D3DXVECTOR3* GetExtents() { return model->GetExtents(); }
        D3DXVECTOR3 GetBoxMin() { return model->Mins(); }
        D3DXVECTOR3 GetBoxMax() { return model->Maxs(); }
        const D3DXVECTOR3& GetCentreOffset() { return centreOffset; }
        int GetId() { return model->GetId(); }
        int GetCollisionType() { return model->GetCollisionType(); }
        int GetBrushModel() { return brush; }
        int* GetClusters() { return clusters; }
    };
    inline Vandrel::IModel* TraceHit(TracedModel* traced) { return traced->model; }

    // The fake engine with a real level: brush models where the level has them, traces through it.
    class LevelEngine : public FakeEngine
    {
    public:
        explicit LevelEngine(const std::string& map)
        {
            const std::string path = std::string(VANDREL_SOURCE_DIR) + "/content/maps/" + map + ".map";
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            const std::vector<uint8_t> bytes = LevelCompiler::CompileMap(text.str(), path, nullptr);
            level.LoadFromMemory(("maps/" + map + ".bsp").c_str(), bytes.data(), bytes.size());
            for (int i = 1; i < level.GetModelCount(); ++i)
            {
                BrushModel& brush = brushModels[i];
                const int sides = level.GetBrushModelPlanes(i, nullptr, 0, &brush.origin, &brush.mins, &brush.maxs);
                brush.planes.resize(size_t(sides));
                level.GetBrushModelPlanes(i, brush.planes.data(), sides, nullptr, nullptr, nullptr);
            }
        }

        void Trace(Vandrel::TraceResult* result, const D3DXVECTOR3* start, const D3DXVECTOR3* extents,
                   const D3DXVECTOR3* move, unsigned ignoreFirst, unsigned ignoreLast) override
        {
            std::vector<TracedModel> traced;
            for (FakeModel* m : LiveModels())
            {
                const std::string& name = m->Name();
                const int brush = name.size() > 1 && name[0] == '*' ? std::atoi(name.c_str() + 1) : -1;
                D3DXVECTOR3 offset(0, 0, 0);
                if (brush > 0)
                    offset = (brushModels[brush].mins + brushModels[brush].maxs) / 2.0f;
                traced.push_back(TracedModel{m, brush, offset});
            }
            std::vector<TracedModel*> list;
            for (TracedModel& t : traced)
                list.push_back(&t);
            level.Trace(result, start, extents, move, ignoreFirst, ignoreLast, list.begin(), list.end());
        }

        Vandrel::BspLevel level;
    };

}
