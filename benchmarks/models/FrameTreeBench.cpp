// The engine's frame tree over a long chain of sibling frames: a model instance's clone of the
// loaded tree, its matrix update, a bone lookup that reaches the last frame, and the deletion.
// None of these walks recurses along siblings, so each grows with the number of frames.
#include "models/Frame.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace Vandrel;

namespace
{
    // A loader tree: Root with the children F0 .. F(count - 1).
    std::unique_ptr<Frame> Chain(int64_t count)
    {
        auto root = std::make_unique<Frame>("Root");
        D3DXFRAME** tail = &root->pFrameFirstChild;
        for (int64_t i = 0; i < count; ++i)
        {
            Frame* frame = new Frame(("F" + std::to_string(i)).c_str());
            *tail = frame;
            tail = &frame->pFrameSibling;
        }
        return root;
    }
}

static void BM_CloneUpdateFindDelete(benchmark::State& state)
{
    const std::unique_ptr<Frame> loaded = Chain(state.range(0));
    const String last = ("F" + std::to_string(state.range(0) - 1)).c_str();
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    for (auto _ : state)
    {
        auto clone = std::make_unique<Frame>(*loaded, true);
        clone->UpdateMatrices(&world);
        benchmark::DoNotOptimize(clone->Find(last));
    }
    state.counters["frames"] = double(state.range(0) + 1);
}
BENCHMARK(BM_CloneUpdateFindDelete)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
