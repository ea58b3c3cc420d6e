// Lays the compiled models out as the records of a BSP version 38 file and writes it.
#pragma once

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
#pragma pack(push, 1)
    struct FilePlane { float normal[3]; float dist; int32_t type; };
    struct FileVertex { float x, y, z; };
    struct FileNode { int32_t plane; int32_t children[2]; int16_t mins[3]; int16_t maxs[3]; uint16_t firstFace; uint16_t numFaces; };
    struct FileTexInfo { float vecs[2][4]; int32_t flags; int32_t value; char texture[32]; int32_t next; };
    struct FileFace { uint16_t plane; int16_t side; int32_t firstEdge; uint16_t numEdges; int16_t texInfo; uint8_t styles[4]; int32_t lightOffset; };
    struct FileLeaf { int32_t contents; int16_t cluster; int16_t area; int16_t mins[3]; int16_t maxs[3]; uint16_t firstLeafFace; uint16_t numLeafFaces; uint16_t firstLeafBrush; uint16_t numLeafBrushes; };
    struct FileEdge { uint16_t v[2]; };
    struct FileModel { float mins[3]; float maxs[3]; float origin[3]; int32_t headNode; int32_t firstFace; int32_t numFaces; };
    struct FileBrush { int32_t firstSide; int32_t numSides; int32_t contents; };
    struct FileBrushSide { uint16_t plane; int16_t texInfo; };
#pragma pack(pop)
    static_assert(sizeof(FilePlane) == 20 && sizeof(FileNode) == 28 && sizeof(FileTexInfo) == 76 &&
                  sizeof(FileFace) == 20 && sizeof(FileLeaf) == 28 && sizeof(FileModel) == 48 &&
                  sizeof(FileBrush) == 12 && sizeof(FileBrushSide) == 4);

    constexpr int32_t kBspId = 0x50534249;   // "IBSP"
    constexpr int32_t kBspVersion = 38;
    constexpr int kLumpCount = 19;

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

        std::vector<FileVertex> m_vertices;
        std::map<std::tuple<float, float, float>, int> m_vertexIndex;
        std::vector<FileEdge> m_edges;
        std::map<std::pair<int, int>, int> m_edgeIndex;   // unused reversible edges
        std::vector<int32_t> m_surfEdges;
        std::vector<FileNode> m_nodes;
        std::vector<FileLeaf> m_leaves;
        std::vector<std::vector<Face*>> m_leafFaceRefs;
        std::vector<uint16_t> m_leafBrushes;
        std::vector<FileFace> m_faces;
        std::vector<LitFace> m_lit;
        std::vector<FileModel> m_models;
    };
}
