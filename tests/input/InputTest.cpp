/*
 * Exercises Input with made-up hardware on a real SDL window and checks what it hands back. Input
 * comes in two ways: device helpers such as Key and MouseMove, whose data Update reads and
 * PollEvent returns as action events, and SDL events pushed at the window, which the message pump
 * turns into Windows messages for PollMessage. The order of calls matters: Update comes before
 * polling events, a pump comes before polling messages, and a completed capture is reported from
 * PollMessage once the queued messages are out. The fixture gives a test a new window and a new
 * Input with the same registered actions and no bindings, so a test binds what it needs first. The
 * tests go from bindings through events, axis settings, captures and device lists to GUID text and
 * order, then window messages.
 */
#include "InputTestSupport.h"
#include "StreamCapture.h"

#include "input/Input.h"
#include "Exception.h"

#include <cstdio>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

using namespace inputtest;
using Vandrel::Input;

namespace
{
    using TestSupport::StreamCapture;

    // Holds copies of what the callback was given, so that a test can look at them after the
    // callback has returned. A count above one shows a capture reported twice.
    struct Captured
    {
        int calls = 0;
        InputDeviceInfo device{};
        InputObjectInfo object{};
    };

    // The user pointer comes back untyped and is cast without a check, so CaptureInput must be
    // given the address of a Captured that lives until the capture is reported.
    void OnCaptured(const InputDeviceInfo* device, const InputObjectInfo* object, void* user)
    {
        auto* captured = static_cast<Captured*>(user);
        ++captured->calls;
        captured->device = *device;
        captured->object = *object;
    }

    // MakeInput registers these numbers and no others, which is why 99 serves as the unregistered
    // action below. The values also show in error text: JUMP appears as "6 is not a relative
    // axis."
    enum Actions : unsigned
    {
        UP = 0,
        DOWN = 1,
        TURN = 4,
        LOOK = 5,
        JUMP = 6,
        PUNCH = 7,
        KICK = 8,
        PAD_X = 13,
    };

    // Owns the SDL session, the window and the Input, which are set up in that order and taken
    // down in reverse.
    class InputTest : public ::testing::Test
    {
    protected:
        // A failed ASSERT here keeps the test body from running, so the tests use window and input
        // without checking them again.
        void SetUp() override
        {
            ASSERT_TRUE(sdl.ok) << SDL_GetError();
            // A window gets WM_LBUTTONDBLCLK only if its class has CS_DBLCLKS; without it the
            // second press of a double click would come as another WM_LBUTTONDOWN and the mouse
            // message test would fail.
            window = inputtest::OpenTestWindow("InputTest", CS_DBLCLKS);
            ASSERT_NE(window, nullptr);
            MakeInput();
        }

        // Also called by tests that need to start again: the new Input has no bindings, default
        // settings and no fractions left over, and it lists the devices present at that moment.
        void MakeInput()
        {
            // The old Input must be gone before the new one is built. With the assignment alone,
            // make_unique would run first and two would exist on the same window for a while.
            input.reset();
            input = std::make_unique<Input>(nullptr, window);
            // The second argument is the type of object the action accepts, and binding fails if
            // they differ. Keys and buttons are 4, the mouse axes 1; the controller axis used
            // below is bound to an action of type 2.
            input->RegisterAction(UP, 4);
            input->RegisterAction(DOWN, 4);
            input->RegisterAction(TURN, 1);
            input->RegisterAction(LOOK, 1);
            input->RegisterAction(JUMP, 4);
            input->RegisterAction(PUNCH, 4);
            input->RegisterAction(KICK, 4);
            input->RegisterAction(PAD_X, 2);
            input->Update();   // the first frame acquires the devices
        }

        // Input was given the window's handle, so it is destroyed while that window still exists.
        void TearDown() override
        {
            input.reset();
            inputtest::CloseTestWindow(window, "InputTest");
        }

        static void Pump() { inputtest::PumpMessages(); }

        // Updates and drains the events but leaves the messages queued. Tests that expect a
        // capture to be reported use Frame, or poll the messages themselves.
        std::vector<InputEvent> Events()
        {
            input->Update();
            std::vector<InputEvent> events;
            InputEvent event;
            while (input->PollEvent(&event))
                events.push_back(event);
            return events;
        }

        // Does not call Update: messages are there as soon as the pump has run. The last poll, the
        // one that returns false, matters too, since a completed capture is reported by it.
        std::vector<InputMessage> Messages()
        {
            std::vector<InputMessage> messages;
            InputMessage message;
            while (input->PollMessage(&message))
                messages.push_back(message);
            return messages;
        }

        // One frame of the engine: update, messages, events.
        std::vector<InputEvent> Frame()
        {
            input->Update();
            // The messages are thrown away, but polling them to the end is what runs the callback
            // of a completed capture.
            Messages();
            std::vector<InputEvent> events;
            InputEvent event;
            while (input->PollEvent(&event))
                events.push_back(event);
            return events;
        }

