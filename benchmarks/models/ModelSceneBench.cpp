// Twelve characters in the start room of technologymap on the GL device in an 800 x 600 window
// (run it under a display, e.g. scripts/xvfb.sh; Mesa's software renderer where there is no GPU):
// the fixed step's share of them (relinking every model into the level, then each one's SetTime)
// and the frame with and without them (the scene's render and present).
#include "../scene/SceneStage.h"
#include "models/Model.h"
#include "models/ModelData.h"
#include "particles/ParticleSystem.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Vandrel;

namespace
{
    const char* const kCharacters[] = {"male", "mainfem", "grunt", "big_boss"};
    const char* const kMoves[] = {"run", "idle", "kick3", "punch2"};

    // The level, and the game's camera in the middle of the start room looking along the twelve.
    struct Stage : BenchmarkSupport::SceneStage
    {
        D3DXMATRIX view, projection;

        bool Open()
        {
            const D3DXVECTOR3 eye(150, 320, 60), at(400, 320, 32), up(0, 0, 1);
            D3DXMatrixLookAtRH(&view, &eye, &at, &up);
            D3DXMatrixPerspectiveFovRH(&projection, 1.0471976f, 4.0f / 3.0f, 4.0f, 6000.0f);
            return SceneStage::Open("model benchmark");
        }
    };

    Stage& TheStage()
    {
        static Stage stage;
        static const bool open = stage.Open();
        (void)open;
        return stage;
    }

    // Four kinds of character in three rows, each on its own move, facing the camera.
    std::vector<std::unique_ptr<Model>> TwelveCharacters()
    {
        std::vector<std::unique_ptr<Model>> models;
        for (int i = 0; i < 12; ++i)
        {
            auto model = std::make_unique<Model>(kCharacters[i % 4], i);
            model->SetPosition(D3DXVECTOR3(300.0f + float(i / 4) * 60.0f, 230.0f + float(i % 4) * 60.0f, 32.0f));
            model->SetForward(D3DXVECTOR3(-1, 0, 0));
            model->SetTrackAnimation(0, kMoves[i % 4]);
            model->SetTrackWeight(0, 1.0f);
            model->SetTrackSpeed(0, 1.0f);
            model->SetTrackEnable(0, true);
            model->SetTime(0.1 * i);
            models.push_back(std::move(model));
        }
        return models;
    }

    void Step(Stage& stage, const std::vector<std::unique_ptr<Model>>& models)
    {
        stage.scene->GetLevel().LinkObjects(AutoList<Model>::Begin(), AutoList<Model>::End(), ParticleSystem::Begin(),
                                            ParticleSystem::End());
        for (const auto& model : models)
            model->SetTime(model->GetTime() + 0.01);
    }

    void DrawFrame(Stage& stage)
    {
        stage.graphics->BeginScene();
        stage.scene->Render(stage.projection, stage.view);
        stage.graphics->EndScene();
        SDL_PumpEvents();
    }

    bool Ready(benchmark::State& state)
    {
        Stage& stage = TheStage();
        if (stage.IsOpen())
            return true;
        state.SkipWithError("needs a display and the built demo content");
        return false;
    }
}

static void BM_FixedStepTwelveCharacters(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Stage& stage = TheStage();
    const auto models = TwelveCharacters();
    for (auto _ : state)
        Step(stage, models);
    state.counters["models"] = double(models.size());
}
BENCHMARK(BM_FixedStepTwelveCharacters)->Unit(benchmark::kMicrosecond);

// Argument 0: the level alone; 12: the twelve characters in it, stepped between frames.
static void BM_FrameOnMesa(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Stage& stage = TheStage();
    std::vector<std::unique_ptr<Model>> models;
    if (state.range(0) > 0)
        models = TwelveCharacters();
    Step(stage, models);
    DrawFrame(stage);   // the first frame uploads the textures
    int64_t frames = 0;
    for (auto _ : state)
    {
        Step(stage, models);
        DrawFrame(stage);
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameOnMesa)->Arg(0)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Cached<ModelData>::Clear();
    TheStage().Close();
    return 0;
}
