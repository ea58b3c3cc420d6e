/*
 * Compiles the demo maps in memory and checks the results through the test reader rather than the
 * engine's loader. Each test starts from CompileDemo, splits the level's entity text into blocks,
 * and looks up keys in those blocks to decide what to check. An entity's model key leads from its
 * text to its brush model's bounds and planes, so the text and the geometry are tested against
 * each other. The tests share no state: each compiles its maps afresh.
 */
#include "BspTestReader.h"
#include "Compiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using BspTest::V3;

namespace
{
    // Both checks are EXPECTs, so a missing map or a failed load is recorded as a failure but
    // still returns a level, and the caller runs on with whatever was loaded. The path is rooted
    // at the source directory, so the working directory does not matter.
    BspTest::Level CompileDemo(const std::string& name, LevelCompiler::CompileStats& stats)
    {
        std::string path = std::string(VANDREL_SOURCE_DIR) + "/content/maps/" + name + ".map";
        std::ifstream in(path);
        EXPECT_TRUE(in) << path;
        std::stringstream text;
        text << in.rdbuf();
        BspTest::Level level;
        EXPECT_TRUE(level.Load(LevelCompiler::CompileMap(text.str(), path, &stats))) << level.error;
        return level;
    }

    // A block without an origin gives a default-constructed V3 and reports nothing, so callers
    // that need a real position must know the key is there.
    V3 Origin(const std::string& block)
    {
        std::string v;
        V3 o;
        if (BspTest::Value(block, "origin", v)) std::istringstream(v) >> o.x >> o.y >> o.z;
        return o;
    }
}

TEST(DemoLevels, NewmapIsALitRoomWithAPlayerStart)
{
    LevelCompiler::CompileStats stats;
    BspTest::Level level = CompileDemo("newmap", stats);
    bool found = false;
    for (const std::string& block : BspTest::Blocks(level.entities))
    {
        std::string cls;
        BspTest::Value(block, "classname", cls);
        if (cls != "info_player_start") continue;
        found = true;
        V3 o = Origin(block);
        // An origin sits near the floor, so the probe is raised by 32 units; contents 0 there
        // means the start is not buried in a brush.
        EXPECT_EQ(level.ContentsAt(o + V3{0, 0, 32}), 0);
        V3 light;
        // An ASSERT, because light is only worth reading when a lit surface was found below the
        // point.
        ASSERT_TRUE(level.LightBelow(o + V3{0, 0, 32}, light));
        EXPECT_GT(light.x, 0.2f);
    }
    EXPECT_TRUE(found);
}

namespace
{
    struct DemoEntity
    {
        std::string cls;
        std::string block;
    };

    std::vector<DemoEntity> Entities(const BspTest::Level& level)
    {
        std::vector<DemoEntity> out;
        for (const std::string& block : BspTest::Blocks(level.entities))
        {
            DemoEntity e;
            BspTest::Value(block, "classname", e.cls);
            e.block = block;
            out.push_back(e);
        }
        return out;
    }

    // Returns false and leaves value untouched when the key is missing, so callers must test the
    // result before using value.
    bool HasKeyLine(const std::string& block, const std::string& key, std::string& value)
    {
        // The exact key, not a prefix match.
        size_t p = block.find("\"" + key + "\" \"");
        if (p == std::string::npos) return false;
        // Skips the key and its four extra characters: two quotes, a space and the opening quote
        // of the value. For name that is 4 + 4 = 8, which lands on the value's first character.
        p += key.size() + 4;
        value = block.substr(p, block.find('"', p) - p);
        return true;
    }
}