        void Bind(unsigned action, int slot, const GUID& device, DWORD object)
        {
            input->BindAction(action, slot, &device, object);
        }

        // Gives the action and slot an object is bound to. The starting values 0 and -1 differ
        // from the answer for an unbound object, {~0u, 0}, so a lookup that wrote nothing would
        // not pass for either result.
        std::pair<unsigned, int> Binding(const GUID& device, DWORD object)
        {
            unsigned action = 0;
            int slot = -1;
            input->FindObjectBinding(&device, object, &action, &slot);
            return {action, slot};
        }

        // The HWND here is an SDL_Window pointer under another type, so the cast yields the id by
        // which a pushed event names its window.
        Uint32 WindowId() const { return SDL_GetWindowID(reinterpret_cast<SDL_Window*>(window)); }

        // Queues a key event for the window; its message can be polled after Pump. No text comes
        // with it, so a key that types a character needs a PushText between its press and its
        // release, as from a real keyboard.
        void PushKey(SDL_Scancode scancode, bool down, Uint16 mod = KMOD_NONE)
        {
            SDL_Event event{};
            event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.windowID = WindowId();
            event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.scancode = scancode;
            event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
            event.key.keysym.mod = mod;
            SDL_PushEvent(&event);
        }

        // SDL holds the text in a fixed array inside the event; snprintf cuts a longer string to
        // fit and keeps the ending null.
        void PushText(const char* text)
        {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            event.text.windowID = WindowId();
            std::snprintf(event.text.text, sizeof(event.text.text), "%s", text);
            SDL_PushEvent(&event);
        }

        // The clicks count tells a double click from a single one: a press with 2 arrives as
        // WM_LBUTTONDBLCLK, while its release is an ordinary WM_LBUTTONUP.
        void PushButton(Uint8 button, bool down, Uint8 clicks, int x, int y)
        {
            SDL_Event event{};
            event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            event.button.windowID = WindowId();
            event.button.button = button;
            event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = clicks;
            event.button.x = x;
            event.button.y = y;
            SDL_PushEvent(&event);
        }

        // Declared first, so it is built before SetUp tests its ok flag and destroyed after the
        // other members.
        SdlVideo sdl;
        HWND window = nullptr;
        std::unique_ptr<Input> input;
    };

    // The instance GetActionBinding reports for an empty slot.
    const GUID kNull{};

// UP is already registered by the fixture, so a single call here is the second registration.
TEST_F(InputTest, RegisteringAnActionTwiceRaises)
{
    try
    {
        input->RegisterAction(UP, 4);
        FAIL() << "no exception";
    }
    catch (const Vandrel::Exception& e)
    {
        const std::string text = e.what();
        // A find result of 0 means the text begins this way. What follows "failed in " is left out
        // of the comparison.
        EXPECT_EQ(text.find("Action already registered.\nExpression 'action == m_actions.end()' failed in "), 0u) << text;
    }
}

TEST_F(InputTest, BindsReadsBackAndClearsBothSlots)
{
    Bind(UP, 0, GUID_SysKeyboard, DIK_W);
    Bind(UP, 1, GUID_SysKeyboard, DIK_UP);
    // Mouse objects are named by offset: the axes are at 0, 4 and 8, so 12 is the first button,
    // "Button 0".
    Bind(PUNCH, 0, GUID_SysMouse, 12);

    InputDeviceInfo device;
    InputObjectInfo object;
    input->GetActionBinding(UP, 0, &device, &object);
    EXPECT_EQ(device.instance, GUID_SysKeyboard);
    EXPECT_STREQ(device.name, "Keyboard");
    EXPECT_EQ(object.object, DWORD(DIK_W));
    EXPECT_STREQ(object.name, "W");
    EXPECT_EQ(object.type, 4u);
    input->GetActionBinding(UP, 1, &device, &object);
    EXPECT_EQ(object.object, DWORD(DIK_UP));
    EXPECT_STREQ(object.name, "Up");
    input->GetActionBinding(PUNCH, 0, &device, &object);
    EXPECT_EQ(device.instance, GUID_SysMouse);
    EXPECT_STREQ(object.name, "Button 0");

    EXPECT_EQ(Binding(GUID_SysKeyboard, DIK_W), std::make_pair(unsigned(UP), 0));
    EXPECT_EQ(Binding(GUID_SysKeyboard, DIK_UP), std::make_pair(unsigned(UP), 1));
    // An object with no binding is reported as action ~0u in slot 0, not as an error.
    EXPECT_EQ(Binding(GUID_SysKeyboard, DIK_S), std::make_pair(~0u, 0));

    input->ClearActionBinding(UP, 1);
    input->ClearActionBinding(UP, 1);   // an empty slot: nothing happens
    EXPECT_EQ(Binding(GUID_SysKeyboard, DIK_UP), std::make_pair(~0u, 0));
    // Reading an empty slot succeeds and overwrites the device left by the call before: null
    // instance, type 3, empty name.
    input->GetActionBinding(UP, 1, &device, &object);
    EXPECT_EQ(device.instance, kNull);
    EXPECT_EQ(device.type, 3u);
    EXPECT_STREQ(device.name, "");
    EXPECT_EQ(object.object, 0u);
    EXPECT_EQ(object.type, 4u);
    EXPECT_STREQ(object.name, "");
    EXPECT_EQ(Binding(GUID_SysKeyboard, DIK_W), std::make_pair(unsigned(UP), 0));
}

// An object belongs to one slot at a time, so binding W to DOWN empties UP's slot 0.
TEST_F(InputTest, RebindingAnObjectMovesItOutOfItsOldSlot)
{
    Bind(UP, 0, GUID_SysKeyboard, DIK_W);
    Bind(DOWN, 1, GUID_SysKeyboard, DIK_W);
    EXPECT_EQ(Binding(GUID_SysKeyboard, DIK_W), std::make_pair(unsigned(DOWN), 1));
    InputDeviceInfo device;
    InputObjectInfo object;
    input->GetActionBinding(UP, 0, &device, &object);
    EXPECT_EQ(device.instance, kNull);

    Key(SDL_SCANCODE_W, true);
    const auto events = Events();
    // One press, one event: a second one for UP would mean that the old binding still had effect.
    // The value 0x80 is the pressed bit of DirectInput button data.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, unsigned(DOWN));
    EXPECT_EQ(events[0].value, 0x80);
}

TEST_F(InputTest, BindingAnOccupiedSlotLeavesTheOldObjectTagged)
{
    Bind(UP, 0, GUID_SysKeyboard, DIK_W);
    Bind(UP, 0, GUID_SysKeyboard, DIK_S);
    EXPECT_EQ(Binding(GUID_SysKeyboard, DIK_S), std::make_pair(unsigned(UP), 0));
    // W still names the action, though the slot shows S, and W's presses still count for it.
    EXPECT_EQ(Binding(GUID_SysKeyboard, DIK_W), std::make_pair(unsigned(UP), 1));
    Key(SDL_SCANCODE_W, true);
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, unsigned(UP));
}

