// The level's trace against the first version of it (TraceReference.h): every field of every
// result the same for a fixed, seeded set of traces through each demo level and each of the level
// compiler's test levels, with and without models in the way.
#include "Compiler.h"
#include "MapText.h"
#include "TraceReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Vandrel;
using namespace WorldTest;

namespace
{
    constexpr int TRACES = 100000;
    constexpr int FACE_OFFSETS = 128;

    // A closed hall with a row of blocks whose faces, facing +x and +y, lie at every half unit
    // of a 64-unit span: wherever the walk's shortcuts cut space into cells, some face lies just
    // inside a cell, just outside or on its edge.
    std::vector<uint8_t> FacesAtEveryOffset()
    {
        TestBsp::BoxLevel level;
        AddClosedHall(level, 512, 300);
        for (int i = 0; i < FACE_OFFSETS; ++i)
        {
            const float face = 100.0f + 0.5f * float(i), y = -500.0f + 7.5f * float(i);
            level.AddWorldBrush({{face - 40, y, 0}, {face, y + 4.0f + 0.25f * float(i % 8), 100.0f + 0.5f * float(i)}});
        }
        return level.Build().Write();
    }

    std::vector<uint8_t> LevelBytes(const std::string& name)
    {
        if (name == "compiler_box_room")
            return LevelCompiler::CompileMap(MapText::BoxRoom(), "box.map", nullptr);
        if (name == "compiler_pillar_room")
            return LevelCompiler::CompileMap(MapText::PillarRoom(), "pillar.map", nullptr);
        if (name == "compiler_sloped_room")
            return LevelCompiler::CompileMap(MapText::SlopedRoom(), "sloped.map", nullptr);
        if (name == "compiler_l_shaped")
            return LevelCompiler::CompileMap(MapText::LShapedLevel(), "l.map", nullptr);
        if (name == "room_with_models")
            return RoomBytes();

        const std::string path = std::string(VANDREL_SOURCE_DIR) + "/content/maps/" + name + ".map";
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return LevelCompiler::CompileMap(text.str(), path, nullptr);
    }

    struct Sample
    {
        D3DXVECTOR3 start, extents, move;
        unsigned ignoreFirst = 1, ignoreLast = 0;
        bool withModels = false;
    };

    // Starts anywhere in the world's box (solid or not), some on the 8-unit grid the levels are
    // built on; boxes from a point to a character and odd shapes; moves none, short, long or along
    // one axis.
    class Samples
    {
    public:
        Samples(const BspLevel& level, unsigned seed) : m_random(seed)
        {
            const BspModel& world = *level.GetModel(0);
            for (int a = 0; a < 3; ++a)
                m_place[a] = std::uniform_real_distribution<float>(world.mins[a] - 32, world.maxs[a] + 32);
        }

        Sample Next()
        {
            Sample s;
            for (int a = 0; a < 3; ++a)
                s.start[a] = m_place[a](m_random);
            if (Pick(5) == 0)
                s.start = Snapped(s.start);
            const D3DXVECTOR3 boxes[] = {{0, 0, 0}, {16, 16, 32}, {4, 4, 4}, {16, 16, 0}, {Unit() * 40, Unit() * 40, Unit() * 40}};
            s.extents = boxes[Pick(5)];
            switch (Pick(5))
            {
            case 0:
                s.move = D3DXVECTOR3(0, 0, 0);
                break;
            case 1:
                s.move = Direction() * (Unit() * 16);
                break;
            case 2:
                s.move = Direction() * (Unit() * 2048);
                break;
            case 3:
                s.move = D3DXVECTOR3(0, 0, 0);
                s.move[Pick(3)] = (Unit() * 2 - 1) * 512;
                break;
            default:
                s.move = Snapped(Direction() * (Unit() * 256));
                break;
            }
            s.withModels = Pick(4) == 0;
            if (Pick(8) == 0)
            {
                s.ignoreFirst = 100 + Pick(8);
                s.ignoreLast = s.ignoreFirst + Pick(3);
            }
            return s;
        }

