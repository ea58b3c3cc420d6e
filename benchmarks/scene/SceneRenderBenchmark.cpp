// Frames of technologymap from fixed views on the GL device in an 800 x 600 window (run it under
// a display, e.g. scripts/xvfb.sh; Mesa's software renderer where there is no GPU): the frame
// time of the scene's render and present, the faces collected and drawn per frame, and the state
// changes that reached the device against those the state cache skipped.
#include "SceneStage.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <string>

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
    using Stage = BenchmarkSupport::SceneStage;

    Stage& TheStage()
    {
        static Stage stage;
        static const bool open = stage.Open("scene benchmark");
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
        if (!stage.IsOpen())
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
    TheStage().Close();
    return 0;
}
