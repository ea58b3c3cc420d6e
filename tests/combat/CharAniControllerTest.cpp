/*
 * Drives an animation controller against a fake model and checks which requests it accepts, how it
 * blends between tracks and when a one-shot state ends. SetAnimation moves an accepted request to
 * the next of four tracks and keys the fades on the model; Update then advances the clock, which
 * also sets the model's time. The fixture leaves the character idle on track 1, and the expected
 * track numbers build on that. Tests that loop over cases call SetUp again to get a fresh
 * character for each one.
 */
#include "FakeEngine.h"

#include "combat/CharAniController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // A minimal concrete controller. The cast in Model() holds because the fixture installs the
    // fake engine before it builds one of these.
    class Animated : public CharAniController
    {
    public:
        Animated() : CharAniController("grunt", 7, &kOrigin, 0.0f) {}
        void OnTouch(Entity*) override {}
        FakeModel& Model() { return *static_cast<FakeModel*>(GetModel()); }
        static inline const D3DXVECTOR3 kOrigin{0, 0, 0};
    };

    class CharAniControllerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The order matters: the engine has to be in place before the character is created,
            // and the idle request needs the character.
            engine.Install();
            character = std::make_unique<Animated>();
            character->SetAnimation(AS_Idle, false, 0.25, 0.0, false);
        }
        FakeModel& Model() { return character->Model(); }
        // The keyed events still pending, in the order keyed.
        std::vector<std::string> Pending()
        {
            // KeyedEvents() can hold empty entries, which are skipped here. Its size therefore
            // differs from the number of events still pending.
            std::vector<std::string> pending;
            for (const std::string& event : Model().KeyedEvents())
                if (!event.empty())
                    pending.push_back(event);
            return pending;
        }
        // Steps until the state changes from the current one (at most limit steps).
        int StepsUntilStateChanges(int limit)
        {
            // Returns the 1-based step at which the state changed, or -1 if it never did. A limit
            // of 1000 covers 10 s in steps of 0.01 s.
            const AnimState state = character->GetState();
            for (int step = 1; step <= limit; ++step)
            {
                character->Update(0.01f);
                if (character->GetState() != state)
                    return step;
            }
            return -1;
        }
        // Declared before the character so that it is destroyed after it.
        FakeEngine engine;
        std::unique_ptr<Animated> character;
    };

TEST(CharAniControllerTables, AnimationNamesAndAttackAnimations)
{
    // Both ends are probed just outside the named states, at -1 and 24, and give an empty name, as
    // does 6. Some states share an animation: 1 and 2 both use run, 9 and 23 both use kick4.
    const std::pair<int, const char*> names[] = {
        {-1, ""}, {0, "idle"}, {1, "run"}, {2, "run"}, {3, "walkleft"}, {4, "walkright"}, {5, "walk"}, {6, ""},
        {7, "walkleft"}, {8, "walkright"}, {9, "kick4"}, {10, "jump"}, {11, "block"}, {12, "hithigh"},
        {13, "hitlow"}, {14, "knockdown"}, {15, "death"}, {16, "punch1"}, {17, "punch2"}, {18, "punch3"},
        {19, "punch4"}, {20, "kick1"}, {21, "kick2"}, {22, "kick3"}, {23, "kick4"}, {24, ""},
    };
    for (const auto& [state, name] : names)
        EXPECT_EQ(CharAniController::AnimationName(AnimState(state)).ToStd(), name) << state;

    // Attacks without an animation of their own, such as the hook or the fireball, map to idle.
    const std::pair<AttackId, AnimState> attacks[] = {
        {ATK_Jab, AS_Punch1},     {ATK_ShortUppercut, AS_Punch2}, {ATK_Reverse, AS_Punch4},
        {ATK_SnapKick, AS_Kick1}, {ATK_SideKick, AS_Kick4},       {ATK_Roundhouse, AS_Kick3},
        {ATK_Dash, AS_Dash},      {ATK_Idle, AS_Idle},            {ATK_Hook, AS_Idle},
        {ATK_AirDash, AS_Idle},   {ATK_Fireball, AS_Idle},
    };
    for (const auto& [attack, state] : attacks)
        EXPECT_EQ(CharAniController::ActionToAnimation(attack), state) << attack;
}

