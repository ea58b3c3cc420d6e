/*
 * Tests the key binding list on the controls page, from the mouse messages that start a rebinding
 * to the engine calls that complete it. A left double click on a binding clears it and starts a
 * capture; the engine later reports the pressed object through a callback, which binds or refuses
 * it. The rows hold copies of the engine's bindings and are refreshed at certain moments, so a row
 * and the engine can differ for a while. A press used for a capture is also kept from acting on
 * the menu within the same frame.
 */
#include "MenuManagerInput.h"

#include "core/GameInput.h"
#include "menus/Binder.h"
#include "menus/MenuLayout.h"

#include "platform/dinput.h"

namespace
{
    class BinderTest : public MenuManagerFixture
    {
    protected:
        void SetUp() override
        {
            MenuManagerFixture::SetUp();
            MakeMenus();
            const GUID keyboard = GUID_SysKeyboard, mouse = GUID_SysMouse;
            // Gives action 6 both of its bindings, actions 0 and 7 one each, and leaves the others
            // unbound. This has to precede OpenMenu, which is when the rows read the bindings.
            engine.BindAction(0, 0, &keyboard, DIK_W);
            engine.BindAction(6, 0, &keyboard, DIK_SPACE);
            engine.BindAction(6, 1, &mouse, 13);
            engine.BindAction(7, 0, &mouse, 12);
            // The controls page's binder, as its builder made it.
            binder = dynamic_cast<KR::Binder*>(menus->FindPage("root->settings->controls")->FindControl("controls"));
            ASSERT_NE(binder, nullptr);
            menus->OpenMenu();
            // Pushed from parent to child, so that Escape on the controls page leads back to the
            // settings page, as later tests expect.
            menus->PushPage(PageLink{"root->settings", -1});
            menus->PushPage(PageLink{"root->settings->controls", -1});
            engine.ClearCalls();
        }

        // A double click of the button at a point: down, up, double click, up.
        void DoubleClick(int x, int y, bool right = false)
        {
            if (right)
            {
                Send(MouseMessage(WM_RBUTTONDOWN, x, y, MK_RBUTTON));
                Send(MouseMessage(WM_RBUTTONUP, x, y));
                Send(MouseMessage(WM_RBUTTONDBLCLK, x, y, MK_RBUTTON));
                Send(MouseMessage(WM_RBUTTONUP, x, y));
                return;
            }
            // Windows sends the double-click message in place of the second button-down, so no
            // second down follows here.
            Click(x, y);
            Send(MouseMessage(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON));
            Send(MouseMessage(WM_LBUTTONUP, x, y));
        }
        // Plays the engine's part at the end of a capture by reporting one pressed object to the
        // registered callback. The two structures are locals, so the callback can use them only
        // during the call.
        void Capture(const GUID& device, DWORD object)
        {
            ASSERT_NE(engine.captureCallback, nullptr);
            const InputDeviceInfo info{device, 0, ""};
            const InputObjectInfo pressed{INPUT_PUSH_BUTTON, object, ""};
            const InputCaptureCallback callback = engine.captureCallback;
            // Unregistered before the call, so one capture reports once and a new capture started
            // inside the callback would not be wiped out.
            engine.captureCallback = nullptr;
            callback(&info, &pressed, engine.captureUser);
        }

