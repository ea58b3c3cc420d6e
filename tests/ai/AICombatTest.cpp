// The fighters' combat steps in a level of the fake engine: waiting by the ring slot, closing in,
// attacking, backing off, the messages that leave the fight, and the way round obstacles.
#include "AIFixture.h"

#include "combat/CombatActionStorage.h"
#include "entities/Trigger.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace AITest;

namespace
{
    const D3DXVECTOR3 kFightPlayerStart(0, 0, 0);

    // Tenths of a second, as the pauses are drawn.
    int Tenths(float seconds)
    {
        return static_cast<int>(std::lround(seconds * 10.0f));
    }

    std::set<int> TenthsFromTo(int first, int last)
    {
        std::set<int> all;
        for (int t = first; t <= last; ++t)
            all.insert(t);
        return all;
    }

    float FlatDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
    {
        return std::hypot(a.x - b.x, a.y - b.y);
    }

    class AICombatTest : public AIFixture
    {
    protected:
        void SetUp() override
        {
            AIFixture::SetUp();
            LoadRoom();
            // The fight goes on however often the fighters land.
            g_CombatActionStorage->SetPlayerTakesNoDamage(true);
        }

        // One path volume 2000 units square round the player.
        std::string Room()
        {
            return Volume(1, 'a', '1', D3DXVECTOR3(-1000, -1000, 0), D3DXVECTOR3(1000, 1000, 256));
        }
        void LoadRoom() { LoadLevel(Room() + PlayerStart(kFightPlayerStart)); }

        void Alert(AIEntity* fighter)
        {
            Trigger trigger;
            trigger.m_mask = TRIG_Player;
            fighter->OnTrigger(&trigger, kDt);
        }

        // A fighter alerted at the given place and stepped until it fights.
        AIEntity* Engaged(const D3DXVECTOR3& at)
        {
            AIEntity* fighter = Spawn(2192, at);
            Alert(fighter);
            for (int step = 0; step < 1000 && BehaviourOf(fighter) != ST_Combat; ++step)
                Step(1);
            EXPECT_EQ(BehaviourOf(fighter), ST_Combat);
            return fighter;
        }

        // Steps until the fighter's combat state is the one given (at most limit steps).
        bool StepUntilCombat(AIEntity* fighter, int state, int limit = 2000)
        {
            for (int step = 0; step < limit && CombatOf(fighter) != state; ++step)
                Step(1);
            return CombatOf(fighter) == state;
        }

        D3DXVECTOR3 PlayerPosition() const
        {
            D3DXVECTOR3 position;
            ThePlayer()->GetPosition(&position);
            return position;
        }

        static D3DXVECTOR3 PositionOf(const AIEntity* fighter)
        {
            D3DXVECTOR3 position;
            fighter->GetPosition(&position);
            return position;
        }

        static float DistanceToPlayerSq(AIEntity* fighter, const D3DXVECTOR3& player)
        {
            return DistanceSq(*fighter->GetModel()->GetPosition(), player);
        }
    };

TEST_F(AICombatTest, AFightersCombatStepsFollowEachOtherWithTheirPauses)
{
    AIEntity* fighter = Engaged(D3DXVECTOR3(100, 0, 40));
    ASSERT_EQ(CombatOf(fighter), CST_Idle);

    // Every change of the combat state over 60 s of fighting, with its step.
    struct Change
    {
        int step;
        int from, to;
        float distanceSq;   // from the fighter's model to the player at the change
    };
    std::vector<Change> changes;
    int state = CombatOf(fighter);
    for (int step = 1; step <= 6000; ++step)
    {
        Step(1);
        ASSERT_EQ(BehaviourOf(fighter), ST_Combat) << "step " << step;
        const int now = CombatOf(fighter);
        // Only an attacker closes in, attacks and backs off.
        if (now != CST_Idle)
        {
            ASSERT_TRUE(fighter->IsAttacker()) << "step " << step;
        }
        if (now != state)
            changes.push_back({step, state, now, DistanceToPlayerSq(fighter, PlayerPosition())});
        state = now;
    }
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes[0].step, 1) << "the first decision comes at once";
    EXPECT_EQ(changes[0].to, CST_MoveIn);

