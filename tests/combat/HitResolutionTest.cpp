/*
 * Checks what happens between an attack's start and its effect on a victim: who can be hit, how
 * damage, knock-back, combo and experience are formed, and which sounds, sparks and printed lines
 * follow. The fixture builds the store of combat data and an entity handler, and tests add
 * characters to that handler and place their bone boxes by hand. Some tests run a whole swing
 * through StartAttack and Update; others call ResolveAttack, CanHit, BuildHitRecord or ApplyHit
 * directly to look at one step. A swing is known by its serial number, which the victim remembers
 * so that it is struck once.
 */
#include "CombatDataFixture.h"
#include "StreamCapture.h"

#include "combat/CharacterProfiles.h"
#include "combat/CombatActionStorage.h"
#include "combat/Player.h"
#include "core/GameGlobals.h"
#include "entities/EntityHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    // The numbers just before the closing -1 are the attacks that may follow: idle leads to 1, 2
    // and 3, the Jab to 1 and 2. The Jab's damage is 10 and its chain time 0.2 s. Attacks without
    // a line here, such as the Hook, have no record and cannot be started.
    const char* const kAttacks =
        "Idle=0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 2 3 -1\n"
        "Jab=1 10 0 0 5 0 0.2 0.5 0 100 0 0 0 0 1 2 -1\n"
        "Short Uppercut=2 15 0 0 6 0 0.3 0.6 0 100 0 0 0 0 -1\n"
        "Reverse=3 20 4 0 7 0 0.3 0.6 0 100 0 0 0 0 -1\n";

    // The axes are those of the world and half is measured from the centre to a face, so a box at
    // x = 24 with half 2 spans 22 to 26.
    Vandrel::OrientedBox Box(const D3DXVECTOR3& centre, float half)
    {
        Vandrel::OrientedBox box{};
        box.centre = centre;
        box.axes[0] = D3DXVECTOR3(1, 0, 0);
        box.axes[1] = D3DXVECTOR3(0, 1, 0);
        box.axes[2] = D3DXVECTOR3(0, 0, 1);
        box.extents = D3DXVECTOR3(half, half, half);
        return box;
    }

    void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const std::string& what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    }

    // Two fighters in the entity list: the attacker at the origin facing +X, the victim ahead.
    class HitResolutionTest : public CombatDataFixture
    {
    protected:
        void SetUp() override
        {
            // The globals are set step by step because the characters added later are meant to
            // find the profiles, the store and the handler there.
            CombatDataFixture::SetUp();
            LoadAttacks(kAttacks);
            profiles.LoadDefaults();
            g_CharacterProfiles = &profiles;
            store = std::make_unique<CombatActionStorage>();
            store->BuildCombatData();
            g_CombatActionStorage = store.get();
            handler = std::make_unique<EntityHandler>();
            g_EntityHandler = handler.get();
        }
        void TearDown() override
        {
            // The entities go first, while the store and the profiles still exist, in the reverse
            // order of the set-up. The store's global is cleared before the store itself is freed,
            // so it never points to freed memory.
            handler.reset();
            g_EntityHandler = nullptr;
            g_CombatActionStorage = nullptr;
            store.reset();
            g_CharacterProfiles = nullptr;
            // SetUp does not make this table, but it must not carry over into the next test.
            // Deleting null is allowed, so a test that never got one passes here too.
            delete g_HitSoundTable;
            g_HitSoundTable = nullptr;
            CombatDataFixture::TearDown();
        }
        template <typename T>
        T* Add(const D3DXVECTOR3& position)
        {
            // The handler keeps the character from here on and tests do not delete it; after
            // DestroyAllEntities the returned pointer is no longer valid. Each character gets a
            // new id, and the ground normal is set by hand to point up.
            T* character = new T(std::is_same_v<T, Player> ? "mainfem" : "grunt", nextId++, &position, 0.0f);
            character->m_groundNormal = D3DXVECTOR3(0, 0, 1);
            handler->AddEntity(character);
            return character;
        }
        static FakeModel& ModelOf(Character* c) { return *static_cast<FakeModel*>(c->GetModel()); }
        // The left hand and forearm (the jab's bones) reaching along +X to the given x.
        static void ArmReaching(Character* c, float x)
        {
            // The hand is centred 2 behind x with half 2, so its front face lies exactly at x. For
            // x = 26 the hand spans 22 to 26 and the forearm 15 to 21.
            ModelOf(c).SetBone("l_hand", D3DXVECTOR3(x - 2, 0, 0), Box(D3DXVECTOR3(x - 2, 0, 0), 2));
            ModelOf(c).SetBone("l_forearm", D3DXVECTOR3(x - 8, 0, 0), Box(D3DXVECTOR3(x - 8, 0, 0), 3));
        }
        // A chest box around the character's position.
        static void Chest(Character* c)
        {
            // The box is placed where the character stands at this moment; set it again after
            // moving the character.
            D3DXVECTOR3 at;
            c->GetPosition(&at);
            ModelOf(c).SetBone("chest", at, Box(at, 6));
        }
        static void SetDamageFactor(Character* c, float factor, int hitPoints)
        {
            // ApplyProfile takes over the whole profile, voice included, so the character's
            // present stats, voice and parameters are copied in first. The damage factor and the
            // hit points are then what a test changes, with the animation speed fixed at 1.
            CharacterProfileData profile;
            CharacterProfiles::ClearProfile(&profile);
            profile.m_stats = c->GetCombatStats();
            profile.m_stats.m_hitPoints = hitPoints;
            profile.m_voice = c->GetVoice();
            profile.m_animSpeed = 1.0f;
            profile.m_damageFactor = factor;
            profile.m_params = c->m_params;
            c->ApplyProfile(profile);
        }
        // A character at the origin, then one 30 ahead; the player is the first or the second.
        std::pair<Character*, Character*> AddPair(bool playerFirst)
        {
            const D3DXVECTOR3 origin(0, 0, 0), ahead(30, 0, 0);
            // Both branches of ?: must have a common type, hence the cast of the player to
            // Character.
            Character* first = playerFirst ? static_cast<Character*>(Add<Player>(origin)) : Add<Character>(origin);
            Character* second = playerFirst ? Add<Character>(ahead) : static_cast<Character*>(Add<Player>(ahead));
            return {first, second};
        }
        // The cosine of the turn a mouse move of -1024 gives the character.
        static float MouseTurn(Character* c)
        {
            D3DXVECTOR3 before, after;
            c->GetForward(&before);
            c->HandleInput(InputFlags(0), -1024, 0);
            c->GetForward(&after);
            // For facings of unit length the dot product is the cosine of the angle between them.
            // The call really turns the character, so its facing is different afterwards.
            return D3DXVec3Dot(&before, &after);
        }
        // Steps the attacker through its whole swing; the number of steps in which it hit someone.
        static int Swing(Character* attacker, AttackId attack)
        {
            EXPECT_TRUE(attacker->StartAttack(attack));
            int hits = 0;
            // The limit of 200 steps, or 2 s, keeps a swing that never returns to idle from
            // hanging the test. The landed flag is counted in each step, so a result of 1 also
            // shows that it does not stay set.
            for (int step = 0; step < 200 && attacker->GetState() != AS_Idle; ++step)
            {
                attacker->Update(0.01f);
                hits += attacker->GetCombatStats().m_hitLanded ? 1 : 0;
            }
            return hits;
        }
        CharacterProfiles profiles;
        std::unique_ptr<CombatActionStorage> store;
        std::unique_ptr<EntityHandler> handler;
        int nextId = 1;
    };
}

