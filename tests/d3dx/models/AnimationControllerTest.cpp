// The animation controller loaded from .x files: sampled poses, looping, speeds, blending by
// weight, keyed track events and their timing, cloning.
#include "XFileFixtures.h"

#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace XFixtures;

namespace
{
    // walk (1 s): Arm moves along x to 2 at 0.25 s and back by 1 s, and turns 90 degrees about z.
    // punch (0.5 s): Arm rises to y = 4; Hip grows from scale 1 to 3.
    const std::string kAnimated = XFile(R"(
AnimTicksPerSecond { 4800; }
Frame Hip {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,7,1;; }
  Frame Arm { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1;; } }
}
AnimationSet walk {
  Animation { { Arm }
    AnimationKey { 2; 3; 0; 3; 0,0,0;;, 1200; 3; 2,0,0;;, 4800; 3; 0,0,0;;; }
    AnimationKey { 0; 2; 0; 4; 1,0,0,0;;, 4800; 4; 0.70710678,0,0,0.70710678;;; }
  }
}
AnimationSet punch {
  Animation { { Arm } AnimationKey { 2; 2; 0; 3; 0,0,0;;, 2400; 3; 0,4,0;;; } }
  Animation { { Hip } AnimationKey { 1; 2; 0; 3; 1,1,1;;, 2400; 3; 3,3,3;;; } }
}
)");

    // Each test gets its own load of kAnimated with both sets at hand. After the load walk plays
    // on track 0 and track 1 is empty, so a test that needs another setup calls Tracks first.
    class AnimationControllerTest : public TestSupport::RecordingDeviceTest
    {
    protected:
        // The base runs first because Loaded needs its device. A failed ASSERT only leaves SetUp:
        // GoogleTest then skips the test body but still runs TearDown, which is why that method
        // checks walk and punch for null.
        void SetUp() override
        {
            RecordingDeviceTest::SetUp();
            x = std::make_unique<Loaded>(device, kAnimated);
            ASSERT_EQ(x->result, D3D_OK);
            ASSERT_NE(x->controller, nullptr);
            ac = x->controller;
            // Each GetAnimationSet call hands over a reference that TearDown releases. The pointer
            // ac holds no reference of its own and is valid only as long as x.
            ac->GetAnimationSet(0, &walk);
            ac->GetAnimationSet(1, &punch);
        }
        void TearDown() override
        {
            if (walk)
                walk->Release();
            if (punch)
                punch->Release();
            // Frames and controller go before the base takes down the device they were loaded
            // with.
            x.reset();
            RecordingDeviceTest::TearDown();
        }

        // Both tracks set up at once: sets, weights, positions, speeds, enables.
        void Tracks(ID3DXAnimationSet* set0, float weight0, ID3DXAnimationSet* set1, float weight1)
        {
            // The sets go in before the descriptions, so the descriptions have the last word on
            // the state of the tracks. A null set leaves its track disabled.
            ac->SetTrackAnimationSet(0, set0);
            ac->SetTrackAnimationSet(1, set1);
            // Both tracks share one priority, so their blend depends on the weights alone.
            const D3DXTRACK_DESC d0{D3DXPRIORITY_LOW, weight0, 1.0f, 0.0, set0 != nullptr};
            const D3DXTRACK_DESC d1{D3DXPRIORITY_LOW, weight1, 1.0f, 0.0, set1 != nullptr};
            ac->SetTrackDesc(0, &d0);
            ac->SetTrackDesc(1, &d1);
        }

        // Uses EXPECT because ASSERT cannot stand in a function that returns a value. After a
        // failed call the caller gets the zeroed description.
        D3DXTRACK_DESC Desc(UINT track)
        {
            D3DXTRACK_DESC d{};
            EXPECT_EQ(ac->GetTrackDesc(track, &d), D3D_OK);
            return d;
        }

        // Reads the fourth row of Arm's own matrix, so the position is relative to Hip and leaves
        // out Hip's z of 7.
        D3DXVECTOR3 ArmOrigin() const
        {
            const D3DXMATRIX& m = x->Find("Arm")->TransformationMatrix;
            return D3DXVECTOR3(m._41, m._42, m._43);
        }
        // The first row is the image of the x axis, (cos, sin), so atan2 gives the turn about z
        // between -180 and 180 degrees.
        float ArmDegrees() const
        {
            const D3DXMATRIX& m = x->Find("Arm")->TransformationMatrix;
            return std::atan2(m._12, m._11) * 180.0f / 3.14159265f;
        }

        std::unique_ptr<Loaded> x;
        ID3DXAnimationController* ac = nullptr;
        ID3DXAnimationSet* walk = nullptr;
        ID3DXAnimationSet* punch = nullptr;
    };

