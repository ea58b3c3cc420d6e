/*
 * Checks the camera's chase and free-look modes against a fake engine that logs its calls and
 * answers traces from a world of boxes. The chase tests attach a camera to a model at the origin,
 * step Update and read back the eye, look-at point, pitch, follow state and the model's alpha. The
 * free-look tests feed events into a GameInput reached through g_GameInput and check where the eye
 * and the view go. The engine has to be installed before the camera is stepped, and a test that
 * installs engines of its own puts the fixture's back at the end.
 */
#include "FakeEngine.h"
#include "ScratchWorkingDir.h"

#include "core/Camera.h"
#include "core/GameGlobals.h"
#include "core/GameInput.h"
#include "core/GameInputHandler.h"

#include "interface/InputTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    const D3DXVECTOR3 kHuge(1000, 1000, 1000);

    // A followed model standing at the origin, facing +x, and a camera attached to it.
    class ChaseTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The engine goes in before Attach, so that the camera code runs against the fake one
            // from its first call.
            engine.Install();
            model.SetPosition(D3DXVECTOR3(0, 0, 0));
            camera.Attach(&model);
        }

        // The eye's distance from the look-at point.
        float Distance() { return camera.GetActualDistance(); }

        // Members are destroyed in reverse order, so the camera goes before the model it points
        // to, and the engine goes last.
        FakeEngine engine;
        FakeModel model{"mainfem", 5};
        Vandrel::Camera camera{true};
    };

    // The tolerance holds for each component by itself, not for the length of the difference; a
    // tolerance of 0 asks for exact equality.
    void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
        EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    }

TEST_F(ChaseTest, AttachPlacesTheEyeBehindAndAboveTheModel)
{
    // A second model away from the origin and facing +y shows that Attach uses the new model's
    // place and facing, not those of the model attached in SetUp.
    FakeModel other("grunt", 7);
    other.SetPosition(D3DXVECTOR3(10, 20, 30));
    other.SetForward(D3DXVECTOR3(0, 1, 0));
    camera.Attach(&other);
    EXPECT_EQ(camera.GetTargetModel(), &other);
    // Behind a model facing +y means a smaller y: 20 - 175 = -155. The eye starts 50 above the
    // model's origin (30 + 50) and the look-at point 32 above it (30 + 32).
    ExpectNear(*camera.GetPosition(), D3DXVECTOR3(10, 20 - 175, 80), 1e-4f, "eye");
    ExpectNear(*camera.GetTarget(), D3DXVECTOR3(10, 20, 62), 1e-4f, "look-at point");
    camera.Attach(nullptr);   // no change
    EXPECT_EQ(camera.GetTargetModel(), &other);
}

TEST_F(ChaseTest, InOpenSpaceTheEyeSitsTheWantedDistanceBehind)
{
    camera.Update(0.01f);
    // Update uses its own height for the look-at point, 28 above the model instead of the 32 that
    // Attach set. With no pitch the eye ends up at the same height, straight behind.
    ExpectNear(*camera.GetTarget(), D3DXVECTOR3(0, 0, 28), 1e-4f, "look-at point");
    ExpectNear(*camera.GetPosition(), D3DXVECTOR3(-175, 0, 28), 1e-3f, "eye");
    EXPECT_FLOAT_EQ(Distance(), camera.GetDistance());
    ExpectNear(*camera.GetForward(), D3DXVECTOR3(1, 0, 0), 1e-5f, "forward");
    // At 175 the eye is beyond the range in which the model fades, so the model stays opaque.
    EXPECT_EQ(model.GetAlpha(), 255);
    // Every chase trace uses the small box and skips characters and triggers.
    for (const std::string& call : engine.CallsStartingWith("Trace"))
        EXPECT_NE(call.find(" 6,6,6 "), std::string::npos) << call;
    for (const std::string& call : engine.CallsStartingWith("Trace"))
        EXPECT_NE(call.find(" 0-2303"), std::string::npos) << call;

    // A new distance takes effect within a single update when nothing is in the way.
    camera.SetDistance(80);
    camera.Update(0.01f);
    EXPECT_NEAR(Distance(), 80.0f, 1e-3f);
}

