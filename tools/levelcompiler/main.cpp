// levelcompiler: compiles a .map level source into a BSP file the engine loads.
#include "Compiler.h"

#include <cstring>
#include <iostream>

// Returns 0 on success, 1 when compiling throws a std::exception and 2 for bad arguments, so
// calling scripts can tell them apart.
int main(int argc, char** argv)
{
    LevelCompiler::CompileOptions options;
    const char* input = nullptr;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        // The flag may stand anywhere; other arguments fill input, then output. A third path
        // clears input and ends the loop, which leads to the usage message.
        if (std::strcmp(argv[i], "-v") == 0) options.verbose = true;
        else if (!input) input = argv[i];
        else if (!output) output = argv[i];
        else input = nullptr, i = argc;
    }
    if (!input || !output)
    {
        std::cerr << "usage: levelcompiler [-v] input.map output.bsp\n";
        return 2;
    }
    try
    {
        LevelCompiler::CompileStats stats;
        LevelCompiler::CompileFile(input, output, &stats, options);
        // Reached only if CompileFile did not throw, so a failed compile prints no statistics and
        // reports on the error stream instead.
        std::cout << output << ": " << stats.brushes << " brushes, " << stats.models << " models, " << stats.nodes
                  << " nodes, " << stats.leaves << " leaves, " << stats.faces << " faces, " << stats.clusters
                  << " clusters, " << stats.portals << " portals, " << stats.lights << " lights, "
                  << stats.lightingBytes << " lightmap bytes, " << stats.seconds << " s\n";
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
}
