// Frames of technologymap from fixed views on the GL device in an 800 x 600 window (run it under
// a display, e.g. scripts/xvfb.sh; Mesa's software renderer where there is no GPU): the frame
// time of the scene's render and present, the faces collected and drawn per frame, and the state
// changes that reached the device against those the state cache skipped.
#include "filesystem/FileSystem.h"
#include "graphics/Effect.h"
#include "graphics/Graphics.h"
#include "graphics/Texture.h"
#include "scene/BspSceneManager.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

using namespace Vandrel;

namespace
{
    struct View
    {
        const char* name;
        D3DXVECTOR3 eye, at;
    };

    const View kViews[] = {
        {"start room, east wall", {200, 320, 64}, {640, 320, 64}},
        {"start room, sky corner", {100, 100, 100}, {500, 500, 380}},
        {"arena", {1350, 1300, 64}, {1550, 1050, 64}},
        {"tower", {640, 2560, 700}, {640, 2780, 700}},
    };

    // The window, device, file system and scene, made once for every run.
    struct Stage
    {
        SDL_Window* window = nullptr;
        std::unique_ptr<FileSystem> fileSystem;
        std::unique_ptr<Graphics> graphics;
        std::unique_ptr<BspSceneManager> scene;

        bool Open()
        {
            if (!std::getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                return false;
            window = SDL_CreateWindow("scene benchmark", 0, 0, 800, 600, SDL_WINDOW_OPENGL);
            if (!window)
                return false;
            std::filesystem::current_path(VANDREL_BIN_DIR);
            fileSystem = std::make_unique<FileSystem>();
            fileSystem->AddArchive("Data");
            fileSystem->AddArchive("Data/data.qjv");
            g_FileSystem = fileSystem.get();
            DisplaySettings settings;
            std::memset(&settings, 0, sizeof settings);
            settings.width = 800, settings.height = 600, settings.refreshRate = 60, settings.bpp = 32;
            settings.gamma = 1.0f, settings.windowed = true;
            graphics = std::make_unique<Graphics>(reinterpret_cast<HWND>(window), 0, &settings);
            g_Graphics = graphics.get();
            scene = std::make_unique<BspSceneManager>();
            scene->LoadLevel("technologymap");
            return scene->IsLoaded();
        }
    };

    Stage& TheStage()
    {
        static Stage stage;
        static const bool open = stage.Open();
        (void)open;
        return stage;
    }

    void Frame(Stage& stage, const D3DXMATRIX& projection, const D3DXMATRIX& view)
    {
        stage.graphics->BeginScene();
        stage.scene->Render(projection, view);
        stage.graphics->EndScene();
        SDL_PumpEvents();
    }

    void Render(benchmark::State& state, const View& v)
    {
        Stage& stage = TheStage();
        if (!stage.scene || !stage.scene->IsLoaded())
        {
            state.SkipWithError("needs a display and the built demo content");
            return;
        }
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 up(0, 0, 1);
        D3DXMatrixLookAtRH(&view, &v.eye, &v.at, &up);
        D3DXMatrixPerspectiveFovRH(&projection, 1.0471976f, 4.0f / 3.0f, 4.0f, 6000.0f);
        Frame(stage, projection, view);   // the first frame uploads the textures

        const uint64_t requests = stage.graphics->GetStateRequests(), changes = stage.graphics->GetStateChanges();
        int64_t frames = 0;
        for (auto _ : state)
        {
            Frame(stage, projection, view);
            ++frames;
        }
        const double n = double(frames);
        const double asked = double(stage.graphics->GetStateRequests() - requests) / n;
        const double reached = double(stage.graphics->GetStateChanges() - changes) / n;
        state.counters["collected"] = stage.scene->GetOpaqueFaceCount() + stage.scene->GetTranslucentFaceCount();
        state.counters["drawn"] = stage.scene->GetFacesDrawn();
        state.counters["sky"] = stage.scene->IsSkyVisible();
        state.counters["states_reached"] = reached;
        state.counters["states_skipped"] = asked - reached;
        state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    }
}

int main(int argc, char** argv)
{
    for (const View& v : kViews)
        benchmark::RegisterBenchmark((std::string("Render/") + v.name).c_str(), Render, v)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Stage& stage = TheStage();
    stage.scene.reset();
    Cached<Texture>::Clear();
    Cached<Effect>::Clear();
    Effect::SetEffectPool(nullptr);
    Effect::SetStateManager(nullptr);
    stage.graphics.reset();
    if (stage.window)
        SDL_DestroyWindow(stage.window);
    return 0;
}
