// The entity text of a level: every block walked and asked for values of each kind.
#include "FuzzSupport.h"
#include "EntParser.h"

#include <string>

VANDREL_FUZZ_QUIET()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Vandrel::EntParser parser(text.c_str());
    for (int blocks = 0; blocks < 256 && parser.NextEntity(); ++blocks)
    {
        String name;
        parser.GetValue(&name, "classname", String("none"));
        D3DXVECTOR3 origin;
        parser.GetValue(&origin, "origin", D3DXVECTOR3(0, 0, 0));
        float angle = 0;
        parser.GetValue(&angle, "angle", 0.0f);
        int flags = 0;
        parser.GetValue(&flags, "spawnflags", 0);
        char key = 0;
        parser.GetValue(&key, "key", 'a');
        parser.GetValue(&name, "", String());
    }
    return 0;
}