TEST_F(ChaseTest, PitchFollowsTheMouseWithinASixthOfATurn)
{
    struct Case
    {
        // The vertical mouse delta is given again before each step, so the pitch column holds the
        // sum over all steps, in radians.
        int mouseY;
        int steps;
        float pitch;
    };
    // 2048 mouse units make one radian, and a negative delta raises the pitch: -1024 gives 0.5,
    // and 512 given twice gives -0.25 - 0.25 = -0.5. The deltas of 100000 would be about 48.8
    // radians, so they end at the limit, and repeating them does not go past it.
    const Case cases[] = {
        {-1024, 1, 0.5f},
        {-100000, 1, Vandrel::Camera::kMaxPitch},
        {-100000, 5, Vandrel::Camera::kMaxPitch},
        {100000, 3, -Vandrel::Camera::kMaxPitch},
        {512, 2, -0.5f},
    };
    for (const Case& c : cases)
    {
        // Pitch builds up from one update to the next, so each case needs a new camera that starts
        // level.
        Vandrel::Camera fresh(true);
        fresh.Attach(&model);
        for (int i = 0; i < c.steps; ++i)
        {
            fresh.SetMouseDelta(0, c.mouseY);
            fresh.Update(0.01f);
        }
        EXPECT_NEAR(fresh.GetPitch(), c.pitch, 1e-5f) << c.mouseY << " x " << c.steps;
        // The eye stays at the distance, raised or lowered by the pitch.
        const D3DXVECTOR3 offset = *fresh.GetPosition() - *fresh.GetTarget();
        // The eye moves on a sphere of radius 175 around the look-at point. For a pitch of 0.5
        // that is about 83.9 in height and 153.6 across. The absolute values let one formula serve
        // both signs of the pitch.
        EXPECT_NEAR(std::fabs(offset.z), 175.0f * std::sin(std::fabs(c.pitch)), 1e-2f) << c.mouseY;
        EXPECT_NEAR(std::hypot(offset.x, offset.y), 175.0f * std::cos(c.pitch), 1e-2f) << c.mouseY;
    }
}

TEST_F(ChaseTest, UnderALowCeilingTheLookAtPointIsTheModelItself)
{
    // The slab fills z 20 to 40, so the usual look-at point at z 28 would lie inside it, while the
    // model's own origin at z 0 is below it and free.
    engine.world.AddBox(D3DXVECTOR3(-500, -500, 20), D3DXVECTOR3(500, 500, 40));
    camera.Update(0.01f);
    ExpectNear(*camera.GetTarget(), D3DXVECTOR3(0, 0, 0), 1e-5f, "look-at point");
}

TEST_F(ChaseTest, AWallBehindPullsTheEyeInAndFadesTheModel)
{
    // The world keeps the camera's box (6) and a margin (8) plus 1/32 away from the wall's face.
    struct Case
    {
        float distance;   // where the eye ends up
        int alpha;
    };
    // Below a distance of 105 the alpha is distance / 105 * 255 with the fraction dropped: 52.5
    // gives 127.5 and so 127, 104 gives 252, 20 gives 48. From 105 on the model is opaque, which
    // the last case confirms at 140.
    const Case cases[] = {{52.5f, 127}, {104.0f, 252}, {105.0f, 255}, {20.0f, 48}, {140.0f, 255}};
    for (const Case& c : cases)
    {
        FakeEngine local;
        local.Install();
        // Works back from the wanted eye distance to the wall's face. For 52.5 the face lies at
        // -(52.5 + 1/32 + 6 + 8) = -66.53125, so the box stops just where the eye should be.
        const float face = -(c.distance + FakeBoxWorld::kEpsilon + Vandrel::Camera::kChaseBox + FakeBoxWorld::kWorldMargin);
        local.world.AddBox(D3DXVECTOR3(face - 50, -500, -500), D3DXVECTOR3(face, 500, 500));
        Vandrel::Camera fresh(true);
        fresh.Attach(&model);
        for (int step = 0; step < 20; ++step)
        {
            // The distance is checked from the first step on: the pull-in has to be complete at
            // once, and the later steps must not drift away from it.
            fresh.Update(0.01f);
            // Easing back out never pushes the eye into the wall.
            EXPECT_NEAR(fresh.GetActualDistance(), c.distance, 1e-3f) << c.distance << " step " << step;
        }
        EXPECT_EQ(model.GetAlpha(), c.alpha) << c.distance;
        EXPECT_EQ(fresh.GetFollowState(), 1);
    }
    // Each local engine took the fixture engine's place and is gone by now, so the fixture's own
    // is installed again.
    engine.Install();
}

