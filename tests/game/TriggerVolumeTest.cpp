/*
 * Tests the volumes that react to being touched, built from map blocks over a brush model, and the
 * particle presets that the tractor beam starts from. A test adds its brush model, parses a block
 * naming it, then either calls OnTouch itself to see the effect of a single touch, or runs Step so
 * that the touch comes from a body standing in the volume. Results are read from the body's motion
 * fields, from the game's current message, or from the particle system the fake engine recorded.
 */
#include "LevelFixture.h"
#include "ShownTexts.h"

#include "entities/AISpawnTrig.h"
#include "entities/Eol.h"
#include "entities/ParticlePresets.h"
#include "entities/TractorBeam.h"
#include "entities/TriggerText.h"

#include <cfloat>

using namespace LevelTest;

namespace
{
    class TriggerVolumeTest : public LevelFixture
    {
    protected:
        void SetUp() override
        {
            // The shaft added here has its axis at x 1280, y 1740, halfway between its sides, and
            // its top at z 400; the beam tests place their bodies by these numbers.
            LevelFixture::SetUp();
            // "*1": a shaft 128 x 120, 400 high, standing on the floor.
            AddBrushModel(1, D3DXVECTOR3(1216, 1680, 0), D3DXVECTOR3(1344, 1800, 400));
        }
        // Each call parses a start block and so adds to the level. The player starts at the
        // origin, well outside the shaft, and touches nothing until a test makes it.
        Entity* Player()
        {
            Parse(Block("info_player_start", {{"origin", "0 0 0"}}));
            return g_EntityHandler->GetPlayerEntity();
        }
        // Null when the level holds no T, so the block that creates one must be parsed first.
        template <typename T>
        T* First()
        {
            const std::vector<T*> all = EntitiesOf<T>();
            return all.empty() ? nullptr : all[0];
        }
        std::string Message() const { return game().GetMessage().ToStd(); }
    };

TEST(ParticlePresets, EachPresetSetsItsCountsTimesAndVectors)
{
    // Row 7 shows what an index without numbers of its own gets: zero counts and times, wind flag
    // 1, and still the common values checked at the end of the loop.
    const struct
    {
        int preset;
        unsigned maxParticles, emitCount;
        float interval, lifetime, pointSize, spread;
        BOOL wind;
    } cases[] = {
        {0, 100, 100, 0.05f, 0.5f, 1.0f, 10.0f, 1}, {1, 500, 5, 0.05f, 4.0f, 0.5f, 1.5f, 1},
        {2, 2048, 10, 0.05f, 5.0f, 0.5f, 2.0f, 0},  {3, 100, 10, 0.05f, 10.0f, 0.5f, 1.5f, 1},
        {4, 2048, 10, 0.05f, 5.0f, 0.5f, 2.0f, 0},  {5, 2048, 5, 0.005f, 50.0f, 1.0f, 500.0f, 0},
        {7, 0, 0, 0, 0, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        const Vandrel::ParticleParams p = MakeParticleParams(c.preset, "spark");
        EXPECT_EQ(p.mode, c.preset);
        EXPECT_EQ(p.maxParticles, c.maxParticles) << c.preset;
        EXPECT_EQ(p.emitCount, c.emitCount) << c.preset;
        EXPECT_FLOAT_EQ(p.interval, c.interval) << c.preset;
        EXPECT_FLOAT_EQ(p.lifetime, c.lifetime) << c.preset;
        EXPECT_FLOAT_EQ(p.pointSize, c.pointSize) << c.preset;
        EXPECT_FLOAT_EQ(p.spread, c.spread) << c.preset;
        EXPECT_EQ(p.windFlag, c.wind) << c.preset;
        EXPECT_EQ(p.loopFlag, 0);
        EXPECT_EQ(p.fadeFlag, 1);
        EXPECT_EQ(p.texture, "spark");
        EXPECT_EQ(p.bounds.radius, -1.0f);
        EXPECT_EQ(p.colour, D3DXCOLOR(1, 1, 1, 1));
    }
    // Vectors are checked here one by one, for the presets whose values matter, instead of
    // widening the table.
    EXPECT_EQ(MakeParticleParams(0, "t").position, D3DXVECTOR3(0, 5, 0));
    EXPECT_EQ(MakeParticleParams(1, "t").velocity, D3DXVECTOR3(0, 5, 0));
    EXPECT_EQ(MakeParticleParams(1, "t").wind, D3DXVECTOR3(2, 0, 0));
    EXPECT_EQ(MakeParticleParams(3, "t").acceleration, D3DXVECTOR3(0, 0, -9.8f));
    EXPECT_EQ(MakeParticleParams(4, "t").axis, D3DXVECTOR3(0, 0, 1));
    const Vandrel::ParticleParams spiral = MakeParticleParams(5, "t");
    EXPECT_EQ(spiral.radius1, 10.0f);
    EXPECT_EQ(spiral.radius2, 50.0f);
    EXPECT_EQ(spiral.spiralFactor, 75.0f);
}

TEST_F(TriggerVolumeTest, ATractorBeamLeavesItsSpiralOfParticlesToTheHandler)
{
    Parse(Block("trigger_tractorbeam", {{"model", "*1"}}));
    ASSERT_EQ(g_EntityHandler->GetParticleSystems().size(), 1u);
    const FakeParticleSystem& system = *engine.LiveParticleSystems().at(0);
    EXPECT_EQ(g_EntityHandler->GetParticleSystems()[0], &system);
    // The parameters are set in a single call, so every change to preset 5 has to be made before
    // it: 10000 particles where the preset has 2048, a spiral factor of 400 where it has 75.
    EXPECT_EQ(system.paramsSet, 1);
    const Vandrel::ParticleParams& p = system.params;
    EXPECT_EQ(p.mode, 5);
    EXPECT_EQ(p.texture, "oparticle");
    EXPECT_EQ(p.maxParticles, 10000u);
    EXPECT_EQ(p.emitCount, 1u);
    EXPECT_FLOAT_EQ(p.pointSize, 32.0f);
    // Both radii match half the shaft's 128 side, and the spiral factor and bounds match its
    // height of 400.
    EXPECT_FLOAT_EQ(p.radius1, 64.0f);
    EXPECT_FLOAT_EQ(p.radius2, 64.0f);
    EXPECT_FLOAT_EQ(p.spiralFactor, 400.0f);
    EXPECT_EQ(p.loopFlag, 1);
    EXPECT_EQ(p.windFlag, 0);
    EXPECT_EQ(p.position, D3DXVECTOR3(1280, 1740, 5));
    EXPECT_EQ(p.bounds.centre, p.position);
    EXPECT_FLOAT_EQ(p.bounds.radius, 400.0f);
    EXPECT_EQ(p.velocity, D3DXVECTOR3(0, 0, 50));
    EXPECT_EQ(p.acceleration, D3DXVECTOR3(0, 0, 200));
    Step();
    EXPECT_EQ(system.updates, 1) << "the handler steps it";
}

TEST_F(TriggerVolumeTest, ATractorBeamLiftsPullsToItsAxisAndThrowsOutOfItsTop)
{
    Parse(Block("trigger_tractorbeam", {{"model", "*1"}}));
    TractorBeam* beam = First<TractorBeam>();
    // 50 units short of the axis in x and level with it in y, so the expected pull is the plain
    // offset (50, 0, 0), not a unit vector.
    Body* off = AddBody(D3DXVECTOR3(1230, 1740, 100));
    // Both speeds start above zero so that the beam's clearing of them can be seen.
    off->m_fallSpeed = 300;
    off->m_impulseSpeed = 50;
    beam->OnTouch(off);
    EXPECT_EQ(off->m_position, D3DXVECTOR3(1230, 1740, 101)) << "one unit up";
    EXPECT_EQ(*off->GetModel()->GetPosition(), off->m_position);
    EXPECT_EQ(off->m_fallSpeed, 0.0f);
    EXPECT_EQ(off->m_impulseSpeed, 0.0f);
    // All jumps count as used, which leaves her none to make while the beam carries her.
    EXPECT_EQ(off->m_params.m_jumpsUsed, off->m_params.m_maxJumps);
    EXPECT_EQ(off->m_moveDir, D3DXVECTOR3(50, 0, 0)) << "toward the axis";

    // Off by 1.5 in both x and y, about 2.12 in a straight line, yet not pulled: the limit of 2
    // holds for each axis separately. The move direction starts at (1, 0, 0) to show that it is
    // cleared.
    Body* centred = AddBody(D3DXVECTOR3(1281.5f, 1738.5f, 100), 2);
    centred->m_moveDir = D3DXVECTOR3(1, 0, 0);
    beam->OnTouch(centred);
    EXPECT_EQ(centred->m_moveDir, D3DXVECTOR3(0, 0, 0)) << "within 2 of the axis: no pull";

    // The centre is 32 above the feet, so the feet stand exactly at the beam's top, where the lift
    // gives way to the throw.
    Body* top = AddBody(D3DXVECTOR3(1280, 1740, 400 + 32), 3);
    beam->OnTouch(top);
    EXPECT_EQ(top->m_moveDir, top->m_forward);
    EXPECT_EQ(top->m_impulseSpeed, TractorBeam::kEjectSpeed);
    EXPECT_EQ(top->m_impulseDir, D3DXVECTOR3(0, 0, 2)) << "(0, 0, 1) added to the starting (0, 0, 1)";
}

TEST_F(TriggerVolumeTest, ACharacterStandingInTheBeamRisesOutOfItsTop)
{
    Parse(Block("trigger_tractorbeam", {{"model", "*1"}}));
    Body* body = AddBody(D3DXVECTOR3(1250, 1740, 32 + FakeBoxWorld::kEpsilon));
    float highest = 0;
    // At one unit a touch the 400 units need about 400 steps; 800 leaves room to spare. The
    // highest point of the feet is kept because the body may be falling again by the end.
    for (int i = 0; i < 800; ++i)
    {
        Step();
        highest = std::max(highest, body->m_position.z - 32);
    }
    EXPECT_GT(highest, 400.0f) << "carried out of the top";
    EXPECT_NEAR(body->m_position.x, 1280, 40.0f) << "pulled toward the axis";
}

TEST_F(TriggerVolumeTest, ABeamUnderALowCeilingHoldsHerUnderItAndSheWalksOut)
{
    // "*2": a beam 128 x 128, 100 high, on the floor; a ceiling 40 over its top, less than a body's
    // height, so that her feet never leave the beam's top.
    AddBrushModel(2, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(128, 128, 100));
    // With the head stopped at 140 the centre stays near 108 and the feet near 76, still 24 below
    // the beam's top, so the throw out of the top never comes.
    engine.world.AddBox(D3DXVECTOR3(-300, -300, 140), D3DXVECTOR3(428, 428, 400));
    Parse(Block("trigger_tractorbeam", {{"model", "*2"}}));
    Body* body = AddBody(D3DXVECTOR3(40, 64, 32 + FakeBoxWorld::kEpsilon));
    const D3DXVECTOR3 extents(8, 8, 32), still(0, 0, 0);
    // A trace with no movement only asks whether the box overlaps something solid where it stands.
    // The body is read anew at each call, so the same lambda serves every step.
    const auto inNoSolid = [&] {
        Vandrel::TraceResult inside{};
        g_Engine->Trace(&inside, &body->m_position, &extents, &still, 1, 1);
        return inside.kind == Vandrel::TRACE_FREE;
    };
    float highest = 0;
    for (int i = 0; i < 400; ++i)
    {
        Step();
        ASSERT_TRUE(inNoSolid()) << "step " << i << " at z " << body->m_position.z;
        // Here the head is tracked, centre plus 32, since it is the head that meets the ceiling.
        highest = std::max(highest, body->m_position.z + 32);
    }
    EXPECT_NEAR(highest, 140.0f, 0.5f) << "lifted up to the ceiling";

    body->m_params.m_driven = true;
    for (int i = 0; i < 100; ++i)
    {
        // Written again before each step, because the beam's touch writes the move direction too
        // and would otherwise pull her back to the axis.
        body->m_moveDir = D3DXVECTOR3(1, 0, 0);
        Step();
    }
    body->m_params.m_driven = false;
    Step(100);
    // 8 is her half width, so this asks that her trailing side has passed the beam's edge at 128,
    // not just her centre.
    EXPECT_GT(body->m_position.x - 8, 128.0f) << "out of the beam";
    EXPECT_NEAR(body->m_position.z, 32 + FakeBoxWorld::kEpsilon, 0.01f) << "down on the floor";
    EXPECT_EQ(body->state, MS_Ground);
    EXPECT_TRUE(inNoSolid());
}

TEST_F(TriggerVolumeTest, ATextShowsOnceToThePlayerAndUnknownIndicesShowTheDefault)
{
    Parse(Block("text", {{"model", "*1"}, {"text", "2"}}) + Block("text", {{"model", "*1"}}));
    Entity* player = Player();
    const std::vector<TriggerText*> texts = EntitiesOf<TriggerText>();
    ASSERT_EQ(texts.size(), 2u);
    // Not the player, so its touch must neither show the text nor use up the one showing.
    Body* other = AddBody(D3DXVECTOR3(0, 0, 100), 9);
    texts[0]->OnTouch(other);
    EXPECT_EQ(Message(), "");
    texts[0]->OnTouch(player);
    EXPECT_EQ(Message(), TriggerText::TextFor(2));
    EXPECT_NE(Message().find("Turn around"), std::string::npos);
    texts[1]->OnTouch(player);
    EXPECT_EQ(Message(), "What you say Dorun?");
    // The message is emptied first, otherwise the old text would still be there and a second
    // showing could not be told from none.
    game().ShowMessage("", 0);
    texts[0]->OnTouch(player);
    texts[1]->OnTouch(player);
    EXPECT_EQ(Message(), "") << "each text once per level";
    // Valid indices are 1 to 5; these lie just outside, far above and below zero.
    for (int i : {0, 6, 9999, -1})
        EXPECT_STREQ(TriggerText::TextFor(i), "What you say Dorun?");
    EXPECT_NE(std::string(TriggerText::TextFor(1)).find("Welcome to Korrath."), std::string::npos);
    EXPECT_NE(std::string(TriggerText::TextFor(5)).find("An enemy has been spawned"), std::string::npos);
}

TEST_F(TriggerVolumeTest, EachTextIndexShowsItsWholeText)
{
    // Indices count from one but kTutorial from zero, so key "1" shows element 0.
    const struct
    {
        const char* key;   // null: no "text" key
        const char* shown;
    } cases[] = {
        {"1", ShownTexts::kTutorial[0]}, {"2", ShownTexts::kTutorial[1]},   {"3", ShownTexts::kTutorial[2]},
        {"4", ShownTexts::kTutorial[3]}, {"5", ShownTexts::kTutorial[4]},   {"0", ShownTexts::kUnknownIndex},
        {"6", ShownTexts::kUnknownIndex}, {"-1", ShownTexts::kUnknownIndex}, {nullptr, ShownTexts::kUnknownIndex},
    };
    Entity* player = Player();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key ? c.key : "no key");
        std::vector<std::pair<std::string, std::string>> keys{{"model", "*1"}};
        if (c.key)
            keys.emplace_back("text", c.key);
        Parse(Block("text", keys));
        // Volumes from earlier rows stay in the level, so the last one is the one just parsed.
        // Each row needs its own because a text shows only once.
        EntitiesOf<TriggerText>().back()->OnTouch(player);
        EXPECT_EQ(Message(), c.shown);
    }
}

