// "Data/AttackData.ini" and "Data/AttackMotion.ini": the input loaded as each, then the tables used
// as the game uses them after loading.
#include "FuzzSupport.h"
#include "AttackData.h"
#include "CommandMotion.h"
#include "core/GameGlobals.h"

#include <string>

VANDREL_FUZZ_QUIET()

// No engine is bound: the library's allocations (its own operators, linked in as the library links
// them) come from the run-time heap, as before start-up.
Vandrel::IEngine* g_Engine = nullptr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = VandrelFuzz::WriteTempFile(data, size, ".ini");
    LoadAttackData(path.c_str());
    BuildPredecessors();
    LoadAttackMotions(path.c_str());
    for (int category = 0; category < 8; ++category)
    {
        AttackId attack;
        for (int n = 0; n < 4; ++n)
            GetAttackOfCategory(category, n, attack);
    }
    FreeAttackMotions();
    FreeAttackData();
    return 0;
}