        int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
        float Unit() { return std::uniform_real_distribution<float>(0, 1)(m_random); }

    private:
        D3DXVECTOR3 Direction()
        {
            D3DXVECTOR3 d(Unit() * 2 - 1, Unit() * 2 - 1, (Unit() * 2 - 1) * 0.5f);
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            return length > 0 ? d / length : D3DXVECTOR3(1, 0, 0);
        }
        static D3DXVECTOR3 Snapped(const D3DXVECTOR3& p)
        {
            return D3DXVECTOR3(8 * std::round(p.x / 8), 8 * std::round(p.y / 8), 8 * std::round(p.z / 8));
        }

        std::mt19937 m_random;
        std::uniform_real_distribution<float> m_place[3];
    };

    // The level's brush models where it placed them or moved a little, some of them triggers
    // (three at most, so that none is dropped), and two crates near the start.
    std::vector<FakeModel> ModelsAround(const BspLevel& level, const Sample& s, Samples& random)
    {
        std::vector<FakeModel> models;
        int triggers = 0;
        for (int i = 1; i < level.GetModelCount(); ++i)
        {
            const bool trigger = triggers < 3 && random.Pick(3) == 0;
            triggers += trigger;
            models.push_back(BrushModel(level, i, trigger ? 1 : 0, 100 + i));
            if (random.Pick(2) == 0)
                models.back().position += D3DXVECTOR3(random.Unit() * 64 - 32, random.Unit() * 64 - 32, random.Unit() * 16 - 8);
        }
        for (int i = 0; i < 2; ++i)
        {
            FakeModel crate;
            crate.id = 200 + i;
            crate.extents = D3DXVECTOR3(8 + random.Unit() * 24, 8 + random.Unit() * 24, 8 + random.Unit() * 32);
            crate.position = s.start + s.move * random.Unit() + D3DXVECTOR3(random.Unit() * 48 - 24, random.Unit() * 48 - 24, 0);
            models.push_back(crate);
        }
        return models;
    }

    std::string Describe(const TraceResult& r)
    {
        std::ostringstream out;
        out << "fraction " << r.fraction << " kind " << r.kind << " normal (" << r.normal[0] << ", " << r.normal[1] << ", "
            << r.normal[2] << ") d " << r.d << " contents " << r.contents << " hits " << r.hits[0] << " " << r.hits[1] << " "
            << r.hits[2] << " " << r.hits[3];
        return out.str();
    }

    bool Same(const TraceResult& a, const TraceResult& b)
    {
        return a.fraction == b.fraction && a.kind == b.kind && a.normal[0] == b.normal[0] && a.normal[1] == b.normal[1] &&
               a.normal[2] == b.normal[2] && a.d == b.d && a.contents == b.contents &&
               std::equal(a.hits, a.hits + 4, b.hits);
    }

    class TraceEquality : public ::testing::TestWithParam<const char*>
    {
    };
}

