// The game's entities and physics on the demo levels: each level compiled by the level compiler,
// loaded and traced by the engine's level, its entity text spawned by the entity handler, and
// characters (the player the level's start makes, and walkers of the test's own) moved by the
// physics world through the level's traces.
#include "DemoLevel.h"
#include "ScratchWorkingDir.h"
#include "ShownTexts.h"
#include "StreamCapture.h"

#include "combat/Player.h"
#include "core/Camera.h"
#include "core/Game.h"
#include "core/GameGlobals.h"
#include "core/GameInput.h"
#include "core/GameInputHandler.h"
#include "entities/Door.h"
#include "entities/DoorTrigger.h"
#include "entities/Elevator.h"
#include "entities/EntityHandler.h"
#include "entities/Eol.h"
#include "entities/ModelIds.h"
#include "entities/TriggerSystem.h"
#include "entities/TriggerText.h"
#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace LevelPhysics
{
    // A platform's trip as watched step by step: it left home, reached its far end, and after that
    // stood at home again, no longer on its way up or down.
    struct Trip
    {
        bool left = false, farEnd = false, cameHome = false;
        void Watch(const Elevator* lift)
        {
            const float off = std::abs(lift->m_position.z - lift->GetHome().z);
            left = left || off > 1.0f;
            farEnd = farEnd || (left && off >= std::abs(lift->GetHeight()) - 0.5f);
            cameHome = cameHome || (farEnd && lift->m_position == lift->GetHome() && !lift->IsMoving());
        }
    };

    // What the platform said of its trips in the log text, in order ("leaves home", "at its far
    // end", "comes back", "home", "holds").
    std::vector<std::string> TripLines(const std::string& log, const Elevator* lift)
    {
        std::ostringstream from;
        const D3DXVECTOR3 home = lift->GetHome();
        from << "platform from " << home.x << ' ' << home.y << ' ' << home.z << ' ';
        std::vector<std::string> said;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(from.str(), 0) == 0)
                said.push_back(line.substr(from.str().size()));
        return said;
    }

    // The trip watched and the log's lines of it: it left home, reached its far end and came home,
    // and said so in that order. Nothing stood in its way: it never held.
    void ExpectTrip(const Trip& trip, const std::vector<std::string>& said, const std::string& where)
    {
        EXPECT_TRUE(trip.left) << where << ": the platform never left home";
        EXPECT_TRUE(trip.farEnd) << where << ": the platform never reached its far end";
        EXPECT_TRUE(trip.cameHome) << where << ": the platform did not come home";
        const std::vector<std::string> expected = {"leaves home", "at its far end", "comes back", "home"};
        EXPECT_TRUE(said.size() >= expected.size() && std::equal(expected.begin(), expected.end(), said.begin()))
            << where << ": the log says " << ::testing::PrintToString(said);
        EXPECT_EQ(std::count(said.begin(), said.end(), "holds"), 0)
            << where << ": it held with nothing in its way; the log says " << ::testing::PrintToString(said);
    }

    // What the chase camera did through a ride.
    struct ChaseRide
    {
        Trip trip;              // the platform's, through the ride
        float nearest = 1e9f;   // the eye's nearest distance from the point it looks at
        int eyeInSolid = 0;     // steps whose eye box is in a solid
        int sightBlocked = 0;   // steps with a solid between the eye and the point it looks at
        int outOfView = 0;      // steps whose eye is in no cluster or one that does not see that point's
    };

    class DemoLevelPhysics : public ::testing::TestWithParam<const char*>
    {
    protected:
        void SetUp() override
        {
            parseErrors = SpawnDemoLevel(LevelName(), engine, level);
            ASSERT_TRUE(engine->level.IsLoaded());
            handler = &level->handler;
            physics = &level->physics;
        }
        void TearDown() override { level.reset(); }
        virtual const char* LevelName() const { return "technologymap"; }

        void Step(int steps = 1)
        {
            for (int i = 0; i < steps; ++i)
                level->Step(kDt);
        }
        ::Player* Player() { return handler->GetPlayer(); }
        // Runs the character along dir for the time given (calling each after every step).
        void Run(Entity* w, const D3DXVECTOR3& dir, float seconds, const std::function<void()>& each = nullptr)
        {
            w->m_params.m_driven = true;
            for (int i = 0; i < int(seconds / kDt); ++i)
            {
                w->m_moveDir = dir;
                Step();
                if (each)
                    each();
            }
            w->m_params.m_driven = false;
        }
        template <typename T>
        std::vector<T*> All() const
        {
            return EntitiesOf<T>(*handler);
        }
        template <typename T>
        T* Named(const char* name) const
        {
            for (T* t : All<T>())
                if (t->GetName() == name)
                    return t;
            return nullptr;
        }
        Walker* Drop(const D3DXVECTOR3& at, float angle = 0.0f) { return DropWalker(*level, at, angle); }
        // The chase camera on a character riding the platform through its trip, stepped as the game
        // steps it (the level, then the camera); she faces the yaw, the view tilted to the camera's
        // pitch (radians).
        ChaseRide Ride(Elevator* lift, float yaw, float pitch)
        {
            const D3DXVECTOR3 home = lift->GetHome();
            Walker* w = Drop(D3DXVECTOR3(home.x, home.y, home.z + lift->GetModel()->GetExtents()->z + 34));
            const D3DXVECTOR3 facing(std::cos(yaw), std::sin(yaw), 0);
            w->SetForward(&facing);
            Vandrel::Camera& camera = level->camera;
            camera.Attach(w->GetModel());
            camera.SetMouseDelta(0, int(std::lround((camera.GetPitch() - pitch) / Vandrel::Camera::kMouseScale)));
            camera.Update(kDt);
            camera.SetMouseDelta(0, 0);
            ChaseRide ride;
            const D3DXVECTOR3 box(Vandrel::Camera::kChaseBox, Vandrel::Camera::kChaseBox, Vandrel::Camera::kChaseBox);
            const D3DXVECTOR3 point(0, 0, 0);
            // Solid is the world and the movers: characters and triggers are passed through.
            const unsigned first = ModelIds::kCharacterFirst, last = ModelIds::kTriggerEnd;
            // Up, its wait at the far end and down again.
            for (int i = 0; i < 1500; ++i)
            {
                level->Step(kDt);
                camera.Update(kDt);
                const D3DXVECTOR3 eye = *camera.GetPosition(), at = *camera.GetTarget(), sight = at - eye;
                Vandrel::TraceResult in{}, line{};
                engine->Trace(&in, &eye, &box, &point, first, last);
                engine->Trace(&line, &eye, &point, &sight, first, last);
                ride.eyeInSolid += in.kind != Vandrel::TRACE_FREE;
                ride.sightBlocked += line.fraction < 1.0f;
                const int eyeLeaf = engine->level.FindLeaf(eye), atLeaf = engine->level.FindLeaf(at);
                const int from = eyeLeaf >= 0 ? engine->level.GetLeaf(eyeLeaf)->cluster : -1;
                const int to = atLeaf >= 0 ? engine->level.GetLeaf(atLeaf)->cluster : -1;
                ride.outOfView += from < 0 || to < 0 || !engine->level.IsClusterVisible(from, to);
                ride.nearest = std::min(ride.nearest, camera.GetActualDistance());
                ride.trip.Watch(lift);
            }
            camera.Detach();
            handler->RemoveEntity(w);   // deletes it
            for (int i = 0; i < 2000 && !(lift->m_position == home && !lift->IsMoving() && !lift->IsReturning()); ++i)
            {
                Step();
                ride.trip.Watch(lift);
            }
            return ride;
        }
        // The platform whose centre at home is at x y.
        Elevator* LiftAt(float x, float y)
        {
            for (Elevator* lift : All<Elevator>())
                if (std::abs(lift->GetHome().x - x) < 1.0f && std::abs(lift->GetHome().y - y) < 1.0f)
                    return lift;
            return nullptr;
        }

        ScratchWorkingDir directory;
        std::unique_ptr<LevelEngine> engine;
        std::unique_ptr<LevelSingletons> level;
        EntityHandler* handler = nullptr;
        PhysicsWorld* physics = nullptr;
        std::string parseErrors;
    };

    class TutorialPhysics : public DemoLevelPhysics
    {
    protected:
        const char* LevelName() const override { return "tutorial"; }
    };

    class DemoLevelEnd : public DemoLevelPhysics
    {
    protected:
        const char* LevelName() const override { return GetParam(); }
    };
}

