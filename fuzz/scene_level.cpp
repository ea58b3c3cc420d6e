// A level file through the scene manager: its vertices, lightmaps and extents, the normal maps of
// its texture names and the sky its entities name built on the recording device, then a few
// frames drawn from points of the level and the light below them looked up.
#include "FuzzSupport.h"
#include "engine_scene.h"

#include "graphics/Texture.h"

#include <cmath>
#include <exception>

VANDREL_FUZZ_QUIET()

namespace
{
    float Finite(float v) { return std::isfinite(v) && std::fabs(v) < 1e6f ? v : 0.0f; }

    // Frames from cameras at the centres of the first brush models, looking along each axis, and
    // the light below each and below a point from the input's last bytes.
    void Look(VandrelFuzz::EngineScene& world, Vandrel::BspSceneManager& scene, const uint8_t* data, size_t size)
    {
        VandrelFuzz::Tail tail(data, size);
        Vandrel::BspLevel& level = scene.GetLevel();
        D3DXMATRIX projection;
        D3DXMatrixPerspectiveFovRH(&projection, 1.5707964f, 4.0f / 3.0f, 4.0f, 6000.0f);
        for (int m = 0; m < level.GetModelCount() && m < 3; ++m)
        {
            const Vandrel::BspModel* model = level.GetModel(m);
            const D3DXVECTOR3 eye(Finite((model->mins[0] + model->maxs[0]) / 2), Finite((model->mins[1] + model->maxs[1]) / 2),
                                  Finite((model->mins[2] + model->maxs[2]) / 2));
            const D3DXVECTOR3 up(0, 0, 1);
            const int turn = tail.Take<uint8_t>() % 4;
            const D3DXVECTOR3 at = eye + D3DXVECTOR3(turn == 0 ? 64.0f : turn == 1 ? -64.0f : 0.0f,
                                                     turn == 2 ? 64.0f : turn == 3 ? -64.0f : 0.0f, -8.0f);
            D3DXMATRIX view;
            D3DXMatrixLookAtRH(&view, &eye, &at, &up);
            scene.SetTint(tail.Take<uint32_t>());
            world.Graphics().BeginScene();
            scene.Render(projection, view);
            world.Graphics().EndScene();
            D3DXVECTOR4 colour(0, 0, 0, 0);
            scene.LightPoint(&colour, eye);
            D3DXMATRIX placed;
            D3DXMatrixIdentity(&placed);
            scene.DrawBrushModel(m, &placed);
        }
        // A point from the input's last bytes, anywhere (infinite and NaN included).
        D3DXVECTOR4 colour(0, 0, 0, 0);
        scene.LightPoint(&colour, D3DXVECTOR3(tail.Take<float>(), tail.Take<float>(), tail.Take<float>()));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VandrelFuzz::EngineScene& world = VandrelFuzz::EngineScene::Get();
    world.WriteFile("maps/fuzz.bsp", data, size);
    {
        // A scene manager of the input's own: what it built goes with it.
        Vandrel::BspSceneManager scene;
        Vandrel::g_SceneManager = &scene;
        try
        {
            scene.LoadLevel("fuzz");
        }
        catch (const std::exception&)
        {
        }
        if (scene.IsLoaded())
            Look(world, scene, data, size);
        Vandrel::g_SceneManager = nullptr;
    }
    VandrelFuzz::EngineScene::Purge();
    return 0;
}