// Copies each argument once, so an expression with side effects runs only once. A macro rather
// than a function keeps the reported line inside the test.
#define EXPECT_VEC_NEAR(a, b)                 \
    do                                        \
    {                                         \
        const D3DXVECTOR3 va = (a), vb = (b); \
        EXPECT_NEAR(va.x, vb.x, 1e-4f);       \
        EXPECT_NEAR(va.y, vb.y, 1e-4f);       \
        EXPECT_NEAR(va.z, vb.z, 1e-4f);       \
    } while (0)

TEST_F(AnimationControllerTest, SetsComeInFileOrderWithTheirPeriodsAndTheFirstPlaysOnTrackZero)
{
    ASSERT_EQ(ac->GetNumAnimationSets(), 2u);
    EXPECT_STREQ(walk->GetName(), "walk");
    EXPECT_STREQ(punch->GetName(), "punch");
    // A period is the last key time divided by the ticks per second: 4800 / 4800 = 1 and 2400 /
    // 4800 = 0.5.
    EXPECT_DOUBLE_EQ(walk->GetPeriod(), 1.0);
    EXPECT_DOUBLE_EQ(punch->GetPeriod(), 0.5);
    EXPECT_EQ(ac->GetMaxNumTracks(), 2u);
    EXPECT_EQ(ac->GetMaxNumAnimationOutputs(), 2u);
    EXPECT_GE(ac->GetMaxNumEvents(), 64u);
    ID3DXAnimationSet* onTrack = nullptr;
    ASSERT_EQ(ac->GetTrackAnimationSet(0, &onTrack), D3D_OK);
    EXPECT_EQ(onTrack, walk);
    onTrack->Release();
    // An empty track is no error: the call succeeds and gives a null set, so there is nothing to
    // release.
    ASSERT_EQ(ac->GetTrackAnimationSet(1, &onTrack), D3D_OK);
    EXPECT_EQ(onTrack, nullptr);
    const D3DXTRACK_DESC d = Desc(0);
    EXPECT_TRUE(d.Enable);
    EXPECT_EQ(d.Weight, 1.0f);
    EXPECT_EQ(d.Speed, 1.0f);

    // The file pose stands until the controller first runs.
    EXPECT_EQ(ArmOrigin(), D3DXVECTOR3(5, 0, 0));
    // A step of 0 moves no clock but still writes the pose, so walk's first key replaces the x of
    // 5 from the file.
    ASSERT_EQ(ac->AdvanceTime(0.0, nullptr), D3D_OK);
    EXPECT_VEC_NEAR(ArmOrigin(), D3DXVECTOR3(0, 0, 0));
}

TEST_F(AnimationControllerTest, PosesAreInterpolatedAndLoopAtEveryPosition)
{
    // Positions outside the period wrap: 1.25 shows the pose at 0.25, and -0.25 the one at 0.75.
    // There x has covered two thirds of the way from 2 back to 0, which leaves 2/3, while the turn
    // runs evenly at 90 degrees per second.
    const struct
    {
        double position;
        D3DXVECTOR3 origin;
        float degrees;
    } cases[] = {
        {0.125, {1, 0, 0}, 11.25f}, {0.25, {2, 0, 0}, 22.5f},  {0.75, {2.0f / 3, 0, 0}, 67.5f},
        {1.25, {2, 0, 0}, 22.5f},   {-0.25, {2.0f / 3, 0, 0}, 67.5f}, {2.0, {0, 0, 0}, 0.0f},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(ac->SetTrackPosition(0, c.position), D3D_OK);
        ASSERT_EQ(ac->AdvanceTime(0.0, nullptr), D3D_OK);
        SCOPED_TRACE(c.position);
        EXPECT_VEC_NEAR(ArmOrigin(), c.origin);
        EXPECT_NEAR(ArmDegrees(), c.degrees, 1e-3f);
    }
    // Hip is not animated by walk: it keeps its file matrix.
    EXPECT_EQ(x->Find("Hip")->TransformationMatrix._43, 7.0f);
}

