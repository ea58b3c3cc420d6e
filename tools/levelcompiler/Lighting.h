// Lightmaps: each face's samples lit by the level's lights, with the world's shadows and an ambient term.
#pragma once

#include "BspTree.h"
#include "MapFile.h"
#include "TexInfo.h"

#include <cstdint>
#include <vector>

namespace LevelCompiler
{
    struct Light
    {
        Vec3 origin;
        double intensity = 300;   // brightness (0..255 scale) at the light
        Vec3 colour{1, 1, 1};
        double falloff = 1;       // brightness lost per unit of distance
    };

    // A face as written, with the vertices in the precision of the file.
    struct LitFace
    {
        std::vector<Vec3> vertices;
        Vec3 normal;   // the direction the face looks
        double dist = 0;
        int texinfo = -1;
        // Results.
        int lightOffset = -1;
        int width = 0, height = 0;
    };

    // Reads the "light" entities: "light" intensity (300), "_color" r g b (1 1 1), "falloff" (1) per unit.
    std::vector<Light> ReadLights(const MapFile& map);

    // Lights every face that has a lightmap and returns the lightmap samples (RGB bytes).
    // A face whose lightmap would reach 128 x 128 samples raises CompileError.
    std::vector<uint8_t> ComputeLightmaps(std::vector<LitFace>& faces, const TexInfoSet& texinfos,
                                          const std::vector<Light>& lights, const Tree& world, double ambient);

    // The lightmap size of a face exactly as the engine works it out from the written vertices.
    void LightmapExtents(const LitFace& face, const TexInfo& ti, int mins[2], int size[2]);
}
