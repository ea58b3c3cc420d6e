// Box traces per second on the demo level technologymap and on a hall of 1,024 pillars and its
// walls, with short and long moves and boxes the size of a character and of a point, beside the
// same traces through the first version of the trace kept by the tests.
//
// With --instructions the program instead runs every category's traces once each, marking each
// category for callgrind (benchmarks/world/trace_instructions.sh reads the instructions per trace
// from there).
#include "BspWriter.h"
#include "TraceReference.h"
#include "world/BspLevel.h"

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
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
            WorldTest::AddClosedHall(hall, 2048, 512);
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

    // The demo level as the content build compiled it.
    Vandrel::BspLevel& TechnologyMap()
    {
        static Vandrel::BspLevel level;
        if (!level.IsLoaded())
        {
            const std::string path = std::string(VANDREL_BIN_DIR) + "/Data/maps/technologymap.bsp";
            std::ifstream in(path, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.empty())
                std::cerr << "cannot read " << path << " (build the content first)" << std::endl;
            level.LoadFromMemory(path.c_str(), bytes.data(), bytes.size());
        }
        return level;
    }

    // Moves of the given length in random directions, mostly level, from random points in the
    // world model's box that lie in empty leaves.
    std::vector<Move> Moves(Vandrel::BspLevel& level, float length)
    {
        const Vandrel::BspModel& world = *level.GetModel(0);
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> x(world.mins[0], world.maxs[0]), y(world.mins[1], world.maxs[1]),
            z(world.mins[2], world.maxs[2]), turn(0, 6.2831853f);
        std::vector<Move> moves;
        while (moves.size() < 4096)
        {
            const D3DXVECTOR3 start(x(random), y(random), z(random));
            const float a = turn(random);
            if (level.GetLeaf(level.FindLeaf(start))->contents != 0)
                continue;
            moves.push_back({start, D3DXVECTOR3(length * std::cos(a), length * std::sin(a), length * 0.25f * std::sin(3 * a))});
        }
        return moves;
    }

    const D3DXVECTOR3 CHARACTER_BOX(16, 16, 32), POINT_BOX(0, 0, 0);

    // The i-th trace of a category; the mix takes turns: short and long, point and character.
    struct Category
    {
        const char* name;
        float length;        // 0 for the mix
        const D3DXVECTOR3* extents;
    };
    const Category CATEGORIES[] = {
        {"character_short", 16.0f, &CHARACTER_BOX}, {"character_long", 1024.0f, &CHARACTER_BOX},
        {"point_short", 16.0f, &POINT_BOX},         {"point_long", 1024.0f, &POINT_BOX},
        {"mix", 0.0f, nullptr},
    };

    class TraceSet
    {
    public:
        TraceSet(Vandrel::BspLevel& level, const Category& c) : m_category(c)
        {
            if (c.length > 0)
                m_moves = Moves(level, c.length);
            else
            {
                m_moves = Moves(level, 16.0f);
                m_long = Moves(level, 1024.0f);
            }
        }

        void Get(size_t i, const Move*& move, const D3DXVECTOR3*& extents) const
        {
            if (m_category.length > 0)
            {
                move = &m_moves[i % m_moves.size()];
                extents = m_category.extents;
                return;
            }
            move = &(i & 1 ? m_long : m_moves)[(i >> 1) % m_moves.size()];
            extents = i & 2 ? &CHARACTER_BOX : &POINT_BOX;
        }

    private:
        const Category& m_category;
        std::vector<Move> m_moves, m_long;
    };

    // The set's traces in turn through trace(result, move, extents).
    template <typename TraceCall>
    void RunTraces(benchmark::State& state, Vandrel::BspLevel& level, const Category& c, TraceCall trace)
    {
        const TraceSet set(level, c);
        size_t i = 0;
        float blocked = 0;
        for (auto _ : state)
        {
            const Move* m;
            const D3DXVECTOR3* e;
            set.Get(i++, m, e);
            Vandrel::TraceResult tr;
            trace(tr, *m, *e);
            benchmark::DoNotOptimize(tr);
            blocked += tr.fraction < 1 ? 1 : 0;
        }
        state.SetItemsProcessed(int64_t(state.iterations()));
        state.counters["blocked"] = benchmark::Counter(blocked / float(state.iterations()));
    }

    void Traces(benchmark::State& state, Vandrel::BspLevel& (*levelOf)(), const Category& c)
    {
        Vandrel::BspLevel& level = levelOf();
        RunTraces(state, level, c, [&level](Vandrel::TraceResult& tr, const Move& m, const D3DXVECTOR3& e) {
            level.Trace(&tr, &m.start, &e, &m.move, 1, 0);
        });
    }

    // The same traces through the first version of the trace, for the speed-up in one run.
    void ReferenceTraces(benchmark::State& state, Vandrel::BspLevel& (*levelOf)(), const Category& c)
    {
        Vandrel::BspLevel& level = levelOf();
        WorldTest::TraceReference reference(level);
        const std::vector<WorldTest::FakeModel*> none;
        RunTraces(state, level, c, [&](Vandrel::TraceResult& tr, const Move& m, const D3DXVECTOR3& e) {
            reference.Trace(&tr, m.start, e, m.move, 1, 0, none.begin(), none.end());
        });
    }

    // Every trace of the set once, the only code callgrind counts.
    bool g_toggle = true;   // off for a profile of the whole run

    struct Job
    {
        const Move* move;
        const D3DXVECTOR3* extents;
    };

    // With reference set, through the first version of the trace.
    __attribute__((noinline)) float CountedTraces(Vandrel::BspLevel& level, const TraceSet& set, size_t count,
                                                  bool reference = false)
    {
        std::vector<Job> jobs(count);
        for (size_t i = 0; i < count; ++i)
            set.Get(i, jobs[i].move, jobs[i].extents);
        WorldTest::TraceReference first(level);
        const std::vector<WorldTest::FakeModel*> none;
        float sum = 0;
        if (g_toggle)
            CALLGRIND_TOGGLE_COLLECT;
        for (const Job& job : jobs)
        {
            Vandrel::TraceResult tr;
            if (reference)
                first.Trace(&tr, job.move->start, *job.extents, job.move->move, 1, 0, none.begin(), none.end());
            else
                level.Trace(&tr, &job.move->start, job.extents, &job.move->move, 1, 0);
            sum += tr.fraction;
        }
        if (g_toggle)
            CALLGRIND_TOGGLE_COLLECT;
        return sum;
    }

    const size_t COUNTED_TRACES = 16384;

    void CountInstructions()
    {
        const std::pair<const char*, Vandrel::BspLevel& (*)()> levels[] = {{"technologymap", TechnologyMap}, {"hall", Hall}};
        for (const auto& [levelName, levelOf] : levels)
            for (const Category& c : CATEGORIES)
                for (const bool reference : {false, true})
                {
                    Vandrel::BspLevel& level = levelOf();
                    const TraceSet set(level, c);
                    CountedTraces(level, set, 64, reference);   // warm
                    CALLGRIND_DUMP_STATS_AT("skip");
                    const float sum = CountedTraces(level, set, COUNTED_TRACES, reference);
                    const std::string name = std::string(reference ? "first version " : "") + levelName + "/" + c.name + "/" +
                                             std::to_string(COUNTED_TRACES);
                    CALLGRIND_DUMP_STATS_AT(name.c_str());
                    std::cout << name << " fraction sum " << sum << std::endl;
                }
    }
}

