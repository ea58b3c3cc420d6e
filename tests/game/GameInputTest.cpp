/*
 * Tests GameInput on its own, with a fake engine and a handler that records what each step is
 * given. Events go in through OnInputEvent, which updates the mask of held actions at once; Update
 * then hands one step's flags and summed mouse movement to the handler and the camera. Changes
 * that come faster than the steps are kept and handed on in the steps after, and several tests
 * probe the limits of that. The rest covers the bindings: their text form, loading and defaults,
 * and the saving to input.ini when a GameInput is destroyed, so the object's lifetime decides when
 * the file changes.
 */
#include "FakeEngine.h"
#include "ScratchWorkingDir.h"

#include "core/Camera.h"
#include "core/GameGlobals.h"
#include "core/GameInput.h"
#include "core/GameInputHandler.h"

#include "interface/InputTypes.h"
#include "platform/dinput.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    // Gets one call per Update, so the index in calls is the number of the step, from 0.
    struct RecordingHandler : GameInputHandler
    {
        struct Call
        {
            uint32_t flags;
            int x, y;
        };
        std::vector<Call> calls;
        void HandleInput(InputFlags flags, int x, int y) override { calls.push_back({flags, x, y}); }
    };

    // Runs the test inside its own directory, where "input.ini" lives.
    class InputFileTest : public ::testing::Test
    {
    protected:
        void SetUp() override { engine.Install(); }

        void WriteIni(const std::string& text) { m_dir.Write("input.ini", text); }
        std::string ReadIni() const { return ReadFileBytes(m_dir / "input.ini"); }

        // The binding of the slot as "keyboard 17", "mouse 12" or "unbound".
        std::string Bound(unsigned action, int slot) const
        {
            // A slot with no entry is unbound; a device that is not the keyboard is shown as the
            // mouse, which is enough for the devices these tests bind.
            const auto found = engine.bindings.find({action, slot});
            if (found == engine.bindings.end())
                return "unbound";
            return (found->second.device == GUID_SysKeyboard ? "keyboard " : "mouse ") +
                   std::to_string(found->second.object);
        }

        // Outlives the GameInput objects, which are locals of the tests and write input.ini when
        // destroyed.
        ScratchWorkingDir m_dir;
        FakeEngine engine;
    };

    InputEvent Event(unsigned action, int value) { return InputEvent{action, value}; }

    // Spelled in lower case since the tests search the saved text for it exactly; Parse accepts
    // upper case too.
    const std::string kKeyboard = "{6f1d2b61-d5a0-11cf-bfc7-444553540000}";
    const std::string kMouse = "{6f1d2b60-d5a0-11cf-bfc7-444553540000}";
    const std::string kNull = "{00000000-0000-0000-0000-000000000000}";

TEST_F(InputFileTest, RegistersTheSixteenActionsInOrderWithTheirKinds)
{
    GameInput input;
    // Pairs of action and kind in the order of registration, which is not the order of the
    // numbers: the mouse axes 4 and 5 come after 9 and are of kind 1.
    const std::vector<std::pair<unsigned, int>> expected = {
        {0, 4}, {1, 4}, {2, 4}, {3, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4},
        {4, 1}, {5, 1}, {10, 4}, {11, 4}, {12, 4}, {13, 2}, {14, 2}, {15, 4},
    };
    EXPECT_EQ(engine.registeredActions, expected);
    EXPECT_STREQ(g_ActionNames[1], "Move Backward / Block");
    EXPECT_STREQ(g_ActionNames[15], "Button Strafing");
}