    int backOffs = 0, attacks = 0;
    for (size_t i = 0; i + 1 < changes.size(); ++i)
    {
        const Change& c = changes[i];
        const Change& next = changes[i + 1];
        const int lasted = next.step - c.step;
        SCOPED_TRACE("change " + std::to_string(i) + " at step " + std::to_string(c.step));
        switch (c.to)
        {
        case CST_MoveIn:
            // Closing in ends within 800 squared units of the player, the attack following at once.
            EXPECT_EQ(next.to, CST_Idle);
            EXPECT_LT(next.distanceSq, 800.0f + 1.0f);
            break;
        case CST_Idle:
            if (c.from == CST_MoveIn)
            {
                EXPECT_EQ(next.to, CST_DoAttack);
                EXPECT_EQ(lasted, 1);
            }
            else
            {
                // After backing off: a pause of 1.1 to 3.0 s, then closing in again.
                EXPECT_EQ(c.from, CST_MoveOut);
                EXPECT_EQ(next.to, CST_MoveIn);
                EXPECT_GE(lasted, 110);
                EXPECT_LE(lasted, 301);
            }
            break;
        case CST_DoAttack:
            ++attacks;
            EXPECT_TRUE(next.to == CST_MoveOut || next.to == CST_MoveIn) << next.to;
            break;
        case CST_MoveOut:
            // Backing off lasts at most 2.0 s, its pause included.
            ++backOffs;
            EXPECT_EQ(next.to, CST_Idle);
            EXPECT_LE(lasted, 201);
            break;
        default:
            ADD_FAILURE() << "state " << c.to;
        }
    }
    EXPECT_GE(attacks, 3);
    EXPECT_GE(backOffs, 3);
}

TEST_F(AICombatTest, TheCombatPausesAreDrawnFromTheirRanges)
{
    AIEntity* fighter = Engaged(D3DXVECTOR3(100, 0, 40));
    ASSERT_TRUE(StepUntilCombat(fighter, CST_DoAttack));
    ASSERT_TRUE(fighter->IsAttacker());

    // An attacker's next decision after it attacks: 1.1 to 3.0 s in tenths.
    std::set<int> afterAttack;
    for (int i = 0; i < 400; ++i)
    {
        fighter->CombatIdle(100.0f);
        ASSERT_EQ(CombatOf(fighter), CST_DoAttack);
        afterAttack.insert(Tenths(fighter->GetAttackPause()));
    }
    EXPECT_EQ(afterAttack, TenthsFromTo(11, 30));

    // A chain that ends sends the fighter off with 0.1 to 2.0 s before it backs off.
    std::set<int> afterChain;
    for (int i = 0; i < 400; ++i)
    {
        // The first call starts a chain from idle; the combo over, the second ends it.
        fighter->GetComboMachine().Reset();
        fighter->CombatAttack(kDt);
        fighter->GetComboMachine().Reset();
        fighter->CombatAttack(kDt);
        ASSERT_EQ(CombatOf(fighter), CST_MoveOut);
        ASSERT_EQ(fighter->GetChainCount(), 0);
        afterChain.insert(Tenths(fighter->GetAttackPause()));
    }
    EXPECT_EQ(afterChain, TenthsFromTo(1, 20));
}

TEST_F(AICombatTest, BackingOffAgainstAWallEndsAfterTwoSeconds)
{
    struct Case
    {
        const char* what;
        bool wall;
    };
    for (const Case& c : {Case{"free behind", false}, Case{"a wall behind", true}})
    {
        SCOPED_TRACE(c.what);
        LoadRoom();
        AIEntity* fighter = Engaged(D3DXVECTOR3(100, 0, 40));
        ASSERT_TRUE(StepUntilCombat(fighter, CST_MoveOut));
        if (c.wall)
        {
            // A slab 30 units behind the fighter, across its way back from the player.
            const D3DXVECTOR3 player = PlayerPosition();
            const D3DXVECTOR3 away = HorizontalDirection(player, PositionOf(fighter));
            const float from = D3DXVec3Dot(&away, &player) + FlatDistance(PositionOf(fighter), player) + 30.0f;
            engine.world.AddBrush({{-away, -from},
                                   {away, from + 20.0f},
                                   {D3DXVECTOR3(1, 0, 0), 1000.0f},
                                   {D3DXVECTOR3(-1, 0, 0), 1000.0f},
                                   {D3DXVECTOR3(0, 1, 0), 1000.0f},
                                   {D3DXVECTOR3(0, -1, 0), 1000.0f},
                                   {D3DXVECTOR3(0, 0, 1), 200.0f},
                                   {D3DXVECTOR3(0, 0, -1), 0.0f}});
        }
        // It backs off until it is farther from the player than its slot, or 2.0 s have passed.
        int steps = 0;
        for (; steps < 1000 && CombatOf(fighter) == CST_MoveOut; ++steps)
        {
            ASSERT_LT(steps, 201);
            Step(1);
        }
        ASSERT_EQ(CombatOf(fighter), CST_Idle);
        EXPECT_FALSE(fighter->IsAttacker());
        EXPECT_GE(Tenths(fighter->GetAttackPause()), 11);
        EXPECT_LE(Tenths(fighter->GetAttackPause()), 30);
        const bool beyondSlot = DistanceToPlayerSq(fighter, PlayerPosition()) > 100.0f * 100.0f - 1.0f;
        if (c.wall)
        {
            // Held by the wall within its slot's distance: it gives up when 2.0 s have passed.
            EXPECT_GE(steps, 200);
            EXPECT_FALSE(beyondSlot);
        }
        else
            EXPECT_TRUE(beyondSlot || steps >= 200) << steps;
        engine.world.Clear();
        engine.world.AddBox(D3DXVECTOR3(-4000, -4000, -100), D3DXVECTOR3(4000, 4000, 0));
    }
}