BENCHMARK_CAPTURE(Traces, technologymap_character_short, TechnologyMap, CATEGORIES[0]);
BENCHMARK_CAPTURE(Traces, technologymap_character_long, TechnologyMap, CATEGORIES[1]);
BENCHMARK_CAPTURE(Traces, technologymap_point_short, TechnologyMap, CATEGORIES[2]);
BENCHMARK_CAPTURE(Traces, technologymap_point_long, TechnologyMap, CATEGORIES[3]);
BENCHMARK_CAPTURE(Traces, technologymap_mix, TechnologyMap, CATEGORIES[4]);
BENCHMARK_CAPTURE(Traces, hall_character_short, Hall, CATEGORIES[0]);
BENCHMARK_CAPTURE(Traces, hall_character_long, Hall, CATEGORIES[1]);
BENCHMARK_CAPTURE(Traces, hall_point_short, Hall, CATEGORIES[2]);
BENCHMARK_CAPTURE(Traces, hall_point_long, Hall, CATEGORIES[3]);
BENCHMARK_CAPTURE(Traces, hall_mix, Hall, CATEGORIES[4]);
BENCHMARK_CAPTURE(ReferenceTraces, technologymap_character_short, TechnologyMap, CATEGORIES[0]);
BENCHMARK_CAPTURE(ReferenceTraces, technologymap_character_long, TechnologyMap, CATEGORIES[1]);
BENCHMARK_CAPTURE(ReferenceTraces, technologymap_point_short, TechnologyMap, CATEGORIES[2]);
BENCHMARK_CAPTURE(ReferenceTraces, technologymap_point_long, TechnologyMap, CATEGORIES[3]);
BENCHMARK_CAPTURE(ReferenceTraces, technologymap_mix, TechnologyMap, CATEGORIES[4]);
BENCHMARK_CAPTURE(ReferenceTraces, hall_character_short, Hall, CATEGORIES[0]);
BENCHMARK_CAPTURE(ReferenceTraces, hall_character_long, Hall, CATEGORIES[1]);
BENCHMARK_CAPTURE(ReferenceTraces, hall_point_short, Hall, CATEGORIES[2]);
BENCHMARK_CAPTURE(ReferenceTraces, hall_point_long, Hall, CATEGORIES[3]);
BENCHMARK_CAPTURE(ReferenceTraces, hall_mix, Hall, CATEGORIES[4]);

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--profile") == 0)
    {
        // One category's traces ten times over, for a look at where they spend their time.
        g_toggle = false;
        const Category* c = CATEGORIES;
        while (c != std::end(CATEGORIES) - 1 && std::strcmp(c->name, argv[2]) != 0)
            ++c;
        const TraceSet set(TechnologyMap(), *c);
        for (int i = 0; i < 10; ++i)
            CountedTraces(TechnologyMap(), set, COUNTED_TRACES);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--instructions") == 0)
    {
        CountInstructions();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