TEST_F(InputFileTest, DirectionRuleKeepsExactlyOneDirectionBit)
{
    struct Step
    {
        unsigned action;
        // For a key 0 is a release and the other values here are presses. For the pad above 0 is
        // right or down, -1 is the centre, 0 is ignored and other negative values are left or up.
        int value;
        uint32_t directions;   // after the event
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // Each diagonal is a bit of its own, not two bits together. In A, S, D the right key replaces
    // the left half of DOWNLEFT and gives DOWNRIGHT; on its release DOWN is left, and the still
    // held A does not come back.
    const Case cases[] = {
        {"W then D makes the diagonal; releasing each half falls back to the other",
         {{ACTION_UP, 0x80, INPUT_UP}, {ACTION_RIGHT, 0x80, INPUT_UPRIGHT}, {ACTION_UP, 0, INPUT_RIGHT},
          {ACTION_RIGHT, 0, 0}}},
        {"the opposite replaces the held one, which is not restored",
         {{ACTION_UP, 0x80, INPUT_UP}, {ACTION_DOWN, 0x80, INPUT_DOWN}, {ACTION_DOWN, 0, 0}}},
        {"A then S then D",
         {{ACTION_LEFT, 0x80, INPUT_LEFT}, {ACTION_DOWN, 0x80, INPUT_DOWNLEFT}, {ACTION_RIGHT, 0x80, INPUT_DOWNRIGHT},
          {ACTION_RIGHT, 0, INPUT_DOWN}}},
        {"left release of up-left gives up", {{ACTION_UP, 1, INPUT_UP}, {ACTION_LEFT, 1, INPUT_UPLEFT}, {ACTION_LEFT, 0, INPUT_UP}}},
        {"down release of down-right gives right",
         {{ACTION_RIGHT, 1, INPUT_RIGHT}, {ACTION_DOWN, 1, INPUT_DOWNRIGHT}, {ACTION_DOWN, 0, INPUT_RIGHT}}},
        {"pad right, centre keeps nothing but up-ish", {{ACTION_UP, 1, INPUT_UP}, {ACTION_PAD_X, 100, INPUT_UPRIGHT},
                                                        {ACTION_PAD_X, -1, INPUT_UP}}},
        {"pad left then pad value 0 changes nothing", {{ACTION_PAD_X, -100, INPUT_LEFT}, {ACTION_PAD_X, 0, INPUT_LEFT}}},
        {"pad down and up", {{ACTION_PAD_Y, 100, INPUT_DOWN}, {ACTION_PAD_Y, -100, INPUT_UP}, {ACTION_PAD_Y, -1, 0}}},
        {"pad y centre keeps the left half", {{ACTION_LEFT, 1, INPUT_LEFT}, {ACTION_PAD_Y, -50, INPUT_UPLEFT},
                                              {ACTION_PAD_Y, -1, INPUT_LEFT}}},
    };
    for (const Case& c : cases)
    {
        GameInput input;
        for (const Step& step : c.steps)
        {
            const InputEvent event = Event(step.action, step.value);
            input.OnInputEvent(&event);
            EXPECT_EQ(input.GetDirections(), step.directions) << c.name << ", action " << step.action;
            const unsigned bits = input.GetDirections();
            // A number with one bit set shares no bit with the number below it: 8 & 7 is 0, while
            // 6 & 5 is 4.
            EXPECT_TRUE(bits == 0 || (bits & (bits - 1)) == 0) << c.name;
        }
    }
}

TEST_F(InputFileTest, ButtonsSetTheirBitsAndOnlyMaskChangesOtherThanJumpMarkAChange)
{
    struct Case
    {
        unsigned action;
        int value;
        uint32_t bit;
        bool changes;
    };
    // Jump sets its bit without counting as a change, while mouse movement, ACTION_SELECTAI and
    // ACTION_CHAR set no bit at all.
    const Case cases[] = {
        {ACTION_PUNCH, 0x80, INPUT_PUNCH, true}, {ACTION_KICK, 0x80, INPUT_KICK, true},
        {ACTION_STRAFE, 0x80, INPUT_STRAFE, true}, {ACTION_JUMP, 0x80, INPUT_JUMP, false},
        {ACTION_MOUSE_X, 5, 0, false},           {ACTION_MOUSE_Y, 5, 0, false},
        {ACTION_SELECTAI, 0x80, 0, false},       {ACTION_CHAR, 0x80, 0, false},
        {ACTION_UP, 0x80, INPUT_UP, true},
    };
    for (const Case& c : cases)
    {
        GameInput input;
        const InputEvent press = Event(c.action, c.value);
        input.OnInputEvent(&press);
        EXPECT_EQ(input.GetActionMask(), c.bit) << "action " << c.action;
        EXPECT_EQ(input.HasChanged(), c.changes) << "action " << c.action;
        // Releases are checked where a bit was set; the direction's release is left to the test of
        // the direction rule.
        if (c.bit && c.action != ACTION_UP)
        {
            const InputEvent release = Event(c.action, 0);
            input.OnInputEvent(&release);
            EXPECT_EQ(input.GetActionMask(), 0u) << "action " << c.action;
        }
    }
}

TEST_F(InputFileTest, TimeSinceChangeRunsUntilTheMaskChanges)
{
    GameInput input;
    input.Update(0.5f);   // whatever came before, the time is now counting from a known step
    const InputEvent punch = Event(ACTION_PUNCH, 0x80);
    input.OnInputEvent(&punch);
    // This step takes note of the change: it clears the flag and puts the time at 0, not 0.01. The
    // time is static, so a new GameInput does not start it afresh.
    input.Update(0.01f);
    EXPECT_FALSE(input.HasChanged());
    EXPECT_FLOAT_EQ(GameInput::GetTimeSinceChange(), 0.0f);

    const InputEvent jump = Event(ACTION_JUMP, 0x80);
    input.OnInputEvent(&jump);   // jump alone is no change
    input.Update(0.01f);
    input.Update(0.01f);
    // Two steps of 0.01 after the jump make 0.02; had the jump counted as a change, the first of
    // them would have put the time back to 0.
    EXPECT_FLOAT_EQ(GameInput::GetTimeSinceChange(), 0.02f);
    EXPECT_EQ(input.GetActionMask(), INPUT_PUNCH | INPUT_JUMP);
}

TEST_F(InputFileTest, MouseMovementIsSummedPerStepAndHandedOnOnce)
{
    Vandrel::Camera camera(true);
    FakeModel model("mainfem", 1);
    camera.Attach(&model);
    g_Camera = &camera;
    GameInput input;
    RecordingHandler handler;
    input.SetHandler(&handler);
    const InputEvent events[] = {Event(ACTION_MOUSE_X, 3), Event(ACTION_MOUSE_X, -7), Event(ACTION_MOUSE_Y, 4),
                                 Event(ACTION_UP, 1)};
    for (const InputEvent& e : events)
        input.OnInputEvent(&e);
    // 3 - 7 = -4: the axis events add up until a step takes them.
    EXPECT_EQ(input.GetMouseX(), -4);
    EXPECT_EQ(input.GetMouseY(), 4);
    input.Update(0.01f);
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].flags, INPUT_UP);
    EXPECT_EQ(handler.calls[0].x, -4);
    EXPECT_EQ(handler.calls[0].y, 4);
    camera.Update(0.01f);   // the camera got the step's vertical movement
    EXPECT_FLOAT_EQ(camera.GetPitch(), -4.0f / 2048.0f);

    // Without a receiver the step still reaches the camera, and Reset clears the totals.
    input.SetHandler(nullptr);
    input.Update(0.01f);
    EXPECT_EQ(handler.calls.size(), 1u);
    input.Reset();
    EXPECT_EQ(input.GetMouseX(), 0);
    EXPECT_EQ(input.GetMouseY(), 0);
    camera.Update(0.01f);
    // Still -4 / 2048: the vertical movement of 4 was handed on in the first step alone, and a
    // second time would have made it -8 / 2048.
    EXPECT_FLOAT_EQ(camera.GetPitch(), -4.0f / 2048.0f);
    // The camera is a local of this test, so the global must let go of it before it is destroyed.
    g_Camera = nullptr;
}

