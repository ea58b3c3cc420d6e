// Texture mapping of a face: texel coordinates from the face's texture axes, offset, rotation, scale.
#pragma once

#include "MapFile.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace LevelCompiler
{
    constexpr int SURF_SKY = 0x4;
    constexpr int SURF_WARP = 0x8;
    constexpr int SURF_TRANS33 = 0x10;
    constexpr int SURF_TRANS66 = 0x20;
    constexpr int SURF_NODRAW = 0x80;

    struct TexInfo
    {
        float vecs[2][4] = {};   // s and t, in texels: s = vecs[0] . p + vecs[0][3]
        int flags = 0;
        int value = 0;
        std::string texture;

        bool HasLightmap() const { return !(flags & (SURF_SKY | SURF_WARP | SURF_NODRAW)); }
    };

    // The texture info of a map face with the given outward normal.
    TexInfo MakeTexInfo(const Vec3& normal, const MapSide& side);

    class TexInfoSet
    {
    public:
        int Add(const TexInfo& t);
        const TexInfo& operator[](int i) const { return m_list[i]; }
        const std::vector<TexInfo>& List() const { return m_list; }

    private:
        std::vector<TexInfo> m_list;
        std::map<std::tuple<std::string, int, int, std::vector<float>>, int> m_index;
    };
}
