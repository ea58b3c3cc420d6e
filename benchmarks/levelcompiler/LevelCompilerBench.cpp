// Whole compiles of the demo levels, from the .map text to the BSP file's bytes.
#include "Compiler.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace
{
    // The map text is read before the loop, so disk time is not measured; the copy made by
    // text.str() is.
    void CompileDemo(benchmark::State& state, const char* name)
    {
        std::string path = std::string(VANDREL_SOURCE_DIR) + "/content/maps/" + name + ".map";
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        for (auto _ : state)
        {
            std::vector<uint8_t> bytes = LevelCompiler::CompileMap(text.str(), path);
            // Keeps the optimizer from dropping a result that is not used otherwise.
            benchmark::DoNotOptimize(bytes.data());
        }
    }
}

// The second argument becomes part of the reported name, as in CompileDemo/newmap.
BENCHMARK_CAPTURE(CompileDemo, newmap, "newmap")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompileDemo, tutorial, "tutorial")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompileDemo, technologymap, "technologymap")->Unit(benchmark::kMillisecond);