TEST_F(CharAniControllerTest, RequestsAreAcceptedOrIgnoredByStateForceAndClamp)
{
    struct Case
    {
        const char* what;
        AnimState running;   // requested first (forced)
        bool finishFirst;    // run the first one to its end
        AnimState request;
        bool force, clamp;
        bool accepted;
    };
    // Unforced, a looping state gives way to a different state but not to itself, and a running
    // one-shot gives way to nothing. Force or an active clamp lets the request through in either
    // case.
    const Case cases[] = {
        {"the playing looping state again", AS_RunForward, false, AS_RunForward, false, false, false},
        {"another looping state", AS_RunForward, false, AS_WalkLeft, false, false, true},
        {"the playing looping state, forced", AS_RunForward, false, AS_RunForward, true, false, true},
        {"idle during an attack", AS_Punch1, false, AS_Idle, false, false, false},
        {"a movement during a hit reaction", AS_HitHigh, false, AS_RunBack, false, false, false},
        {"another attack during an attack", AS_Punch1, false, AS_Kick1, false, false, false},
        {"idle during an attack, forced", AS_Punch1, false, AS_Idle, true, false, true},
        {"the running attack, forced", AS_Punch1, false, AS_Punch1, true, false, true},
        {"anything with the clamp on", AS_Death, false, AS_Death, false, true, true},
        {"a looping state after the one-shot ended", AS_Kick3, true, AS_RunForward, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        // Forced, so that the starting state is set whatever the rules under test say.
        character->SetAnimation(c.running, false, 0.25, 0.0, true);
        if (c.finishFirst)
        {
            ASSERT_GT(StepsUntilStateChanges(1000), 0);
        }
        if (c.clamp)
            character->SetTimeClamp(true, 1.36);
        // An accepted request shows in three ways: a new track, newly keyed events and the
        // requested state. The track alone reveals a restart of the same state: the running state
        // is on track 2, its restart on track 3.
        const int track = character->GetTrack();
        const AnimState before = character->GetState();
        const size_t keyed = Model().KeyedEvents().size();
        character->SetAnimation(c.request, false, 0.25, 0.0, c.force);
        EXPECT_EQ(character->GetTrack() != track, c.accepted);
        EXPECT_EQ(Model().KeyedEvents().size() != keyed, c.accepted);
        EXPECT_EQ(character->GetState(), c.accepted ? c.request : before);
    }
}

TEST_F(CharAniControllerTest, RequestsTakeTheFourTracksInTurn)
{
    // The first request (idle) took track 1.
    EXPECT_EQ(character->GetTrack(), 1);
    const AnimState states[] = {AS_RunForward, AS_WalkLeft, AS_Jump, AS_Block, AS_Idle};
    // The index wraps after 3, so the fifth request is back on track 2. No force is needed, since
    // none of these states blocks the next.
    const int tracks[] = {2, 3, 0, 1, 2};
    for (int i = 0; i < 5; ++i)
    {
        character->SetAnimation(states[i], false, 0.25, 0.0, false);
        EXPECT_EQ(character->GetTrack(), tracks[i]);
        EXPECT_EQ(Model().GetTrack(tracks[i]).animation, CharAniController::AnimationName(states[i]).ToStd());
        EXPECT_TRUE(Model().GetTrack(tracks[i]).enable);
    }
}

TEST_F(CharAniControllerTest, ANewStateCrossFadesFromTheOldTrack)
{
    // Set before the punch is requested, because the request itself keys the stop of the track at
    // this length.
    Model().SetAnimationLength("punch1", 0.8);
    character->SetAnimation(AS_RunForward, false, 0.3, 0.0, false);
    // Track 1 (idle) fades out and switches off at the blend's end; track 2 (run) fades in from 0.
    const FakeModel::Track& run = Model().GetTrack(2);
    EXPECT_EQ(run.weight, 0.0f);
    EXPECT_EQ(run.speed, 1.0f);
    EXPECT_EQ(run.position, 0.0);
    // The whole list is compared in order, so a leftover fade-in of idle on track 1 would fail
    // here.
    EXPECT_EQ(Pending(), (std::vector<std::string>{
                             "weight 0 0.000000 at 0.000000 for 0.250000",   // idle's fade-out of track 0
                             "weight 1 0.000000 at 0.000000 for 0.300000",
                             "enable 1 0 at 0.300000",
                             "weight 2 1.000000 at 0.000000 for 0.300000",
                         }));

    // An attack holds its end pose; leaving it always blends in 0.1 s.
    character->SetAnimation(AS_Punch1, true, 0.3, 0.0, true);
    // Holding the end pose means setting the track's speed to 0 at 0.8 s, the end of the clip,
    // with no transition time.
    EXPECT_EQ(Pending().back(), "speed 3 0.000000 at 0.800000 for 0.000000");
    EXPECT_EQ(character->GetAnimLength(), 0.8);
    // Asks for a blend of 0.25 s but gets 0.1 s, because an attack is being left. After track 3
    // the new state wraps round to track 0.
    character->SetAnimation(AS_Idle, false, 0.25, 0.0, true);
    const std::vector<std::string> pending = Pending();
    EXPECT_EQ(pending[pending.size() - 3], "weight 3 0.000000 at 0.000000 for 0.100000");
    EXPECT_EQ(pending[pending.size() - 2], "enable 3 0 at 0.100000");
    EXPECT_EQ(pending.back(), "weight 0 1.000000 at 0.000000 for 0.100000");
}

TEST_F(CharAniControllerTest, WalkAndRunBackPlayAtTheirSpeeds)
{
    // A negative speed plays the clip backwards: running back is the run clip at -1.
    const std::pair<AnimState, float> speeds[] = {
        {AS_WalkRight, 1.8f}, {AS_WalkLeft, -1.8f}, {AS_RunBack, -1.0f}, {AS_RunForward, 1.0f}, {AS_Jump, 1.0f},
    };
    for (const auto& [state, speed] : speeds)
    {
        character->SetAnimation(state, false, 0.25, 0.0, false);
        EXPECT_EQ(Model().GetTrack(character->GetTrack()).speed, speed) << state;
    }
}

TEST_F(CharAniControllerTest, TheClockDrivesTheModelTimeAtPlaybackTimesScale)
{
    character->SetPlaybackSpeed(1.5f);
    character->SetSpeedScale(2.0f);
    character->SetAnimation(AS_RunForward, false, 0.25, 0.5, false);
    EXPECT_EQ(character->GetAnimTime(), 0.5);
    for (int i = 0; i < 10; ++i)
        character->Update(0.01f);
    // Starting at 0.5, ten steps of 0.01 s at 1.5 times 2.0 add 0.3. The tolerance absorbs the
    // rounding of the repeated additions.
    EXPECT_NEAR(character->GetAnimTime(), 0.8, 1e-6);
    EXPECT_NEAR(Model().GetTime(), 0.8, 1e-6);
}

TEST_F(CharAniControllerTest, AOneShotStateFinishesAfterItsLengthAndFallsBackToIdle)
{
    struct Case
    {
        double length;
        float playback, scale;
        int steps;   // first step at which the clock reaches length - 0.0001
    };
    // With length 1.0 and playback 1.5 a step adds 0.015, so 66 steps reach 0.99 and the 67th
    // passes the end. The margin of 0.0001 matters in the second case: 0.01f is slightly below
    // 0.01, so 100 steps fall just short of 1.0.
    const Case cases[] = {{1.0, 1.5f, 1.0f, 67}, {1.0, 1.0f, 1.0f, 100}, {0.5, 1.0f, 1.25f, 40}, {2.0, 1.0f, 0.8f, 250}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.steps);
        SetUp();
        // A hit reaction: leaving an attack would blend in 0.1 s instead.
        Model().SetAnimationLength("hitlow", c.length);
        character->SetSpeedScale(c.scale);
        character->SetAnimation(AS_HitLow, true, 0.1, 0.0, true);
        character->SetPlaybackSpeed(c.playback);
        EXPECT_FALSE(character->IsFinished());
        EXPECT_EQ(StepsUntilStateChanges(1000), c.steps);
        EXPECT_EQ(character->GetState(), AS_Idle);
        EXPECT_TRUE(character->IsFinished());
        // The fallback to idle also resets the playback speed that was set for the one-shot.
        EXPECT_EQ(character->GetPlaybackSpeed(), 1.0f);
        // Ten characters cover "weight ", a one-digit track and " 1": the fade-in of idle is the
        // last event keyed.
        EXPECT_EQ(Pending().back().substr(0, 10), "weight " + std::to_string(character->GetTrack()) + " 1");
        EXPECT_NE(Pending().back().find("for 0.250000"), std::string::npos) << "idle blends in 0.25 s";
    }
}