TEST_F(AnimationControllerTest, NegativeSpeedPlaysBackwardsAndWraps)
{
    ac->SetTrackSpeed(0, -1.0f);
    ASSERT_EQ(ac->AdvanceTime(0.25, nullptr), D3D_OK);
    // The position is reported without wrapping, although the pose is the one at 0.75. The clock
    // of the controller still runs forward, whatever the track speed.
    EXPECT_DOUBLE_EQ(Desc(0).Position, -0.25);
    EXPECT_DOUBLE_EQ(ac->GetTime(), 0.25);
    EXPECT_VEC_NEAR(ArmOrigin(), D3DXVECTOR3(2.0f / 3, 0, 0));
}

TEST_F(AnimationControllerTest, NegativeStepsAreRefusedAndChangeNothing)
{
    ASSERT_EQ(ac->AdvanceTime(0.25, nullptr), D3D_OK);
    // A copy, not a reference, so that a change to the frame would show up in the comparison.
    const D3DXMATRIX before = x->Find("Arm")->TransformationMatrix;
    EXPECT_EQ(ac->AdvanceTime(-0.1, nullptr), D3DERR_INVALIDCALL);
    EXPECT_DOUBLE_EQ(ac->GetTime(), 0.25);
    EXPECT_DOUBLE_EQ(Desc(0).Position, 0.25);
    EXPECT_EQ(x->Find("Arm")->TransformationMatrix, before);
}

TEST_F(AnimationControllerTest, TracksBlendByNormalisedWeight)
{
    Tracks(walk, 1.0f, punch, 3.0f);
    ac->SetTrackPosition(0, 0.25);
    ac->SetTrackPosition(1, 0.25);
    ASSERT_EQ(ac->AdvanceTime(0.0, nullptr), D3D_OK);
    // Weights are divided by their sum, here 1/4 and 3/4. Walk stands at (2, 0, 0) and punch at
    // (0, 2, 0), which gives 0.25 * 2 and 0.75 * 2.
    EXPECT_VEC_NEAR(ArmOrigin(), D3DXVECTOR3(0.5f, 1.5f, 0));
    // Only punch animates Hip: its full pose, scale 2 about the file translation.
    const D3DXMATRIX& hip = x->Find("Hip")->TransformationMatrix;
    // The weights are normalised for each frame over the tracks that animate it, so walk does not
    // thin out punch's scale. At 0.25 s punch is halfway from 1 to 3.
    EXPECT_NEAR(hip._11, 2.0f, 1e-4f);
    EXPECT_NEAR(hip._43, 7.0f, 1e-4f);

    ac->SetTrackEnable(1, FALSE);
    ac->AdvanceTime(0.0, nullptr);
    // A disabled track drops out of the sum, so walk counts in full again.
    EXPECT_VEC_NEAR(ArmOrigin(), D3DXVECTOR3(2, 0, 0));
    ac->SetTrackEnable(1, TRUE);
    // Weight 0 takes walk out of the blend even though its track stays enabled.
    ac->SetTrackWeight(0, 0.0f);
    ac->AdvanceTime(0.0, nullptr);
    EXPECT_VEC_NEAR(ArmOrigin(), D3DXVECTOR3(0, 2, 0));

    // With no contributing track the frames are left as they are.
    ac->SetTrackEnable(1, FALSE);
    // Neither set produces 42, so the value would vanish if the controller wrote to the frame.
    x->Find("Arm")->TransformationMatrix._41 = 42.0f;
    ac->AdvanceTime(0.1, nullptr);
    EXPECT_EQ(ArmOrigin().x, 42.0f);
}