TEST_F(InputFileTest, ClearActionsEmptiesTheMask)
{
    GameInput input;
    const InputEvent events[] = {Event(ACTION_UP, 1), Event(ACTION_KICK, 1)};
    for (const InputEvent& e : events)
        input.OnInputEvent(&e);
    input.ClearActions();
    EXPECT_EQ(input.GetActionMask(), 0u);
}

TEST_F(InputFileTest, AControlChangingFasterThanTheStepsHoldsNoOtherControlBackAndKeepsLittle)
{
    struct Case
    {
        const char* name;
        unsigned fast;      // changes five times between any two steps
        int on, off;        // its two values, off last
        unsigned other;     // pressed once, amid the fifth step's changes
        uint32_t otherBits; // one of them set while it is held
    };
    // Masks such as INPUT_UPISH are needed because a fast control keeps changing the diagonal:
    // with forward held, a pad going right and back gives UPRIGHT and UP in turn, which are
    // different bits.
    const Case cases[] = {
        {"pad flickering about its centre, punch", ACTION_PAD_X, 40, -1, ACTION_PUNCH, INPUT_PUNCH},
        {"pad flickering about its centre, forward", ACTION_PAD_X, 40, -1, ACTION_UP, INPUT_UPISH},
        {"pad flickering from side to side, kick", ACTION_PAD_Y, 40, -40, ACTION_KICK, INPUT_KICK},
        {"punch hammered, kick", ACTION_PUNCH, 0x80, 0, ACTION_KICK, INPUT_KICK},
        {"punch hammered, left", ACTION_PUNCH, 0x80, 0, ACTION_LEFT, INPUT_LEFTISH},
        {"forward hammered, left", ACTION_UP, 0x80, 0, ACTION_LEFT, INPUT_LEFTISH},
        {"forward hammered, jump", ACTION_UP, 0x80, 0, ACTION_JUMP, INPUT_JUMP},
    };
    constexpr int kPressStep = 5, kFastSteps = 40;
    for (const Case& c : cases)
    {
        GameInput input;
        RecordingHandler handler;
        input.SetHandler(&handler);
        size_t mostKept = 0;
        int value = c.off;
        for (int step = 0; step < kFastSteps; ++step)
        {
            // Five is odd, so each step ends on the other value from the step before: on, off, on,
            // off, on, then off, on, off, on, off. The steps therefore have a real change to show
            // each time.
            for (int change = 0; change < 5; ++change)
            {
                value = value == c.on ? c.off : c.on;
                const InputEvent fast = Event(c.fast, value);
                input.OnInputEvent(&fast);
                // The press falls in the middle of the changes, with fast changes before and after
                // it, so it has to get past whatever is already kept.
                if (step == kPressStep && change == 2)
                {
                    const InputEvent press = Event(c.other, 0x80);
                    input.OnInputEvent(&press);
                }
                mostKept = std::max(mostKept, input.GetKeptCount());
            }
            input.Update(0.01f);
        }
        // Step 39 already ended on the off value, so this event repeats it; the five quiet steps
        // then let whatever is kept run out.
        const InputEvent rest = Event(c.fast, c.off);
        input.OnInputEvent(&rest);
        for (int step = 0; step < 5; ++step)
            input.Update(0.01f);

        ASSERT_EQ(handler.calls.size(), size_t(kFastSteps + 5)) << c.name;
        // The press reaches the step it came before, or the one after.
        int first = -1;
        // Finds the first step that saw the other control; -1 stays if none did and fails the
        // check below.
        for (size_t i = 0; i < handler.calls.size() && first < 0; ++i)
            if (handler.calls[i].flags & c.otherBits)
                first = static_cast<int>(i);
        EXPECT_GE(first, kPressStep) << c.name;
        EXPECT_LE(first, kPressStep + 1) << c.name;
        // The press is never let go, so from step 7 on every step must show it, however the fast
        // control moves.
        for (size_t i = kPressStep + 2; i < handler.calls.size(); ++i)
            EXPECT_NE(handler.calls[i].flags & c.otherBits, 0u) << c.name << ", step " << i;
        // The fast control still reaches the steps, both ways.
        int changes = 0;
        for (size_t i = 1; i < static_cast<size_t>(kFastSteps); ++i)
            changes += handler.calls[i].flags != handler.calls[i - 1].flags;
        // At least 10 of the 39 pairs of neighbouring steps must differ, so the fast control
        // cannot simply be shut out to keep the kept input short.
        EXPECT_GE(changes, kFastSteps / 4) << c.name;
        // Of 200 fast changes no more than 4 may wait at once, so the delay behind the real
        // controls cannot grow with time.
        EXPECT_LE(mostKept, 4u) << c.name;
        // Once it rests, the steps see what is held.
        EXPECT_EQ(input.GetKeptCount(), 0u) << c.name;
        EXPECT_EQ(input.GetStepMask(), input.GetActionMask()) << c.name;
        EXPECT_EQ(handler.calls.back().flags, uint32_t(input.GetActionMask())) << c.name;
        EXPECT_NE(input.GetActionMask() & c.otherBits, 0u) << c.name;
    }
}

