// Faces of a tree: the portals between solid and empty leaves, textured by the brush side they lie on.
#pragma once

#include "BspTree.h"
#include "TexInfo.h"

namespace LevelCompiler
{
    // Makes a face on every portal between an opaque and a clear leaf, seen from the clear side.
    void MakeFaces(Tree& tree, const std::vector<Brush>& brushes, const TexInfoSet& texinfos);

    // Joins neighbouring faces of one node with the same texture info where the result stays convex.
    void MergeFaces(Tree& tree, const PlaneSet& planes);

    // Cuts faces whose texture extent exceeds the size (in texels) so that their lightmaps stay small.
    void SubdivideFaces(Tree& tree, const TexInfoSet& texinfos, double size = 240.0);

    // The final pieces of a face.
    void CollectFragments(Face* f, std::vector<Face*>& out);
}
