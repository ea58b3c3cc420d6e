// Reads AnimationSet data objects into keyframed animation sets.
#pragma once

#include "XDocument.h"

#include "../anim/KeyframedAnimationSet.h"

namespace platform::xfile
{
    // Throws XFileError for anything malformed.
    std::vector<anim::Animation> ReadAnimationSet(const Object& set, double ticksPerSecond);
}