TEST_F(AnimationControllerTest, WeightEventRampsBetweenItsStartAndEnd)
{
    Tracks(walk, 1.0f, punch, 0.0f);
    // The ramp starts at 0.1 and lasts 0.2 s, so it is halfway at 0.2 and done at 0.3. From then
    // on the handle is no longer valid, though the weight stays.
    const D3DXEVENTHANDLE h = ac->KeyTrackWeight(1, 1.0f, 0.1, 0.2, D3DXTRANSITION_LINEAR);
    ASSERT_NE(h, 0u);
    const struct
    {
        double time;
        float weight;
        HRESULT valid;
    } steps[] = {{0.05, 0.0f, D3D_OK}, {0.1, 0.0f, D3D_OK}, {0.2, 0.5f, D3D_OK}, {0.3, 1.0f, E_FAIL}, {0.35, 1.0f, E_FAIL}};
    for (const auto& s : steps)
    {
        // AdvanceTime takes a step and not a time, so the current clock is subtracted.
        ASSERT_EQ(ac->AdvanceTime(s.time - ac->GetTime(), nullptr), D3D_OK);
        EXPECT_NEAR(Desc(1).Weight, s.weight, 1e-5f) << s.time;
        EXPECT_EQ(ac->ValidateEvent(h), s.valid) << s.time;
    }
}

TEST_F(AnimationControllerTest, EnableAndSpeedEventsActAtTheirExactTimeWithinOneStep)
{
    const D3DXEVENTHANDLE off = ac->KeyTrackEnable(0, FALSE, 0.25);
    ASSERT_NE(off, 0u);
    ASSERT_EQ(ac->AdvanceTime(0.4, nullptr), D3D_OK);
    EXPECT_FALSE(Desc(0).Enable);
    // The step of 0.4 crosses the event at 0.25: the track runs up to it and then stands still, so
    // the position is 0.25 and not 0.4.
    EXPECT_NEAR(Desc(0).Position, 0.25, 1e-12);

    // A linear speed ramp from 1 to 3 over one second covers 2 seconds of the set, in one step or ten.
    for (int steps : {1, 10})
    {
        ac->ResetTime();
        // Sets the whole state anew for each round, because the event above switched the track off
        // and the first ramp leaves its speed at 3.
        const D3DXTRACK_DESC d{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, TRUE};
        ac->SetTrackDesc(0, &d);
        ASSERT_NE(ac->KeyTrackSpeed(0, 3.0f, 0.0, 1.0, D3DXTRANSITION_LINEAR), 0u);
        for (int i = 0; i < steps; ++i)
            ASSERT_EQ(ac->AdvanceTime(1.0 / steps, nullptr), D3D_OK);
        // The mean speed is (1 + 3) / 2 = 2. Using only the speed at the start or the end of a
        // step would give 1 or 3 for the single step.
        EXPECT_NEAR(Desc(0).Position, 2.0, 1e-6) << steps << " steps";
        EXPECT_NEAR(Desc(0).Speed, 3.0f, 1e-6f);
    }

    // A position key jumps the track at its time; it runs on from there.
    ac->ResetTime();
    ac->SetTrackSpeed(0, 1.0f);
    ac->SetTrackPosition(0, 0.0);
    ASSERT_NE(ac->KeyTrackPosition(0, 0.5, 0.2), 0u);
    ac->AdvanceTime(0.3, nullptr);
    // The jump to 0.5 comes at 0.2, and the remaining 0.1 s at speed 1 adds up to 0.6.
    EXPECT_NEAR(Desc(0).Position, 0.6, 1e-12);
}

