// The whole compile of a .map source into a BSP file.
#pragma once

#include "MapFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace LevelCompiler
{
    struct CompileStats
    {
        int brushes = 0;
        int models = 0;
        int nodes = 0;
        int leaves = 0;
        int faces = 0;
        int clusters = 0;
        int portals = 0;
        int lights = 0;
        size_t lightingBytes = 0;
        double seconds = 0;
    };

    struct CompileOptions
    {
        bool verbose = false;
    };

    // Compiles the text of a .map file (named `name` in messages) into the bytes of a BSP file.
    // Malformed input and leaks raise CompileError.
    std::vector<uint8_t> CompileMap(const std::string& text, const std::string& name, CompileStats* stats = nullptr,
                                    const CompileOptions& options = {});

    // The entity text as the level stores it.
    std::string EntityText(const MapFile& map, const std::vector<int>& modelOfEntity);

    // Reads `input`, writes `output` only when the compile succeeds (through a temporary file).
    void CompileFile(const std::string& input, const std::string& output, CompileStats* stats = nullptr,
                     const CompileOptions& options = {});
}
