// Clusters and the visible and hearable cluster sets, from the portals between clear leaves.
#pragma once

#include "BspTree.h"

#include <cstdint>
#include <vector>

namespace LevelCompiler
{
    struct Visibility
    {
        int numClusters = 0;
        std::vector<std::vector<bool>> pvs;   // pvs[a][b]: b can be seen from a
        std::vector<std::vector<bool>> phs;   // phs[a][b]: b can be heard from a
        int portalCount = 0;

        // The visibility lump: cluster count, row offsets, run-length coded rows.
        std::vector<uint8_t> Lump() const;
    };

    // Gives every clear leaf of the world its own cluster and computes which clusters can see and hear
    // each other: a cluster sees what a line through a chain of portals reaches.
    Visibility ComputeVisibility(Tree& tree);
}