// Keys are gathered from both maps into one set before the required list is checked, so a feature
// may appear in either map alone. The checks inside the loop apply to each map separately.
TEST(DemoLevels, TheTwoLevelsHoldEveryEntityClassAndKeyTheGameReads)
{
    std::set<std::string> classKeys;   // "class/key=value" for the kinds that matter, "class/key" otherwise
    for (const char* name : {"tutorial", "technologymap"})
    {
        LevelCompiler::CompileStats stats;
        BspTest::Level level = CompileDemo(name, stats);
        EXPECT_LT(stats.seconds, 5.0) << name;
        std::vector<DemoEntity> ents = Entities(level);
        ASSERT_FALSE(ents.empty());
        EXPECT_EQ(ents[0].cls, "worldspawn");
        for (const DemoEntity& e : ents)
        {
            for (const char* key : {"sky", "origin", "angle", "model", "height", "speed", "group", "groupID", "boxID",
                                    "name", "uses", "wait", "length", "direction", "pushmagnitude", "target", "text",
                                    "nam", "soundpath", "enemytype", "spawntype", "light"})
            {
                std::string v;
                if (!HasKeyLine(e.block, key, v)) continue;
                classKeys.insert(e.cls + "/" + key);
                std::string k = key;
                // For these four keys the value selects a behaviour, so it is recorded too: a door
                // with uses -1 adds both func_door/uses and func_door/uses=-1.
                if (k == "uses" || k == "angle" || k == "text" || k == "enemytype")
                    classKeys.insert(e.cls + "/" + key + "=" + v);
                // The sign of a platform's height gives its direction: negative rises, zero or
                // positive sinks. The mover test below relies on the same reading.
                if (e.cls == "func_plat" && k == "height")
                    classKeys.insert(std::string("func_plat/") + (std::stof(v) < 0 ? "rises" : "sinks"));
            }
            std::string model;
            if (HasKeyLine(e.block, "model", model))
            {
                // The value is an asterisk and an index, so *3 becomes 3. Index 0 is the world
                // itself, which no entity may claim, and the upper bound keeps the lookups below
                // within the model list.
                int m = std::stoi(model.substr(1));
                ASSERT_GT(m, 0);
                ASSERT_LT(m, static_cast<int>(level.models.size()));
                if (e.cls == "pathvolume")
                {
                    // Six planes is what a plain box gives; a path volume cut into another shape
                    // would give a different number.
                    EXPECT_EQ(level.BrushModelPlanes(m).size(), 6u);
                }
            }
            if (e.cls == "info_player_start" || e.cls == "spawnnode")
            {
                EXPECT_EQ(level.ContentsAt(Origin(e.block) + V3{0, 0, 32}), 0) << name << " " << e.cls;
            }
        }
        // Visibility culls: some clusters cannot see each other, some cannot even hear each other.
        bool hidden = false, unheard = false;
        // Both orders of a pair are tried, and a single blocked pair is enough to set each flag.
        for (int a = 0; a < level.numClusters; ++a)
            for (int b = 0; b < level.numClusters; ++b)
            {
                hidden |= !level.Visible(a, b);
                unheard |= !level.Audible(a, b);
            }
        EXPECT_TRUE(hidden) << name;
        EXPECT_TRUE(unheard) << name;
    }
    const char* required[] = {
        "worldspawn/sky", "light/light", "info_player_start/origin", "info_player_start/angle",
        "func_door/uses=0", "func_door/uses=1", "func_door/uses=2", "func_door/uses=-1", "func_door/uses=-2",
        "func_door/angle=-1", "func_door/angle=-2", "func_door/angle=90", "func_door/angle=180", "func_door/group",
        "func_door/name", "func_door/speed", "func_door/wait", "doortrigger/target", "doortrigger/model",
        "func_plat/rises", "func_plat/sinks", "func_plat/speed", "func_plat/group",
        "func_piston/name", "func_piston/length", "func_piston/speed", "func_piston/direction",
        "func_piston/pushmagnitude", "trigger_tractorbeam/group", "trigger_tractorbeam/model",
        "text/text=1", "text/text=2", "text/text=3", "text/text=4", "text/text=5", "eol/model",
        "spawnaitrigger/groupID", "spawnnode/group", "spawnnode/origin", "spawnnode/spawntype",
        "spawnnode/enemytype=Dummy", "spawnnode/enemytype=MixedFighter", "spawnnode/enemytype=StrongKicker",
        "spawnnode/enemytype=StrongPuncher", "pathvolume/groupID", "pathvolume/boxID", "pathvolume/model",
        "krp_statue/nam", "krp_statue/origin", "krp_statue/angle", "ambientsound/soundpath", "ambientsound/origin"};
    // An EXPECT for each entry lets one run list all the missing features instead of stopping at
    // the first.
    for (const char* r : required)
        EXPECT_TRUE(classKeys.count(r)) << r;
}