TEST_F(InputFileTest, APadPushedStraightAcrossWithinAStepReachesAStepOnEachSide)
{
    struct Case
    {
        unsigned action;
        std::vector<int> values;           // all before one step
        std::vector<uint32_t> directions;  // what the steps then see
    };
    const Case cases[] = {
        {ACTION_PAD_X, {100, -100}, {INPUT_RIGHT, INPUT_LEFT}},
        {ACTION_PAD_X, {-100, 100}, {INPUT_LEFT, INPUT_RIGHT}},
        {ACTION_PAD_Y, {100, -100}, {INPUT_DOWN, INPUT_UP}},
        {ACTION_PAD_Y, {-100, 100}, {INPUT_UP, INPUT_DOWN}},
        {ACTION_PAD_Y, {-100, 100, 50}, {INPUT_UP, INPUT_DOWN}},   // still down: no change
    };
    for (const Case& c : cases)
    {
        GameInput input;
        RecordingHandler handler;
        input.SetHandler(&handler);
        for (const int value : c.values)
        {
            const InputEvent event = Event(c.action, value);
            input.OnInputEvent(&event);
        }
        // Two steps more than the expected directions, to catch a change that would come late or
        // twice.
        for (size_t step = 0; step < c.directions.size() + 2; ++step)
            input.Update(0.01f);
        // Runs of the same direction are folded into one: RIGHT, LEFT, LEFT, LEFT becomes RIGHT,
        // LEFT.
        std::vector<uint32_t> seen;
        for (const RecordingHandler::Call& call : handler.calls)
            if (seen.empty() || seen.back() != (call.flags & INPUT_DIRECTIONS))
                seen.push_back(call.flags & INPUT_DIRECTIONS);
        EXPECT_EQ(seen, c.directions) << "action " << c.action << ", first value " << c.values[0];
        ASSERT_GE(handler.calls.size(), c.directions.size());
        // The fold hides how long each direction lasted, so this also asks for one step per
        // direction from the first step on.
        for (size_t i = 0; i < c.directions.size(); ++i)
            EXPECT_EQ(handler.calls[i].flags & INPUT_DIRECTIONS, c.directions[i]) << "action " << c.action << ", step " << i;
    }
}