TEST_F(ChaseTest, ALookAtPointInsideASolidMakesTheEyeBePlacedAgain)
{
    // The model stands in a tall block: its look-at point starts inside, so the pull-in sees no
    // wall, but the sight line back from the eye is blocked.
    engine.world.AddBox(D3DXVECTOR3(-10, -10, -5), D3DXVECTOR3(10, 10, 100));
    camera.Update(0.01f);
    ExpectNear(*camera.GetTarget(), D3DXVECTOR3(0, 0, 0), 1e-5f, "look-at point");
    // The state runs 0, 1, 0 over the three updates. A blocked sight line drops it to 0, the next
    // update places the eye anew at the full 175 and returns it to 1, and the one after finds the
    // line blocked again.
    EXPECT_EQ(camera.GetFollowState(), 0);
    camera.Update(0.01f);
    EXPECT_EQ(camera.GetFollowState(), 1);
    EXPECT_NEAR(Distance(), 175.0f, 1e-3f);
    camera.Update(0.01f);
    EXPECT_EQ(camera.GetFollowState(), 0);
}

TEST_F(ChaseTest, WithoutATargetTheChaseCameraStandsStill)
{
    Vandrel::Camera lone(true);
    lone.LookAt(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(2, 2, 3), D3DXVECTOR3(0, 0, 1));
    lone.Update(0.01f);
    // Without a target Update leaves the position from LookAt untouched, hence the zero tolerance.
    ExpectNear(*lone.GetPosition(), D3DXVECTOR3(1, 2, 3), 0.0f, "eye");
    camera.Detach();
    camera.Update(0.01f);
    // The count covers the whole test, so neither the Attach in SetUp nor the update after Detach
    // may trace.
    EXPECT_EQ(engine.CountCalls("Trace"), 0u);
}

TEST(CameraMatrices, LookAtReadsItsAxesFromTheView)
{
    // The constructor's flag picks the right-handed or left-handed D3DX functions. Forward and up
    // come out the same for both, while right changes sign: for a view along +y with +z up it is
    // +x right-handed and -x left-handed.
    for (bool rightHanded : {true, false})
    {
        Vandrel::Camera camera(rightHanded);
        camera.LookAt(D3DXVECTOR3(0, 0, 10), D3DXVECTOR3(0, 5, 10), D3DXVECTOR3(0, 0, 1));
        ExpectNear(*camera.GetForward(), D3DXVECTOR3(0, 1, 0), 1e-6f, "forward");
        ExpectNear(*camera.GetUp(), D3DXVECTOR3(0, 0, 1), 1e-6f, "up");
        ExpectNear(*camera.GetRight(), D3DXVECTOR3(rightHanded ? 1.0f : -1.0f, 0, 0), 1e-6f, "right");
        D3DXMATRIX expected;
        const D3DXVECTOR3 eye(0, 0, 10), at(0, 5, 10), up(0, 0, 1);
        rightHanded ? D3DXMatrixLookAtRH(&expected, &eye, &at, &up) : D3DXMatrixLookAtLH(&expected, &eye, &at, &up);
        // The matrices are compared byte for byte, so the camera has to pass the same values to
        // the same D3DX function; an equivalent formula with other rounding would fail here.
        EXPECT_EQ(0, memcmp(camera.GetViewMatrix(), &expected, sizeof expected));
        camera.SetPerspective(0.785398f, 1.0f, 4.0f, 6000.0f);
        rightHanded ? D3DXMatrixPerspectiveFovRH(&expected, 0.785398f, 1.0f, 4.0f, 6000.0f)
                    : D3DXMatrixPerspectiveFovLH(&expected, 0.785398f, 1.0f, 4.0f, 6000.0f);
        EXPECT_EQ(0, memcmp(camera.GetProjectionMatrix(), &expected, sizeof expected));
    }
}

    // A free-looking camera with the game input it reads.
    class FreeLookTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            engine.Install();
            input = std::make_unique<GameInput>();
            // The global must point at the input before SetFreeLook, because switching to free
            // look also changes that input's handler.
            g_GameInput = input.get();
            camera.SetFreeLook(true);
        }
        // Clears the global while the input still exists, since the members are destroyed only
        // after TearDown.
        void TearDown() override { g_GameInput = nullptr; }
        // Feeds one event straight into the input. A held key uses the default value, while the
        // mouse actions pass their movement as the value.
        void Press(unsigned action, int value = 0x80)
        {
            const InputEvent event{action, value};
            input->OnInputEvent(&event);
        }

        ScratchWorkingDir directory;
        FakeEngine engine;
        std::unique_ptr<GameInput> input;
        Vandrel::Camera camera{true};
    };

