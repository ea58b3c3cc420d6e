// An effect file: parsed as the effect loader parses it, then every pass's states walked.
#include "FuzzSupport.h"
#include "d3dx/EffectSource.h"

#include <string>

VANDREL_FUZZ_QUIET()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        const EffectSource::File file = EffectSource::Parse(text, "fuzz.fx");
        size_t values = 0;
        for (const EffectSource::Parameter& p : file.parameters)
            values += size_t(p.ValueCount());
        for (const EffectSource::Technique& t : file.techniques)
            for (const EffectSource::Pass& pass : t.passes)
                values += pass.states.size();
        (void)values;
    }
    catch (const EffectSource::ParseError&)
    {
    }
    return 0;
}
