// A text .x model: the document parsed, then every mesh and animation set read as the hierarchy
// loader reads them, frames and their children included.
#include "FuzzSupport.h"
#include "xfile/XAnimationReader.h"
#include "xfile/XMeshReader.h"

#include <stdexcept>
#include <string_view>

VANDREL_FUZZ_QUIET()

namespace
{
    using platform::xfile::Object;

    bool Is(const Object& object, const char* name) { return object.tmpl && object.tmpl->name == name; }

    void Walk(const Object& object, int depth)
    {
        if (depth > 64)
            return;
        try
        {
            if (Is(object, "Mesh"))
                platform::xfile::ReadMesh(object);
            else if (Is(object, "AnimationSet"))
                platform::xfile::ReadAnimationSet(object, 4800.0);
        }
        catch (const platform::xfile::XFileError&)
        {
        }
        for (const platform::xfile::Child& child : object.children)
            if (child.object && !child.IsReference())
                Walk(*child.object, depth + 1);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try
    {
        const platform::xfile::Document document(std::string_view(reinterpret_cast<const char*>(data), size));
        for (const Object* object : document.TopLevel())
            Walk(*object, 0);
    }
    catch (const platform::xfile::XFileError&)
    {
    }
    return 0;
}