TEST_F(HitResolutionTest, DamageIsFormedInSinglePrecisionAndTruncated)
{
    struct Case
    {
        float factor;
        int hitPoints, left;
    };
    // The factor 0.9 shows why the precision matters: as a float it lies just below 0.9, and times
    // 10 it rounds to exactly 9 in single precision, leaving 141. In double precision the product
    // would stay below 9 and be cut to 8. 1.85 gives 18.5, cut to 18, so 150 - 18 = 132.
    const Case cases[] = {{0.9f, 150, 141}, {1.85f, 150, 132}, {0.4f, 150, 146}, {1.0f, 150, 140}, {1.25f, 150, 138}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        Player* attacker = Add<Player>(D3DXVECTOR3(0, 0, 0));
        Character* victim = Add<Character>(D3DXVECTOR3(30, 0, 0));
        SetDamageFactor(attacker, c.factor, 800);
        SetDamageFactor(victim, 1.0f, c.hitPoints);
        HitRecord hit{};
        hit.m_damage = 10;
        // ApplyHit is called directly, so neither distance nor boxes play a part. The attacker's
        // factor scales the hit.
        attacker->ApplyHit(hit, *store->GetCombatData(0), attacker, victim);
        EXPECT_EQ(victim->GetHitPoints(), c.left);
    }
}

