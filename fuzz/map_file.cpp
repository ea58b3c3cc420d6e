// The level compiler's .map reader: the text parsed, then every entity's keys read as the compiler
// reads them.
#include "FuzzSupport.h"
#include "MapFile.h"

#include <string>

VANDREL_FUZZ_QUIET()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        const LevelCompiler::MapFile map = LevelCompiler::ParseMap(text, "fuzz.map");
        for (const LevelCompiler::MapEntity& entity : map.entities)
        {
            LevelCompiler::Vec3 v;
            entity.VectorValue("origin", v);
            entity.ClassName();
            map.Where(entity.line);
        }
    }
    catch (const LevelCompiler::CompileError&)
    {
    }
    return 0;
}