TEST_F(InputTest, BindingErrorsWriteALineAndChangeNothing)
{
    // Gives the mouse's X axis an owner, so that the last case, which tries to bind the same axis
    // to UP, can be shown to leave it with TURN.
    Bind(TURN, 0, GUID_SysMouse, 0);
    const GUID unknown = {0x1234, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0xAB}};
    struct Case
    {
        unsigned action;
        GUID device;
        DWORD object;
        const char* line;
    };
    // Each case breaks one condition: unknown device, object missing from the keyboard (300),
    // object missing from the mouse (9 lies between the axis at 8 and the button at 12),
    // unregistered action, then the type mismatch both ways, an axis action with a key and a
    // button action with an axis.
    const Case cases[] = {
        {UP, unknown, DIK_W, "Can't find input device instance for GUID {00001234-0000-0000-0000-0000000000ab}\n"},
        {UP, GUID_SysKeyboard, 300, "Can't find input device object 300 on device Keyboard\n"},
        {UP, GUID_SysMouse, 9, "Can't find input device object 9 on device Mouse\n"},
        {99, GUID_SysKeyboard, DIK_W, "Action 99 is not registered.\n"},
        {TURN, GUID_SysKeyboard, DIK_W, "Action type does not match object type.\n"},
        {UP, GUID_SysMouse, 0, "Action type does not match object type.\n"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the text compared is that case's line alone.
        StreamCapture err(std::cerr);
        input->BindAction(c.action, 0, &c.device, c.object);
        EXPECT_EQ(err.Text(), c.line);
    }
    // After six failures W is still unbound, the axis is still TURN's and UP's slot 0 is still
    // empty.
    EXPECT_EQ(Binding(GUID_SysKeyboard, DIK_W), std::make_pair(~0u, 0));
    EXPECT_EQ(Binding(GUID_SysMouse, 0), std::make_pair(unsigned(TURN), 0));
    InputDeviceInfo device;
    InputObjectInfo object;
    input->GetActionBinding(UP, 0, &device, &object);
    EXPECT_EQ(device.instance, kNull);
}

