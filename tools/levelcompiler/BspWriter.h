// Lays the compiled models out as the records of a BSP version 38 file and writes it.
#pragma once

#include "BspFile.h"
#include "BspTree.h"
#include "Lighting.h"
#include "TexInfo.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace LevelCompiler
{
    using Vandrel::BspBrush;
    using Vandrel::BspBrushSide;
    using Vandrel::BspEdge;
    using Vandrel::BspFace;
    using Vandrel::BspLeaf;
    using Vandrel::BspModel;
    using Vandrel::BspNode;
    using Vandrel::BspPlane;
    using Vandrel::BspTexInfo;
    using Vandrel::BspVertex;

    class BspWriter
    {
    public:
        BspWriter(PlaneSet& planes, const TexInfoSet& texinfos, const std::vector<Brush>& brushes);

        // Emits a model's tree: nodes depth first (front child first), its faces as one range.
        void AddModel(Tree& tree, const Vec3& mins, const Vec3& maxs);

        // The faces written so far, for lighting.
        std::vector<LitFace>& Faces() { return m_lit; }

        // Builds the whole file. Raises CompileError when a count exceeds what the format holds.
        std::vector<uint8_t> Finish(const std::string& entities, const std::vector<uint8_t>& visibility,
                                    const std::vector<uint8_t>& lighting);

        size_t NodeCount() const { return m_nodes.size(); }
        size_t LeafCount() const { return m_leaves.size(); }
        size_t FaceCount() const { return m_faces.size(); }

    private:
        int EmitNode(Node* n);
        int EmitLeaf(Node* n);
        bool EmitFace(Face* f);
        int Vertex(const Vec3& p);
        int Edge(int a, int b);

        PlaneSet& m_planes;
        const TexInfoSet& m_texinfos;
        const std::vector<Brush>& m_allBrushes;

        std::vector<BspVertex> m_vertices;
        std::map<std::tuple<float, float, float>, int> m_vertexIndex;
        std::vector<BspEdge> m_edges;
        std::map<std::pair<int, int>, int> m_edgeIndex;   // unused reversible edges
        std::vector<int32_t> m_surfEdges;
        std::vector<BspNode> m_nodes;
        std::vector<BspLeaf> m_leaves;
        std::vector<std::vector<Face*>> m_leafFaceRefs;
        std::vector<uint16_t> m_leafBrushes;
        std::vector<BspFace> m_faces;
        std::vector<LitFace> m_lit;
        std::vector<BspModel> m_models;
    };
}
