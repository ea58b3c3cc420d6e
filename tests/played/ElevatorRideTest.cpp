// Every platform of the demo levels ridden in the real program: found in the level's own source
// (its func_plat entities and their brushes), so the test follows the levels' layout. The player is
// put on each platform through the console and rides it to its far end and steps off there onto
// the floor beside it; rides it there and back and steps off at home; and stands in its way as it
// comes back (on the floor beside its home with a part of her over it: one that comes down holds
// over her until she walks away, one that comes up takes her along). After each she still walks.
// The waits are on what the game says: "player at ..." for a place, "platform from <home> leaves
// home", "... at its far end", "... comes back", "... holds" and "... home" for a platform's trips.
#include "PlayedScreens.h"

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

using namespace Played;

namespace
{
    struct Box
    {
        std::array<double, 3> lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    };

    struct MapEntity
    {
        std::map<std::string, std::string> keys;
        std::vector<Box> brushes;
    };

    // The entities of a level source, each brush as the box its face points span (the demo levels'
    // brushes are boxes).
    std::vector<MapEntity> ReadMap(const std::string& level)
    {
        std::ifstream in(std::string(VANDREL_SOURCE_DIR) + "/content/maps/" + level + ".map");
        std::vector<MapEntity> entities;
        const std::regex keyLine("^\\s*\"([^\"]*)\"\\s+\"([^\"]*)\"");
        const std::regex point("\\(\\s*(-?[0-9.]+)\\s+(-?[0-9.]+)\\s+(-?[0-9.]+)\\s*\\)");
        int depth = 0;
        for (std::string line; std::getline(in, line);)
        {
            const size_t first = line.find_first_not_of(" \t\r");
            if (first == std::string::npos)
                continue;
            const char c = line[first];
            std::smatch m;
            if (c == '{')
            {
                if (++depth == 1)
                    entities.emplace_back();
                else
                    entities.back().brushes.emplace_back();
            }
            else if (c == '}')
                --depth;
            else if (depth == 1 && std::regex_search(line, m, keyLine))
                entities.back().keys[m[1]] = m[2];
            else if (depth == 2 && c == '(')
                for (auto it = std::sregex_iterator(line.begin(), line.end(), point); it != std::sregex_iterator(); ++it)
                    for (int a = 0; a < 3; ++a)
                    {
                        Box& b = entities.back().brushes.back();
                        const double v = std::stod((*it)[a + 1]);
                        b.lo[a] = std::min(b.lo[a], v);
                        b.hi[a] = std::max(b.hi[a], v);
                    }
        }
        return entities;
    }

    bool Overlap(const Box& a, const Box& b)
    {
        for (int i = 0; i < 3; ++i)
            if (a.lo[i] >= b.hi[i] || b.lo[i] >= a.hi[i])
                return false;
        return true;
    }

    // A number as the game writes it (an ostream's default).
    std::string Text(double v)
    {
        std::ostringstream out;
        out << float(v);
        return out.str();
    }

    // A way off a platform: the side it goes over and the yaw (degrees) that faces it.
    struct Way
    {
        int axis;    // 0 x, 1 y
        int sign;    // +1, -1
        int yaw;
        double along = 0;   // where along the side she has room
        double floor = 0;   // the top of the floor beyond it
    };
    const Way kWays[] = {{0, 1, 0}, {1, 1, 90}, {0, -1, 180}, {1, -1, 270}};

    struct Platform
    {
        Box box;             // at home
        double travel = 0;   // signed: up is positive
        std::string home;    // its centre at home as the game writes it
    };

    class Level
    {
    public:
        explicit Level(const std::string& name)
        {
            for (const MapEntity& e : ReadMap(name))
            {
                const auto cls = e.keys.find("classname");
                if (cls != e.keys.end() && cls->second == "info_player_start" && e.keys.count("origin"))
                {
                    std::istringstream origin(e.keys.at("origin"));
                    origin >> start[0] >> start[1] >> start[2];
                }
                if (cls == e.keys.end() || e.brushes.empty())
                    continue;
                if (cls->second == "worldspawn")
                    world = e.brushes;
                else if (cls->second == "func_plat")
                {
                    Platform p;
                    p.box = e.brushes[0];
                    const double height = e.keys.count("height") ? std::stod(e.keys.at("height")) : 0.0;
                    const double own = p.box.hi[2] - p.box.lo[2];
                    p.travel = height < 0 ? -height - own : -(height - own);
                    p.home = Text((p.box.lo[0] + p.box.hi[0]) / 2) + " " + Text((p.box.lo[1] + p.box.hi[1]) / 2) + " " +
                             Text((p.box.lo[2] + p.box.hi[2]) / 2);
                    platforms.push_back(p);
                }
            }
        }