TEST_F(AnimationControllerTest, ASpeedKeyOfZeroAtThePeriodHoldsTheLastPose)
{
    Tracks(punch, 1.0f, nullptr, 0.0f);
    // A duration of 0 changes the speed at once, just as the set reaches its end at 0.5 s.
    ASSERT_NE(ac->KeyTrackSpeed(0, 0.0f, punch->GetPeriod(), 0.0, D3DXTRANSITION_LINEAR), 0u);
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ(ac->AdvanceTime(0.01, nullptr), D3D_OK);
    EXPECT_EQ(Desc(0).Speed, 0.0f);
    // The steps run on to 0.8 s. Without the key punch would have looped to 0.3 s and y = 2.4, and
    // a wrap to the first key would give 0.
    EXPECT_VEC_NEAR(ArmOrigin(), D3DXVECTOR3(0, 4, 0));
}

TEST_F(AnimationControllerTest, UnkeyedEventsNeverApplyAndHandlesAreNeverReused)
{
    Tracks(walk, 1.0f, punch, 0.0f);
    const D3DXEVENTHANDLE h = ac->KeyTrackWeight(1, 1.0f, 0.1, 0.0, D3DXTRANSITION_LINEAR);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ac->ValidateEvent(h), D3D_OK);
    EXPECT_EQ(ac->UnkeyEvent(h), D3D_OK);
    EXPECT_EQ(ac->ValidateEvent(h), E_FAIL);
    // A handle that was unkeyed once counts as unknown. 0 is what the key functions return on
    // failure, so it never names an event.
    EXPECT_EQ(ac->UnkeyEvent(h), E_FAIL);
    EXPECT_EQ(ac->UnkeyEvent(0), E_FAIL);
    EXPECT_EQ(ac->ValidateEvent(0), E_FAIL);
    // Passes 0.1, where the event would have set the weight to 1.
    ac->AdvanceTime(0.2, nullptr);
    EXPECT_EQ(Desc(1).Weight, 0.0f);

    std::set<D3DXEVENTHANDLE> seen{h};
    for (int round = 0; round < 3; ++round)
    {
        std::vector<D3DXEVENTHANDLE> keyed;
        for (int i = 0; i < 5; ++i)
        {
            // Keyed for the current time without duration, so the small step below finishes all
            // five events before the next round asks for new handles.
            const D3DXEVENTHANDLE e = ac->KeyTrackSpeed(0, 1.0f, ac->GetTime(), 0.0, D3DXTRANSITION_LINEAR);
            ASSERT_NE(e, 0u);
            // insert reports false for a handle that is already in the set. A reused handle would
            // let an old one pass as valid for a different event.
            EXPECT_TRUE(seen.insert(e).second) << "handle " << e << " given twice";
            keyed.push_back(e);
        }
        ac->AdvanceTime(0.01, nullptr);
        for (D3DXEVENTHANDLE e : keyed)
            EXPECT_EQ(ac->ValidateEvent(e), E_FAIL);
    }
}

TEST_F(AnimationControllerTest, OverlappingEventsOfOneTypeGoToTheLatestStartThenTheLastKeyed)
{
    Tracks(walk, 1.0f, punch, 0.0f);
    const D3DXEVENTHANDLE ramp = ac->KeyTrackWeight(1, 1.0f, 0.0, 1.0, D3DXTRANSITION_LINEAR);
    const D3DXEVENTHANDLE jump = ac->KeyTrackWeight(1, 0.2f, 0.5, 0.0, D3DXTRANSITION_LINEAR);
    ac->AdvanceTime(0.4, nullptr);
    EXPECT_NEAR(Desc(1).Weight, 0.4f, 1e-5f);
    ac->AdvanceTime(0.2, nullptr);
    // At 0.6 the jump has the later start and wins over the ramp, which would give 0.6. The ramp
    // is over for good: both handles are invalid and the weight is still 0.2 at 0.9 s.
    EXPECT_NEAR(Desc(1).Weight, 0.2f, 1e-6f);
    EXPECT_EQ(ac->ValidateEvent(ramp), E_FAIL);
    EXPECT_EQ(ac->ValidateEvent(jump), E_FAIL);
    ac->AdvanceTime(0.3, nullptr);
    EXPECT_NEAR(Desc(1).Weight, 0.2f, 1e-6f);

    // Both events start at the same moment, so the order of keying decides. A step of 0 is enough
    // to fire events that are due now.
    ac->KeyTrackWeight(1, 0.3f, ac->GetTime(), 0.0, D3DXTRANSITION_LINEAR);
    ac->KeyTrackWeight(1, 0.7f, ac->GetTime(), 0.0, D3DXTRANSITION_LINEAR);
    ac->AdvanceTime(0.0, nullptr);
    EXPECT_NEAR(Desc(1).Weight, 0.7f, 1e-6f);
}

