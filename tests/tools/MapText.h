// Builds the text of small .map fixtures.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace MapText
{
    // One set of values applies to all six faces of a box.
    struct Options
    {
        std::string texture = "base/wall";
        int flags = 0;
        int contents = 0;
    };

    // The stream writes whole numbers without a decimal point and keeps six significant digits, so
    // coordinates that need more are rounded.
    inline std::string Point(double x, double y, double z)
    {
        std::ostringstream s;
        s << "( " << x << " " << y << " " << z << " )";
        return s.str();
    }

    inline std::string Face(const std::string& a, const std::string& b, const std::string& c, const Options& o)
    {
        std::string line = a + " " + b + " " + c + " " + o.texture + " 0 0 0 1 1";
        // The three trailing numbers are optional as a group: with both fields zero they are left
        // out, and flags = 4 alone gives 0 4 0, contents first.
        if (o.flags || o.contents)
            line += " " + std::to_string(o.contents) + " " + std::to_string(o.flags) + " 0";
        return line + "\n";
    }

    // An axis-aligned box brush; the three points of each face run clockwise seen from outside.
    inline std::string Box(double x0, double y0, double z0, double x1, double y1, double z1, const Options& o = {})
    {
        // Needs x0 < x1, y0 < y1 and z0 < z1; swapping one pair mirrors the box and reverses the
        // winding.
        std::string s = "{\n";
        s += Face(Point(x0, y1, z1), Point(x1, y1, z1), Point(x1, y0, z1), o);
        s += Face(Point(x0, y0, z0), Point(x1, y0, z0), Point(x1, y1, z0), o);
        s += Face(Point(x1, y0, z1), Point(x1, y1, z1), Point(x1, y1, z0), o);
        s += Face(Point(x0, y1, z1), Point(x0, y0, z1), Point(x0, y0, z0), o);
        s += Face(Point(x1, y1, z1), Point(x0, y1, z1), Point(x0, y1, z0), o);
        s += Face(Point(x0, y0, z1), Point(x1, y0, z1), Point(x1, y0, z0), o);
        return s + "}\n";
    }

    // Six brushes t thick around the inside box.
    inline std::string Hollow(double x0, double y0, double z0, double x1, double y1, double z1, double t = 16)
    {
        // The floor and ceiling extend t past the room on each side, the x walls run the full
        // depth and the y walls fit between them, so the brushes meet without overlapping or
        // leaving a gap at the edges.
        Options floor{"base/floor"};
        return Box(x0 - t, y0 - t, z0 - t, x1 + t, y1 + t, z0, floor) + Box(x0 - t, y0 - t, z1, x1 + t, y1 + t, z1 + t) +
               Box(x0 - t, y0 - t, z0, x0, y1 + t, z1) + Box(x1, y0 - t, z0, x1 + t, y1 + t, z1) +
               Box(x0, y0 - t, z0, x1, y0, z1) + Box(x0, y1, z0, x1, y1 + t, z1);
    }

    inline std::string Entity(const std::vector<std::pair<std::string, std::string>>& keys,
                              const std::string& brushes = {})
    {
        std::string s = "{\n";
        // Keys and values are not escaped, so a quote inside one would end it early.
        for (const auto& [k, v] : keys) s += "\"" + k + "\" \"" + v + "\"\n";
        return s + brushes + "}\n";
    }

    inline std::string World(const std::string& brushes)
    {
        return Entity({{"classname", "worldspawn"}, {"sky", "default_"}}, brushes);
    }

    inline std::string PlayerStart(double x, double y, double z)
    {
        // A stream turns 64.0 into 64, where std::to_string would write 64.000000.
        std::ostringstream o;
        o << x << " " << y << " " << z;
        return Entity({{"classname", "info_player_start"}, {"origin", o.str()}, {"angle", "0"}});
    }

    inline std::string Light(double x, double y, double z, int intensity = 300)
    {
        std::ostringstream o;
        o << x << " " << y << " " << z;
        return Entity({{"classname", "light"}, {"origin", o.str()}, {"light", std::to_string(intensity)}});
    }
}
