// Box traces per second on a hall of 1,024 pillars and its walls, with short and long moves and
// boxes the size of a character and of a point.
#include "BspWriter.h"
#include "world/BspLevel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    struct Move
    {
        D3DXVECTOR3 start, move;
    };

    Vandrel::BspLevel& Hall()
    {
        static Vandrel::BspLevel level;
        if (!level.IsLoaded())
        {
            TestBsp::BoxLevel hall;
            hall.AddWorldBrush({{-2064, -2064, -16}, {2064, 2064, 0}});
            hall.AddWorldBrush({{-2064, -2064, 512}, {2064, 2064, 528}});
            hall.AddWorldBrush({{-2064, -2064, 0}, {-2048, 2064, 512}});
            hall.AddWorldBrush({{2048, -2064, 0}, {2064, 2064, 512}});
            hall.AddWorldBrush({{-2048, -2064, 0}, {2048, -2048, 512}});
            hall.AddWorldBrush({{-2048, 2048, 0}, {2048, 2064, 512}});
            // 32 x 32 pillars of varied height on a 128-unit grid.
            for (int i = 0; i < 32; ++i)
                for (int j = 0; j < 32; ++j)
                {
                    const float x = -1984.0f + 128.0f * i, y = -1984.0f + 128.0f * j;
                    const float h = 32.0f + 16.0f * float((i * 7 + j * 13) % 24);
                    hall.AddWorldBrush({{x - 16, y - 16, 0}, {x + 16, y + 16, h}});
                }
            const auto bytes = hall.Build().Write();
            level.LoadFromMemory("maps/hall.bsp", bytes.data(), bytes.size());
        }
        return level;
    }

    std::vector<Move> Moves(float length)
    {
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> place(-2000, 2000), height(40, 470), turn(0, 6.2831853f);
        std::vector<Move> moves;
        for (int i = 0; i < 4096; ++i)
        {
            const float a = turn(random);
            moves.push_back({D3DXVECTOR3(place(random), place(random), height(random)),
                             D3DXVECTOR3(length * std::cos(a), length * std::sin(a), length * 0.25f * std::sin(3 * a))});
        }
        return moves;
    }

    void Traces(benchmark::State& state, float length, D3DXVECTOR3 extents)
    {
        Vandrel::BspLevel& level = Hall();
        const std::vector<Move> moves = Moves(length);
        size_t i = 0;
        float blocked = 0;
        for (auto _ : state)
        {
            const Move& m = moves[i++ % moves.size()];
            Vandrel::TraceResult tr;
            level.Trace(&tr, &m.start, &extents, &m.move, 1, 0);
            benchmark::DoNotOptimize(tr);
            blocked += tr.fraction < 1 ? 1 : 0;
        }
        state.SetItemsProcessed(int64_t(state.iterations()));
        state.counters["blocked"] = benchmark::Counter(blocked / float(state.iterations()));
        state.counters["brushes"] = level.GetBrushCount() - 1;
    }

    const D3DXVECTOR3 CHARACTER_BOX(16, 16, 32), POINT_BOX(0, 0, 0);
}

BENCHMARK_CAPTURE(Traces, character_short, 16.0f, CHARACTER_BOX);
BENCHMARK_CAPTURE(Traces, character_long, 1024.0f, CHARACTER_BOX);
BENCHMARK_CAPTURE(Traces, point_short, 16.0f, POINT_BOX);
BENCHMARK_CAPTURE(Traces, point_long, 1024.0f, POINT_BOX);

// The mix: half short, half long, half character, half point.
static void TraceMix(benchmark::State& state)
{
    Vandrel::BspLevel& level = Hall();
    const std::vector<Move> shortMoves = Moves(16), longMoves = Moves(1024);
    size_t i = 0;
    for (auto _ : state)
    {
        const Move& m = (i & 1 ? longMoves : shortMoves)[(i >> 1) % shortMoves.size()];
        const D3DXVECTOR3& e = i & 2 ? CHARACTER_BOX : POINT_BOX;
        ++i;
        Vandrel::TraceResult tr;
        level.Trace(&tr, &m.start, &e, &m.move, 1, 0);
        benchmark::DoNotOptimize(tr);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(TraceMix);
