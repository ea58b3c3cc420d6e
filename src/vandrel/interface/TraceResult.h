// The result of a box trace through the level and its models. The game allocates it on its side
// of the engine interface, so the field order and widths are fixed.
#pragma once

#include <cstdint>

namespace Vandrel
{
    struct IModel;

    enum TraceKind : int32_t
    {
        TRACE_FREE = 0,          // the box was free at the start
        TRACE_STARTSOLID = 1,    // the box started inside a solid
        TRACE_ALLSOLID = 3,      // the box stayed inside a solid for the whole move
    };

    struct TraceResult
    {
        float fraction;     // part of the move completed: 1 when nothing blocked it
        float normal[3];    // blocking plane's normal, pointing out of the solid
        float d;            // blocking plane's constant: normal . p + d = 0 on the plane
        int32_t contents;   // contents of the blocking world brush
        int32_t kind;       // a TraceKind
        IModel* hits[4];    // the blocking model first, then the triggers touched; null after
    };
}