using namespace LevelPhysics;

TEST_F(DemoLevelPhysics, TheLevelsEntitiesSpawnWithoutComplaint)
{
    EXPECT_EQ(parseErrors, "");
    EXPECT_EQ(All<Door>().size(), 4u);
    EXPECT_EQ(All<Elevator>().size(), 1u);
    EXPECT_EQ(All<DoorTrigger>().size(), 3u);
    ASSERT_NE(Player(), nullptr);
}

TEST_F(DemoLevelPhysics, TheDroppedPlayerLandsOnTheFloorAndStopsAtAWall)
{
    ::Player* player = Player();
    EXPECT_EQ(player->m_position, D3DXVECTOR3(200, 320, 40)) << "the start raised by 32";
    Step(100);
    EXPECT_EQ(*player->GetMoveState(), MS_Ground);
    EXPECT_NEAR(player->m_position.z, 32.0f, 0.1f) << "standing on the floor at z = 0";

    // The room's west wall stands at x = 0.
    Run(player, D3DXVECTOR3(-1, 0, 0), 2.0f);
    EXPECT_GT(player->m_position.x, 8.0f);
    EXPECT_LT(player->m_position.x, 32.0f);
    const float stopped = player->m_position.x;
    Run(player, D3DXVECTOR3(-1, 0, 0), 0.5f);
    EXPECT_EQ(player->m_position.x, stopped) << "the wall holds it";
    EXPECT_NEAR(player->m_position.y, 320.0f, 0.5f);
    EXPECT_NEAR(player->m_position.z, 32.0f, 0.1f);
}

