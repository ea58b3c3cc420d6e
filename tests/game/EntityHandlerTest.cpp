/*
 * Checks how the entity handler turns level text into entities, sounds, spawn points and path
 * volumes, and how it steps, finds, removes and destroys what it holds. Most tests pass entity
 * blocks to Parse and then look at the entity list, the fake engine's models and call log, and the
 * physics, camera, input and trigger objects that the fixture supplies. The handler is reached
 * through g_EntityHandler. Tests that point another global at a local object set it back before
 * that object goes away.
 */
#include "LevelFixture.h"

#include "ai/AIHandler.h"
#include "ai/SpawnNode.h"
#include "combat/CombatActionStorage.h"
#include "combat/Player.h"
#include "entities/ModelIds.h"
#include "entities/ParticlePresets.h"
#include "entities/Placeable.h"
#include "paths/PathGroup.h"
#include "paths/PathManager.h"

#include "EntParser.h"

#include <cmath>

using namespace LevelTest;

namespace
{
    class EntityHandlerTest : public LevelFixture
    {
    };

    // An entity that writes its name to a shared log on each update, so a test can read the
    // stepping order. It can also finish a particle system or add another entity in the middle of
    // the handler's loop. The log belongs to the test and has to outlive the updates.
    class CountingEntity : public Entity
    {
    public:
        CountingEntity(int id, std::vector<std::string>* log, std::string name)
            : Entity("box", id, &kOrigin, 0), m_log(log), m_name(std::move(name))
        {
        }
        void OnTouch(Entity*) override {}
        void Update(float) override
        {
            m_log->push_back(m_name);
            if (finishOnUpdate)
                finishOnUpdate->finished = true;
            if (spawnOnUpdate)
            {
                // Cleared before the new entity is added, so this one spawns only once; the new
                // entity's own flag starts out false, so the chain ends there.
                spawnOnUpdate = false;
                g_EntityHandler->AddEntity(new CountingEntity(99, m_log, "spawned"));
            }
        }
        bool spawnOnUpdate = false;
        FakeParticleSystem* finishOnUpdate = nullptr;

