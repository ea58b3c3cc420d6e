// Builds the text of small .map fixtures.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace MapText
{
    struct Options
    {
        std::string texture = "base/wall";
        int flags = 0;
        int contents = 0;
    };

    inline std::string Point(double x, double y, double z)
    {
        std::ostringstream s;
        s << "( " << x << " " << y << " " << z << " )";
        return s.str();
    }

    inline std::string Face(const std::string& a, const std::string& b, const std::string& c, const Options& o)
    {
        std::string line = a + " " + b + " " + c + " " + o.texture + " 0 0 0 1 1";
        if (o.flags || o.contents)
            line += " " + std::to_string(o.contents) + " " + std::to_string(o.flags) + " 0";
        return line + "\n";
    }

    // A box brush with each corner moved by place(x, y, z), which must keep the faces' turn (a
    // turn about an axis, a lean); the three points of each face run clockwise seen from outside.
    template <typename Place>
    std::string PlacedBox(double x0, double y0, double z0, double x1, double y1, double z1, const Options& o, Place place)
    {
        std::string s = "{\n";
        s += Face(place(x0, y1, z1), place(x1, y1, z1), place(x1, y0, z1), o);
        s += Face(place(x0, y0, z0), place(x1, y0, z0), place(x1, y1, z0), o);
        s += Face(place(x1, y0, z1), place(x1, y1, z1), place(x1, y1, z0), o);
        s += Face(place(x0, y1, z1), place(x0, y0, z1), place(x0, y0, z0), o);
        s += Face(place(x1, y1, z1), place(x0, y1, z1), place(x0, y1, z0), o);
        s += Face(place(x0, y0, z1), place(x1, y0, z1), place(x1, y0, z0), o);
        return s + "}\n";
    }

    // An axis-aligned box brush.
    inline std::string Box(double x0, double y0, double z0, double x1, double y1, double z1, const Options& o = {})
    {
        return PlacedBox(x0, y0, z0, x1, y1, z1, o, Point);
    }

    // Six brushes t thick around the inside box.
    inline std::string Hollow(double x0, double y0, double z0, double x1, double y1, double z1, double t = 16)
    {
        Options floor{"base/floor"};
        return Box(x0 - t, y0 - t, z0 - t, x1 + t, y1 + t, z0, floor) + Box(x0 - t, y0 - t, z1, x1 + t, y1 + t, z1 + t) +
               Box(x0 - t, y0 - t, z0, x0, y1 + t, z1) + Box(x1, y0 - t, z0, x1 + t, y1 + t, z1) +
               Box(x0, y0 - t, z0, x1, y0, z1) + Box(x0, y1, z0, x1, y1 + t, z1);
    }

    inline std::string Entity(const std::vector<std::pair<std::string, std::string>>& keys,
                              const std::string& brushes = {})
    {
        std::string s = "{\n";
        for (const auto& [k, v] : keys) s += "\"" + k + "\" \"" + v + "\"\n";
        return s + brushes + "}\n";
    }

    inline std::string World(const std::string& brushes)
    {
        return Entity({{"classname", "worldspawn"}, {"sky", "default_"}}, brushes);
    }

    inline std::string PlayerStart(double x, double y, double z)
    {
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

    // The level compiler's test levels. A 512 x 512 x 256 room around the origin, floor at z = 0.
    inline std::string BoxRoom(const std::string& extra = {})
    {
        return World(Hollow(-256, -256, 0, 256, 256, 256)) + PlayerStart(0, 0, 24) + Light(0, 0, 200) + extra;
    }

    inline std::string PillarRoom()
    {
        return World(Hollow(-256, -256, 0, 256, 256, 256) + Box(-32, -32, 0, 32, 32, 256)) + PlayerStart(-160, 0, 24) +
               Light(-160, 0, 64, 400);
    }

    // The box room with planes on no axis: a ramp (a slab leaned along x), a pillar turned about
    // z and a block turned and leaned.
    inline std::string SlopedRoom()
    {
        const auto ramp = [](double x, double y, double z) { return Point(x, y, z + 0.375 * (x + 224)); };
        const auto turned = [](double x, double y, double z) {
            const double c = 0.8660254037844386, s = 0.5;   // 30 degrees
            return Point(96 + c * x - s * y, 96 + s * x + c * y, z);
        };
        const auto tilted = [](double x, double y, double z) {
            const double c = 0.8, s = 0.6;
            return Point(-96 + c * x - s * y, 128 + s * x + c * y, z + 0.25 * x + 64);
        };
        return World(Hollow(-256, -256, 0, 256, 256, 256) + PlacedBox(-224, -224, 0, 0, -96, 16, {}, ramp) +
                     PlacedBox(-24, -24, 0, 24, 24, 256, {}, turned) + PlacedBox(-40, -24, -16, 40, 24, 16, {}, tilted)) +
               PlayerStart(160, -160, 24) + Light(0, 0, 200);
    }

    inline std::string LShapedLevel()
    {
        Options floor{"base/floor"};
        std::string b;
        // Floor and ceiling slabs over the whole area; walls as blocks between the open spaces.
        b += Box(-528, -144, -16, 656, 1168, 0, floor);
        b += Box(-528, -144, 128, 656, 1168, 144);
        // Outer walls of the bounding area.
        b += Box(-528, -144, 0, -512, 1168, 128);
        b += Box(640, -144, 0, 656, 1168, 128);
        b += Box(-528, -144, 0, 656, -128, 128);
        b += Box(-528, 1152, 0, 656, 1168, 128);
        // Room A is x -512..-256, y -128..128; the corridor runs y 0..64 from x -256 to 512, then turns to +y.
        b += Box(-256, -128, 0, 512, 0, 128);     // south wall of the corridor
        b += Box(-256, 64, 0, 512, 128, 128);     // north wall of the corridor, up to the corner
        b += Box(-512, 128, 0, 512, 1152, 128);   // the block west of the second leg
        b += Box(512, -128, 0, 640, 0, 128);      // south of the corner
        // The second leg: x 512..576 from y 0 up to room B at y 896..1152 (x 512..640).
        b += Box(576, 0, 0, 640, 896, 128);
        return World(b) + PlayerStart(-384, 0, 24) + Light(-384, 0, 100);
    }
}