TEST_F(AICombatTest, AThirdFighterWaitsUntilAnAttackerBacksOff)
{
    std::vector<AIEntity*> fighters;
    for (const D3DXVECTOR3& at : {D3DXVECTOR3(100, 0, 40), D3DXVECTOR3(-50, 87, 40), D3DXVECTOR3(-50, -87, 40)})
    {
        fighters.push_back(Spawn(2192, at));
        Alert(fighters.back());
    }
    for (int step = 0; step < 1000; ++step)
    {
        if (std::all_of(fighters.begin(), fighters.end(), [](AIEntity* f) { return BehaviourOf(f) == ST_Combat; }))
            break;
        Step(1);
    }
    for (AIEntity* fighter : fighters)
        ASSERT_EQ(BehaviourOf(fighter), ST_Combat);

    // A fighter waits when its pause has run out while two others attack; once a place comes
    // free it takes it, in the same step or (when the attacker left after it moved) the next.
    std::vector<bool> attacked(fighters.size(), false), waited(fighters.size(), false),
        pending(fighters.size(), false);
    int waitingSteps = 0, handovers = 0;
    for (int step = 0; step < 6000; ++step)
    {
        Step(1);
        SCOPED_TRACE("step " + std::to_string(step));
        int attackers = 0;
        for (size_t i = 0; i < fighters.size(); ++i)
        {
            ASSERT_EQ(BehaviourOf(fighters[i]), ST_Combat);
            attackers += fighters[i]->IsAttacker();
            attacked[i] = attacked[i] || fighters[i]->IsAttacker();
            if (!fighters[i]->IsAttacker())
            {
                ASSERT_EQ(CombatOf(fighters[i]), CST_Idle);
            }
            if (pending[i])
            {
                EXPECT_TRUE(fighters[i]->IsAttacker());
            }
            if (waited[i] && fighters[i]->IsAttacker())
            {
                ++handovers;
                waited[i] = false;
            }
        }
        ASSERT_EQ(attackers, AIEntity::GetAttackerCount());
        ASSERT_LE(attackers, AIEntity::kMaxAttackers);
        for (size_t i = 0; i < fighters.size(); ++i)
        {
            const bool ready = !fighters[i]->IsAttacker() && fighters[i]->GetAttackPause() <= 0.0f;
            if (ready && attackers == AIEntity::kMaxAttackers)
            {
                ++waitingSteps;
                waited[i] = true;
            }
            pending[i] = ready && attackers < AIEntity::kMaxAttackers;
        }
    }
    EXPECT_GT(waitingSteps, 50) << "a third fighter waited while two attacked";
    EXPECT_GE(handovers, 2);
    EXPECT_EQ(std::count(attacked.begin(), attacked.end(), true), 3) << "each had its turn";
}