// Each mover is reduced to the axis-aligned box it sweeps between rest and full travel. That box
// is then tested against the other brush volumes and the points where characters or statues stand.
TEST(DemoLevels, TriggerVolumesAndSpawnPointsStayOutOfTheMoversPaths)
{
    for (const char* name : {"tutorial", "technologymap"})
    {
        LevelCompiler::CompileStats stats;
        BspTest::Level level = CompileDemo(name, stats);
        struct Box { V3 lo, hi; std::string what; };
        std::vector<Box> travel, volumes;
        std::vector<std::pair<V3, std::string>> points;
        for (const DemoEntity& e : Entities(level))
        {
            std::string model, v;
            if (!HasKeyLine(e.block, "model", model))
            {
                // The rfind call with position 0 is a prefix test, so classes starting with krp_
                // count as standing points too. Other entities without a model are ignored.
                if (e.cls == "spawnnode" || e.cls == "info_player_start" || e.cls.rfind("krp_", 0) == 0)
                    points.emplace_back(Origin(e.block), e.cls);
                continue;
            }
            const BspTest::Model& m = level.models[std::stoi(model.substr(1))];
            V3 size = m.maxs - m.mins, move;
            if (e.cls == "func_door")
            {
                float angle = HasKeyLine(e.block, "angle", v) ? std::stof(v) : 0;
                // Angles -1 and -2 mean straight up and straight down instead of a compass
                // direction. A door travels 7/8 of its height: one 128 units tall moves 112 and
                // leaves 16 showing.
                if (angle == -1 || angle == -2)
                    move = V3{0, 0, (angle == -1 ? 1.0f : -1.0f) * size.z * 7 / 8};
                else
                {
                    // Sideways doors travel 7/8 of their longer horizontal side. A door 64 by 16
                    // at angle 90 has len 56 and moves about (0, 56, 0).
                    float len = std::fmax(size.x, size.y) * 7 / 8, a = angle * 3.14159265f / 180;
                    move = V3{std::cos(a) * len, std::sin(a) * len, 0};
                }
            }
            else if (e.cls == "func_plat")
            {
                float h = HasKeyLine(e.block, "height", v) ? std::stof(v) : 0;
                // The travel is the height less the platform's own thickness. With a thickness of
                // 16, height -128 moves it up 112 and height 128 moves it down 112.
                move = V3{0, 0, h < 0 ? -h - size.z : -(h - size.z)};
            }
            else if (e.cls == "func_piston")
            {
                float len = HasKeyLine(e.block, "length", v) ? std::stof(v) : 0;
                move = V3{0, 0, len};
            }
            else
            {
                // Path volumes are left out on purpose and may overlap a mover; every other brush
                // entity that is not a mover must keep clear.
                if (e.cls != "pathvolume") volumes.push_back({m.mins, m.maxs, e.cls});
                continue;
            }
            V3 lo = m.mins, hi = m.maxs;
            // Only the side the mover heads towards is extended: z 0..128 with a move of 112
            // becomes 0..240, while a move of -112 gives -112..128.
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::fmin(lo[k], lo[k] + move[k]);
                hi[k] = std::fmax(hi[k], hi[k] + move[k]);
            }
            travel.push_back({lo, hi, e.cls});
        }
        // Without this, a map in which no mover was recognised would pass the loops below with
        // nothing checked.
        ASSERT_FALSE(travel.empty());
        for (const Box& t : travel)
        {
            for (const Box& b : volumes)
            {
                bool overlap = true;
                // Boxes overlap only if they do on all three axes. The comparisons are strict, so
                // a trigger that merely touches the swept box is accepted.
                for (int k = 0; k < 3; ++k) overlap &= b.lo[k] < t.hi[k] && t.lo[k] < b.hi[k];
                EXPECT_FALSE(overlap) << name << ": " << b.what << " lies in the path of a " << t.what;
            }
            for (const auto& [p, what] : points)
            {
                bool inside = true;
                // A point has no size, so the swept box is widened by 16 units on each side to
                // leave room for what stands there. With travel at z 0..128, points between -16
                // and 144 count as inside.
                for (int k = 0; k < 3; ++k) inside &= p[k] > t.lo[k] - 16 && p[k] < t.hi[k] + 16;
                EXPECT_FALSE(inside) << name << ": " << what << " stands in the path of a " << t.what;
            }
        }
    }
}