TEST_P(TraceEquality, EveryFieldOfEveryResultMatchesTheFirstVersion)
{
    BspLevel level;
    const std::vector<uint8_t> bytes = LevelBytes(GetParam());
    LoadBytes(level, bytes, GetParam());
    ASSERT_TRUE(level.IsLoaded());
    if (std::strcmp(GetParam(), "compiler_sloped_room") == 0)
    {
        int offAxis = 0;   // node planes on no axis, the walk's general case
        for (int i = 0; i < level.GetNodeCount(); ++i)
        {
            const float* n = level.GetPlane(level.GetNode(i)->plane)->normal;
            offAxis += std::fabs(n[0]) != 1.0f && std::fabs(n[1]) != 1.0f && std::fabs(n[2]) != 1.0f;
        }
        EXPECT_GT(offAxis, 2);
    }
    TraceReference reference(level);
    Samples samples(level, 1234u + unsigned(std::strlen(GetParam())));

    int mismatches = 0, blocked = 0, stuck = 0, modelHits = 0;
    for (int i = 0; i < TRACES; ++i)
    {
        const Sample s = samples.Next();
        std::vector<FakeModel> models;
        if (s.withModels)
            models = ModelsAround(level, s, samples);
        std::vector<FakeModel*> list;
        for (FakeModel& m : models)
            list.push_back(&m);

        TraceResult fast, first;
        std::memset(&fast, 0xCD, sizeof fast);
        level.Trace(&fast, &s.start, &s.extents, &s.move, s.ignoreFirst, s.ignoreLast, list.begin(), list.end());
        reference.Trace(&first, s.start, s.extents, s.move, s.ignoreFirst, s.ignoreLast, list.begin(), list.end());
        if (!Same(fast, first) && ++mismatches <= 5)
            ADD_FAILURE() << "trace " << i << " from (" << s.start.x << ", " << s.start.y << ", " << s.start.z << ") box ("
                          << s.extents.x << ", " << s.extents.y << ", " << s.extents.z << ") move (" << s.move.x << ", "
                          << s.move.y << ", " << s.move.z << ")\n  level:     " << Describe(fast) << "\n  reference: " << Describe(first);
        blocked += first.fraction < 1 && first.kind == TRACE_FREE;
        stuck += first.kind != TRACE_FREE;
        modelHits += first.hits[0] != nullptr;
    }
    EXPECT_EQ(mismatches, 0);
    // The set reaches every kind of answer.
    EXPECT_GT(blocked, TRACES / 10);
    EXPECT_GT(stuck, TRACES / 100);
    EXPECT_GT(modelHits, TRACES / 1000);
}

INSTANTIATE_TEST_SUITE_P(Levels, TraceEquality,
                         ::testing::Values("newmap", "tutorial", "technologymap", "compiler_box_room", "compiler_pillar_room",
                                           "compiler_l_shaped", "compiler_sloped_room", "room_with_models"));

// Short moves of points and boxes beside and on top of faces at every half-unit offset: start
// just off a face, on it, inside the block, moving along it, away from it or into it.
TEST(TraceEquality, ShortMovesBesideFacesAtEveryOffsetMatchTheFirstVersion)
{
    BspLevel level;
    const std::vector<uint8_t> bytes = FacesAtEveryOffset();
    LoadBytes(level, bytes);
    ASSERT_TRUE(level.IsLoaded());
    TraceReference reference(level);
    const std::vector<FakeModel*> none;
    const D3DXVECTOR3 boxes[] = {{0, 0, 0}, {16, 16, 32}, {0.5f, 0.5f, 0}};
    const D3DXVECTOR3 moves[] = {{0, 3, 0}, {-2, 1, 0}, {4, 0, 0}, {0, 0, -6}, {1, 1, 2}, {-12, 0, 0}};
    int traces = 0, mismatches = 0, blocked = 0;
    for (int i = 0; i < FACE_OFFSETS; ++i)
    {
        const float face = 100.0f + 0.5f * float(i), y = -500.0f + 7.5f * float(i), top = 100.0f + 0.5f * float(i);
        for (float off = -2.0f; off <= 26.0f; off += 0.75f)
            for (const D3DXVECTOR3& e : boxes)
                for (const D3DXVECTOR3& move : moves)
                {
                    const D3DXVECTOR3 starts[] = {{face + off, y + 2, 40}, {face - 20, y + 2, top + off}, {face - 20, y - off, 40}};
                    for (const D3DXVECTOR3& start : starts)
                    {
                        TraceResult fast, first;
                        level.Trace(&fast, &start, &e, &move, 1, 0, none.begin(), none.end());
                        reference.Trace(&first, start, e, move, 1, 0, none.begin(), none.end());
                        ++traces;
                        blocked += first.fraction < 1;
                        if (!Same(fast, first) && ++mismatches <= 5)
                            ADD_FAILURE() << "from (" << start.x << ", " << start.y << ", " << start.z << ") box (" << e.x << ", "
                                          << e.y << ", " << e.z << ") move (" << move.x << ", " << move.y << ", " << move.z
                                          << ")\n  level:     " << Describe(fast) << "\n  reference: " << Describe(first);
                    }
                }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(blocked, traces / 10);
}