TEST_F(AICombatTest, AFighterFarFromThePlayerGivesUpAndStartsAgainAtTheNextAlert)
{
    struct Case
    {
        float x;
        int state;
    };
    // Lost beyond 99722496 squared units (about 9986) from the player.
    for (const Case& c : {Case{9900.0f, ST_PathTo}, Case{10000.0f, ST_Locate}})
    {
        SCOPED_TRACE(c.x);
        engine.world.AddBox(D3DXVECTOR3(3900, -600, -100), D3DXVECTOR3(11000, 600, 0));
        LoadLevel(Volume(1, 'a', '1', D3DXVECTOR3(-500, -500, 0), D3DXVECTOR3(10500, 500, 256)) +
                  PlayerStart(kFightPlayerStart));
        AIEntity* fighter = Spawn(2192, D3DXVECTOR3(c.x, 0, 40));
        Alert(fighter);
        ASSERT_EQ(BehaviourOf(fighter), ST_PathTo);
        Step(2);
        EXPECT_EQ(BehaviourOf(fighter), c.state);
        Alert(fighter);
        EXPECT_EQ(BehaviourOf(fighter), ST_PathTo);
    }
}

TEST_F(AICombatTest, AFighterTooFarFromItsSlotGoesBackToThePath)
{
    struct Case
    {
        const char* what;
        bool attacker;
    };
    for (const Case& c : {Case{"waiting", false}, Case{"an attacker", true}})
    {
        SCOPED_TRACE(c.what);
        LoadRoom();
        AIEntity* fighter = Engaged(D3DXVECTOR3(100, 0, 40));
        if (c.attacker)
        {
            // Just closed in: idle for one step, holding its attacker place.
            ASSERT_TRUE(StepUntilCombat(fighter, CST_MoveIn));
            ASSERT_TRUE(StepUntilCombat(fighter, CST_Idle));
        }
        ASSERT_EQ(fighter->IsAttacker(), c.attacker);
        const int attackers = AIEntity::GetAttackerCount();

        // More than 100 units beyond its slot's distance from the player (slot 100 away).
        fighter->m_position = D3DXVECTOR3(-160, 0, PositionOf(fighter).z);
        fighter->SyncToModel();
        for (int step = 0; step < 3 && BehaviourOf(fighter) == ST_Combat; ++step)
            Step(1);
        EXPECT_EQ(BehaviourOf(fighter), ST_PathTo);
        EXPECT_EQ(CombatOf(fighter), CST_Idle);
        EXPECT_FALSE(fighter->IsAttacker());
        EXPECT_EQ(AIEntity::GetAttackerCount(), attackers - (c.attacker ? 1 : 0));
        EXPECT_GE(Tenths(fighter->GetAttackPause()), 11);
        EXPECT_LE(Tenths(fighter->GetAttackPause()), 30);

        // It walks back and fights again.
        for (int step = 0; step < 1000 && BehaviourOf(fighter) != ST_Combat; ++step)
            Step(1);
        EXPECT_EQ(BehaviourOf(fighter), ST_Combat);
    }
}

TEST_F(AICombatTest, AFighterThatMayNotMoveStandsOnItsPathYetFacesAndClosesInWithoutOne)
{
    // On its path it plans but stands.
    AIEntity* standing = Spawn(2192, D3DXVECTOR3(-300, 0, 40));
    standing->StopMove();
    Alert(standing);
    Step(20);
    const D3DXVECTOR3 start = PositionOf(standing);
    Step(200);
    EXPECT_EQ(BehaviourOf(standing), ST_PathTo);
    EXPECT_FALSE(standing->GetPath().empty());
    EXPECT_NE(standing->GetRingSlot(), AIFighter::kNoRingSlot);
    EXPECT_FLOAT_EQ(PositionOf(standing).x, start.x);
    EXPECT_FLOAT_EQ(PositionOf(standing).y, start.y);
    standing->Destroy();

    // The player's room of path volumes starts at x = 0; a fighter that fights from outside it
    // has no path to close in along.
    LoadLevel(Volume(1, 'a', '1', D3DXVECTOR3(0, -1000, 0), D3DXVECTOR3(1000, 1000, 256)) +
              PlayerStart(D3DXVECTOR3(50, 0, 0)));
    AIEntity* fighter = Engaged(D3DXVECTOR3(150, 0, 40));
    fighter->StopMove();
    fighter->m_position = D3DXVECTOR3(-50, 0, PositionOf(fighter).z);
    fighter->SyncToModel();
    const D3DXVECTOR3 away(0, 1, 0);
    fighter->SetForward(&away);
    ASSERT_TRUE(StepUntilCombat(fighter, CST_MoveIn, 10));
    ASSERT_TRUE(StepUntilCombat(fighter, CST_Idle, 500)) << "it closed in";
    EXPECT_LT(DistanceToPlayerSq(fighter, PlayerPosition()), 800.0f + 1.0f);
    D3DXVECTOR3 facing;
    fighter->GetForward(&facing);
    const D3DXVECTOR3 toPlayer = HorizontalDirection(PositionOf(fighter), PlayerPosition());
    EXPECT_GT(D3DXVec3Dot(&facing, &toPlayer), 0.9f) << "it faces the player";
}

    // A fighter whose way to its slot, 400 units along +x, a wall may block; it plans without
    // steering, so the detour points stay as planned.
    class AIDetourTest : public AICombatTest
    {
    protected:
        std::vector<D3DXVECTOR3> Detour(const std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>>& walls)
        {
            engine.world.Clear();
            engine.world.AddBox(D3DXVECTOR3(-4000, -4000, -100), D3DXVECTOR3(4000, 4000, 0));
            for (const auto& [mins, maxs] : walls)
                engine.world.AddBox(mins, maxs);
            LoadLevel(Room() + PlayerStart(D3DXVECTOR3(300, 0, 0)));
            fighter = Spawn(2192, D3DXVECTOR3(-200, 0, 40));
            Step(5);
            fighter->StopMove();
            fighter->FollowPath(kDt);
            from = *fighter->GetModel()->GetPosition();
            std::vector<D3DXVECTOR3> path(fighter->GetPath().begin(), fighter->GetPath().end());
            EXPECT_FALSE(path.empty());
            if (!path.empty())
            {
                // The planned slot comes last.
                EXPECT_NEAR(path.back().x, 400.0f, 1.0f);
                path.pop_back();
            }
            return path;
        }

        AIEntity* fighter = nullptr;
        D3DXVECTOR3 from;
    };