TEST_F(InputFileTest, APressOfAHeldControlOrAReleaseOfOneNotHeldChangesNothing)
{
    struct Case
    {
        const char* name;
        std::vector<InputEvent> before;   // each seen by a step
        InputEvent event;
        uint32_t mask;
    };
    // The left key and the pad are held separately: letting go a key that was not pressed must not
    // end the LEFT that the pad still gives.
    const Case cases[] = {
        {"punch let go with nothing held", {}, Event(ACTION_PUNCH, 0), 0},
        {"forward let go with nothing held", {}, Event(ACTION_UP, 0), 0},
        {"pad centred at its centre", {}, Event(ACTION_PAD_X, -1), 0},
        {"pad value 0", {Event(ACTION_PAD_X, -50)}, Event(ACTION_PAD_X, 0), INPUT_LEFT},
        {"left key let go under a pad held left", {Event(ACTION_PAD_X, -50)}, Event(ACTION_LEFT, 0), INPUT_LEFT},
        {"kick pressed again", {Event(ACTION_KICK, 0x80)}, Event(ACTION_KICK, 0x80), INPUT_KICK},
        {"pad moved on its side", {Event(ACTION_PAD_Y, 60)}, Event(ACTION_PAD_Y, 90), INPUT_DOWN},
    };
    for (const Case& c : cases)
    {
        GameInput input;
        for (const InputEvent& e : c.before)
        {
            input.OnInputEvent(&e);
            input.Update(0.01f);
        }
        // One quiet step more, so that HasChanged and the kept input are known to be clear before
        // the event, also when before is empty.
        input.Update(0.01f);
        input.OnInputEvent(&c.event);
        EXPECT_FALSE(input.HasChanged()) << c.name;
        EXPECT_EQ(input.GetActionMask(), c.mask) << c.name;
        EXPECT_EQ(input.GetStepMask(), c.mask) << c.name;
        EXPECT_EQ(input.GetKeptCount(), 0u) << c.name;
    }
}

TEST_F(InputFileTest, DroppingTheKeptInputLeavesTheStepsTheHeldControls)
{
    GameInput input;
    RecordingHandler handler;
    input.SetHandler(&handler);
    // Right stays held, punch ends held after a tap, and forward is pressed and let go. Dropping
    // the kept input forgets the tap and the forward press and leaves right and punch.
    const InputEvent events[] = {Event(ACTION_RIGHT, 1), Event(ACTION_PUNCH, 1), Event(ACTION_PUNCH, 0),
                                 Event(ACTION_PUNCH, 1), Event(ACTION_UP, 1), Event(ACTION_UP, 0)};
    for (const InputEvent& e : events)
        input.OnInputEvent(&e);
    ASSERT_GT(input.GetKeptCount(), 0u);
    input.DropKept();
    EXPECT_EQ(input.GetKeptCount(), 0u);
    EXPECT_EQ(input.GetStepMask(), INPUT_RIGHT | INPUT_PUNCH);
    for (int step = 0; step < 3; ++step)
        input.Update(0.01f);
    // The steps must not show the release of punch between its two presses, nor the UPRIGHT that
    // forward made for a moment.
    for (const RecordingHandler::Call& call : handler.calls)
        EXPECT_EQ(call.flags, uint32_t(INPUT_RIGHT | INPUT_PUNCH));
}