TEST_F(InputTest, SlotNumbersOutsideTheTwoSlotsRaise)
{
    InputDeviceInfo device;
    InputObjectInfo object;
    // 2 is the first number past the end; -1 shows that the check holds below zero too.
    for (int slot : {2, 7, -1})
    {
        EXPECT_THROW(Bind(UP, slot, GUID_SysKeyboard, DIK_W), Vandrel::Exception) << slot;
        EXPECT_THROW(input->ClearActionBinding(UP, slot), Vandrel::Exception) << slot;
        EXPECT_THROW(input->GetActionBinding(UP, slot, &device, &object), Vandrel::Exception) << slot;
    }
    // No FAIL is needed after the call, since the loop above has already required slot 2 to throw.
    // These blocks check which expression the text quotes: 'idx' when binding, 'index' when
    // clearing.
    try
    {
        Bind(UP, 2, GUID_SysKeyboard, DIK_W);
    }
    catch (const Vandrel::Exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("Expression 'idx < 2' failed in "), std::string::npos);
    }
    try
    {
        input->ClearActionBinding(UP, 2);
    }
    catch (const Vandrel::Exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("Expression 'index < 2' failed in "), std::string::npos);
    }
    // The refused binds left no mark on W: the slot is checked before the object is tied to the
    // action.
    EXPECT_EQ(Binding(GUID_SysKeyboard, DIK_W), std::make_pair(~0u, 0));
}

TEST_F(InputTest, ButtonsGiveTheirDataUnboundObjectsNothing)
{
    Bind(JUMP, 0, GUID_SysKeyboard, DIK_SPACE);
    Bind(PUNCH, 0, GUID_SysMouse, 12);
    // Five inputs make four events, because Q has no binding and is dropped without a trace.
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_Q, true);
    MouseButton(SDL_BUTTON_LEFT, true);
    Key(SDL_SCANCODE_SPACE, false);
    MouseButton(SDL_BUTTON_LEFT, false);
    // Pressed and released between two frames: the next frame has the presses and the releases, in
    // the order they came.
    const std::pair<unsigned, int> expected[] = {{JUMP, 0x80}, {PUNCH, 0x80}, {JUMP, 0}, {PUNCH, 0}};
    const auto events = Events();
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(events[i].action, expected[i].first) << i;
        EXPECT_EQ(events[i].value, expected[i].second) << i;
    }
    // A second update with no new input gives nothing: events are handed out once.
    EXPECT_TRUE(Events().empty());
}

TEST_F(InputTest, EventsFollowTheSequenceAcrossDevicesAndItsWrap)
{
    // A controller beside the keyboard and the mouse: input made with it present.
    VirtualStick stick(2, 4, 0);
    ASSERT_GE(stick.index, 0) << SDL_GetError();
    // The Input from SetUp was made before the stick existed. The bindings have to come after this
    // call, as the new Input starts without them.
    MakeInput();
    ASSERT_EQ(input->GetDeviceCount(), 3u);
    InputDeviceInfo pad;
    // Looks for the device that is neither keyboard nor mouse instead of assuming its index,
    // because the list is sorted by GUID. The break leaves pad describing it.
    for (unsigned i = 0; i < 3; ++i)
    {
        input->GetDevice(i, &pad);
        if (pad.instance != GUID_SysKeyboard && pad.instance != GUID_SysMouse)
            break;
    }
    Bind(UP, 0, GUID_SysKeyboard, DIK_W);
    Bind(DOWN, 0, GUID_SysKeyboard, DIK_S);
    Bind(PUNCH, 0, GUID_SysMouse, 12);
    Bind(KICK, 0, GUID_SysMouse, 13);
    // In DirectInput's joystick layout the buttons start at offset 48 and the first axis is at 0,
    // so these are the button and the axis the virtual stick moves below.
    Bind(JUMP, 0, pad.instance, 48);
    Bind(PAD_X, 0, pad.instance, 0);

    // Starts two short of the wrap, so the six inputs are numbered 0xFFFFFFFE, 0xFFFFFFFF, 0, 1,
    // 2, 3. Comparing the numbers directly would put JUMP (0) before UP (0xFFFFFFFE); their 32-bit
    // difference, 0 - 0xFFFFFFFE = 2, shows that JUMP came two later.
    DirectInputSetNextSequence(0xFFFFFFFEu);
    Key(SDL_SCANCODE_W, true);                               // 0xFFFFFFFE
    MouseButton(SDL_BUTTON_LEFT, true);                      // 0xFFFFFFFF
    SDL_JoystickSetVirtualButton(stick.stick, 0, SDL_PRESSED);
    // Pumped at once, so that the button takes its number before the next key does. Pumping both
    // stick changes together at the end would alter the expected order.
    PumpSdl();                                               // 0
    Key(SDL_SCANCODE_S, true);                               // 1
    // Full deflection, which reaches the action as 100.
    SDL_JoystickSetVirtualAxis(stick.stick, 0, 32767);
    PumpSdl();                                               // 2
    MouseButton(SDL_BUTTON_RIGHT, true);                     // 3

    const auto events = Events();
    const std::pair<unsigned, int> expected[] = {{UP, 0x80},   {PUNCH, 0x80}, {JUMP, 0x80},
                                                 {DOWN, 0x80}, {PAD_X, 100},  {KICK, 0x80}};
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(events[i].action, expected[i].first) << i;
        EXPECT_EQ(events[i].value, expected[i].second) << i;
    }
}

