/*
 * Lets a real player fight a training dummy with the built content, while the rest of the engine
 * stays fake. RealModels opens the archives and moves into the program's directory; Fight adds the
 * attack table, character types, combat store and entity list on top. A test calls Place, starts
 * an attack and steps both fighters until the player leaves the attack state, then looks at the
 * landed-hit flag and the dummy's hit points, and for the jab at the recorded sound calls. Without
 * built content the setup skips, and both teardowns have to allow for that.
 */
#include "FakeEngine.h"
#include "ResourceFixture.h"

#include "ai/AIEntity.h"
#include "combat/AttackData.h"
#include "combat/CharacterProfiles.h"
#include "combat/CombatActionStorage.h"
#include "combat/Player.h"
#include "core/GameGlobals.h"
#include "entities/EntityHandler.h"
#include "models/Model.h"
#include "models/ModelData.h"
#include "graphics/Effect.h"
#include "graphics/Texture.h"
#include "scene/BspSceneManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    // Records the call as text but returns a real model, so the fighters' animations come from the
    // built content.
    class RealModelEngine : public FakeEngine
    {
    public:
        Vandrel::IModel* CreateModel(String name, int id) override
        {
            Record("CreateModel " + name.ToStd() + " " + std::to_string(id));
            return new Vandrel::Model(name, id);
        }
    };

    class RealModels : public ResourceFixture
    {
    protected:
        void SetUp() override
        {
            // GTEST_SKIP returns from this function before anything is created. GoogleTest runs
            // TearDown all the same, hence the same check of the constant there.
            if (!VANDREL_CONTENT_BUILT)
                GTEST_SKIP() << "this build does not generate the content";
            ResourceFixture::SetUp();
            Vandrel::g_FileSystem = nullptr;
            m_fileSystem = std::make_unique<Vandrel::FileSystem>();
            const std::string data = std::string(VANDREL_BIN_DIR) + "/Data";
            m_fileSystem->AddArchive(String(data.c_str()));
            m_fileSystem->AddArchive(String((data + "/data.qjv").c_str()));
            Vandrel::g_FileSystem = m_fileSystem.get();
            // The effects are plain files beside the program.
            m_oldDir = std::filesystem::current_path();
            // The current directory belongs to the whole process, so the old one is kept and put
            // back in TearDown.
            std::filesystem::current_path(VANDREL_BIN_DIR);
            scene = std::make_unique<Vandrel::BspSceneManager>();
            engine.Install();
        }
        void TearDown() override
        {
            if (!VANDREL_CONTENT_BUILT)
                return;
            // The scene goes before the caches are emptied. The caches are static and outlive the
            // fixture, so without Clear the next test would meet resources of this one.
            scene.reset();
            Vandrel::Cached<Vandrel::ModelData>::Clear();
            Vandrel::Cached<Vandrel::Texture>::Clear();
            Vandrel::Cached<Vandrel::Effect>::Clear();
            Vandrel::Effect::SetEffectPool(nullptr);
            Vandrel::Effect::SetStateManager(nullptr);
            std::filesystem::current_path(m_oldDir);
            ResourceFixture::TearDown();
        }
        std::filesystem::path m_oldDir;
        std::unique_ptr<Vandrel::BspSceneManager> scene;
        RealModelEngine engine;
    };
}

namespace
{
    // The player from the level's player start at the origin facing +X and a training dummy (a
    // fighter of enemy type bits 0) ahead of it facing back, with the game's attack table, combat
    // store and character types, in the entity list.
    class Fight : public RealModels
    {
    protected:
        void SetUp() override
        {
            RealModels::SetUp();
            // The skip only left the base SetUp; this one would go on if it didn't ask.
            if (IsSkipped())
                return;
            ASSERT_TRUE(LoadAttackData("Data/AttackData.ini"));
            profiles.LoadDefaults();
            g_CharacterProfiles = &profiles;
            store.BuildCombatData();
            g_CombatActionStorage = &store;
            g_EntityHandler = &handler;
        }
        void TearDown() override
        {
            if (!IsSkipped())
            {
                // The entities go while the store, the profiles and the attack table are still
                // there; only then are these taken away.
                handler.DestroyAllEntities();
                g_EntityHandler = nullptr;
                g_CombatActionStorage = nullptr;
                g_CharacterProfiles = nullptr;
                delete g_HitSoundTable;
                g_HitSoundTable = nullptr;
                FreeAttackData();
            }
            RealModels::TearDown();
        }
        // The dummy faces back toward the player unless given another facing.
        void Place(float distance, float dummyFacing = float(M_PI))
        {
            // Each case places a new pair. From here until both are reassigned, player and dummy
            // point at destroyed entities.
            handler.DestroyAllEntities();
            handler.ParseEntities("{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 32\"\n\"angle\" \"0\"\n}\n");
            player = handler.GetPlayer();
            ASSERT_NE(player, nullptr);
            // Level with the player, which the start lifts a little.
            const D3DXVECTOR3 ahead = player->m_position + D3DXVECTOR3(distance, 0, 0);
            dummy = new AIEntity("grunt", 1000, &ahead, dummyFacing, 0);
            handler.AddEntity(dummy);
            player->Update(0.01f);
            dummy->Update(0.01f);
        }
        // One game step of both.
        void Step()
        {
            player->Update(0.01f);
            dummy->Update(0.01f);
        }
        // The names of the sounds played since the last ClearCalls.
        std::vector<std::string> PlayedSounds() const
        {
            std::vector<std::string> names;
            // "PlaySound " is 10 characters long, so substr(10) begins at the sound's number. stoi
            // stops at the first character that is not a digit, and at() throws for a number the
            // engine doesn't know.
            for (const std::string& call : engine.CallsStartingWith("PlaySound "))
                names.push_back(engine.sounds.at(std::stoi(call.substr(10))));
            return names;
        }