TEST_F(CharAniControllerTest, TheDeathClampHoldsALongDeathAndLetsAShortOneEnd)
{
    struct Case
    {
        double length;
        bool standsUp;
    };
    // At playback 0.75 a step adds 0.0075. The death of 1.0 s ends after about 134 steps, before
    // the clock gets to 1.36; the one of 2.0 s would need about 267 and is stopped on the way.
    for (const Case& c : {Case{2.0, false}, Case{1.0, true}})
    {
        SCOPED_TRACE(c.length);
        SetUp();
        Model().SetAnimationLength("death", c.length);
        character->SetPlaybackSpeed(0.75f);
        character->SetAnimation(AS_Death, true, 0.25, 0.0, true);
        character->SetTimeClamp(true, 1.36);
        const int steps = StepsUntilStateChanges(1000);
        EXPECT_EQ(steps > 0, c.standsUp);
        EXPECT_EQ(character->GetState(), c.standsUp ? AS_Idle : AS_Death);
        EXPECT_LT(character->GetAnimTime(), 1.36);
        if (!c.standsUp)
        {
            // A step of 0.0075 is smaller than the gap from 1.35 to 1.36, so a clock halted just
            // before the clamp has to lie in it.
            EXPECT_GT(character->GetAnimTime(), 1.35);
        }
    }
}
}  // namespace