TEST_F(InputTest, RelativeAxesScaleInvertSmoothAndCarryFractions)
{
    struct Case
    {
        float sensitivity;
        bool invert;
        bool smoothing;
        std::vector<int> deltas;
        std::vector<int> values;
    };
    // Fractions are dropped toward zero and saved, and a whole unit is added to the value after
    // the one that completes it. With 1.5 and moves of 3, each is 4.5: 4 saves a half, the next 4
    // completes the unit, then 5 pays it out and saves its own half. With 1.25 and moves of 1 the
    // quarters reach one at the fourth value, so the fifth is 2. Smoothing averages a move with
    // the one before, starting from 0: 10, 2 gives 5, 6.
    const Case cases[] = {
        {1.5f, false, false, {3, 3, 3, 3, 3}, {4, 4, 5, 4, 5}},
        {1.5f, false, false, {-3, -3, -3, -3, -3}, {-4, -4, -5, -4, -5}},
        {1.25f, false, false, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 2}},
        {1.0f, true, false, {3, -2}, {-3, 2}},
        {1.0f, false, true, {10, 2}, {5, 6}},
        {1.0f, false, true, {3, 4, 4}, {1, 3, 5}},
        {2.0f, true, true, {4, 4, 2}, {-4, -8, -6}},
        {1.5f, true, false, {3, 3, 3}, {-4, -4, -5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sensitivity);
        // A new Input for each case: a saved fraction or the previous move used for smoothing
        // would otherwise leak into the first value of the next.
        MakeInput();
        Bind(TURN, 0, GUID_SysMouse, 0);
        input->SetSensitivity(TURN, c.sensitivity);
        input->SetInvert(TURN, c.invert);
        input->SetSmoothing(TURN, c.smoothing);
        std::vector<int> values;
        for (int delta : c.deltas)
        {
            // One move per update, so each delta becomes a value of its own.
            MouseMove(delta, 0);
            for (const InputEvent& event : Events())
                values.push_back(event.value);
        }
        EXPECT_EQ(values, c.values);
    }
}

TEST_F(InputTest, SensitivityIsClampedAndOnlyRelativeAxesHaveSettings)
{
    struct Case
    {
        float set;
        float stored;
        const char* note;
    };
    // Values outside 1 to 50 are stored as the nearer limit, with a note; the limits themselves
    // are accepted silently.
    const Case cases[] = {{0.5f, 1.0f, "Sensitivity clamped to 1\n"}, {80.0f, 50.0f, "Sensitivity clamped to 50\n"},
                          {10.0f, 10.0f, ""}, {1.0f, 1.0f, ""}, {50.0f, 50.0f, ""}};
    for (const Case& c : cases)
    {
        StreamCapture out(std::cout);
        input->SetSensitivity(LOOK, c.set);
        EXPECT_EQ(out.Text(), c.note);
        EXPECT_FLOAT_EQ(input->GetSensitivity(LOOK), c.stored);
    }
    input->SetInvert(LOOK, true);
    input->SetSmoothing(LOOK, true);
    EXPECT_TRUE(input->GetInvert(LOOK));
    EXPECT_TRUE(input->GetSmoothing(LOOK));
    // The settings belong to the action: inverting LOOK leaves TURN as it was.
    EXPECT_FALSE(input->GetInvert(TURN));

    StreamCapture err(std::cerr);
    StreamCapture out(std::cout);
    // On a button action the getters return zero or false and the setters change nothing visible,
    // but all five calls write the error line, hence the five repeats expected below.
    EXPECT_EQ(input->GetSensitivity(JUMP), 0.0f);
    EXPECT_FALSE(input->GetInvert(JUMP));
    EXPECT_FALSE(input->GetSmoothing(JUMP));
    input->SetInvert(JUMP, true);
    input->SetSensitivity(JUMP, 0.5f);
    std::string expected;
    for (int i = 0; i < 5; ++i)
        expected += "6 is not a relative axis.\n";
    EXPECT_EQ(err.Text(), expected);
    EXPECT_EQ(out.Text(), "Sensitivity clamped to 1\n");   // the clamp comes before the type test
}