        CharacterProfiles profiles;
        CombatActionStorage store;
        EntityHandler handler;
        Player* player = nullptr;
        AIEntity* dummy = nullptr;
    };

TEST_F(Fight, AJabInReachHitsTheDummyOnceInItsHitWindowAndPlaysAHitSound)
{
    struct Case
    {
        const char* what;
        float distance;
        bool hits;
    };
    const Case cases[] = {
        {"close in", 28.0f, true},
        {"out of reach of the fist", 60.0f, false},
        {"beyond the hit distance", 90.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An ASSERT inside Place only leaves Place. This wrapper ends the test too, before a null
        // player could be used.
        ASSERT_NO_FATAL_FAILURE(Place(c.distance));
        EXPECT_EQ(dummy->GetHitPoints(), 400000) << "the training dummy's hit points";
        const int damage = g_AttackData[ATK_Jab].m_damage;
        const int before = dummy->GetHitPoints();
        engine.ClearCalls();
        ASSERT_TRUE(player->StartAttack(ATK_Jab));
        int hitSteps = 0;
        double hitAt = -1.0;
        // 100 steps of 0.01 s allow the jab one second; one that never ends then fails the AS_Idle
        // check instead of hanging the test.
        for (int step = 0; step < 100 && player->GetState() == AS_Punch1; ++step)
        {
            Step();
            // The flag is counted per step, so a count of 1 says both that the hit lands once and
            // that the flag doesn't stay up.
            if (player->GetCombatStats().m_hitLanded)
            {
                ++hitSteps;
                hitAt = player->GetAnimTime() / player->GetAnimLength();
            }
        }
        EXPECT_EQ(player->GetState(), AS_Idle) << "the jab ran to its end";
        EXPECT_EQ(hitSteps, c.hits ? 1 : 0);
        EXPECT_EQ(dummy->GetHitPoints(), c.hits ? before - damage : before);
        const std::vector<std::string> played = PlayedSounds();
        if (c.hits)
        {
            EXPECT_GT(hitAt, 0.0);
            EXPECT_LT(hitAt, 0.4128) << "inside the jab's hit window";
            EXPECT_TRUE(IsHitReactionState(dummy->GetState()));
            ASSERT_FALSE(played.empty());
            // rfind from position 0 can match only at the start, so a result of 0 means the name
            // has this prefix.
            EXPECT_EQ(played[0].rfind("Sounds/Hit", 0), 0u) << played[0];
            // The sample is one of the generated sounds.
            EXPECT_NE(Vandrel::g_FileSystem->FindFile(played[0].c_str()), -1) << played[0];
        }
        else
            EXPECT_TRUE(played.empty());
    }
}

TEST_F(Fight, ASnapKickInReachLandsOnTheDummyWhicheverWayHeFaces)
{
    // The player walked up to him stands 16 apart (the two boxes touch); a level's dummy faces
    // +x whatever side she comes from.
    struct Case
    {
        const char* what;
        float distance;
        float facing;
        bool hits;
    };
    // The player looks along +x, so a dummy facing pi looks at her, 0 turns his back to her and pi
    // / 2 his side.
    const Case cases[] = {
        {"touching, face to face", 16.0f, float(M_PI), true},
        {"touching, at his back", 16.0f, 0.0f, true},
        {"at his side", 24.0f, float(M_PI) / 2, true},
        {"out of reach of the foot", 60.0f, float(M_PI), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Place(c.distance, c.facing));
        const int before = dummy->GetHitPoints();
        ASSERT_TRUE(player->StartAttack(ATK_SnapKick));
        // The state is read after the start, so the loop follows whichever state the kick entered,
        // for at most 200 steps or two seconds.
        const AnimState kicking = player->GetState();
        int hitSteps = 0;
        for (int step = 0; step < 200 && player->GetState() == kicking; ++step)
        {
            Step();
            hitSteps += player->GetCombatStats().m_hitLanded;
        }
        EXPECT_EQ(player->GetState(), AS_Idle) << "the kick ran to its end";
        EXPECT_EQ(hitSteps, c.hits ? 1 : 0);
        EXPECT_EQ(dummy->GetHitPoints(), c.hits ? before - g_AttackData[ATK_SnapKick].m_damage : before);
    }
}

}  // namespace