TEST_F(HitResolutionTest, HitsOnAReelingVictimBuildTheComboAndItsExperience)
{
    Player* attacker = Add<Player>(D3DXVECTOR3(0, 0, 0));
    Character* victim = Add<Character>(D3DXVECTOR3(30, 0, 0));
    // With 1000 hit points and a damage of 1 the victim survives all the blows, so no kill reward
    // mixes with the combo's experience.
    SetDamageFactor(victim, 1.0f, 1000);
    HitRecord hit{};
    hit.m_damage = 1;
    const CombatData& jab = *store->GetCombatData(store->IndexOfAttack(ATK_Jab));
    const int combos[] = {1, 2, 3, 4};
    // The totals grow by 0, 1, 3 and 6: combo n adds n(n - 1) / 2, so the fourth hit adds 6 and
    // brings 4 to 10.
    const unsigned xp[] = {0, 1, 4, 10};
    for (int i = 0; i < 4; ++i)
    {
        attacker->ApplyHit(hit, jab, attacker, victim);
        EXPECT_EQ(attacker->GetCombo(), combos[i]);
        EXPECT_EQ(attacker->GetCombatStats().m_xp, xp[i]);
        EXPECT_TRUE(IsHitReactionState(victim->GetState()));
    }
    EXPECT_EQ(victim->GetState(), AS_HitLow) << "the jab's hit flags make the victim reel low";
    EXPECT_EQ(victim->GetPlaybackSpeed(), 1.05f);
    ExpectNear(victim->m_moveDir, D3DXVECTOR3(1, 0, 0), "the victim slides along the attacker's facing");
    EXPECT_EQ(victim->m_speed, 75.0f);
    EXPECT_EQ(attacker->GetCombatStats().m_lastVictim, victim);

    // A victim no longer reeling starts the combo again.
    victim->SetAnimation(AS_Idle, false, 0.25, 0.0, true);
    attacker->ApplyHit(hit, jab, attacker, victim);
    EXPECT_EQ(attacker->GetCombo(), 1);
    EXPECT_EQ(attacker->GetCombatStats().m_xp, 10u);
}

TEST_F(HitResolutionTest, TheKillingBlowPaysTheRewardOnceAndHoldsTheDeathPose)
{
    Player* attacker = Add<Player>(D3DXVECTOR3(0, 0, 0));
    Character* victim = Add<Character>(D3DXVECTOR3(30, 0, 0));
    SetDamageFactor(victim, 1.0f, 10);
    // The field is filled beforehand so that the null check below shows death clearing it, not
    // just its starting value.
    victim->GetCombatStats().m_lastVictim = attacker;
    HitRecord hit{};
    hit.m_damage = 10;
    const CombatData& jab = *store->GetCombatData(store->IndexOfAttack(ATK_Jab));
    attacker->ApplyHit(hit, jab, attacker, victim);
    EXPECT_EQ(victim->GetHitPoints(), 0);
    // A first hit adds nothing for the combo, so the whole 666 is the reward for the kill.
    EXPECT_EQ(attacker->GetCombatStats().m_xp, 666u);
    EXPECT_EQ(victim->GetState(), AS_Death);
    EXPECT_EQ(victim->GetPlaybackSpeed(), 0.75f);
    EXPECT_EQ(victim->GetCombatStats().m_attackIndex, -1);
    EXPECT_EQ(victim->GetCombatStats().m_lastVictim, nullptr);
    // 300 steps are 3 s, which at a playback speed of 0.75 would move the animation on by 2.25 s.
    // A time below 1.36 therefore means that the clock was held.
    for (int i = 0; i < 300; ++i)
        victim->Update(0.01f);
    EXPECT_LT(victim->GetAnimTime(), 1.36) << "the clock stops at the clamp";
    EXPECT_FALSE(attacker->CanHit(&jab.m_curVolumes[0][0], attacker, victim)) << "the dead cannot be hit";
}

TEST_F(HitResolutionTest, WhoCanBeHit)
{
    Player* player = Add<Player>(D3DXVECTOR3(0, 0, 0));
    Character* fighter = Add<Character>(D3DXVECTOR3(30, 0, 0));
    Character* other = Add<Character>(D3DXVECTOR3(0, 30, 0));
    const Vandrel::OrientedBox box = Box(D3DXVECTOR3(20, 0, 0), 2);
    // The serials are set by hand because no swing is started. A victim whose m_hitBySerial equals
    // the attacker's serial has already been hit by that swing, so 7 against 7 is refused, and
    // setting it back to 0 opens the victim again.
    player->GetCombatStats().m_attackSerial = 7;
    fighter->GetCombatStats().m_attackSerial = 8;
    EXPECT_TRUE(player->CanHit(&box, player, fighter));
    EXPECT_TRUE(fighter->CanHit(&box, fighter, player));
    // The two stand about 42 apart, closer than the hit distance of 75, so it is not the range
    // that refuses the hit.
    EXPECT_FALSE(fighter->CanHit(&box, fighter, other)) << "two AI fighters";
    fighter->GetCombatStats().m_hitBySerial = 7;
    EXPECT_FALSE(player->CanHit(&box, player, fighter)) << "one hit per swing";
    fighter->GetCombatStats().m_hitBySerial = 0;

    // A blocking player takes no hit and two sparks burst at the striking box.
    player->SetBlocking(true);
    // CanHit does more than answer: a blocked blow makes the sparks inside this call. Calls are
    // cleared first so that earlier particle systems are not counted.
    engine.ClearCalls();
    EXPECT_FALSE(fighter->CanHit(&box, fighter, player));
    EXPECT_EQ(engine.CountCalls("CreateParticleSystem"), 2u);
    store->SetHitEffects(false);
    engine.ClearCalls();
    EXPECT_FALSE(fighter->CanHit(&box, fighter, player));
    EXPECT_EQ(engine.CountCalls("CreateParticleSystem"), 0u);
}