TEST_F(TriggerVolumeTest, TheLevelEndShowsItsTextAtEveryTouchOfThePlayer)
{
    Parse(Block("eol", {{"model", "*1"}}));
    Entity* player = Player();
    Eol* end = First<Eol>();
    end->OnTouch(player);
    EXPECT_EQ(Message(), ShownTexts::kLevelEnd);
    // Emptied so that the second touch has to show the text by itself; unlike a text volume, the
    // level end does not wear out.
    game().ShowMessage("", 0);
    end->OnTouch(player);
    EXPECT_EQ(Message(), ShownTexts::kLevelEnd);
}

TEST_F(TriggerVolumeTest, AnAISpawnTriggerFiresOnceForAnyone)
{
    Parse(Block("spawnaitrigger", {{"model", "*1"}, {"group", "a"}}));
    AISpawnTrig* spawn = First<AISpawnTrig>();
    EXPECT_EQ(spawn->GetGroup(), 'a') << "\"group\" answers \"groupID\"";
    EXPECT_TRUE(spawn->IsArmed());
    // Even a null toucher sets it off, so OnTouch must not look at who came.
    spawn->OnTouch(nullptr);
    EXPECT_FALSE(spawn->IsArmed());
}

TEST_F(TriggerVolumeTest, AVolumeIsTouchedByACharacterStandingInIt)
{
    Parse(Block("text", {{"model", "*1"}, {"text", "1"}}));
    Player();
    Entity* player = g_EntityHandler->GetPlayerEntity();
    player->m_position = D3DXVECTOR3(1280, 1740, 32 + FakeBoxWorld::kEpsilon);
    // The position was written straight into the entity, so the model is brought along before the
    // step.
    player->SyncToModel();
    // No OnTouch call here: the step itself has to find the player inside the volume and deliver
    // the touch.
    Step(2);
    EXPECT_EQ(Message(), TriggerText::TextFor(1));
}
}  // namespace