TEST_F(InputTest, CaptureTakesTheNextPressOnceAndLetsItsReleaseThrough)
{
    Bind(TURN, 0, GUID_SysMouse, 0);
    Bind(UP, 0, GUID_SysKeyboard, DIK_W);
    Captured captured;
    // Waits for an object of type 4, a key or button.
    input->CaptureInput(4, OnCaptured, &captured);

    MouseMove(5, 0);   // an axis: not of the kind waited for
    auto events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, unsigned(TURN));
    EXPECT_EQ(captured.calls, 0);

    Key(SDL_SCANCODE_W, true);
    Key(SDL_SCANCODE_S, true);
    EXPECT_TRUE(Frame().empty());   // the press was taken; S is unbound
    EXPECT_EQ(captured.calls, 1);
    EXPECT_EQ(captured.device.instance, GUID_SysKeyboard);
    EXPECT_STREQ(captured.device.name, "Keyboard");
    EXPECT_EQ(captured.object.object, DWORD(DIK_W));
    EXPECT_EQ(captured.object.type, 4u);
    EXPECT_STREQ(captured.object.name, "W");

    // The release of the captured key arrives although its press was withheld, so whoever handles
    // events must accept a release with no press before it.
    Key(SDL_SCANCODE_W, false);
    events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, unsigned(UP));
    EXPECT_EQ(events[0].value, 0);
    // The capture is spent: this press is an ordinary event and the count stays at 1.
    Key(SDL_SCANCODE_W, true);
    EXPECT_EQ(Frame().size(), 1u);
    EXPECT_EQ(captured.calls, 1);
}

TEST_F(InputTest, CaptureOfAnAxisTakesAnyMovement)
{
    Captured captured;
    input->CaptureInput(1, OnCaptured, &captured);
    // A button is not the kind waited for, so the capture stays armed until the mouse moves.
    // Object 4 is the offset of the Y axis, and a move of -3 is enough to complete it.
    MouseButton(SDL_BUTTON_LEFT, true);
    MouseMove(0, -3);
    Frame();
    EXPECT_EQ(captured.calls, 1);
    EXPECT_EQ(captured.device.instance, GUID_SysMouse);
    EXPECT_EQ(captured.object.object, 4u);
    EXPECT_STREQ(captured.object.name, "Y-axis");
}

TEST_F(InputTest, ACompletedCaptureIsReportedAfterTheFramesMessages)
{
    Captured captured;
    input->CaptureInput(4, OnCaptured, &captured);
    // The one pushed event reaches Input twice over: as a key message in the queue and as the
    // device press that completes the capture.
    PushKey(SDL_SCANCODE_A, true);
    Pump();
    input->Update();
    InputMessage message;
    ASSERT_TRUE(input->PollMessage(&message));
    EXPECT_EQ(message.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(captured.calls, 0);
    // The callback must not run while messages are still being returned. It runs in the poll that
    // finds the queue empty, and a further poll does not repeat it.
    while (input->PollMessage(&message))
        EXPECT_EQ(captured.calls, 0);
    EXPECT_EQ(captured.calls, 1);
    EXPECT_FALSE(input->PollMessage(&message));
    EXPECT_EQ(captured.calls, 1);
}

TEST_F(InputTest, CaptureWithNoMessagesIsReportedByTheFirstPoll)
{
    Captured captured;
    input->CaptureInput(4, OnCaptured, &captured);
    // This helper puts in device data without a window message, so the first poll already finds
    // the queue empty and reports. Object 13 is the second mouse button, one past the first at 12.
    MouseButton(SDL_BUTTON_RIGHT, true);
    input->Update();
    InputMessage message;
    EXPECT_FALSE(input->PollMessage(&message));
    EXPECT_EQ(captured.calls, 1);
    EXPECT_EQ(captured.object.object, 13u);
}

TEST_F(InputTest, CancelledCaptureStillSwallowsTheNextPress)
{
    Bind(JUMP, 0, GUID_SysKeyboard, DIK_SPACE);
    Captured captured;
    input->CaptureInput(4, OnCaptured, &captured);
    input->CancelCapture();
    // Cancelling drops the callback, not the wait: this press is still withheld, and no one is
    // told. The release and press that follow give the two events expected.
    Key(SDL_SCANCODE_SPACE, true);
    EXPECT_TRUE(Frame().empty());
    Key(SDL_SCANCODE_SPACE, false);
    Key(SDL_SCANCODE_SPACE, true);
    EXPECT_EQ(Frame().size(), 2u);
    EXPECT_EQ(captured.calls, 0);

    // A new capture replaces an armed one.
    Captured first, second;
    input->CaptureInput(4, OnCaptured, &first);
    input->CaptureInput(4, OnCaptured, &second);
    Key(SDL_SCANCODE_SPACE, false);
    Key(SDL_SCANCODE_SPACE, true);
    // The one event is the release; the press went to the second capture.
    EXPECT_EQ(Frame().size(), 1u);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
}

TEST_F(InputTest, DevicesAndObjectsAreListedInOrder)
{
    ASSERT_EQ(input->GetDeviceCount(), 2u);
    InputDeviceInfo device;
    input->GetDevice(0, &device);
    EXPECT_EQ(device.instance, GUID_SysMouse);   // {6f1d2b60...} sorts before {6f1d2b61...}
    EXPECT_STREQ(device.name, "Mouse");
    input->GetDevice(1, &device);
    EXPECT_EQ(device.instance, GUID_SysKeyboard);

    ASSERT_EQ(input->GetObjectCount(&GUID_SysMouse), 11u);
    // Three axes of four bytes each, then eight buttons of one byte each from 12 to 19, as in
    // DirectInput's mouse state.
    const DWORD offsets[] = {0, 4, 8, 12, 13, 14, 15, 16, 17, 18, 19};
    const DWORD types[] = {1, 1, 1, 4, 4, 4, 4, 4, 4, 4, 4};
    for (unsigned i = 0; i < 11; ++i)
    {
        InputObjectInfo object;
        input->GetObject(&GUID_SysMouse, i, &object);
        EXPECT_EQ(object.object, offsets[i]) << i;
        EXPECT_EQ(object.type, types[i]) << i;
    }
    const unsigned keys = input->GetObjectCount(&GUID_SysKeyboard);
    EXPECT_GE(keys, 100u);
    // Starting from 0 and requiring each key to be greater shows that the keys are in rising
    // order, without repeats, and that none is numbered 0.
    DWORD previous = 0;
    for (unsigned i = 0; i < keys; ++i)
    {
        InputObjectInfo object;
        input->GetObject(&GUID_SysKeyboard, i, &object);
        EXPECT_GT(object.object, previous);
        EXPECT_GT(object.name.GetLength(), 0);
        previous = object.object;
    }

    const GUID unknown = {1, 2, 3, {}};
    InputObjectInfo object;
    struct Check
    {
        std::function<void()> call;
        const char* text;
    };
    // The calls are kept as lambdas so that the loop below can run each inside the same try block.
    // The indices 2 and 11 equal the counts checked above, so they are the first ones out of
    // range.
    const Check checks[] = {
        {[&] { input->GetDevice(2, &device); }, "Expression 'i < m_devices.size()' failed in "},
        {[&] { input->GetObjectCount(&unknown); }, "Expression 'i != m_devices.end()' failed in "},
        {[&] { input->GetObject(&unknown, 0, &object); }, "Expression 'dmi != m_devices.end()' failed in "},
        {[&] { input->GetObject(&GUID_SysMouse, 11, &object); }, "Expression 'i < dmi->second.objects.size()' failed in "},
    };
    for (const Check& check : checks)
    {
        try
        {
            check.call();
            ADD_FAILURE() << check.text;
        }
        catch (const Vandrel::Exception& e)
        {
            EXPECT_NE(std::string(e.what()).find(check.text), std::string::npos) << e.what();
        }
    }
}

TEST(GuidText, RegistryFormInLowerCaseWithTheStreamKept)
{
    std::ostringstream os;
    // An unusual fill and upper case are set beforehand: the GUID must come out zero-padded and in
    // lower case regardless. The 7 padded with stars and the decimal 255 then show that fill and
    // number base were put back.
    os << std::setfill('*') << std::uppercase;
    const GUID guid = {0x1234, 0xABCD, 0x0001, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x0A}};
    os << guid << ' ' << std::setw(4) << 7 << ' ' << 255;
    EXPECT_EQ(os.str(), "{00001234-abcd-0001-bfc7-44455354000a} ***7 255");
    std::ostringstream keyboard;
    keyboard << GUID_SysKeyboard;
    EXPECT_EQ(keyboard.str(), "{6f1d2b61-d5a0-11cf-bfc7-444553540000}");
}

