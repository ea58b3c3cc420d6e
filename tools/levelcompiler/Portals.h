// Portals between the leaves of a tree, flooding from the entities, and filling the outside.
#pragma once

#include "BspTree.h"

#include <string>

namespace LevelCompiler
{
    // Cuts the space of the tree (its brushes' bounds and a margin) into portals between leaves.
    void MakeTreePortals(Tree& tree);

    struct FloodSource
    {
        Vec3 origin;
        std::string description;   // e.g. "info_player_start" (line 12) at (0 0 24)
    };

    struct LeakReport
    {
        bool leaked = false;
        std::string source;   // the entity that sees the void
        Vec3 point;           // a point near the opening
    };

    // Floods the empty space from the sources; reports the first source that reaches the outside.
    LeakReport FloodFromEntities(Tree& tree, const std::vector<FloodSource>& sources, int& reachedSources);

    // Every empty leaf the flood did not reach becomes solid.
    void FillOutside(Tree& tree);

    inline Node* OtherSide(const Portal* p, const Node* n) { return p->nodes[0] == n ? p->nodes[1] : p->nodes[0]; }
    inline int SideOf(const Portal* p, const Node* n) { return p->nodes[0] == n ? 0 : 1; }
}