TEST_F(DemoLevelPhysics, ThePlatformCarriesACharacterUpToTheTowerTopAndBack)
{
    Elevator* lift = All<Elevator>().at(0);
    const D3DXVECTOR3 home = lift->GetHome();
    const float top = home.z + lift->GetModel()->GetExtents()->z;
    Walker* rider = Drop(D3DXVECTOR3(home.x, home.y, top + 40));
    float highest = 0;
    for (int i = 0; i < 500; ++i)
    {
        Step();
        highest = std::max(highest, lift->m_position.z - home.z);
    }
    EXPECT_NEAR(highest, -lift->GetHeight(), 1.5f) << "its standing rider started it";
    EXPECT_NEAR(rider->m_position.z - lift->m_position.z, lift->GetModel()->GetExtents()->z + 32, 1.0f)
        << "the rider rode along";
    // After its wait it comes back home, where the rider still on it starts it again.
    bool cameHome = false;
    float riderLowest = rider->m_position.z;
    for (int i = 0; i < 700; ++i)
    {
        Step();
        cameHome = cameHome || lift->m_position == home;
        riderLowest = std::min(riderLowest, rider->m_position.z);
    }
    EXPECT_TRUE(cameHome);
    EXPECT_NEAR(riderLowest, top + 32, 1.0f);
    EXPECT_TRUE(lift->IsMoving()) << "started again by its rider";
}

TEST_F(DemoLevelPhysics, TheGateClosesWhenItsTriggerIsWalkedInto)
{
    Door* gate = Named<Door>("gate");
    ASSERT_NE(gate, nullptr);
    Step(200);
    const D3DXVECTOR3 open = gate->m_position - gate->GetHome();
    EXPECT_GT(D3DXVec3Length(&open), gate->GetLength()) << "it starts open";
    // Through the open gate into its trigger, beyond it at x 720 to 784.
    ::Player* player = Player();
    Run(player, D3DXVECTOR3(1, 0, 0), 2.2f);
    EXPECT_GT(player->m_position.x, 700.0f);
    Step(300);
    EXPECT_EQ(gate->m_position, gate->GetHome()) << "closed behind the player";
    EXPECT_EQ(gate->GetCycles(), 1);
}