TEST_F(AnimationControllerTest, ResetTimeKeepsPendingEventsWhereTheyWereRelativeToNow)
{
    ac->AdvanceTime(1.0, nullptr);
    Tracks(walk, 1.0f, punch, 0.0f);
    ac->SetTrackPosition(0, 0.3);
    // The clock stands at 1.0, so the start at 1.5 lies 0.5 s ahead.
    const D3DXEVENTHANDLE h = ac->KeyTrackWeight(1, 1.0f, 1.5, 0.5, D3DXTRANSITION_LINEAR);
    ASSERT_EQ(ac->ResetTime(), D3D_OK);
    EXPECT_EQ(ac->GetTime(), 0.0);
    EXPECT_DOUBLE_EQ(Desc(0).Position, 0.3);
    D3DXEVENT_DESC e{};
    ASSERT_EQ(ac->GetEventDesc(h, &e), D3D_OK);
    EXPECT_EQ(e.Type, D3DXEVENT_TRACKWEIGHT);
    EXPECT_EQ(e.Track, 1u);
    // The reset takes 1.0 off the start, 1.5 - 1.0 = 0.5, and leaves the duration alone. At 0.75
    // the ramp is then halfway.
    EXPECT_DOUBLE_EQ(e.StartTime, 0.5);
    EXPECT_DOUBLE_EQ(e.Duration, 0.5);
    ac->AdvanceTime(0.75, nullptr);
    EXPECT_NEAR(Desc(1).Weight, 0.5f, 1e-5f);
}