TEST_F(AIDetourTest, ADetourGoesRoundOneSideOfTheWallOnly)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> walls;
        bool detour;
    };
    const Case cases[] = {
        {"nothing in the way", {}, false},
        {"a wall beyond the probes", {{{-100, -300, 0}, {-90, 300, 200}}}, false},
        {"a wall across the way, as long either side", {{{-170, -300, 0}, {-160, 300, 200}}}, true},
        {"a wall longer to the left", {{{-170, -60, 0}, {-160, 300, 200}}}, true},
        {"a wall longer to the right", {{{-170, -300, 0}, {-160, 60, 200}}}, true},
        {"walled in all round",
         {{{-225, -25, 0}, {-220, 25, 200}},
          {{-180, -25, 0}, {-175, 25, 200}},
          {{-225, -25, 0}, {-175, -20, 200}},
          {{-225, 20, 0}, {-175, 25, 200}}},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<D3DXVECTOR3> detour = Detour(c.walls);
        if (!c.detour)
        {
            EXPECT_TRUE(detour.empty()) << detour.size();
            continue;
        }
        ASSERT_FALSE(detour.empty());
        EXPECT_LE(detour.size(), static_cast<size_t>(AIEntity::kMaxDetours + 1));
        // Each point 16 units on from the one before, starting at the fighter, all to one side.
        D3DXVECTOR3 previous = from;
        const float side = detour.front().y > 0.0f ? 1.0f : -1.0f;
        for (const D3DXVECTOR3& point : detour)
        {
            EXPECT_NEAR(FlatDistance(point, previous), 16.0f, 1e-3f);
            EXPECT_GT(point.y * side, 0.0f) << point.x << ", " << point.y;
            previous = point;
        }
        // These walls block the probes straight on and one turn to either side: the detour leaves
        // the way by more than 45 degrees.
        EXPECT_LE(detour.front().x - from.x, 16.0f * std::cos(D3DX_PI / 4.0f) + 1e-3f);
    }
}

TEST_F(AIDetourTest, AFighterGoesRoundAWallToItsSlot)
{
    Detour({{{-100, -150, 0}, {-90, 150, 200}}});
    fighter->ResumeMove();
    Alert(fighter);
    for (int step = 0; step < 3000 && BehaviourOf(fighter) != ST_Combat; ++step)
    {
        Step(1);
        const D3DXVECTOR3 at = PositionOf(fighter);
        // Never through the wall.
        ASSERT_FALSE(at.x > -110 && at.x < -80 && std::fabs(at.y) < 150) << at.x << ", " << at.y;
    }
    EXPECT_EQ(BehaviourOf(fighter), ST_Combat) << "it reached its slot";
    EXPECT_FALSE(fighter->IsUnsticking()) << "it went round by its detours, not by the stuck turn";
    EXPECT_GT(PositionOf(fighter).x, -90.0f);
}
}  // namespace
