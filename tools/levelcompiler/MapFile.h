// The .map source: entities of quoted key/value pairs, brush entities with convex brushes.
#pragma once

#include "MathTypes.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace LevelCompiler
{
    // A refusal to compile, with the place in the source when there is one.
    class CompileError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    struct MapSide
    {
        Vec3 points[3];
        std::string texture;
        double shift[2] = {0, 0};
        double rotate = 0;
        double scale[2] = {1, 1};
        int contents = 0;
        int flags = 0;
        int value = 0;
        int line = 0;
    };

    struct MapBrush
    {
        std::vector<MapSide> sides;
        int line = 0;
        int entity = 0;
    };

    struct MapEntity
    {
        std::vector<std::pair<std::string, std::string>> keys;
        std::vector<MapBrush> brushes;
        int line = 0;

        const std::string* Find(const std::string& key) const;
        std::string Value(const std::string& key, const std::string& fallback = {}) const;
        std::string ClassName() const { return Value("classname"); }
        bool VectorValue(const std::string& key, Vec3& out) const;
    };

    struct MapFile
    {
        std::string name;
        std::vector<MapEntity> entities;

        // "name:line: what".
        std::string Where(int line) const;
    };

    // Reads the text of a .map file; a malformed file raises CompileError naming the line.
    MapFile ParseMap(const std::string& text, const std::string& name);
}