        // A side of the platform, its top at z, over which a player walks onto a floor no more than
        // a step up or a short drop down, with room for her beyond the edge.
        std::optional<Way> WayOff(const Platform& p, double z) const
        {
            for (Way way : kWays)
                for (const double shift : {0.0, -16.0, 16.0, -32.0, 32.0})
                {
                    const int a = way.axis, o = 1 - way.axis;
                    const double edge = way.sign > 0 ? p.box.hi[a] : p.box.lo[a];
                    way.along = (p.box.lo[o] + p.box.hi[o]) / 2 + shift;
                    Box room, floor;
                    room.lo[a] = floor.lo[a] = std::min(edge, edge + way.sign * 48.0);
                    room.hi[a] = floor.hi[a] = std::max(edge, edge + way.sign * 48.0);
                    // Her box and the 8 the world keeps from her, and a little more: touching
                    // is inside.
                    room.lo[o] = way.along - 16.5;
                    room.hi[o] = way.along + 16.5;
                    room.lo[2] = z + 2;
                    room.hi[2] = z + 72;
                    floor.lo[o] = way.along - 8;
                    floor.hi[o] = way.along + 8;
                    floor.lo[2] = z - 24;
                    floor.hi[2] = z + 1;
                    bool hasFloor = false, blocked = false;
                    way.floor = -1e9;
                    for (const Box& b : world)
                    {
                        if (Overlap(b, floor) && b.hi[2] <= z + 1)
                        {
                            hasFloor = true;
                            way.floor = std::max(way.floor, b.hi[2]);
                        }
                        blocked = blocked || Overlap(b, room);
                    }
                    if (hasFloor && !blocked)
                        return way;
                }
            return std::nullopt;
        }

        std::vector<Box> world;
        std::vector<Platform> platforms;
        double start[3] = {0, 0, 0};   // the player start's origin
    };

    const Rect kView{150, 150, 500, 450};
    // The view changes by more than this when the player walks off.
    constexpr double kWalked = 8.0;
}