TEST_F(DemoLevelPhysics, TheHallDoorOpensFromTheTriggerInTheCorridorsBendBeforeItIsReached)
{
    Door* hall = Named<Door>("hall");
    ASSERT_NE(hall, nullptr);
    ::Player* player = Player();
    // At the bend's south end (the trigger lies at y 448 to 512, the door at y 640 to 656).
    player->m_position = D3DXVECTOR3(1216, 400, 40);
    Step(100);
    EXPECT_FALSE(hall->IsOpen());
    Run(player, D3DXVECTOR3(0, 1, 0), 0.4f);
    Step(10);
    EXPECT_TRUE(hall->IsOpen()) << player->m_position.y;
    EXPECT_LT(player->m_position.y, 560.0f) << "stopped well short of the door";
    Step(100);
    const D3DXVECTOR3 moved = hall->m_position - hall->GetHome();
    EXPECT_GT(D3DXVec3Length(&moved), hall->GetLength() / 2) << "sliding aside";
}

TEST_F(TutorialPhysics, TheFirstDoorOpensWhenWalkedIntoAndClosesForGoodFromItsTrigger)
{
    Door* door = Named<Door>("door1");
    ASSERT_NE(door, nullptr);
    ::Player* player = Player();
    Step(50);
    // North from the start (256, 192) into the door at y 512 to 528.
    Run(player, D3DXVECTOR3(0, 1, 0), 1.8f);
    EXPECT_TRUE(door->IsOpen()) << player->m_position.y;
    EXPECT_GT(door->m_position.z, door->GetHome().z) << "it rises";
    Step(200);
    Run(player, D3DXVECTOR3(0, 1, 0), 1.0f);
    EXPECT_GT(player->m_position.y, 560.0f) << "through the doorway into the trigger";
    Step(300);
    EXPECT_EQ(door->GetUses(), -2);
    EXPECT_EQ(door->m_position, door->GetHome());
    Run(player, D3DXVECTOR3(0, -1, 0), 3.0f);
    EXPECT_LT(player->m_position.y, 560.0f);
    EXPECT_GT(player->m_position.y, 528.0f + 8.0f) << "the shut door holds the player back";
    EXPECT_FALSE(door->IsOpen());
}

TEST_F(TutorialPhysics, TheStartShowsTheWelcomeAndEachTextVolumeItsOwnTextInTheTutorialsOrder)
{
    ::Player* player = Player();
    Step(50);
    EXPECT_EQ(level->game.GetMessage().ToStd(), ShownTexts::kTutorial[0]) << "the player starts in the first volume";
    const std::vector<TriggerText*> texts = All<TriggerText>();
    ASSERT_EQ(texts.size(), 5u);
    for (size_t i = 1; i < texts.size(); ++i)
    {
        texts[i]->OnTouch(player);
        EXPECT_EQ(level->game.GetMessage().ToStd(), ShownTexts::kTutorial[i]) << i;
    }
}