// The first field that differs decides, so a comes before b in spite of its 0xFFFF. The 0x80000000
// in c and the 0x80 in d would sort as negative if compared as signed. This agrees with the device
// list, where the mouse precedes the keyboard.
TEST(GuidOrder, FieldsInTurnEachUnsigned)
{
    Vandrel::GuidLess less;
    const GUID a = {1, 0xFFFF, 0, {}};
    const GUID b = {2, 0, 0, {}};
    const GUID c = {0x80000000u, 0, 0, {}};
    const GUID d = {2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x80}};
    EXPECT_TRUE(less(a, b));
    EXPECT_TRUE(less(b, c));
    EXPECT_TRUE(less(b, d));
    EXPECT_FALSE(less(d, b));
    EXPECT_FALSE(less(b, b));
    EXPECT_TRUE(less(GUID_SysMouse, GUID_SysKeyboard));
}

TEST_F(InputTest, KeyMessagesCarryVirtualKeyScanCodeAndCharacter)
{
    // A null text means that no SDL text event is pushed. Return, Backspace, Escape and the
    // keypad's Enter still yield a character, so theirs has to come from the key press itself.
    struct Case
    {
        SDL_Scancode sdl;
        const char* text;
        UINT virtualKey;
        UINT scanCode;
        bool extended;
        int character;   // -1: none
    };
    // Return and the keypad's Enter share the virtual key and scan code 0x1C and differ in the
    // extended flag alone. The right Ctrl key is reported as the general VK_CONTROL, also marked
    // extended.
    const Case cases[] = {
        {SDL_SCANCODE_A, "a", 'A', 0x1E, false, 'a'},
        {SDL_SCANCODE_1, "1", '1', 0x02, false, '1'},
        {SDL_SCANCODE_SPACE, " ", VK_SPACE, 0x39, false, ' '},
        {SDL_SCANCODE_GRAVE, "`", VK_OEM_3, 0x29, false, '`'},
        {SDL_SCANCODE_RETURN, nullptr, VK_RETURN, 0x1C, false, 13},
        {SDL_SCANCODE_BACKSPACE, nullptr, VK_BACK, 0x0E, false, 8},
        {SDL_SCANCODE_ESCAPE, nullptr, VK_ESCAPE, 0x01, false, 27},
        {SDL_SCANCODE_UP, nullptr, VK_UP, 0x48, true, -1},
        {SDL_SCANCODE_DELETE, nullptr, VK_DELETE, 0x53, true, -1},
        {SDL_SCANCODE_KP_ENTER, nullptr, VK_RETURN, 0x1C, true, 13},
        {SDL_SCANCODE_F1, nullptr, VK_F1, 0x3B, false, -1},
        {SDL_SCANCODE_RCTRL, nullptr, VK_CONTROL, 0x1D, true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.virtualKey);
        PushKey(c.sdl, true);
        if (c.text)
            PushText(c.text);
        PushKey(c.sdl, false);
        Pump();
        const auto messages = Messages();
        // Press, character and release, or two without the character. The size is asserted before
        // the messages are indexed.
        const size_t expected = c.character >= 0 ? 3 : 2;
        ASSERT_EQ(messages.size(), expected);
        EXPECT_EQ(messages[0].message, UINT(WM_KEYDOWN));
        EXPECT_EQ(messages[0].wParam, c.virtualKey);
        // In a key message's lParam the scan code fills bits 16 to 23 and bit 24 is the extended
        // flag; for the Up key these are 0x48 and 1.
        EXPECT_EQ((messages[0].lParam >> 16) & 0xFF, LONG(c.scanCode));
        EXPECT_EQ(((messages[0].lParam >> 24) & 1) != 0, c.extended);
        if (c.character >= 0)
        {
            EXPECT_EQ(messages[1].message, UINT(WM_CHAR));
            EXPECT_EQ(messages[1].wParam, UINT(c.character));
            EXPECT_EQ((messages[1].lParam >> 16) & 0xFF, LONG(c.scanCode));
        }
        EXPECT_EQ(messages.back().message, UINT(WM_KEYUP));
        EXPECT_EQ(messages.back().wParam, c.virtualKey);
    }
}