TEST(KeyBinding, ParsesOnlyWholeRegistryFormRecords)
{
    struct Case
    {
        std::string text;
        bool ok;
        DWORD object;
    };
    // The device is 38 characters with its braces, followed by one unsigned number that fits 32
    // bits, at most 4294967295. Blanks around either part and upper case digits are accepted;
    // anything else after the number is not.
    const Case cases[] = {
        {kKeyboard + " 200", true, 200},
        {"   " + kKeyboard + "   17  ", true, 17},
        {"{6F1D2B61-D5A0-11CF-BFC7-444553540000} 30", true, 30},
        {kKeyboard + " 4294967295", true, 4294967295u},
        {kKeyboard + " 4294967296", false, 0},   // does not fit 32 bits
        {kKeyboard + " -5", false, 0},
        {kKeyboard + " 17x", false, 0},
        {kKeyboard, false, 0},                    // no code
        {kKeyboard + " 1 2", false, 0},
        {"{6f1d2b61-d5a0-11cf-bfc7-44455354000} 17", false, 0},    // 37 characters
        {"{6f1d2b61-d5a0-11cf-bfc7-4445535400000} 17", false, 0},  // 39 characters
        {"(6f1d2b61-d5a0-11cf-bfc7-444553540000) 17", false, 0},
        {"{6f1d2b61_d5a0-11cf-bfc7-444553540000} 17", false, 0},
        {"{6f1d2b6g-d5a0-11cf-bfc7-444553540000} 17", false, 0},
        {"W", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases)
    {
        // Filled with values that no good record here gives, so the branch below can show that a
        // failed Parse leaves the binding as it was.
        KeyBinding binding{GUID_SysMouse, 99};
        EXPECT_EQ(KeyBinding::Parse(c.text, binding), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(binding.device, GUID_SysKeyboard) << c.text;
            EXPECT_EQ(binding.object, c.object) << c.text;
        }
        else
        {
            EXPECT_EQ(binding.device, GUID_SysMouse) << c.text;
            EXPECT_EQ(binding.object, 99u) << c.text;
        }
    }
    EXPECT_EQ((KeyBinding{GUID_SysMouse, 13}).ToText(), kMouse + " 13");
    EXPECT_EQ((KeyBinding{GUID{}, 0}).ToText(), kNull + " 0");
}

TEST_F(InputFileTest, WithoutAFileTheDefaultsAreBound)
{
    GameInput input;
    input.LoadBindings();
    struct Case
    {
        unsigned action;
        int slot;
        std::string bound;
    };
    const Case cases[] = {
        {ACTION_UP, 0, "keyboard 17"},     {ACTION_UP, 1, "keyboard 200"},    {ACTION_DOWN, 0, "keyboard 31"},
        {ACTION_DOWN, 1, "keyboard 208"},  {ACTION_LEFT, 0, "keyboard 30"},   {ACTION_LEFT, 1, "keyboard 203"},
        {ACTION_RIGHT, 0, "keyboard 32"},  {ACTION_RIGHT, 1, "keyboard 205"}, {ACTION_MOUSE_X, 0, "mouse 0"},
        {ACTION_MOUSE_Y, 0, "mouse 4"},    {ACTION_JUMP, 0, "keyboard 57"},   {ACTION_JUMP, 1, "unbound"},
        {ACTION_PUNCH, 0, "mouse 12"},     {ACTION_PUNCH, 1, "unbound"},      {ACTION_KICK, 0, "mouse 13"},
        {ACTION_CHAR, 0, "keyboard 25"},   {ACTION_CHAR, 1, "unbound"},       {ACTION_SELECTAI, 0, "keyboard 59"},
        {ACTION_UNSELECTAI, 0, "keyboard 60"}, {ACTION_TOGGLEDIAG, 0, "keyboard 61"}, {ACTION_PAD_X, 0, "unbound"},
        {ACTION_PAD_Y, 0, "unbound"},      {ACTION_STRAFE, 0, "unbound"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bound(c.action, c.slot), c.bound) << "action " << c.action << " slot " << c.slot;
    // The records without a device are not handed to the engine at all.
    for (const std::string& call : engine.CallsStartingWith("BindAction"))
        EXPECT_EQ(call.find(kNull), std::string::npos) << call;
    EXPECT_FLOAT_EQ(engine.axes[ACTION_MOUSE_X].sensitivity, 10.0f);
    EXPECT_FLOAT_EQ(engine.axes[ACTION_MOUSE_Y].sensitivity, 10.0f);
    EXPECT_FALSE(engine.axes[ACTION_MOUSE_Y].invert);
    // The mouse axes are bound between RIGHT2 and JUMP1.
    const std::vector<std::string> binds = engine.CallsStartingWith("BindAction");
    // Four directions with two slots each take places 0 to 7, so the last of them is action 3,
    // slot 1, and the two mouse axes follow at 8 and 9.
    ASSERT_GE(binds.size(), 10u);
    EXPECT_EQ(binds[7].substr(0, 15), "BindAction 3 1 ");
    EXPECT_EQ(binds[8], "BindAction 4 0 " + kMouse + " 0");
    EXPECT_EQ(binds[9], "BindAction 5 0 " + kMouse + " 4");
}

TEST_F(InputFileTest, FileRecordsReplaceTheDefaultsAndBadOnesAreIgnored)
{
    // A bad record costs only its own slot, which keeps the default. Nothing stops one key from
    // sitting in two slots: UP1 and UP2 both end up as 17.
    WriteIni("[Mouse]\nSensitivity=80\nSmoothing=1\nInvert Y Axis=1\n"
             "[SAVED MAPPING]\n"
             "UP1=W\n"
             "UP2=" + kKeyboard + " 17\n"
             "DOWN1=" + kKeyboard + " 200\n"
             "DOWN2=" + kNull + " 0\n"
             "LEFT1=" + kKeyboard + " 99999999999\n"
             "LEFT2=" + kMouse + " 12 junk\n"
             "JUMP2=" + kMouse + " 13\n"
             "PAD_X=" + kNull + " 0\n");
    GameInput input;
    input.LoadBindings();
    EXPECT_EQ(Bound(ACTION_UP, 0), "keyboard 17");     // not a record: W
    EXPECT_EQ(Bound(ACTION_UP, 1), "keyboard 17");
    EXPECT_EQ(Bound(ACTION_DOWN, 0), "keyboard 200");  // the up arrow
    EXPECT_EQ(Bound(ACTION_DOWN, 1), "keyboard 208");  // null record: the default
    EXPECT_EQ(Bound(ACTION_LEFT, 0), "keyboard 30");   // code out of range: the default
    EXPECT_EQ(Bound(ACTION_LEFT, 1), "keyboard 203");  // trailing junk: the default
    EXPECT_EQ(Bound(ACTION_JUMP, 1), "mouse 13");
    // PAD_X has no default to fall back on, so its null record leaves it unbound.
    EXPECT_EQ(Bound(ACTION_PAD_X, 0), "unbound");
    // The engine clamps the sensitivity; the inversion is on the vertical axis only.
    EXPECT_FLOAT_EQ(engine.axes[ACTION_MOUSE_X].sensitivity, 50.0f);
    EXPECT_FLOAT_EQ(engine.axes[ACTION_MOUSE_Y].sensitivity, 50.0f);
    EXPECT_TRUE(engine.axes[ACTION_MOUSE_X].smoothing);
    EXPECT_TRUE(engine.axes[ACTION_MOUSE_Y].smoothing);
    EXPECT_TRUE(engine.axes[ACTION_MOUSE_Y].invert);
    EXPECT_FALSE(engine.axes[ACTION_MOUSE_X].invert);
}

TEST_F(InputFileTest, BadMouseValuesKeepTheDefaults)
{
    // Each value must be good as a whole: the 2 at the front of 2x does not count as true.
    WriteIni("[Mouse]\nSensitivity=fast\nSmoothing=maybe\nInvert Y Axis=2x\n");
    GameInput input;
    input.LoadBindings();
    EXPECT_FLOAT_EQ(engine.axes[ACTION_MOUSE_Y].sensitivity, 10.0f);
    EXPECT_FALSE(engine.axes[ACTION_MOUSE_Y].smoothing);
    EXPECT_FALSE(engine.axes[ACTION_MOUSE_Y].invert);
}

TEST_F(InputFileTest, SavedBindingsReadBackAndKeepTheRestOfTheFile)
{
    WriteIni("[Video]\nWidth=1024\n[SAVED MAPPING]\nSELECTAI=" + kKeyboard + " 87\nUNSELECTAI=keep me\n");
    {
        GameInput input;
        input.LoadBindings();
        EXPECT_EQ(Bound(ACTION_SELECTAI, 0), "keyboard 87");
        // Changed straight in the engine and not through input: the destructor takes the bindings
        // from the engine when it saves. 0xC8 is the 200 and 0x2A the 42 looked for below.
        engine.BindAction(ACTION_UP, 0, &GUID_SysKeyboard, 0xC8);
        engine.ClearActionBinding(ACTION_UP, 1);
        engine.BindAction(ACTION_SELECTAI, 0, &GUID_SysKeyboard, 0x42);   // not written back
        engine.BindAction(ACTION_STRAFE, 0, &GUID_SysKeyboard, 0x2A);
        input.SetSensitivity(22.5f);
        input.SetInvert(true);
    }   // the destructor writes the file
    const std::string text = ReadIni();
    EXPECT_NE(text.find("[Video]"), std::string::npos) << text;
    EXPECT_NE(text.find("Width=1024"), std::string::npos) << text;
    EXPECT_NE(text.find("SELECTAI=" + kKeyboard + " 87"), std::string::npos) << text;
    EXPECT_NE(text.find("UNSELECTAI=keep me"), std::string::npos) << text;
    EXPECT_NE(text.find("UP2=" + kNull + " 0"), std::string::npos) << text;   // unbound: the null record
    EXPECT_NE(text.find("STRAFE=" + kKeyboard + " 42"), std::string::npos) << text;

    // A second engine with no bindings of its own shows what comes from the file and the defaults;
    // Install makes it the one LoadBindings works on.
    FakeEngine second;
    second.Install();
    GameInput input;
    input.LoadBindings();
    const auto bound = [&](unsigned action, int slot) {
        const auto found = second.bindings.find({action, slot});
        return found == second.bindings.end() ? std::string("unbound") : GuidText(found->second.device) + " " +
                                                                             std::to_string(found->second.object);
    };
    EXPECT_EQ(bound(ACTION_UP, 0), kKeyboard + " 200");
    EXPECT_EQ(bound(ACTION_UP, 1), kKeyboard + " 200");   // the null record gives the default again
    EXPECT_EQ(bound(ACTION_STRAFE, 0), kKeyboard + " 42");
    EXPECT_EQ(bound(ACTION_PUNCH, 0), kMouse + " 12");
    // Still the 87 from the file and not 0x42, which is 66: SELECTAI is read from the file but not
    // written back to it.
    EXPECT_EQ(bound(ACTION_SELECTAI, 0), kKeyboard + " 87");
    EXPECT_FLOAT_EQ(second.axes[ACTION_MOUSE_X].sensitivity, 22.5f);
    EXPECT_TRUE(second.axes[ACTION_MOUSE_Y].invert);
    EXPECT_FALSE(second.axes[ACTION_MOUSE_X].invert);
    // second goes away with this test, and so does input, whose destructor still saves the
    // bindings; the fixture's engine lives longer than both.
    engine.Install();
}

TEST_F(InputFileTest, RestoringTheDefaultsRebindsTheFirstTenActions)
{
    GameInput input;
    for (unsigned action = 0; action < 13; ++action)
    {
        // Each slot gets a number of its own, so a slot that was left alone can be told from one
        // that was rebound: action 10 keeps 110 and 160.
        engine.BindAction(action, 0, &GUID_SysKeyboard, 100 + action);
        engine.BindAction(action, 1, &GUID_SysKeyboard, 150 + action);
    }
    input.RestoreDefaultBindings();
    const std::string expected[10] = {"keyboard 17", "keyboard 31", "keyboard 30", "keyboard 32", "mouse 0",
                                      "mouse 4",     "keyboard 57", "mouse 12",    "mouse 13",    "keyboard 25"};
    for (unsigned action = 0; action < 10; ++action)
    {
        EXPECT_EQ(Bound(action, 0), expected[action]) << action;
        // The second slots are cleared, not put back to the defaults of LoadBindings, where
        // ACTION_UP has keyboard 200 in slot 1.
        EXPECT_EQ(Bound(action, 1), "unbound") << action;
    }
    EXPECT_EQ(Bound(ACTION_SELECTAI, 0), "keyboard 110");
    EXPECT_EQ(Bound(ACTION_SELECTAI, 1), "keyboard 160");
}
}  // namespace
