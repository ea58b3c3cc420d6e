// The states a pass of an effect may assign: their names in the effect language, what they set
// on the device and the values they take.
#pragma once

#include "EffectSource.h"

#include "platform/d3d9.h"

#include <string>

namespace EffectStates
{
    enum class Target
    {
        Render,        // a render state
        Stage,         // a texture-stage state, indexed by stage
        Sampler,       // a sampler state, indexed by sampler
        Texture,       // the texture of a stage: a texture parameter
        VertexShader,  // GLSL source or NULL
        PixelShader,
    };

    struct Info
    {
        Target target;
        DWORD number;   // the state's number (render, stage or sampler state)
        int values;     // which values it takes (inside the table)
    };

    // The state of that name (without regard to case); false when there is none.
    bool Find(const std::string& name, Info& info);

    // The device value of a state assignment of a Render, Stage or Sampler state; false with the
    // reason when the value does not fit the state.
    bool Value(const Info& info, const EffectSource::StateAssignment& assignment, DWORD& value, std::string& error);
}
