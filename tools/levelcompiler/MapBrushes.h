// Whole brushes from the .map source: planes, windings, textures and contents, checked for sense.
#pragma once

#include "BspTree.h"
#include "MapFile.h"
#include "TexInfo.h"

#include <vector>

namespace LevelCompiler
{
    // Builds every brush of every entity, in source order; brushEntity[i] names the entity of brush i.
    // A brush that is not closed or not convex, or a face with a degenerate plane, raises CompileError.
    std::vector<Brush> BuildBrushes(const MapFile& map, PlaneSet& planes, TexInfoSet& texinfos,
                                    std::vector<int>& brushEntity);

    // Adds the axial planes of the brush's bounds that it lacks, so that box traces stop cleanly at
    // sloped faces.
    void AddBevels(Brush& brush, PlaneSet& planes);
}