class ElevatorRide : public PlayedScreens, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        PlayedScreens::SetUp();
        ASSERT_NO_FATAL_FAILURE(Start({"/map", GetParam()}));
        const auto level = [&](const Image& s) { return !MainMenuShown(s) && LifeBarShown(s); };
        ASSERT_TRUE(MainMenuShown(WaitForShot([&](const Image& s) { return MainMenuShown(s); }))) << Log();
        Tap("Escape");
        ASSERT_TRUE(level(WaitForShot(level, "level"))) << Log();
    }

    // The player put at x y (standing on z) facing the yaw.
    void PutAt(double x, double y, double z, int yaw)
    {
        const std::string where = Text(x) + " " + Text(y) + " " + Text(z + 33) + " " + std::to_string(yaw);
        Place(where, where.substr(0, where.rfind(' ')) + " yaw " + std::to_string(yaw));
    }
    // On the middle of the platform's top, facing the yaw.
    void PutOn(const Platform& p, double top, int yaw)
    {
        PutAt((p.box.lo[0] + p.box.hi[0]) / 2, (p.box.lo[1] + p.box.hi[1]) / 2, top, yaw);
    }
    void WaitForPlatform(const Platform& p, const std::string& what, size_t from)
    {
        ASSERT_TRUE(WaitForLog("platform from " + p.home + " " + what + "\n", from)) << Log();
    }
    // She walks on (W held) until the platform is home again.
    void WalksUntilHome(const Platform& p, size_t from, const std::string& stage)
    {
        KeyDown("w");
        WaitForPlatform(p, "home", from);
        KeyUp("w");
        Shot(stage);
    }
    // She steps (taps of W, as a person steps) over the side of the way until the game says her
    // box is clear of the platform, not much further (on from there the walk may reach another
    // platform); then the platform goes home without her.
    void WalksOff(const Platform& p, const Way& way, size_t from, const std::string& stage)
    {
        const double edge = way.sign > 0 ? p.box.hi[way.axis] : p.box.lo[way.axis];
        const auto off = [&](const Spot& s) { return way.sign * ((way.axis == 0 ? s.x : s.y) - edge) > 10.0; };
        Spot spot;
        int steps = 0;
        do
        {
            Hold("w", 0.25);
            spot = Where();
        } while (!off(spot) && ++steps < 30 && Running());
        ASSERT_TRUE(off(spot)) << "she did not walk off the platform: " << spot;
        ASSERT_NO_FATAL_FAILURE(StaysHomeWithoutHer(p, from));
        Shot(stage);
    }
    // With her off it the platform comes home, after the trip it is on when it left again (from
    // home, before she was off it), and stays there: half a second of the game later it has not
    // left again with nobody on it.
    void StaysHomeWithoutHer(const Platform& p, size_t from)
    {
        const std::string leaves = "platform from " + p.home + " leaves home\n";
        const std::string home = "platform from " + p.home + " home\n";
        const std::string log = Log();
        const size_t left = log.rfind(leaves), back = log.rfind(home);
        size_t arrived = back;
        if (left != std::string::npos && left >= from && (back == std::string::npos || back < left))
        {
            ASSERT_NO_FATAL_FAILURE(WaitForPlatform(p, "home", left));
            arrived = Log().find(home, left);
        }
        ASSERT_TRUE(arrived != std::string::npos && arrived >= from) << "it never came home\n" << Log();
        ASSERT_TRUE(WaitForSteps(TestSupport::GameClock::kStepsPerSecond / 2)) << "the game stopped\n" << Log();
        const Spot after = Where();
        const std::string later = Log();
        EXPECT_EQ(later.find(leaves, arrived), std::string::npos)
            << "it left home again with nobody on it (she is at " << after << ")\n"
            << later.substr(arrived);
    }
    // Puts the player at the level's start, away from every platform, and waits until the
    // platform is home again when it has left since.
    void AwayUntilHome(const Platform& p, const Level& level)
    {
        ASSERT_NO_FATAL_FAILURE(PutAt(level.start[0], level.start[1], level.start[2] + 8, 0));
        const std::string log = Log();
        const size_t left = log.rfind("platform from " + p.home + " leaves home\n");
        const size_t home = log.rfind("platform from " + p.home + " home\n");
        if (left != std::string::npos && (home == std::string::npos || home < left))
        {
            ASSERT_NO_FATAL_FAILURE(WaitForPlatform(p, "home", left));
        }
    }
    // She walks: a key held until the view has changed well beyond her idle motion, the next key
    // tried when the first moves her too little (a wall may stand close ahead, and a walk back
    // toward the camera changes little of the view).
    void WalksOn(const std::string& stage, const std::vector<std::string>& keys = {"w"})
    {
        const Image before = Shot();
        const Image idle = Shot();
        const double still = Difference(before, idle, kView);
        const auto walked = [&](const Image& s) { return Moved(before, s, kView, still + kWalked); };
        bool moved = false;
        for (size_t k = 0; k < keys.size() && !moved; ++k)
        {
            KeyDown(keys[k]);
            moved = walked(WaitForShot(walked, stage, k + 1 < keys.size() ? 10.0 : kWait));
            KeyUp(keys[k]);
        }
        ASSERT_TRUE(moved) << stage << ": she does not walk; idle " << still;
    }
};