    private:
        // Static, because its address goes to the Entity constructor, which runs before this
        // class's own members exist.
        static inline const D3DXVECTOR3 kOrigin{0, 0, 0};
        std::vector<std::string>* m_log;
        std::string m_name;
    };

TEST_F(EntityHandlerTest, SkippedAndUnknownClassesMakeNothingAndOnlyUnknownOnesAreReported)
{
    // Class names are matched with their case: Info_player_start counts as unknown. worldspawn,
    // light and pathnode are known and passed over without a message.
    const std::string err = Parse(Block("worldspawn", {{"sky", "dusk_"}}) + Block("light", {{"light", "300"}}) +
                                  Block("func_bogus") + Block("pathnode") + Block("Info_player_start"));
    EXPECT_TRUE(g_EntityHandler->GetEntities().empty());
    EXPECT_EQ(err, "Unrecognized entity: func_bogus\nUnrecognized entity: Info_player_start\n");
}

TEST_F(EntityHandlerTest, AnEmptyOrMalformedTextMakesNothing)
{
    // The second text holds a complete block but has a blank before its brace, and that alone is
    // enough for nothing to be made.
    for (const char* text : {"", " {\n\"classname\" \"krp_a\"\n}\n", "no braces at all"})
    {
        EXPECT_EQ(Parse(text), "") << text;
        EXPECT_TRUE(g_EntityHandler->GetEntities().empty()) << text;
    }
    g_EntityHandler->ParseEntities(nullptr);
    EXPECT_TRUE(g_EntityHandler->GetEntities().empty());
}

TEST_F(EntityHandlerTest, DecorationsMatchTheirPrefixInAnyCase)
{
    // The nam key chooses the model. The second block leaves out everything, so it shows the
    // defaults, and the third shows that an angle starting with a blank is not read as 90.
    Parse(Block("krp_statue", {{"origin", "10 20 30"}, {"nam", "statue"}, {"angle", "90"}}) + Block("KRP_Column") +
          Block("Krp_x", {{"angle", " 90"}}));
    const std::vector<Placeable*> decorations = EntitiesOf<Placeable>();
    ASSERT_EQ(decorations.size(), 3u);
    auto* statue = static_cast<FakeModel*>(decorations[0]->GetModel());
    EXPECT_EQ(statue->Name(), "statue");
    EXPECT_EQ(statue->GetId(), ModelIds::kDecoration);
    EXPECT_EQ(*statue->GetExtents(), D3DXVECTOR3(8, 8, 32)) << "fitted to the mesh";
    EXPECT_NEAR(statue->GetForward()->y, 1.0f, 1e-5f) << "90 degrees";
    EXPECT_EQ(statue->GetCollisionType(), 0);
    auto* column = static_cast<FakeModel*>(decorations[1]->GetModel());
    EXPECT_EQ(column->Name(), "mainfem") << "the default model";
    EXPECT_EQ(*column->GetPosition(), D3DXVECTOR3(0, 0, 0));
    EXPECT_NEAR(decorations[2]->GetModel()->GetForward()->x, 1.0f, 1e-5f) << "a leading blank gives the default angle";
    EXPECT_TRUE(physics().Entities().empty()) << "decorations are not moved";
}

TEST_F(EntityHandlerTest, PlayerStartRaisesTheOriginSetsUpTheCameraAndAnnouncesThePlayer)
{
    Parse(Block("info_player_start", {{"origin", "100 200 0"}, {"angle", "90"}}));
    ASSERT_EQ(EntitiesOf<Player>().size(), 1u);
    Player* player = EntitiesOf<Player>()[0];
    EXPECT_EQ(g_EntityHandler->GetPlayer(), player);
    EXPECT_EQ(g_EntityHandler->GetPlayerEntity(), player);
    EXPECT_EQ(static_cast<FakeModel*>(player->GetModel())->Name(), "mainfem");
    // The start lies at z 0, and the player is placed 32 above it.
    EXPECT_EQ(player->m_position, D3DXVECTOR3(100, 200, 32));
    EXPECT_NEAR(player->m_forward.y, 1.0f, 1e-5f);
    const int id = player->GetModel()->GetId();
    EXPECT_GE(id, ModelIds::kCharacterFirst);
    EXPECT_LT(id, ModelIds::kCharacterEnd);
    EXPECT_EQ(physics().Entities().size(), 1u);
    // The cast picks the GameInputHandler part of the player, which is the pointer that the input
    // stores.
    EXPECT_EQ(input().GetHandler(), static_cast<GameInputHandler*>(player));
    EXPECT_EQ(camera().GetTargetModel(), player->GetModel());
    EXPECT_NEAR(camera().GetForward()->y, 1.0f, 1e-4f) << "looks along the start's facing";

    // The announcement is a trigger owned by the player's model id. It follows its owner and has
    // the permanent life, so it stays with the player instead of running out.
    ASSERT_EQ(triggers().GetTriggers().size(), 1u);
    const Trigger& t = *triggers().GetTriggers().begin()->second;
    EXPECT_EQ(triggers().GetTriggers().begin()->first, TriggerSystem::kKey);
    EXPECT_EQ(t.m_mask, TRIG_Player);
    EXPECT_EQ(t.m_owner, id);
    EXPECT_TRUE(t.m_follow);
    EXPECT_EQ(t.m_life, Trigger::kPermanent);
    EXPECT_EQ(t.m_radius, 1e19f);
    EXPECT_EQ(t.m_text, "player");
}

TEST_F(EntityHandlerTest, ASecondPlayerStartMakesTheLaterOneThePlayerAndKeepsBoth)
{
    Parse(Block("info_player_start") + Block("info_player_start", {{"origin", "50 0 0"}}));
    const std::vector<Player*> made = EntitiesOf<Player>();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(g_EntityHandler->GetPlayerEntity(), made[1]);
    EXPECT_EQ(g_EntityHandler->GetEntities().size(), 2u);
    // The first player stays listed, so its id is still taken when the second one is allocated.
    EXPECT_NE(made[0]->GetModel()->GetId(), made[1]->GetModel()->GetId());
}

TEST_F(EntityHandlerTest, WithoutThePlayersCharacterProfileThePlayerStartIsReportedAndSkipped)
{
    CharacterProfiles none;
    // Covers both a missing profile table and an empty one. The cast gives both list elements the
    // same type, which the loop's braced list needs.
    for (CharacterProfiles* profiles : {static_cast<CharacterProfiles*>(nullptr), &none})
    {
        g_CharacterProfiles = profiles;
        const std::string err = Parse(Block("info_player_start"));
        EXPECT_NE(err.find("info_player_start"), std::string::npos) << err;
        EXPECT_TRUE(g_EntityHandler->GetEntities().empty());
        EXPECT_EQ(g_EntityHandler->GetPlayerEntity(), nullptr);
        EXPECT_TRUE(triggers().GetTriggers().empty());
    }
    // Puts the fixture's profiles back, since none is destroyed when the test ends.
    g_CharacterProfiles = &level->profiles;
}

TEST_F(EntityHandlerTest, AmbientSoundPlaysOnlyWithASoundPath)
{
    Parse(Block("ambientsound", {{"origin", "1 2 3"}}) +
          Block("ambientsound", {{"soundpath", "Sounds/hum.wav"}, {"origin", "4 5 6"}}));
    // One load for two blocks: the block without a sound path does not reach the engine at all.
    EXPECT_EQ(engine.CallsStartingWith("LoadSound"), std::vector<std::string>{"LoadSound Sounds/hum.wav"});
    const std::vector<std::string> played = engine.CallsStartingWith("PlaySoundAt");
    ASSERT_EQ(played.size(), 1u);
    EXPECT_NE(played[0].find("100"), std::string::npos) << played[0];
    EXPECT_TRUE(g_EntityHandler->GetEntities().empty());
}

TEST_F(EntityHandlerTest, SpawnPointsGoToTheAIHandlerAndPathVolumesToThePathManagerOnTheirBlock)
{
    AIHandler ai;
    g_AIHandler = &ai;
    PathManager paths;
    // The path volume takes its shape from brush model *4, so that model has to exist before the
    // text is parsed.
    AddBrushModel(4, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(64, 64, 64));
    Parse(Block("spawnnode", {{"group", "a"}, {"origin", "1 2 3"}}) +
          Block("pathvolume", {{"model", "*4"}, {"groupID", "a"}, {"boxID", "3"}}) + Block("spawnnode"));
    // Reset ahead of the checks, because a failing ASSERT leaves the test at once and would keep
    // the global pointing at a destroyed handler.
    g_AIHandler = nullptr;
    const PathGroup* spawnGroup = ai.GetPathManager().FindGroup('a');
    ASSERT_NE(spawnGroup, nullptr);
    ASSERT_EQ(spawnGroup->GetSpawnNodes().size(), 1u) << "the block without a group is no spawn point";
    EXPECT_EQ(spawnGroup->GetSpawnNodes()[0]->m_origin, D3DXVECTOR3(1, 2, 3));
    // Groups and volumes are looked up by character: the boxID text 3 becomes the key '3', not the
    // number 3.
    ASSERT_NE(paths.FindGroup('a'), nullptr);
    EXPECT_NE(paths.FindGroup('a')->FindVolume('3'), nullptr);
}

TEST_F(EntityHandlerTest, UpdateStepsEntitiesThenCombatEffectsThenParticleSystemsAndSurvivesSpawning)
{
    CombatActionStorage store;
    g_CombatActionStorage = &store;
    std::vector<std::string> log;
    auto* first = new CountingEntity(1, &log, "first");
    first->spawnOnUpdate = true;
    g_EntityHandler->AddEntity(first);
    auto* second = new CountingEntity(2, &log, "second");
    g_EntityHandler->AddEntity(second);
    g_EntityHandler->AddParticleSystem(engine.CreateParticleSystem());
    // A hit effect that the second entity's step finishes: the store retires it in the same step.
    const Vandrel::ParticleParams effect = BlankParticleParams("spark");
    // The effect brings its own particle system, which makes it the second live one, after the
    // system handed to the entity handler.
    store.AddEffect(0, &effect);
    ASSERT_EQ(engine.LiveParticleSystems().size(), 2u);
    // Finishing the system from inside an entity's update reveals the order: had the effects been
    // stepped before the entities, the store would still list this one afterwards.
    second->finishOnUpdate = engine.LiveParticleSystems()[1];

    g_EntityHandler->UpdateEntities(kDt);
    g_CombatActionStorage = nullptr;
    // The entity added during the first one's update joins the end of the list and is still
    // stepped in the same pass.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "spawned"}));
    EXPECT_TRUE(store.GetEffects().empty()) << "the combat effects come after the entities";
    ASSERT_EQ(engine.LiveParticleSystems().size(), 1u);
    // The remaining system is the handler's own, stepped once with the full frame time.
    EXPECT_EQ(engine.LiveParticleSystems()[0]->updates, 1);
    EXPECT_FLOAT_EQ(engine.LiveParticleSystems()[0]->steppedTime, kDt);
}

TEST_F(EntityHandlerTest, FindAndRemoveEntitiesById)
{
    std::vector<std::string> log;
    auto* a = new CountingEntity(7, &log, "a");
    auto* b = new CountingEntity(8, &log, "b");
    g_EntityHandler->AddEntity(a);
    g_EntityHandler->AddEntity(b);
    // Also listed with the physics, so that the removal can be seen to reach that list too.
    physics().AddEntity(b);
    EXPECT_EQ(g_EntityHandler->FindEntityById(8), b);
    EXPECT_EQ(g_EntityHandler->FindEntityById(9), nullptr);

    g_EntityHandler->RemoveEntity(b);
    EXPECT_EQ(g_EntityHandler->FindEntityById(8), nullptr);
    EXPECT_TRUE(physics().Entities().empty());
    EXPECT_EQ(engine.LiveModels().size(), 1u) << "the removed entity's model is deleted";
    // The pointer is stale by now, so the handler may only compare it with its list and must not
    // read through it.
    g_EntityHandler->RemoveEntity(b);   // no longer listed: nothing happens
    EXPECT_EQ(g_EntityHandler->GetEntities().size(), 1u);
}

TEST_F(EntityHandlerTest, AllocatedIdsAvoidTheListedEntities)
{
    std::vector<std::string> log;
    // Takes the 254 ids from 2048 to 2301, which leaves 2302 as the one free id in the trigger
    // range. Allocation has to find it, and must report kNone once it is taken as well.
    for (int id = 2048; id < 2302; ++id)
        g_EntityHandler->AddEntity(new CountingEntity(id, &log, "t"));
    EXPECT_EQ(g_EntityHandler->AllocateModelId(ModelIds::kTriggerFirst, ModelIds::kTriggerEnd), 2302);
    g_EntityHandler->AddEntity(new CountingEntity(2302, &log, "t"));
    EXPECT_EQ(g_EntityHandler->AllocateModelId(ModelIds::kTriggerFirst, ModelIds::kTriggerEnd), ModelIds::kNone);
}

TEST_F(EntityHandlerTest, DestroyingTheLevelDeletesEverythingAndForgetsThePlayer)
{
    Parse(Block("info_player_start") + Block("krp_statue"));
    g_EntityHandler->AddParticleSystem(engine.CreateParticleSystem());
    g_EntityHandler->AddParticleSystem(engine.CreateParticleSystem());
    // Removing a system also deletes it, so the live count falls from two to one.
    g_EntityHandler->RemoveParticleSystem(engine.LiveParticleSystems()[0]);
    EXPECT_EQ(engine.LiveParticleSystems().size(), 1u);

    // The physics list holds pointers to the same entities, so it is emptied before the handler
    // deletes them.
    physics().Clear();
    g_EntityHandler->DestroyAllEntities();
    EXPECT_TRUE(g_EntityHandler->GetEntities().empty());
    EXPECT_TRUE(engine.LiveModels().empty());
    EXPECT_TRUE(engine.LiveParticleSystems().empty());
    // The player, the camera's target and the input's handler all refer to the deleted player, so
    // each has to be null afterwards.
    EXPECT_EQ(g_EntityHandler->GetPlayerEntity(), nullptr);
    EXPECT_EQ(camera().GetTargetModel(), nullptr);
    EXPECT_EQ(input().GetHandler(), nullptr);
}
}  // namespace