TEST_F(InputTest, SystemKeysPeekedMessagesAndOtherWindowsAreNotQueued)
{
    // With Alt held, Windows sends the WM_SYSKEY messages in place of WM_KEYDOWN and WM_KEYUP, and
    // Input leaves these out of its queue.
    PushKey(SDL_SCANCODE_LALT, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_X, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_X, false, KMOD_LALT);
    PushKey(SDL_SCANCODE_LALT, false);
    Pump();
    EXPECT_TRUE(Messages().empty());

    PushKey(SDL_SCANCODE_B, true);
    MSG msg;
    // PM_NOREMOVE leaves the message where it is, so it passes by twice here and once more in
    // Pump. It must be queued when it is removed, giving one message and not three.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(Messages().empty());
    Pump();
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, UINT(WM_KEYDOWN));

    HWND other = CreateWindowExA(0, "InputTest", "Other", WS_OVERLAPPED, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(other, nullptr);
    // Two near misses: a key message of a kind that is queued but for another window, and a
    // message for the right window but of a kind that is not queued.
    PostMessageA(other, WM_KEYDOWN, 'C', 0);
    PostMessageA(window, WM_USER, 0, 0);
    Pump();
    EXPECT_TRUE(Messages().empty());
    DestroyWindow(other);
}

TEST_F(InputTest, MouseMessagesWithDoubleClicksAndSignedCoordinates)
{
    PushButton(SDL_BUTTON_LEFT, true, 1, 10, 20);
    PushButton(SDL_BUTTON_LEFT, false, 1, 10, 20);
    PushButton(SDL_BUTTON_LEFT, true, 2, 10, 20);
    PushButton(SDL_BUTTON_LEFT, false, 2, 10, 20);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = WindowId();
    // A negative coordinate, as when the pointer is left of the window. It travels as the 16-bit
    // word 0xFFFB; GET_X_LPARAM reads that as -5, where an unsigned reading would give 65531.
    motion.motion.x = -5;
    motion.motion.y = 300;
    SDL_PushEvent(&motion);
    Pump();
    const auto messages = Messages();
    const UINT expected[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_MOUSEMOVE};
    ASSERT_EQ(messages.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(messages[i].message, expected[i]) << i;
    EXPECT_EQ(GET_X_LPARAM(messages[0].lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(messages[0].lParam), 20);
    EXPECT_EQ(GET_X_LPARAM(messages[4].lParam), -5);
    EXPECT_EQ(GET_Y_LPARAM(messages[4].lParam), 300);
}
}  // namespace
