// Records of a level file (identifier "IBSP", version 38), in the file's own little-endian layout,
// so a lump is copied straight into an array of them and an array written out is a lump. The engine
// reads them and the level compiler writes them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vandrel
{
    constexpr int32_t BSP_ID = 0x50534249;   // "IBSP"
    constexpr int32_t BSP_VERSION = 38;

    enum BspLumpIndex
    {
        LUMP_ENTITIES,
        LUMP_PLANES,
        LUMP_VERTICES,
        LUMP_VISIBILITY,
        LUMP_NODES,
        LUMP_TEXINFO,
        LUMP_FACES,
        LUMP_LIGHTING,
        LUMP_LEAVES,
        LUMP_LEAFFACES,
        LUMP_LEAFBRUSHES,
        LUMP_EDGES,
        LUMP_SURFEDGES,
        LUMP_MODELS,
        LUMP_BRUSHES,
        LUMP_BRUSHSIDES,
        LUMP_POP,
        LUMP_AREAS,
        LUMP_AREAPORTALS,
        BSP_LUMP_COUNT
    };

    // Contents and texture flags the engine reads.
    constexpr int32_t CONTENTS_SOLID = 0x1;
    constexpr int32_t SURF_SKY = 0x4;
    constexpr int32_t SURF_WARP = 0x8;
    constexpr int32_t SURF_TRANS33 = 0x10;
    constexpr int32_t SURF_TRANS66 = 0x20;
    constexpr int32_t SURF_NODRAW = 0x80;

    struct BspLump
    {
        int32_t offset;
        int32_t length;
    };

    struct BspHeader
    {
        int32_t id;
        int32_t version;
        BspLump lumps[BSP_LUMP_COUNT];
    };

    // The points p with normal . p = dist.
    struct BspPlane
    {
        float normal[3];
        float dist;
        int32_t type;
    };

    struct BspVertex
    {
        float x, y, z;
    };

    // children: >= 0 a node, < 0 leaf -1 - child; children[0] is the front side.
    struct BspNode
    {
        int32_t plane;
        int32_t children[2];
        int16_t mins[3];
        int16_t maxs[3];
        uint16_t firstFace;
        uint16_t numFaces;
    };

    struct BspTexInfo
    {
        float s[4];
        float t[4];
        int32_t flags;
        int32_t value;
        char texture[32];
        int32_t next;
    };

    struct BspFace
    {
        uint16_t plane;
        int16_t side;
        int32_t firstEdge;
        uint16_t numEdges;
        int16_t texInfo;
        uint8_t styles[4];
        int32_t lightOffset;
    };

    struct BspLeaf
    {
        int32_t contents;
        int16_t cluster;
        int16_t area;
        int16_t mins[3];
        int16_t maxs[3];
        uint16_t firstLeafFace;
        uint16_t numLeafFaces;
        uint16_t firstLeafBrush;
        uint16_t numLeafBrushes;
    };

    struct BspEdge
    {
        uint16_t v[2];
    };

    struct BspModel
    {
        float mins[3];
        float maxs[3];
        float origin[3];
        int32_t headNode;
        int32_t firstFace;
        int32_t numFaces;
    };

    struct BspBrush
    {
        int32_t firstSide;
        int32_t numSides;
        int32_t contents;
    };

    struct BspBrushSide
    {
        uint16_t plane;
        int16_t texInfo;
    };

    // Start of the visibility lump; numClusters pairs of row offsets (visible, hearable) follow.
    struct BspVisHeader
    {
        int32_t numClusters;
        int32_t offsets[1][2];
    };

    static_assert(sizeof(BspHeader) == 160);
    static_assert(sizeof(BspPlane) == 20);
    static_assert(sizeof(BspVertex) == 12);
    static_assert(sizeof(BspNode) == 28 && offsetof(BspNode, mins) == 12 && offsetof(BspNode, firstFace) == 24);
    static_assert(sizeof(BspTexInfo) == 76 && offsetof(BspTexInfo, texture) == 40);
    static_assert(sizeof(BspFace) == 20 && offsetof(BspFace, styles) == 12 && offsetof(BspFace, lightOffset) == 16);
    static_assert(sizeof(BspLeaf) == 28 && offsetof(BspLeaf, firstLeafFace) == 20);
    static_assert(sizeof(BspEdge) == 4);
    static_assert(sizeof(BspModel) == 48 && offsetof(BspModel, headNode) == 36);
    static_assert(sizeof(BspBrush) == 12);
    static_assert(sizeof(BspBrushSide) == 4);
}