TEST_F(HitResolutionTest, KnockBackTurnsWithTheAttackersHeading)
{
    struct Case
    {
        D3DXVECTOR3 facing;
        D3DXVECTOR3 knockback;
    };
    // The direction is (1.5, 0, 0.5) brought to unit length, since 1.5 squared plus 0.5 squared is
    // 2.5. That makes x about 0.949 and z about 0.316, and the heading turns the x part while z
    // stays upward.
    const float x = 1.5f / std::sqrt(2.5f), z = 0.5f / std::sqrt(2.5f);
    const Case cases[] = {
        {{0, 1, 0}, {0, x, z}},
        {{0, -1, 0}, {0, -x, z}},
        {{1, 0, 0}, {x, 0, z}},
        {{-1, 0, 0}, {-x, 0, z}},
    };
    for (const Case& c : cases)
    {
        Player* attacker = Add<Player>(D3DXVECTOR3(0, 0, 0));
        attacker->SetForward(&c.facing);
        const int reverse = store->IndexOfAttack(ATK_Reverse);
        // No attack is started here, so the index and the animation are set by hand. The position
        // 0.47 lies between 43.8 % and 50 %; the 0.1 used further down lies before them.
        attacker->GetCombatStats().m_attackIndex = reverse;
        // Reverse knocks back from 43.8 % to 50 % of its animation.
        attacker->SetAnimation(AS_Punch4, true, 0.1, 0.47, true);
        HitRecord hit;
        const Vandrel::OrientedBox box = Box(D3DXVECTOR3(0, 0, 0), 1);
        attacker->BuildHitRecord(&hit, *store->GetCombatData(reverse), &box);
        ExpectNear(hit.m_knockback, c.knockback, "knock-back");
        EXPECT_EQ(hit.m_damage, 20);
        EXPECT_EQ(hit.m_secondValue, 4);
        EXPECT_EQ(hit.m_force, 450.0f);
    }
    // Outside the knock-back phase there is none; a facing a hair over unit length is no NaN.
    Player* attacker = Add<Player>(D3DXVECTOR3(0, 0, 0));
    // The field is written directly to keep the value just above 1. An inverse cosine of such a
    // value is NaN, and a NaN in the heading would spread to the knock-back.
    attacker->m_forward = D3DXVECTOR3(1.0000001f, 0, 0);
    D3DXMATRIX heading = CombatInterface::HeadingRotation(attacker);
    EXPECT_FALSE(std::isnan(heading._11));
    attacker->SetAnimation(AS_Punch4, true, 0.1, 0.1, true);
    HitRecord hit;
    const Vandrel::OrientedBox box = Box(D3DXVECTOR3(0, 0, 0), 1);
    attacker->BuildHitRecord(&hit, *store->GetCombatData(store->IndexOfAttack(ATK_Reverse)), &box);
    ExpectNear(hit.m_knockback, D3DXVECTOR3(0, 0, 0), "no knock-back");
}