        KR::Binder* binder = nullptr;
    };

TEST_F(BinderTest, OpeningTheMenuRefreshesARowPerBindableActionWithItsTwoBindings)
{
    ASSERT_EQ(binder->m_rows.size(), 8u);
    // Actions 4 and 5 have no row, so row and action numbers part after the fourth row: row 4 is
    // action 6.
    const unsigned actions[] = {0, 1, 2, 3, 6, 7, 8, 9};
    for (size_t i = 0; i < 8; ++i)
    {
        const BinderRow& row = binder->m_rows[i];
        EXPECT_EQ(row.action, actions[i]);
        EXPECT_EQ(row.name.ToStd(), g_ActionNames[actions[i]]);
        EXPECT_EQ(row.left, 228);
        // Rows are 40 high and 50 apart, leaving gaps where clicks hit nothing. Row 4 covers
        // 325..365.
        EXPECT_EQ(row.top, 125 + static_cast<int>(i) * 50);
        EXPECT_EQ(row.right, 799);
        EXPECT_EQ(row.bottom, row.top + 40);
        // Columns are kept as screen positions, not offsets: 478 is 250 right of the row's left
        // edge and 603 is 375.
        EXPECT_EQ(row.columnX[0], 478);
        EXPECT_EQ(row.columnX[1], 603);
    }
    EXPECT_EQ(binder->m_rows[4].name.ToStd(), "Jump");
    EXPECT_EQ(binder->m_rows[4].device[0].instance, GUID_SysKeyboard);
    EXPECT_FALSE(binder->m_rows[4].object[0].name.IsEmpty());
    EXPECT_EQ(binder->m_rows[4].device[1].instance, GUID_SysMouse);
    EXPECT_TRUE(binder->m_rows[2].object[0].name.IsEmpty());   // unbound
}

TEST_F(BinderTest, DoubleClicksOnAColumnClearAndCaptureOrClearElsewhereNothing)
{
    struct Case
    {
        int x, y;
        bool right;
        std::vector<std::string> calls;
    };
    // Jump's row: 325..365. Each binding takes the clicks on its box, as wide as its picture:
    // from its column's x to that x + the box's width, borders included.
    const int left0 = 228 + MenuLayout::kBinderColumnX[0], left1 = 228 + MenuLayout::kBinderColumnX[1];
    const int right0 = left0 + MenuLayout::kBindingBoxWidth, right1 = left1 + MenuLayout::kBindingBoxWidth;
    // The boxes must not touch, or the points meant to lie between the columns would fall on a
    // box.
    ASSERT_LT(right0 + 1, left1);
    const Case cases[] = {
        {left1, 325, false, {"ClearActionBinding 6 1", "CaptureInput 4"}},
        {left0, 365, false, {"ClearActionBinding 6 0", "CaptureInput 4"}},
        {right0, 340, false, {"ClearActionBinding 6 0", "CaptureInput 4"}},   // the box's right edge
        {right1, 340, false, {"ClearActionBinding 6 1", "CaptureInput 4"}},
        {right0 - 6, 340, false, {"ClearActionBinding 6 0", "CaptureInput 4"}},   // where long key names end
        {right0 + 1, 340, false, {}},   // between the columns
        {left1 - 1, 340, false, {}},
        {right1 + 1, 340, false, {}},
        {left0 - 1, 340, false, {}},
        {500, 366, false, {}},   // between the rows
        {500, 125, false, {"ClearActionBinding 0 0", "CaptureInput 4"}},
        {500, 340, true, {"ClearActionBinding 6 0"}},
        {650, 340, true, {"ClearActionBinding 6 1"}},
        {right0 + 4, 340, true, {}},
    };
    for (const Case& c : cases)
    {
        // A left double click leaves the menus waiting, and this test never reports a pressed
        // object, so the wait is ended by hand before the next case.
        menus->SetCapturing(false);
        engine.ClearCalls();
        DoubleClick(c.x, c.y, c.right);
        // Keeps just the clearing and capturing calls, so other engine calls caused by the clicks
        // do not matter.
        std::vector<std::string> calls;
        for (const std::string& call : engine.calls)
            if (call.rfind("ClearActionBinding", 0) == 0 || call.rfind("CaptureInput", 0) == 0)
                calls.push_back(call);
        EXPECT_EQ(calls, c.calls) << c.x << "," << c.y << (c.right ? " right" : "");
        // Only a left double click on a box starts waiting for a key; a right one is finished once
        // it has cleared the binding.
        EXPECT_EQ(menus->IsCapturing(), !c.right && !c.calls.empty()) << c.x << "," << c.y;
    }
    // A right double click unbinds at once: the row shows it.
    EXPECT_TRUE(binder->m_rows[4].object[0].name.IsEmpty());
    // The last cases hit both columns with the right button, x = 500 the first and x = 650 the
    // second.
    EXPECT_TRUE(binder->m_rows[4].object[1].name.IsEmpty());
}

TEST_F(BinderTest, TheCaptureBindsThePressedObjectButRefusesEscapeAndTheConsoleKey)
{
    struct Case
    {
        GUID device;
        DWORD object;
        bool bound;
    };
    // Refusal depends on the device and the object together: DIK_ESCAPE has the value 1, and the
    // same number from the mouse is bound.
    const Case cases[] = {
        {GUID_SysKeyboard, DIK_ESCAPE, false}, {GUID_SysKeyboard, DIK_GRAVE, false},
        {GUID_SysKeyboard, DIK_J, true},       {GUID_SysMouse, 14, true},
        {GUID_SysMouse, DIK_ESCAPE, true},     // the mouse's object 1 is no key
    };
    for (const Case& c : cases)
    {
        // The double click itself clears the second binding, so IsBound afterwards tells whether
        // this capture bound something, not what the case before it left.
        DoubleClick(650, 340);   // Jump, second column
        ASSERT_TRUE(menus->IsCapturing());
        // While waiting, Back is refused.
        Send(KeyDown(VK_ESCAPE));
        EXPECT_EQ(CurrentPath(), "root->settings->controls");
        // Going back is blocked for a direct call too, not just for the Escape key.
        EXPECT_FALSE(menus->Back());
        const std::string shownBefore = binder->m_rows[4].object[1].name.ToStd();
        // Cleared after the double click, so that a refused capture can be required to make no
        // engine call.
        engine.ClearCalls();
        Capture(c.device, c.object);
        EXPECT_FALSE(menus->IsCapturing());
        EXPECT_EQ(engine.IsBound(6, 1), c.bound) << c.object;
        if (c.bound)
        {
            EXPECT_EQ(engine.CallsStartingWith("BindAction"),
                      (std::vector<std::string>{"BindAction 6 1 " + GuidText(c.device) + " " + std::to_string(c.object)}));
            EXPECT_FALSE(binder->m_rows[4].object[1].name.IsEmpty());
        }
        else
        {
            // Unbound, though the row shows the old name until the next refresh.
            EXPECT_TRUE(engine.calls.empty());
            EXPECT_EQ(binder->m_rows[4].object[1].name.ToStd(), shownBefore);
        }
    }
    // Starts a new frame, so the Escape below cannot be taken for the message of the press just
    // captured.
    menus->Render(&engine.Font("cgmono"));   // the next frame
    Send(KeyDown(VK_ESCAPE));
    EXPECT_EQ(CurrentPath(), "root->settings");
}

TEST_F(BinderTest, TheCapturedPressDoesNotAlsoActOnTheMenu)
{
    // The engine reports the capture before it hands over the same frame's messages.
    DoubleClick(650, 340);
    // The capture refuses Escape, yet the message for that same press must still be swallowed, or
    // the refused key would leave the page.
    Capture(GUID_SysKeyboard, DIK_ESCAPE);
    Send(KeyDown(VK_ESCAPE));
    EXPECT_EQ(CurrentPath(), "root->settings->controls");
    Send(KeyDown(VK_ESCAPE));   // a second press in the same frame acts
    EXPECT_EQ(CurrentPath(), "root->settings");

    // A captured mouse button: its press is swallowed, so its release presses nothing either.
    menus->PushPage(PageLink{"root->settings->controls", -1});
    menus->Render(&engine.Font("cgmono"));
    DoubleClick(650, 340);
    // Object 12 is the left button in DirectInput's mouse layout, so the button-down message below
    // belongs to the captured press.
    Capture(GUID_SysMouse, 12);
    EXPECT_TRUE(engine.IsBound(6, 1));
    Send(MouseMessage(WM_LBUTTONDOWN, 500, 200, MK_LBUTTON));
    // Dragging shows whether a press got through: it stays off for the swallowed one and starts
    // with the next.
    EXPECT_FALSE(menus->IsDragging());
    Send(MouseMessage(WM_LBUTTONUP, 500, 200));
    Send(MouseMessage(WM_LBUTTONDOWN, 500, 200, MK_LBUTTON));   // the next press counts
    EXPECT_TRUE(menus->IsDragging());
    Send(MouseMessage(WM_LBUTTONUP, 500, 200));

    // A capture without a message of its own (a pad button) leaves the next frame's keys alone.
    DoubleClick(650, 340);
    // No message follows this capture. The render ends its frame, and with it the wait for one, so
    // the Escape counts as a new press.
    Capture(GUID_SysMouse, 13);
    menus->Render(&engine.Font("cgmono"));
    Send(KeyDown(VK_ESCAPE));
    EXPECT_EQ(CurrentPath(), "root->settings");
}

TEST_F(BinderTest, RestoreDefaultsRebindsTheBuiltInKeysAndDrawingShowsTheRows)
{
    GameInput input;
    // The global points at a local object, so it is set back to null at the end, before that
    // object is gone.
    g_GameInput = &input;
    engine.ClearActionBinding(0, 0);
    // Clearing the binding in the engine does not touch the rows, so they are refreshed by hand.
    // RestoreDefaults needs no such call: the row shows the key again right after it.
    binder->RefreshRows();
    EXPECT_TRUE(binder->m_rows[0].object[0].name.IsEmpty());
    engine.ClearCalls();
    binder->RestoreDefaults();
    EXPECT_TRUE(engine.IsBound(0, 0));
    EXPECT_FALSE(binder->m_rows[0].object[0].name.IsEmpty());
    EXPECT_EQ(engine.CountCalls("PlaySound"), 0u);   // the confirming button plays the thud

    engine.draws.clear();
    binder->Draw(&engine.Font("arialbd"));
    EXPECT_EQ(DrawsOf("arialbd").size(), 8u);
    // The action's name is drawn 12 below the row's top: 125 + 12 = 137.
    EXPECT_EQ(DrawsOf("arialbd")[0].position, D3DXVECTOR2(228, 137));
    EXPECT_EQ(DrawsOf("arialbd")[0].text, "Move Forward");
    // Two boxes for each of the eight rows, drawn row by row, so index 1 is the first row's second
    // column at x = 603.
    EXPECT_EQ(DrawsOf("menu_button_controls_inputbox").size(), 16u);
    EXPECT_EQ(DrawsOf("menu_button_controls_inputbox")[1].position, D3DXVECTOR2(603, 125));
    // The key's name sits 15 right of and 15 below its box's corner at (478, 125).
    EXPECT_EQ(DrawsOf("arial")[0].position, D3DXVECTOR2(493, 140));
    EXPECT_EQ(DrawsOf("arial")[0].text, binder->m_rows[0].object[0].name.ToStd());
    EXPECT_TRUE(DrawsOf("menu_press_any_key").empty());
    // The prompt is drawn only while a capture is awaited. The earlier draws were not cleared, but
    // they held no prompt, so one is the exact count.
    menus->SetCapturing(true);
    binder->Draw(&engine.Font("arialbd"));
    ASSERT_EQ(DrawsOf("menu_press_any_key").size(), 1u);
    EXPECT_EQ(DrawsOf("menu_press_any_key")[0].position, D3DXVECTOR2(250, 0));
    menus->SetCapturing(false);
    g_GameInput = nullptr;
}
}  // namespace