TEST_F(FreeLookTest, MovesAlongTheHeldDirectionAtItsSpeed)
{
    struct Case
    {
        std::vector<unsigned> held;
        D3DXVECTOR3 step;   // for 0.01 s, looking along +x (right is -y)
    };
    // Two held directions still give a step of length 3, so each axis gets 3 / sqrt(2), about
    // 2.12. The speed is thus 300 units per second whatever the direction.
    const float diagonal = 3.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {{}, D3DXVECTOR3(0, 0, 0)},
        {{ACTION_UP}, D3DXVECTOR3(3, 0, 0)},
        {{ACTION_DOWN}, D3DXVECTOR3(-3, 0, 0)},
        {{ACTION_LEFT}, D3DXVECTOR3(0, 3, 0)},
        {{ACTION_UP, ACTION_RIGHT}, D3DXVECTOR3(diagonal, -diagonal, 0)},
    };
    for (const Case& c : cases)
    {
        // Keys stay held until they are cleared, so the ones from the case before must go first.
        input->ClearActions();
        for (unsigned action : c.held)
            Press(action);
        camera.LookAt(D3DXVECTOR3(0, 0, 100), D3DXVECTOR3(1, 0, 100), D3DXVECTOR3(0, 0, 1));
        camera.Update(0.01f);
        ExpectNear(*camera.GetPosition(), D3DXVECTOR3(0, 0, 100) + c.step, 1e-4f, "eye");
        ExpectNear(*camera.GetForward(), D3DXVECTOR3(1, 0, 0), 1e-5f, "forward");
    }
    // Free look hands the input to no one and uses its large box, tracing every model.
    EXPECT_EQ(input->GetHandler(), nullptr);
    const std::vector<std::string> traces = engine.CallsStartingWith("Trace");
    ASSERT_FALSE(traces.empty());
    EXPECT_NE(traces.back().find(" 16,16,16 "), std::string::npos) << traces.back();
    EXPECT_NE(traces.back().find(" 0-0"), std::string::npos) << traces.back();
}

TEST_F(FreeLookTest, TheMouseTurnsTheViewButNeverOverThePole)
{
    struct Case
    {
        D3DXVECTOR3 forward;
        int mouseX, mouseY;
        bool turns;
    };
    // 512 units turn the view by 0.25 radians, and positive Y tilts it down. The steep directions
    // lie only about 0.01 radians from the pole, so tilting 0.25 further would carry the view
    // across it.
    const Case cases[] = {
        {D3DXVECTOR3(1, 0, 0), 512, 0, true},
        {D3DXVECTOR3(1, 0, 0), 0, 512, true},
        {D3DXVECTOR3(0.01f, 0, 1), 0, -512, false},   // straight up, tilting further up
        {D3DXVECTOR3(0.01f, 0, 1), 512, 0, false},    // the whole turn is refused
        {D3DXVECTOR3(0.01f, 0, 1), 0, 512, true},     // tilting back down
        {D3DXVECTOR3(0.01f, 0, -1), 0, 512, false},
        {D3DXVECTOR3(0.01f, 0, -1), 0, -512, true},
    };
    for (const Case& c : cases)
    {
        camera.LookAt(D3DXVECTOR3(0, 0, 0), c.forward, D3DXVECTOR3(0, 0, 1));
        const D3DXVECTOR3 before = *camera.GetForward();
        Press(ACTION_MOUSE_X, c.mouseX);
        Press(ACTION_MOUSE_Y, c.mouseY);
        camera.Update(0.01f);
        // Drops the mouse movement of this case so that it cannot turn the view in the next one.
        input->Reset();
        const D3DXVECTOR3 after = *camera.GetForward();
        const D3DXVECTOR3 change = after - before;
        // The threshold is small because a sideways turn of 0.25 this close to the pole would move
        // the forward vector by only about 0.0025.
        EXPECT_EQ(D3DXVec3Length(&change) > 1e-3f, c.turns) << c.forward.z << " " << c.mouseX << " " << c.mouseY;
    }
    // A quarter turn of the mouse to the right (positive X) turns the view clockwise seen from above.
    camera.LookAt(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, 1));
    // The cast cuts 3216.99 to 3216, which leaves the turn about 0.0005 radians short and still
    // inside the tolerance of 1e-3.
    Press(ACTION_MOUSE_X, static_cast<int>(2048 * 1.5707963f));
    camera.Update(0.01f);
    ExpectNear(*camera.GetForward(), D3DXVECTOR3(0, -1, 0), 1e-3f, "forward after a quarter turn");
}