TEST_F(HitResolutionTest, AJabHitsAVictimWithinReachOncePerSwing)
{
    struct Case
    {
        const char* what;
        float distance;   // to the victim along +X
        float reach;      // of the jab's hand
        int hits;
    };
    // The chest spans 6 to each side of the victim. At 30 it starts at 24, so a hand reaching 26
    // touches it and one reaching 15 does not. At 75 the boxes overlap just as at 74.9, yet the
    // hit is refused: the distance must be less than 75.
    const Case cases[] = {
        {"in reach, boxes touching", 30.0f, 26.0f, 1},
        {"boxes apart", 30.0f, 15.0f, 0},
        {"touching just inside the hit distance", 74.9f, 70.9f, 1},
        {"touching at the hit distance", 75.0f, 71.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Victims of the case before would still stand within reach and take hits of their own.
        handler->DestroyAllEntities();
        Player* attacker = Add<Player>(D3DXVECTOR3(0, 0, 0));
        Character* victim = Add<Character>(D3DXVECTOR3(c.distance, 0, 0));
        ArmReaching(attacker, c.reach);
        Chest(victim);
        engine.ClearCalls();
        std::string printed;
        {
            const TestSupport::StreamCapture out(std::cout);
            EXPECT_EQ(Swing(attacker, ATK_Jab), c.hits);
            printed = out.Text();
        }
        EXPECT_EQ(victim->GetHitPoints(), 150 - 10 * c.hits);
        // The hit is written once, with what it left; nobody fell.
        EXPECT_EQ(printed.find("Hit: ") != std::string::npos, c.hits == 1) << printed;
        if (c.hits)
        {
            // The hit points and the combo in the text are those after the blow: 150 - 10 = 140,
            // and 1 for a first hit.
            EXPECT_NE(printed.find("Hit: player Jab on fighter, 140 hit points left, combo 1\n"), std::string::npos)
                << printed;
        }
        EXPECT_EQ(printed.find("Fallen:"), std::string::npos) << printed;
        // The impact (the first five samples loaded), then perhaps a hurt voice.
        const std::vector<std::string> played = engine.CallsStartingWith("PlaySound ");
        // A swing that touches nobody plays no sound at all in this test.
        ASSERT_EQ(played.empty(), c.hits == 0);
        if (c.hits)
        {
            EXPECT_LE(played.size(), 2u);
            // "PlaySound " is 10 characters long, so the sample number starts at index 10.
            const int sample = std::stoi(played[0].substr(10));
            EXPECT_LT(sample, 5) << played[0];
            EXPECT_EQ(engine.sounds.at(sample).rfind("Sounds/Hit", 0), 0u) << engine.sounds.at(sample);
        }
    }
}

TEST_F(HitResolutionTest, AFighterFellingBlowIsWritten)
{
    Player* attacker = Add<Player>(D3DXVECTOR3(0, 0, 0));
    Character* victim = Add<Character>(D3DXVECTOR3(30, 0, 0));
    ArmReaching(attacker, 26.0f);
    Chest(victim);
    // The Jab does exactly 10, so this fighter is left with 0, which already counts as fallen.
    victim->GetCombatStats().m_hitPoints = 10;
    const TestSupport::StreamCapture out(std::cout);
    EXPECT_EQ(Swing(attacker, ATK_Jab), 1);
    EXPECT_NE(out.Text().find("Hit: player Jab on fighter, 0 hit points left, combo 1\nFallen: fighter\n"),
              std::string::npos)
        << out.Text();
}

TEST_F(HitResolutionTest, MoreVictimsThanSlotsAreCountedButOnly31Recorded)
{
    Player* attacker = Add<Player>(D3DXVECTOR3(0, 0, 0));
    // SetTouchingBone makes a fighter count as touched without placing any boxes, so all 33 can
    // stand at the same spot within range.
    for (int i = 0; i < 33; ++i)
        ModelOf(Add<Character>(D3DXVECTOR3(30, 0, 0))).SetTouchingBone("chest");
    ASSERT_TRUE(attacker->StartAttack(ATK_Jab));
    std::vector<Character*> victims(32, nullptr);
    std::vector<HitRecord> records(32, HitRecord{});
    // The return value counts every victim, while the lists, 32 long, are filled from 0 to 30. The
    // last slot stays null and zero, so a reader can stop at the first null.
    EXPECT_EQ(attacker->ResolveAttack(&records, &victims), 33u);
    EXPECT_NE(victims[30], nullptr);
    EXPECT_EQ(victims[31], nullptr);
    EXPECT_EQ(records[30].m_damage, 10);
    EXPECT_EQ(records[31].m_damage, 0);
}

TEST_F(HitResolutionTest, TheSwitchesStopAIHitsAndSpareThePlayer)
{
    Character* fighter = Add<Character>(D3DXVECTOR3(0, 0, 0));
    Player* player = Add<Player>(D3DXVECTOR3(30, 0, 0));
    ModelOf(player).SetTouchingBone("chest");
    ArmReaching(fighter, 26.0f);

    store->SetAIHitsNothing(true);
    ASSERT_TRUE(fighter->StartAttack(ATK_Jab));
    // Both lists may be null when the caller wants just the count. The switch gives 0 victims, but
    // the boxes are still brought up to date: the hand's centre is at 26 - 2 = 24.
    EXPECT_EQ(fighter->ResolveAttack(nullptr, nullptr), 0u);
    const CombatData& jab = *store->GetCombatData(store->IndexOfAttack(ATK_Jab));
    EXPECT_EQ(jab.m_volumeCounts[0], 2) << "the hand and the forearm";
    EXPECT_EQ(jab.m_curVolumes[0][0].centre, D3DXVECTOR3(24, 0, 0)) << "the boxes still follow the swing";

    store->SetAIHitsNothing(false);
    store->SetPlayerTakesNoDamage(true);
    // The blow counts as a hit although no damage is done, and it uses up this swing. That is why
    // turning the switch off again does not hurt the player until a new swing begins.
    EXPECT_EQ(fighter->ResolveAttack(nullptr, nullptr), 1u);
    EXPECT_EQ(player->GetHitPoints(), 800);

    // The next swing hurts again.
    store->SetPlayerTakesNoDamage(false);
    for (int i = 0; i < 100; ++i)
        fighter->Update(0.01f);
    EXPECT_EQ(player->GetHitPoints(), 800) << "one hit per swing";
    // A new start brings a new serial, so the same player can be hit again.
    ASSERT_TRUE(fighter->StartAttack(ATK_Jab));
    EXPECT_EQ(fighter->ResolveAttack(nullptr, nullptr), 1u);
    EXPECT_EQ(player->GetHitPoints(), 800 - 10);
}

TEST_F(HitResolutionTest, ThePlayerBlocksAnAttackerCloserThan75)
{
    struct Case
    {
        float distance;
        AnimState attackerState;
        uint32_t input;
        bool blocks;
    };
    // The limit of 75 is exclusive, as the first two cases show. Down-left counts as holding down,
    // left alone does not, and an attacker in its death animation is not worth blocking.
    const Case cases[] = {
        {74.9f, AS_Punch1, INPUT_DOWN, true},     {75.0f, AS_Punch1, INPUT_DOWN, false},
        {40.0f, AS_Death, INPUT_DOWN, false},     {40.0f, AS_Kick4, INPUT_DOWNLEFT, true},
        {40.0f, AS_Kick4, INPUT_LEFT, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        handler->DestroyAllEntities();
        Player* player = Add<Player>(D3DXVECTOR3(0, 0, 0));
        Character* attacker = Add<Character>(D3DXVECTOR3(c.distance, 0, 0));
        attacker->SetAnimation(c.attackerState, true, 0.1, 0.0, true);
        player->HandleInput(InputFlags(c.input), 0, 0);
        // HandleInput only brings the keys; the block is checked after the next update, and flag
        // and animation state must agree.
        player->Update(0.01f);
        EXPECT_EQ(player->IsBlocking(), c.blocks);
        EXPECT_EQ(player->GetState() == AS_Block, c.blocks);
    }
    // A fighter never blocks.
    handler->DestroyAllEntities();
    Character* fighter = Add<Character>(D3DXVECTOR3(0, 0, 0));
    Player* player = Add<Player>(D3DXVECTOR3(30, 0, 0));
    // Distance, attack and input are such that the player would block, so the refusal comes from
    // being a fighter.
    player->SetAnimation(AS_Punch1, true, 0.1, 0.0, true);
    fighter->HandleInput(InputFlags(INPUT_DOWN), 0, 0);
    fighter->Update(0.01f);
    EXPECT_FALSE(fighter->IsBlocking());
}

TEST_F(HitResolutionTest, AnAttackCutsInOnlyAfterTheChainTime)
{
    Player* player = Add<Player>(D3DXVECTOR3(0, 0, 0));
    ASSERT_TRUE(player->StartAttack(ATK_Jab));
    const int serial = player->GetCombatStats().m_attackSerial;
    EXPECT_EQ(serial, 1);
    EXPECT_EQ(player->GetState(), AS_Punch1);
    EXPECT_EQ(player->GetPlaybackSpeed(), 1.5f);
    EXPECT_FALSE(player->StartAttack(ATK_Jab)) << "before the jab's chain time of 0.2 s";
    // 14 steps at playback 1.5 pass 0.2 s of animation.
    for (int i = 0; i < 13; ++i)
        player->Update(0.01f);
    EXPECT_FALSE(player->StartAttack(ATK_ShortUppercut));
    player->Update(0.01f);
    EXPECT_TRUE(player->StartAttack(ATK_ShortUppercut));
    EXPECT_EQ(player->GetState(), AS_Punch2);
    // The two refused starts used up no serial, so the next swing gets exactly the following
    // number.
    EXPECT_EQ(player->GetCombatStats().m_attackSerial, serial + 1);
    EXPECT_EQ(player->GetCombatStats().m_attackId, ATK_ShortUppercut);

    // No record: nothing starts, the impulse is cleared all the same.
    player->m_impulseDir = D3DXVECTOR3(0, 0, 1);
    // One second of updates first lets the running uppercut end, so the Hook is refused for its
    // missing record and not for the timing.
    for (int i = 0; i < 100; ++i)
        player->Update(0.01f);
    EXPECT_FALSE(player->StartAttack(ATK_Hook));
    EXPECT_EQ(player->GetCombatStats().m_attackIndex, -1);
    EXPECT_EQ(player->m_impulseDir, D3DXVECTOR3(0, 0, 0));
    // A ground dash always dashes, then finds no record.
    EXPECT_FALSE(player->StartAttack(ATK_Dash));
    // The return value tells whether an attack began, so false does not mean that nothing changed:
    // the dash animation is already running.
    EXPECT_EQ(player->GetState(), AS_Dash);
}

TEST_F(HitResolutionTest, HitSoundsComeFromTheVictimsVoice)
{
    // Loaded in the order impacts (0-4), voices (5-18: female 5-8, male 9-18), misses (19-21).
    Player* player = Add<Player>(D3DXVECTOR3(0, 0, 0));
    ASSERT_EQ(engine.sounds.size(), 22u);
    EXPECT_EQ(engine.CountCalls("LoadSound Sounds/"), 22u);
    EXPECT_EQ(engine.CallsStartingWith("LoadSound")[0], "LoadSound Sounds/HitBloody.wav keep");
    Character* male = Add<Character>(D3DXVECTOR3(30, 0, 0));
    Character* nobody = Add<Character>(D3DXVECTOR3(30, 0, 0));
    SetDamageFactor(nobody, 1.0f, 100);
    CharacterProfileData silent;
    CharacterProfiles::ClearProfile(&silent);
    // The voice is left as ClearProfile set it, and the stats are copied so that the character
    // stays alive.
    silent.m_stats = nobody->GetCombatStats();
    nobody->ApplyProfile(silent);

    const auto samples = [&](auto play) {
        engine.ClearCalls();
        // 60 calls give a varying choice of sample the chance to leave its range.
        for (int i = 0; i < 60; ++i)
            play();
        std::vector<int> out;
        for (const std::string& call : engine.CallsStartingWith("PlaySound "))
            out.push_back(std::stoi(call.substr(10)));
        return out;
    };
    const auto within = [](const std::vector<int>& s, int lo, int hi) {
        // The upper bound is exclusive, and an empty list fails, so silence cannot pass for a
        // sample in range.
        return !s.empty() && std::all_of(s.begin(), s.end(), [&](int i) { return lo <= i && i < hi; });
    };
    EXPECT_TRUE(within(samples([&] { player->PlayImpactSound(male); }), 0, 5));
    EXPECT_TRUE(within(samples([&] { male->PlayHurtVoice(male); }), 9, 19));
    EXPECT_TRUE(samples([&] { male->PlayHurtVoice(player); }).empty()) << "no hurt voice for her";
    // The voice follows the argument, not the character the call is made on: the male fighter
    // makes the player's scream with samples 5 to 8.
    EXPECT_TRUE(within(samples([&] { male->PlayDeathScream(player); }), 5, 9));
    EXPECT_TRUE(within(samples([&] { player->PlayDeathScream(male); }), 9, 19));
    EXPECT_TRUE(samples([&] { player->PlayDeathScream(nobody); }).empty()) << "voice 0";
    EXPECT_TRUE(within(samples([&] { player->PlayMissSound(); }), 19, 22));
}

TEST_F(HitResolutionTest, EachMoveMakesItsVictimReelLowOrHigh)
{
    // Every move but the roundhouse carries hit flag bit 0.
    const struct
    {
        AttackId attack;
        AnimState reaction;
    } cases[] = {{ATK_Jab, AS_HitLow},        {ATK_ShortUppercut, AS_HitLow}, {ATK_Reverse, AS_HitLow},
                 {ATK_SnapKick, AS_HitLow},   {ATK_Roundhouse, AS_HitHigh},   {ATK_SideKick, AS_HitLow}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(AttackName(c.attack));
        handler->DestroyAllEntities();
        Player* attacker = Add<Player>(D3DXVECTOR3(0, 0, 0));
        Character* victim = Add<Character>(D3DXVECTOR3(30, 0, 0));
        HitRecord hit{};
        hit.m_damage = 1;
        // The Snap Kick, Side Kick and Roundhouse have no record in kAttacks, but the store has
        // combat data for them, and that is what decides the reaction.
        attacker->ApplyHit(hit, *store->GetCombatData(store->IndexOfAttack(c.attack)), attacker, victim);
        EXPECT_EQ(victim->GetState(), c.reaction);
        EXPECT_EQ(victim->GetPlaybackSpeed(), 1.05f);
        EXPECT_EQ(victim->GetHitPoints(), 149);
        // The reaction holds its last pose until it has run out, then the victim stands idle.
        for (int step = 0; step < 200 && victim->GetState() == c.reaction; ++step)
            victim->Update(0.01f);
        EXPECT_EQ(victim->GetState(), AS_Idle);
    }
}

TEST_F(HitResolutionTest, AHitMidSwingEndsTheVictimsSwing)
{
    // Whoever is hit one step into a jab: its jab never lands, its trail and sparks stop.
    const struct
    {
        const char* what;
        bool playerInterrupted;
    } cases[] = {{"a fighter hit mid-swing", false}, {"the player hit mid-swing", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        handler->DestroyAllEntities();
        const auto [interrupted, striker] = AddPair(c.playerInterrupted);
        Chest(interrupted);
        Chest(striker);
        const int strikerHitPoints = striker->GetHitPoints();

        // One step into the jab, the hand still short of the striker.
        ArmReaching(interrupted, 15.0f);
        ASSERT_TRUE(interrupted->StartAttack(ATK_Jab));
        const int swing = interrupted->GetCombatStats().m_attackSerial;
        // The store outlives the cases and may still hold earlier trails, so the number is
        // compared with the one before this swing.
        const size_t trails = engine.LiveTrails().size();
        interrupted->Update(0.01f);
        ASSERT_EQ(interrupted->GetCombatStats().m_phase, 16);
        ASSERT_EQ(store->GetTrailSets().back().m_serial, swing);
        ASSERT_EQ(engine.LiveTrails().size(), trails + 1);
        FakeTrail* trail = engine.LiveTrails().back();
        const size_t rows = trail->rows.size();

        // The striker's hand reaches back over the interrupted one's chest: one hit.
        ModelOf(striker).SetBone("l_hand", D3DXVECTOR3(4, 0, 0), Box(D3DXVECTOR3(4, 0, 0), 2));
        ModelOf(striker).SetBone("l_forearm", D3DXVECTOR3(10, 0, 0), Box(D3DXVECTOR3(10, 0, 0), 3));
        ASSERT_TRUE(striker->StartAttack(ATK_Jab));
        ASSERT_EQ(striker->ResolveAttack(nullptr, nullptr), 1u);
        ASSERT_EQ(interrupted->GetState(), AS_HitLow);
        EXPECT_EQ(interrupted->GetCombatStats().m_attackIndex, -1);
        // Reeling, the mouse turns it as it turns one hit outside a swing.
        EXPECT_FALSE(interrupted->IsInHitPhase());
        EXPECT_NEAR(MouseTurn(interrupted), std::cos(0.5f), 1e-4f);

        // Reeling with the arm now over the striker's chest, through the whole reaction.
        ArmReaching(interrupted, 26.0f);
        const size_t systems = handler->GetParticleSystems().size();
        std::string printed;
        int steps = 0;
        {
            const TestSupport::StreamCapture out(std::cout);
            for (; steps < 200 && interrupted->GetState() == AS_HitLow; ++steps)
                interrupted->Update(0.01f);
            printed = out.Text();
        }
        // The checks for silence mean something only if the reaction lasted long enough for a
        // living swing to strike.
        EXPECT_GT(steps, 50) << "the reaction ran";
        EXPECT_EQ(interrupted->GetState(), AS_Idle);
        EXPECT_EQ(striker->GetHitPoints(), strikerHitPoints);
        // The serial would show a contact even if it had cost no hit points.
        EXPECT_NE(striker->GetCombatStats().m_hitBySerial, swing);
        EXPECT_EQ(printed.find("Hit: "), std::string::npos) << printed;
        EXPECT_EQ(trail->rows.size(), rows) << "no trail row after the hit";
        EXPECT_EQ(handler->GetParticleSystems().size(), systems) << "no swing sparks after the hit";
    }
}

TEST_F(HitResolutionTest, AKillingBlowMidSwingEndsTheVictimsSwing)
{
    const struct
    {
        const char* what;
        bool playerKilled;
    } cases[] = {{"a fighter killed mid-swing", false}, {"the player killed mid-swing", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        handler->DestroyAllEntities();
        const auto [killed, striker] = AddPair(c.playerKilled);
        // The striker's 10 exceeds these 5 hit points, so a single blow kills.
        SetDamageFactor(killed, 1.0f, 5);
        ArmReaching(killed, 15.0f);
        ASSERT_TRUE(killed->StartAttack(ATK_Jab));
        killed->Update(0.01f);
        ASSERT_EQ(killed->GetCombatStats().m_phase, 16);
        // The swing must really be in its hit phase before the blow; otherwise the cleared phase
        // afterwards would prove nothing.
        ASSERT_TRUE(killed->IsInHitPhase());

        HitRecord hit{};
        hit.m_damage = 10;
        striker->ApplyHit(hit, *store->GetCombatData(store->IndexOfAttack(ATK_Jab)), striker, killed);
        ASSERT_EQ(killed->GetState(), AS_Death);
        EXPECT_EQ(killed->GetCombatStats().m_attackIndex, -1);
        // Death has to reset the phase together with the attack index, because IsInHitPhase and
        // the mouse turn below must no longer see a swing.
        EXPECT_EQ(killed->GetCombatStats().m_phase, 0);
        EXPECT_FALSE(killed->IsInHitPhase());
        // Falling, the mouse turns it as it turns one outside a swing.
        EXPECT_NEAR(MouseTurn(killed), std::cos(0.5f), 1e-4f);
    }
}