TEST_F(TutorialPhysics, EachTextStandsAtLeastASecondsRunFromTheOneBefore)
{
    // The gap between the boxes of two volumes, the shortest way from one to the other.
    const auto gap = [](const Entity* a, const Entity* b) {
        const D3DXVECTOR3 ea = *a->GetModel()->GetExtents(), eb = *b->GetModel()->GetExtents();
        const D3DXVECTOR3 d = a->m_position - b->m_position;
        const float dx = std::max(0.0f, std::abs(d.x) - ea.x - eb.x);
        const float dy = std::max(0.0f, std::abs(d.y) - ea.y - eb.y);
        const float dz = std::max(0.0f, std::abs(d.z) - ea.z - eb.z);
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    const std::vector<TriggerText*> texts = All<TriggerText>();
    ASSERT_EQ(texts.size(), 5u);
    std::vector<const Entity*> order(texts.begin(), texts.end());
    ASSERT_EQ(All<Eol>().size(), 1u);
    order.push_back(All<Eol>()[0]);
    // Each shows until the next replaces it: the next lies a second or more of running away, at
    // the player's top speed, wherever she goes between them.
    const float topSpeed = Player()->m_params.m_maxSpeed;
    for (size_t i = 0; i + 1 < order.size(); ++i)
        EXPECT_GE(gap(order[i], order[i + 1]) / topSpeed, 1.0f) << "text " << i + 1 << " to the next";
}

TEST_P(DemoLevelEnd, ThanksThePlayer)
{
    const std::vector<Eol*> ends = All<Eol>();
    ASSERT_EQ(ends.size(), 1u);
    ends[0]->OnTouch(Player());
    EXPECT_EQ(level->game.GetMessage().ToStd(), ShownTexts::kLevelEnd);
}

INSTANTIATE_TEST_SUITE_P(Levels, DemoLevelEnd, ::testing::Values("tutorial", "technologymap"));

namespace
{
    // How a character comes into technologymap's tractor beam (x 1216 to 1344, y 1680 to 1800, up
    // to z 400; the ledge behind it, z 320, begins at y 1808): walked north from the doorway at x
    // for the time given, then left standing.
    struct BeamEntry
    {
        const char* name;
        float x;
        float runSeconds;
    };
    const BeamEntry kBeamEntries[] = {
        {"AlongTheAxis", 1280.0f, 0.6f},
        {"OffTheAxis", 1320.0f, 0.6f},
        {"RunAgainstTheLedge", 1280.0f, 1.5f},
    };

    class TractorBeamPhysics : public DemoLevelPhysics
    {
    protected:
        const BeamEntry& Entry() const
        {
            for (const BeamEntry& entry : kBeamEntries)
                if (std::string(entry.name) == GetParam())
                    return entry;
            throw std::logic_error("no such entry");
        }
    };

TEST_P(TractorBeamPhysics, LiftsACharacterStandingInItAndLetsItWalkOntoTheLedge)
{
    const BeamEntry& entry = Entry();
    Walker* w = Drop(D3DXVECTOR3(entry.x, 1600, 40), float(M_PI) / 2);
    Step(50);
    ASSERT_EQ(w->state, MS_Ground);
    Run(w, D3DXVECTOR3(0, 1, 0), entry.runSeconds);
    EXPECT_GT(w->m_position.y, 1680.0f) << "inside the beam";
    // Left standing, it rises to the top and is held bobbing there.
    float highest = 0;
    for (int i = 0; i < 600; ++i)
    {
        Step();
        highest = std::max(highest, w->m_position.z - 32.0f);
    }
    EXPECT_GT(highest, 400.0f) << "lifted out of the top";
    EXPECT_GT(w->m_position.z - 32.0f, 320.0f) << "held above the ledge";
    EXPECT_LE(std::abs(w->m_position.x - 1280.0f), std::max(2.5f, std::abs(entry.x - 1280.0f) - 10.0f))
        << "pulled toward the axis";
    // Walking on from there puts it onto the ledge.
    Run(w, D3DXVECTOR3(0, 1, 0), 1.0f);
    Step(100);
    EXPECT_GT(w->m_position.y, 1808.0f);
    EXPECT_NEAR(w->m_position.z, 320.0f + 32.0f, 0.5f) << "standing on the ledge";
    EXPECT_EQ(w->state, MS_Ground);
}

INSTANTIATE_TEST_SUITE_P(Entries, TractorBeamPhysics,
                         ::testing::Values(kBeamEntries[0].name, kBeamEntries[1].name, kBeamEntries[2].name),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(DemoLevelPhysics, AWalkAlongTheFirstCorridorsLeftWallGoesOnAtAnyAngleIntoIt)
{
    // The corridor runs east from x 640 to 1280; its left (north) wall's face is at y 384.
    const auto walk = [&](float degrees, bool againstTheWall) {
        Walker* w = Drop(D3DXVECTOR3(700, 320, 40));
        Step(100);
        if (againstTheWall)
            Run(w, D3DXVECTOR3(0, 1, 0), 2.0f);
        Step(100);   // at rest again
        const D3DXVECTOR3 from = w->m_position;
        const float a = D3DXToRadian(degrees);
        Run(w, D3DXVECTOR3(std::cos(a), std::sin(a), 0), 1.0f);
        const D3DXVECTOR3 moved = w->m_position - from;
        handler->RemoveEntity(w);
        return std::make_pair(from, moved);
    };
    const float free = walk(0.0f, false).second.x;
    ASSERT_GT(free, 200.0f);
    for (float degrees : {0.0f, 0.2f, 0.5f, 1.0f, 2.0f, 5.0f, 30.0f, 60.0f})
    {
        const auto [from, moved] = walk(degrees, true);
        EXPECT_GT(from.y, 367.9f) << "touching the wall";
        EXPECT_GT(moved.x, 0.98f * std::cos(D3DXToRadian(degrees)) * free) << degrees << " degrees";
        EXPECT_LE(from.y + moved.y, 384.0f - 16.0f) << "kept out of the wall at " << degrees << " degrees";
        EXPECT_NEAR(moved.z, 0.0f, 0.01f) << degrees << " degrees";
    }
}

TEST_F(TutorialPhysics, DashesUpTheArenasStairsLandOnThemAndSheWalksOn)
{
    // The stairs from the arena's floor (z 184) up to the balcony: steps of 16 at x 1248, 1216,
    // 1184, 1152 and 1120, the balcony and the upper ledge beyond. Each dash is a low hop west that
    // the steps' climb takes up the stairs; after each she stands, then walks.
    ::Player* player = Player();
    player->SetPosition(D3DXVECTOR3(1300, 1616, 230));
    const D3DXVECTOR3 west(-1, 0, 0);
    player->SetForward(&west);
    Step(100);
    ASSERT_EQ(*player->GetMoveState(), MS_Ground);
    for (int dash = 1; dash <= 3; ++dash)
    {
        SCOPED_TRACE("dash " + std::to_string(dash));
        const D3DXVECTOR3 from = player->m_position;
        ASSERT_TRUE(player->TryDash(ATK_Dash));
        Step(100);
        EXPECT_EQ(*player->GetMoveState(), MS_Ground) << "at " << player->m_position.x << " " << player->m_position.z;
        EXPECT_EQ(player->m_impulseSpeed, 0.0f);
        EXPECT_LT(from.x - player->m_position.x, 300.0f) << "the dash carried her on";
    }
    const D3DXVECTOR3 from = player->m_position;
    for (int i = 0; i < 100; ++i)
    {
        player->HandleInput(INPUT_UP, 0, 0);
        Step();
    }
    EXPECT_GT(from.x - player->m_position.x, 100.0f) << "she walks on from " << from.x;
}

class DemoLevelPlatforms : public DemoLevelEnd
{
};

// Each platform of the level ridden by a character that walks toward each side (into the wall
// there or off the edge) from early in the ride until after its end: once the platform has made
// its trip, the character is in no solid and walks away, and the platform has come back home.
TEST_P(DemoLevelPlatforms, NoRideLeavesTheRiderOrThePlatformStuck)
{
    const std::vector<Elevator*> lifts = All<Elevator>();
    ASSERT_FALSE(lifts.empty());
    const D3DXVECTOR3 extents(8, 8, 32), still(0, 0, 0);
    TestSupport::StreamCapture trips(std::cout);   // the platforms' log lines
    for (size_t n = 0; n < lifts.size(); ++n)
        for (int side = 0; side < 8; ++side)
        {
            SCOPED_TRACE("platform " + std::to_string(n) + " walked toward " + std::to_string(side * 45) + " degrees");
            Elevator* lift = lifts[n];
            ASSERT_EQ(lift->m_position, lift->GetHome()) << "home before the ride";
            lift->SetLocked(false, lift->GetGroup());
            const D3DXVECTOR3 home = lift->GetHome();
            Walker* w = Drop(D3DXVECTOR3(home.x, home.y, home.z + lift->GetModel()->GetExtents()->z + 34));
            const float a = float(side) * float(M_PI) / 4;
            const D3DXVECTOR3 dir(std::cos(a), std::sin(a), 0);
            const size_t said = trips.Text().size();
            Trip trip;
            for (int i = 0; i < 50; ++i)
            {
                Step();
                trip.Watch(lift);
            }
            Run(w, dir, 0.8f, [&] { trip.Watch(lift); });
            for (int i = 0; i < 1200; ++i)
            {
                Step();
                trip.Watch(lift);
            }
            Vandrel::TraceResult inside{};
            const unsigned id = unsigned(w->GetModel()->GetId());
            engine->Trace(&inside, &w->m_position, &extents, &still, id, id);
            EXPECT_EQ(inside.kind, Vandrel::TRACE_FREE) << "in no solid at " << w->m_position.x << " "
                                                        << w->m_position.y << " " << w->m_position.z;
            float walked = 0;
            for (int k = 0; k < 4; ++k)
            {
                const D3DXVECTOR3 before = w->m_position;
                Run(w, D3DXVECTOR3(std::cos(k * float(M_PI) / 2), std::sin(k * float(M_PI) / 2), 0), 0.3f);
                const D3DXVECTOR3 moved = w->m_position - before;
                walked = std::max(walked, D3DXVec3Length(&moved));
            }
            EXPECT_GT(walked, 20.0f) << "it walks away";
            for (int i = 0; i < 1500 && !trip.cameHome; ++i)
            {
                Step();
                trip.Watch(lift);
            }
            ExpectTrip(trip, TripLines(trips.Text().substr(said), lift), "the ride");
            handler->RemoveEntity(w);   // deletes it
            // A trip it was started on for nobody.
            for (int i = 0; i < 2000 && !(lift->m_position == home && !lift->IsMoving() && !lift->IsReturning()); ++i)
                Step();
        }
}

INSTANTIATE_TEST_SUITE_P(Levels, DemoLevelPlatforms, ::testing::Values("tutorial", "technologymap"));

class DemoLevelChase : public DemoLevelEnd
{
};

// Whichever way the rider faces and the view tilts, through every platform's whole trip the eye is
// in open space with the rider in sight: the platform moving under, past and over it never takes
// the eye into itself or a wall.
TEST_P(DemoLevelChase, TheEyeStaysInOpenSpaceWithTheRiderInSightOnEveryRide)
{
    const std::vector<Elevator*> lifts = All<Elevator>();
    ASSERT_FALSE(lifts.empty());
    TestSupport::StreamCapture trips(std::cout);   // the platforms' log lines
    for (size_t n = 0; n < lifts.size(); ++n)
        for (int side = 0; side < 8; ++side)
            for (const float pitch : {-0.9f, 0.0f, 0.9f})
            {
                const size_t said = trips.Text().size();
                const ChaseRide ride = Ride(lifts[n], float(side) * float(M_PI) / 4, pitch);
                const std::string where = "platform " + std::to_string(n) + " facing " + std::to_string(side * 45) +
                                          " degrees, pitch " + std::to_string(pitch);
                ExpectTrip(ride.trip, TripLines(trips.Text().substr(said), lifts[n]), where);
                EXPECT_EQ(ride.eyeInSolid, 0) << where;
                EXPECT_EQ(ride.sightBlocked, 0) << where;
                EXPECT_EQ(ride.outOfView, 0) << where;
            }
}

INSTANTIATE_TEST_SUITE_P(Levels, DemoLevelChase, ::testing::Values("tutorial", "technologymap"));

// The rides of the tutorial's walk, facing the way off at their far ends: the level leaves the
// chase camera its whole distance behind her all the way (nothing pulls the view in and fades her).
TEST_F(TutorialPhysics, ItsWalksRidesLeaveTheChaseViewItsWholeDistance)
{
    struct WalkRide
    {
        const char* name;
        float x, y;   // the platform's centre at home
        float yaw;    // degrees
    };
    const WalkRide rides[] = {
        {"the first elevator, up to the west ledge", 80, 752, 90},
        {"the second elevator, up to the upper ledge", 88, 1488, 90},
    };
    TestSupport::StreamCapture trips(std::cout);   // the platforms' log lines
    for (const WalkRide& r : rides)
    {
        Elevator* lift = LiftAt(r.x, r.y);
        ASSERT_NE(lift, nullptr) << r.name;
        const size_t said = trips.Text().size();
        const ChaseRide ride = Ride(lift, D3DXToRadian(r.yaw), 0.0f);
        ExpectTrip(ride.trip, TripLines(trips.Text().substr(said), lift), r.name);
        EXPECT_GE(ride.nearest, level->camera.GetDistance() - 0.5f) << r.name;
    }
}

}  // namespace