TEST_P(ElevatorRide, EveryPlatformIsRiddenSteppedOffAtBothEndsAndStoodInTheWayOf)
{
    const Level level(GetParam());
    ASSERT_FALSE(level.platforms.empty());
    int n = 0;
    for (const Platform& p : level.platforms)
    {
        const std::string name = std::string(GetParam()) + "_platform" + std::to_string(n++);
        SCOPED_TRACE(name + " from " + p.home);
        const double homeTop = p.box.hi[2], farTop = homeTop + p.travel;
        const std::optional<Way> farWay = level.WayOff(p, farTop), homeWay = level.WayOff(p, homeTop);
        ASSERT_TRUE(farWay) << "a way off at the far end";
        ASSERT_TRUE(homeWay) << "a way off at home";

        // Ridden to the far end and stepped off there; it goes home without her.
        size_t mark = Mark();
        ASSERT_NO_FATAL_FAILURE(PutOn(p, homeTop, farWay->yaw));
        ASSERT_NO_FATAL_FAILURE(WaitForPlatform(p, "at its far end", mark));
        Shot(name + "_far_end");
        ASSERT_NO_FATAL_FAILURE(WalksOff(p, *farWay, mark, name + "_off_at_the_far_end"));
        // On the floor at the far end, not home with the platform: her middle is 32 over her feet.
        const Spot off = Where();
        EXPECT_NEAR(off.z - 32, farWay->floor, 2.0) << "stepped off at the far end onto the floor at "
                                                    << farWay->floor << ", the platform's top there " << farTop
                                                    << "; she is at " << off;
        ASSERT_NO_FATAL_FAILURE(WalksOn(name + "_walks_on_at_the_far_end", {"w", "s"}));
        ASSERT_NO_FATAL_FAILURE(AwayUntilHome(p, level));

        // Ridden there and back, and stepped off at home (still on it there she starts it again:
        // it makes its trip without her).
        mark = Mark();
        ASSERT_NO_FATAL_FAILURE(PutOn(p, homeTop, homeWay->yaw));
        ASSERT_NO_FATAL_FAILURE(WaitForPlatform(p, "at its far end", mark));
        ASSERT_NO_FATAL_FAILURE(WaitForPlatform(p, "comes back", mark));
        // Still on it at home she starts it again at once. One that comes back up to its home: she
        // walks toward the way off as it rises (the shaft's side holds her), and off as it arrives.
        // One that comes down: she steps off as it arrives, before it has lifted her far (the sides
        // of its trip may be open, and a walk that waits for shots first lets it carry her back up).
        if (p.travel < 0)
        {
            ASSERT_NO_FATAL_FAILURE(WalksUntilHome(p, mark, name + "_home_again"));
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE(WaitForPlatform(p, "home", mark));
        }
        ASSERT_NO_FATAL_FAILURE(WalksOff(p, *homeWay, mark, name + "_off_at_home"));
        // Where it had lifted her a little, she drops onto the floor beside its home.
        Spot offHome = Where();
        for (int reads = 0; reads < 10 && std::abs(offHome.z - 32 - homeWay->floor) > 2.0; ++reads)
            offHome = Where();
        EXPECT_NEAR(offHome.z - 32, homeWay->floor, 2.0) << "stepped off at home onto the floor at " << homeWay->floor
                                                         << "; she is at " << offHome;
        ASSERT_NO_FATAL_FAILURE(WalksOn(name + "_walks_on_at_home", {"w", "s"}));
        ASSERT_NO_FATAL_FAILURE(AwayUntilHome(p, level));

        // In its way as it comes back: on the floor beside its home, a part of her over it. One
        // that comes down holds over her while she stands there and goes home once she has walked
        // away; one that comes up takes her along.
        mark = Mark();
        ASSERT_NO_FATAL_FAILURE(PutOn(p, homeTop, homeWay->yaw));
        ASSERT_NO_FATAL_FAILURE(WaitForPlatform(p, "at its far end", mark));
        const int a = homeWay->axis;
        double at[2];
        at[1 - a] = homeWay->along;
        at[a] = (homeWay->sign > 0 ? p.box.hi[a] : p.box.lo[a]) + homeWay->sign * 4.0;   // 4 of her 16 over it
        ASSERT_NO_FATAL_FAILURE(PutAt(at[0], at[1], homeTop, homeWay->yaw));
        Shot(name + "_in_its_way");
        ASSERT_NO_FATAL_FAILURE(WaitForPlatform(p, "comes back", mark));
        if (p.travel > 0)
        {
            const size_t back = Log().rfind("platform from " + p.home + " comes back\n");
            ASSERT_NO_FATAL_FAILURE(WaitForPlatform(p, "holds", back));
            Shot(name + "_held_over_her");
            EXPECT_EQ(Log().find("platform from " + p.home + " home\n", back), std::string::npos)
                << "it went home through her";
            const Spot held = Where();
            EXPECT_NEAR(held.x, at[0], 1.0) << "she stood where it meets her: " << held;
            EXPECT_NEAR(held.y, at[1], 1.0) << "she stood where it meets her: " << held;
            EXPECT_NEAR(held.z - 32, homeWay->floor, 1.0) << "she stood on the floor beside its home: " << held;
            ASSERT_NO_FATAL_FAILURE(WalksUntilHome(p, back, name + "_out_from_under_it"));
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE(WaitForPlatform(p, "home", mark));
            Shot(name + "_taken_along");
        }
        // Back after a walk that may have ended at a wall; on from where it took her.
        ASSERT_NO_FATAL_FAILURE(WalksOn(name + "_walks_on_after_its_way", {p.travel > 0 ? "s" : "w"}));
        ASSERT_NO_FATAL_FAILURE(AwayUntilHome(p, level));
    }
    Quit();
}

INSTANTIATE_TEST_SUITE_P(Levels, ElevatorRide, ::testing::Values("technologymap", "tutorial"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