TEST_F(AnimationControllerTest, CloneWithFourTracksSharesSetsAndDrivesItsOwnFrames)
{
    ID3DXAnimationController* clone = nullptr;
    // Keeps the limits of the original apart from the tracks, which grow to four, so the valid
    // indexes are 0 to 3.
    ASSERT_EQ(ac->CloneAnimationController(ac->GetMaxNumAnimationOutputs(), ac->GetMaxNumAnimationSets(), 4,
                                           ac->GetMaxNumEvents(), &clone),
              D3D_OK);
    EXPECT_EQ(clone->GetMaxNumTracks(), 4u);
    EXPECT_EQ(clone->GetNumAnimationSets(), 2u);
    ID3DXAnimationSet* shared = nullptr;
    ASSERT_EQ(clone->GetAnimationSet(1, &shared), D3D_OK);
    EXPECT_EQ(shared, punch);
    shared->Release();
    ID3DXAnimationSet* none = reinterpret_cast<ID3DXAnimationSet*>(1);
    EXPECT_EQ(clone->GetTrackAnimationSet(4, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(clone->SetTrackSpeed(3, 2.0f), D3D_OK);
    EXPECT_EQ(clone->SetTrackSpeed(4, 2.0f), D3DERR_INVALIDCALL);
    // Key functions return a handle and no HRESULT, so a bad track shows as 0.
    EXPECT_EQ(clone->KeyTrackWeight(4, 1.0f, 0.0, 0.0, D3DXTRANSITION_LINEAR), 0u);

    // A second tree of the same model, driven by the clone alone.
    Loaded other(device, kAnimated);
    ASSERT_EQ(other.result, D3D_OK);
    // Ties the outputs of the clone to the matrices of the other tree by frame name. The first
    // controller keeps its own frames, as the checks on ArmOrigin and GetTime below confirm.
    ASSERT_EQ(D3DXFrameRegisterNamedMatrices(other.root, clone), D3D_OK);
    // A zeroed description means disabled with weight 0, so only track 3, set up afterwards,
    // shapes the pose.
    for (UINT t = 0; t < 4; ++t)
    {
        const D3DXTRACK_DESC zero{};
        clone->SetTrackDesc(t, &zero);
    }
    clone->SetTrackAnimationSet(3, punch);
    const D3DXTRACK_DESC on{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, TRUE};
    clone->SetTrackDesc(3, &on);
    ASSERT_EQ(clone->AdvanceTime(0.25, nullptr), D3D_OK);
    const D3DXMATRIX& arm = other.Find("Arm")->TransformationMatrix;
    EXPECT_VEC_NEAR(D3DXVECTOR3(arm._41, arm._42, arm._43), D3DXVECTOR3(0, 2, 0));
    EXPECT_EQ(ArmOrigin(), D3DXVECTOR3(5, 0, 0));
    EXPECT_EQ(ac->GetTime(), 0.0);
    EXPECT_DOUBLE_EQ(clone->GetTime(), 0.25);
    // Released while other still exists, since the outputs of the clone point into that tree.
    clone->Release();
}

TEST_F(AnimationControllerTest, EventsRunOutAtTheLimitAndComeBackWhenTheyFinish)
{
    ID3DXAnimationController* small = nullptr;
    // The last argument leaves room for two events only.
    ASSERT_EQ(ac->CloneAnimationController(2, 2, 4, 2, &small), D3D_OK);
    EXPECT_NE(small->KeyTrackEnable(0, TRUE, 0.1), 0u);
    EXPECT_NE(small->KeyTrackEnable(1, TRUE, 0.1), 0u);
    // Refused for lack of room, not because of the track: after the step to 0.1 has finished both
    // events, the same track accepts a key.
    EXPECT_EQ(small->KeyTrackEnable(2, TRUE, 0.1), 0u);
    small->AdvanceTime(0.1, nullptr);
    EXPECT_NE(small->KeyTrackEnable(2, TRUE, 0.2), 0u);
    small->Release();
}

TEST_F(AnimationControllerTest, CrossFadeKeyedAfterAResetBlendsHalfwayAndSwitchesTheOldTrackOff)
{
    // Track 0 plays walk; fade to punch on track 1 over 0.25 s as a character controller does.
    ac->AdvanceTime(0.25, nullptr);
    ac->ResetTime();
    // The new track starts at weight 0, so punch has no effect on the pose until its ramp begins.
    ac->SetTrackAnimationSet(1, punch);
    ac->SetTrackEnable(1, TRUE);
    ac->SetTrackWeight(1, 0.0f);
    ac->SetTrackSpeed(1, 1.0f);
    ac->SetTrackPosition(1, 0.0);
    // The two ramps cover the same 0.25 s in opposite directions, so the weights add up to 1
    // throughout. Walk is switched off only at the end, when its weight has reached 0 and nothing
    // can jump.
    ASSERT_NE(ac->KeyTrackWeight(0, 0.0f, ac->GetTime(), 0.25, D3DXTRANSITION_LINEAR), 0u);
    ASSERT_NE(ac->KeyTrackEnable(0, FALSE, ac->GetTime() + 0.25), 0u);
    ASSERT_NE(ac->KeyTrackWeight(1, 1.0f, ac->GetTime(), 0.25, D3DXTRANSITION_LINEAR), 0u);
    ac->SetTrackPosition(0, 0.25);
    // Walk stands at 0.25 s when the fade starts; with speed 0 it stays there.
    ac->SetTrackSpeed(0, 0.0f);
    for (int i = 0; i < 125; ++i)
        ac->AdvanceTime(0.001, nullptr);
    // Half way: walk (2, 0, 0) and punch at 0.125 s (0, 1, 0), each with weight one half.
    EXPECT_VEC_NEAR(ArmOrigin(), D3DXVECTOR3(1.0f, 0.5f, 0));
    for (int i = 0; i < 125; ++i)
        ac->AdvanceTime(0.001, nullptr);
    EXPECT_FALSE(Desc(0).Enable);
    EXPECT_NEAR(Desc(1).Weight, 1.0f, 1e-5f);
    // Punch has now played for 0.25 s and is alone in the blend, so Arm is halfway up to y = 4.
    EXPECT_VEC_NEAR(ArmOrigin(), D3DXVECTOR3(0, 2, 0));
}
}  // namespace