TEST_F(FreeLookTest, StepsUpLowLedgesAndStopsAtHighOnes)
{
    struct Case
    {
        float ledge;   // height of the ledge's top above the floor
        bool climbs;
    };
    // The highest ledge that may be climbed lies between 18 and 20.
    const Case cases[] = {{8.0f, true}, {16.0f, true}, {18.0f, true}, {20.0f, false}, {40.0f, false}};
    for (const Case& c : cases)
    {
        FakeEngine local;
        local.Install();
        local.world.AddBox(D3DXVECTOR3(-1000, -1000, -100), D3DXVECTOR3(1000, 1000, 0));
        local.world.AddBox(D3DXVECTOR3(40, -1000, -100), D3DXVECTOR3(1000, 1000, c.ledge));
        // The box reaches 16 below the eye, so at 16.5 it starts half a unit above the floor.
        camera.LookAt(D3DXVECTOR3(0, 0, 16.5f), D3DXVECTOR3(1, 0, 16.5f), D3DXVECTOR3(0, 0, 1));
        input->ClearActions();
        Press(ACTION_UP);
        // One press stays held for all 30 updates. At 3 units each they cover 90, enough to get
        // well past the ledge's face at 40.
        for (int step = 0; step < 30; ++step)
            camera.Update(0.01f);
        const D3DXVECTOR3 eye = *camera.GetPosition();
        if (c.climbs)
        {
            EXPECT_GT(eye.x, 40.0f) << c.ledge;
            // After the climb the box rests on the ledge, with the eye 16 above its top: 24 for a
            // ledge of 8.
            EXPECT_NEAR(eye.z, c.ledge + 16.0f, 0.1f) << c.ledge;
        }
        else
        {
            // Stopped at the ledge's face, with the box and the world's margin before it.
            EXPECT_NEAR(eye.x, 40.0f - 16.0f - 8.0f, 0.1f) << c.ledge;
            EXPECT_NEAR(eye.z, 16.5f, 1e-3f) << c.ledge;
        }
    }
    engine.Install();
}

TEST_F(FreeLookTest, SlidesAlongAWallItFliesInto)
{
    engine.world.AddBox(D3DXVECTOR3(50, -1000, -1000), D3DXVECTOR3(100, 1000, 1000));
    // Looking along +x and a little to the left: blocked ahead, the sideways part goes on.
    camera.LookAt(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 0), D3DXVECTOR3(0, 0, 1));
    Press(ACTION_UP);
    for (int step = 0; step < 40; ++step)
        camera.Update(0.01f);
    const D3DXVECTOR3 eye = *camera.GetPosition();
    EXPECT_NEAR(eye.x, 50.0f - 16.0f - 8.0f, 0.1f);
    // 40 steps of 3 make 120 units, and a view halfway between x and y puts about 85 of them along
    // y, so a slide that keeps the sideways part passes 60 easily.
    EXPECT_GT(eye.y, 60.0f);
}

TEST(CameraVariables, FreeLookSwitchAndDistances)
{
    ScratchWorkingDir directory;
    FakeEngine engine;
    engine.Install();
    auto input = std::make_unique<GameInput>();
    g_GameInput = input.get();
    struct Handler : GameInputHandler
    {
        void HandleInput(InputFlags, int, int) override {}
    } player;
    // A handler is set first, so that the null seen after SetFreeLook(true) shows that the switch
    // took it away.
    input->SetHandler(&player);
    Vandrel::Camera camera(true);
    EXPECT_FALSE(camera.IsFreeLook());
    camera.SetFreeLook(true);
    EXPECT_TRUE(camera.IsFreeLook());
    EXPECT_EQ(input->GetHandler(), nullptr);
    camera.SetFreeLook(false);
    EXPECT_FALSE(camera.IsFreeLook());
    EXPECT_EQ(input->GetHandler(), nullptr);   // no player to hand it back to
    EXPECT_FLOAT_EQ(camera.GetDistance(), 175.0f);
    camera.LookAt(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(3, 4, 0), D3DXVECTOR3(0, 0, 1));
    // The actual distance follows from the two points given to LookAt (a 3-4-5 triangle),
    // independent of the wanted 175.
    EXPECT_FLOAT_EQ(camera.GetActualDistance(), 5.0f);
    g_GameInput = nullptr;
}
}  // namespace
