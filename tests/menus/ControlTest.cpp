/*
 * Tests the kinds of menu control by themselves and on a page: which messages each takes, where it
 * is placed, what it changes and what it draws. Deliver filters messages by kind before
 * HandleEvent acts on them, and the returned action tells the menu whether to follow a link, ask
 * for a confirmation or ask for a name. Several tests call HandleEvent directly and so skip that
 * filter. Sliders and checkboxes apply their setting to the fake engine at once, so its call list
 * and axis state show the effect. A static counter records callback runs.
 */
#include "MenuManagerInput.h"

#include "menus/ApplySetting.h"
#include "menus/Binder.h"
#include "menus/controls/Checkbox.h"
#include "menus/controls/Function.h"
#include "menus/controls/FunctionLink.h"
#include "menus/controls/HiddenFunction.h"
#include "menus/controls/Link.h"
#include "menus/controls/SliderBar.h"

#include <functional>
#include <memory>

namespace
{
    // Kept outside the fixture because a callback is a plain function without a user argument.
    // SetUp sets it back to 0 for each test.
    int g_callbackRuns = 0;
    ControlAction CountRun()
    {
        ++g_callbackRuns;
        return CA_Handled;
    }

    class ControlTest : public MenuManagerFixture
    {
    protected:
        void SetUp() override
        {
            MenuManagerFixture::SetUp();
            g_callbackRuns = 0;
            // These sizes fix the slider's layout: with 12 between the parts, a slider at 400 has
            // its bar at 400 + 22 + 12 = 434, its right arrow at 434 + 200 + 12 = 646 and its end
            // at 668.
            engine.Sprite("menu_control_sliderbar_bar").SetSize(200, 32);
            engine.Sprite("menu_control_sliderbar_leftarrow").SetSize(22, 32);
            engine.Sprite("menu_control_sliderbar_rightarrow").SetSize(22, 32);
            MakeMenus();
        }

        // A slider at (400, 200): left arrow 400..422, bar from 434 (200 wide), right arrow from 646.
        std::unique_ptr<KR::SliderBar> Slider(int minimum, int maximum, int step, int value, int id = SETTING_None)
        {
            auto slider = std::make_unique<KR::SliderBar>();
            slider->m_settingId = id;
            // The fractions are there to be dropped: the slider lands on (400, 200), not on
            // rounded values.
            slider->SetPosition(D3DXVECTOR2(400.5f, 200.9f));
            slider->Setup(minimum, maximum, step, value);
            return slider;
        }
    };

TEST_F(ControlTest, DeliverPassesEachKindOnlyTheMessagesItTakes)
{
    // The order matters, as answers[m] in the table below belongs to messages[m]. The two moves
    // differ in the held left button, which only the slider cares about.
    const InputMessage messages[] = {
        MouseMessage(WM_MOUSEMOVE, 500, 210), MouseMessage(WM_MOUSEMOVE, 500, 210, MK_LBUTTON),
        MouseMessage(WM_LBUTTONDOWN, 500, 210, MK_LBUTTON), MouseMessage(WM_LBUTTONUP, 500, 210),
        MouseMessage(WM_LBUTTONDBLCLK, 500, 210, MK_LBUTTON), MouseMessage(WM_RBUTTONDBLCLK, 500, 210, MK_RBUTTON),
        MouseMessage(WM_RBUTTONUP, 500, 210),
    };
    struct Kind
    {
        const char* name;
        // A factory rather than a control, because the loop needs a new one for each message: a
        // slider left dragging or a checkbox left checked would affect the next answer.
        std::function<KR::Control*()> make;
        ControlAction answers[7];
    };
    const Kind kinds[] = {
        {"function", [] { return new KR::Function(&CountRun, KR::FUNCTION_Run); },
         {CA_None, CA_None, CA_None, CA_Handled, CA_None, CA_None, CA_None}},
        {"confirm", [] { return new KR::Function(&CountRun, KR::FUNCTION_Confirm); },
         {CA_None, CA_None, CA_None, CA_Confirm, CA_None, CA_None, CA_None}},
        {"name", [] { return new KR::Function(&CountRun, KR::FUNCTION_NameFirst); },
         {CA_None, CA_None, CA_None, CA_EnterName, CA_None, CA_None, CA_None}},
        {"hidden", [] { return new KR::HiddenFunction(false, &CountRun); },
         {CA_None, CA_None, CA_None, CA_None, CA_None, CA_None, CA_None}},
        {"shown", [] { return new KR::HiddenFunction(true, &CountRun); },
         {CA_None, CA_None, CA_None, CA_Handled, CA_None, CA_None, CA_None}},
        {"link", [] { return new KR::Link(); },
         {CA_None, CA_None, CA_None, CA_FollowLink, CA_None, CA_None, CA_None}},
        {"functionlink as link", [] { return new KR::FunctionLink(false, &CountRun, KR::FUNCTION_Run); },
         {CA_None, CA_None, CA_None, CA_FollowLink, CA_None, CA_None, CA_None}},
        {"functionlink as confirm", [] { return new KR::FunctionLink(true, &CountRun, KR::FUNCTION_Confirm); },
         {CA_None, CA_None, CA_None, CA_Confirm, CA_None, CA_None, CA_None}},
        {"checkbox", [] { return new KR::Checkbox(false); },
         {CA_None, CA_None, CA_None, CA_Handled, CA_None, CA_None, CA_None}},
        {"slider", [] {
             auto* slider = new KR::SliderBar();
             slider->SetPosition(D3DXVECTOR2(400, 200));
             slider->Setup(0, 100, 1, 50);
             return slider;
         },
         {CA_None, CA_Handled, CA_Handled, CA_Handled, CA_None, CA_None, CA_None}},
        {"binder", [] {
             auto* binder = new KR::Binder();
             binder->SetPosition(D3DXVECTOR2(228, 125));
             return binder;
         },
         {CA_None, CA_None, CA_None, CA_Handled, CA_Handled, CA_Handled, CA_None}},
    };
    for (const Kind& kind : kinds)
        for (size_t m = 0; m < std::size(messages); ++m)
        {
            std::unique_ptr<KR::Control> control(kind.make());
            // Stretches the rectangle so that the point (500, 210) lies inside it for controls
            // without a picture too.
            control->m_right = 799;
            control->m_bottom = 599;
            EXPECT_EQ(control->Deliver(&messages[m]), kind.answers[m]) << kind.name << " message " << m;
        }
    // Only a function button that runs at once ran its callback (the release of "function",
    // "shown").
    EXPECT_EQ(g_callbackRuns, 2);
}

TEST_F(ControlTest, FunctionsAnswerEnterLikeARelease)
{
    const InputMessage enter = KeyDown(VK_RETURN);
    const InputMessage other = KeyDown(VK_ESCAPE);
    KR::Function run(&CountRun, KR::FUNCTION_Run), confirm(&CountRun, KR::FUNCTION_Confirm);
    KR::Link link;
    EXPECT_EQ(run.HandleEvent(&enter), CA_Handled);
    EXPECT_EQ(g_callbackRuns, 1);
    // Keys other than Enter are answered with CA_Handled as well, so the result does not tell
    // whether the callback ran. The counter does.
    EXPECT_EQ(run.HandleEvent(&other), CA_Handled);
    EXPECT_EQ(g_callbackRuns, 1);
    // A button in confirm mode only asks for the confirmation; its callback has not run when
    // HandleEvent returns.
    EXPECT_EQ(confirm.HandleEvent(&enter), CA_Confirm);
    EXPECT_EQ(g_callbackRuns, 1);
    EXPECT_EQ(link.HandleEvent(&enter), CA_FollowLink);
    EXPECT_EQ(link.HandleEvent(&other), CA_Handled);
}

TEST_F(ControlTest, PositionsComeFromThePictureOrTheSlidersFixedSize)
{
    // The extents follow from this size: 10 + 170 = 180 on the right and 20 + 61 = 81 at the
    // bottom. The picture is set before the position, which reads its size.
    engine.Sprite("wide").SetSize(170, 61);
    KR::Link link;
    link.SetPicture("wide");
    link.SetPosition(D3DXVECTOR2(10.9f, 20.5f));
    EXPECT_EQ(link.m_left, 10);
    EXPECT_EQ(link.m_top, 20);
    EXPECT_EQ(link.m_right, 180);
    EXPECT_EQ(link.m_bottom, 81);

    // A page of no controls yet.
    menus->AddPage("test_page", false, "menu_title_background");
    MenuPage& page = *menus->FindPage("test_page");
    KR::Link first, second;
    first.SetPicture("wide");
    // The place follows from the number of controls already on the page: y is 50 for none and 75
    // more for each, so 125 after one. Positioning does not add the control, which is why a
    // separate Link is added in between.
    first.SetPositionByIndex(page);
    EXPECT_EQ(first.m_left, 368);
    EXPECT_EQ(first.m_top, 50);
    page.Add(new KR::Link());
    second.SetPicture("wide");
    second.SetPositionByIndex(page);
    EXPECT_EQ(second.m_top, 125);

    const auto slider = Slider(0, 10, 1, 0);
    EXPECT_EQ(slider->m_left, 400);
    EXPECT_EQ(slider->m_top, 200);
    // The slider's height is a fixed 53, not the 32 of its pictures, while its right edge is the
    // end of the right arrow.
    EXPECT_EQ(slider->m_bottom, 253);
    EXPECT_EQ(slider->m_leftArrowPosition, D3DXVECTOR2(400, 200));
    EXPECT_EQ(slider->m_barPosition, D3DXVECTOR2(434, 200));
    EXPECT_EQ(slider->m_rightArrowPosition, D3DXVECTOR2(646, 200));
    EXPECT_EQ(slider->m_right, 668);
    EXPECT_EQ(slider->m_picture, &engine.Sprite("menu_control_sliderbar_bar"));
}

TEST_F(ControlTest, SliderDraggingMapsTheBarOntoTheRange)
{
    struct Case
    {
        int x;
        int value;
    };
    // Bar from 434, 200 wide: 444 is 0 and 624 is 100; the mouse is held within 425..643.
    const Case cases[] = {{444, 0}, {624, 100}, {700, 100}, {534, 50}, {400, 0}, {443, 0}, {445, 0}, {446, 1}};
    for (const Case& c : cases)
    {
        const auto slider = Slider(0, 100, 1, 37, SETTING_EffectsVolume);
        // A drag begins with a press on the bar; this one also sets the value to 50. The calls are
        // cleared afterwards, so those compared below come from the move.
        const InputMessage press = MouseMessage(WM_LBUTTONDOWN, 534, 210, MK_LBUTTON);
        slider->HandleEvent(&press);
        ASSERT_TRUE(slider->m_dragging);
        engine.ClearCalls();
        // The move lies at y = 300, below the slider's bottom of 253: once begun, a drag follows x
        // alone.
        const InputMessage move = MouseMessage(WM_MOUSEMOVE, c.x, 300, MK_LBUTTON);
        EXPECT_EQ(slider->HandleEvent(&move), CA_Handled);
        // The value is the distance from 444 over 180 pixels, with the fraction dropped: x = 446
        // gives 2 * 100 / 180 = 1.1 and so 1, while 445 gives 0.
        EXPECT_EQ(slider->m_value, c.value) << c.x;
        // Each change is applied at once.
        EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetVolume " + std::to_string(SliderToVolume(c.value)) + " 0"}))
            << c.x;
    }

    // A press beside the bar, on an arrow, does not drag; a minimum above 0 still bounds the drag.
    const auto arrowed = Slider(1, 50, 1, 10);
    // The left arrow ends at 422 but its click zone reaches 424, so this press steps from 10 to 9.
    // One pixel further right the bar's zone begins.
    const InputMessage onArrow = MouseMessage(WM_LBUTTONDOWN, 424, 210, MK_LBUTTON);
    arrowed->HandleEvent(&onArrow);
    EXPECT_FALSE(arrowed->m_dragging);
    EXPECT_EQ(arrowed->m_value, 9);
    const InputMessage nearBar = MouseMessage(WM_LBUTTONDOWN, 425, 210, MK_LBUTTON);
    arrowed->HandleEvent(&nearBar);
    EXPECT_TRUE(arrowed->m_dragging);
    // The press alone moves the knob: 425 lies left of the point for the minimum, so the value is
    // held at 1.
    EXPECT_EQ(arrowed->m_value, 1);
}

TEST_F(ControlTest, SliderArrowsStepWithinTheRangeAndStillApply)
{
    struct Case
    {
        int x;
        int before, after;
    };
    const Case cases[] = {
        {410, 0, 0},     // the left arrow at the minimum keeps it
        {410, 7, 5},     // step 2
        {421, 100, 98},
        {650, 99, 100},  // the right arrow stops at the maximum
        {667, 50, 52},
        {660, 100, 100},
    };
    for (const Case& c : cases)
    {
        const auto slider = Slider(0, 100, 2, c.before, SETTING_MusicVolume);
        // Moved away from the bar after Setup, so the bar's drag zone does not reach the point.
        engine.ClearCalls();
        const InputMessage press = MouseMessage(WM_LBUTTONDOWN, c.x, 210, MK_LBUTTON);
        EXPECT_EQ(slider->HandleEvent(&press), CA_Handled);
        // A step is cut off at the range's end: 99 plus 2 gives 100, not 101.
        EXPECT_EQ(slider->m_value, c.after) << c.x << " from " << c.before;
        // The setting is applied even when the value did not change, as with the left arrow at 0.
        EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetVolume " + std::to_string(SliderToVolume(c.after)) + " 1"}));
        // The release that ends the click does not step again.
        const InputMessage release = MouseMessage(WM_LBUTTONUP, c.x, 210);
        slider->HandleEvent(&release);
        EXPECT_EQ(slider->m_value, c.after) << c.x;
    }
    // Outside the click rectangle nothing is applied.
    const auto slider = Slider(0, 100, 2, 50, SETTING_MusicVolume);
    engine.ClearCalls();
    // One pixel beyond the right edge at 668. The message still counts as handled, so the empty
    // call list is what shows that it had no effect.
    const InputMessage outside = MouseMessage(WM_LBUTTONUP, 669, 210);
    EXPECT_EQ(slider->HandleEvent(&outside), CA_Handled);
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(ControlTest, SliderDrawsItsPartsTheTextAndTheKnobEvenForAnEmptyRange)
{
    // An empty text stands for the value's own digits; otherwise the given text is shown in the
    // box, as for a list of display modes.
    struct Case
    {
        int minimum, maximum, value;
        const char* text;
        float knobX;
        std::string shown;
    };
    // The knob travels bar width - 30 = 170 from the bar's x (434), drawn 10 further right.
    const Case cases[] = {
        {0, 100, 50, "", 434 + 85 + 10, "50"},
        {0, 100, 100, "", 434 + 170 + 10, "100"},
        {0, 0, 0, "800 X 600", 434 + 10, "800 X 600"},   // one mode only: no division by zero
        {3, 3, 3, "", 434 + 10, "3"},
    };
    for (const Case& c : cases)
    {
        // The knob's offset is 170 times the value's share of the range: 50 of 0..100 gives 85, so
        // it is drawn at 434 + 85 + 10 = 529. With equal ends the share counts as 0.
        const auto slider = Slider(c.minimum, c.maximum, 1, c.value);
        engine.draws.clear();
        slider->Draw(&engine.Font("arialbd"), c.text);
        std::vector<std::string> sources;
        for (const FakeDraw& draw : engine.draws)
            sources.push_back(draw.source);
        // The order is part of the check: the knob comes after the bar and the text after its box,
        // or they would be covered.
        EXPECT_EQ(sources, (std::vector<std::string>{"menu_control_sliderbar_leftarrow", "menu_control_sliderbar_bar",
                                                     "menu_control_sliderbar_rightarrow", "menu_textbox", "arial",
                                                     "menu_control_sliderbar_slider"}));
        // The arrows are drawn 11 lower than their stored positions, which stay at y = 200 for the
        // layout.
        EXPECT_EQ(engine.draws[0].position, D3DXVECTOR2(400, 211));
        EXPECT_EQ(engine.draws[1].position, D3DXVECTOR2(434, 200));
        EXPECT_EQ(engine.draws[2].position, D3DXVECTOR2(646, 211));
        EXPECT_EQ(engine.draws[3].position, D3DXVECTOR2(696, 200));
        // The text is inset by 12 and 18 from its box at (696, 200).
        EXPECT_EQ(engine.draws[4].position, D3DXVECTOR2(708, 218));
        EXPECT_EQ(engine.draws[4].text, c.shown);
        EXPECT_EQ(engine.draws[5].position, D3DXVECTOR2(c.knobX, 215)) << c.value;
    }
}

TEST_F(ControlTest, CheckboxToggleOnReleaseAndEnterAppliesWithoutTheirPicture)
{
    // Axis 5 is the vertical mouse axis, the one the smoothing and invert settings change.
    engine.axes[5].smoothing = false;
    KR::Checkbox box(false);
    box.m_settingId = SETTING_MouseSmoothing;
    EXPECT_EQ(box.m_picture, &engine.Sprite("menu_control_checkbox_unchecked"));
    const InputMessage release = MouseMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(box.HandleEvent(&release), CA_Handled);
    // A release switches the checkbox's flag and picture along with the engine, so the three agree
    // after it.
    EXPECT_TRUE(box.m_checked);
    EXPECT_EQ(box.m_picture, &engine.Sprite("menu_control_checkbox_checked"));
    EXPECT_TRUE(engine.axes[5].smoothing);
    // Twice leaves it as it was.
    box.HandleEvent(&release);
    EXPECT_FALSE(box.m_checked);
    EXPECT_FALSE(engine.axes[5].smoothing);

    // Enter on the selected checkbox toggles the engine's state, not the picture.
    MenuPage& page = *menus->FindPage("root->settings->mouse");
    // The page is handed a plain pointer, and the test keeps its own to inspect the control later.
    auto* selected = new KR::Checkbox(false);
    selected->m_settingId = SETTING_MouseInvert;
    page.Add(selected);
    menus->OpenMenu();
    menus->PushPage(PageLink{"root->settings->mouse", -1});
    // Enter goes to the page's selected control, here the one just added at the end. The index is
    // set after the push, so that opening the page cannot change it.
    page.m_selected = static_cast<int>(page.m_controls.size() - 1);
    Send(KeyDown(VK_RETURN));
    EXPECT_TRUE(engine.axes[5].invert);
    EXPECT_FALSE(selected->m_checked);
    EXPECT_EQ(selected->m_picture, &engine.Sprite("menu_control_checkbox_unchecked"));
}

TEST_F(ControlTest, SlidersAndCheckboxesAreDrawnWithTheirCaptionsHiddenFunctionsNot)
{
    // A page of these controls alone.
    menus->AddPage("test_page", false, "menu_title_background");
    MenuPage& page = *menus->FindPage("test_page");
    auto* slider = new KR::SliderBar();
    slider->m_caption = "Mouse Sensitivity";
    slider->SetPosition(D3DXVECTOR2(368, 125));
    slider->Setup(1, 50, 1, 10);
    page.Add(slider);
    auto* box = new KR::Checkbox(true);
    box->m_caption = "Invert Y-Axis";
    box->SetPosition(D3DXVECTOR2(368, 200));
    page.Add(box);
    auto* hidden = new KR::HiddenFunction(false, &CountRun);
    // No other control uses this picture name, so a draw of it can come only from the hidden
    // button.
    hidden->SetPicture("hidden_picture");
    page.Add(hidden);
    menus->OpenMenu();
    menus->PushPage(PageLink{"test_page", -1});
    engine.draws.clear();
    menus->Render(&engine.Font("cgmono"));
    const std::vector<FakeDraw> captions = DrawsOf("arialbd");
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0].text, "Mouse Sensitivity");
    // Captions lie 140 left of and 15 below their control's corner: (368, 125) gives (228, 140).
    EXPECT_EQ(captions[0].position, D3DXVECTOR2(228, 140));
    EXPECT_EQ(captions[1].text, "Invert Y-Axis");
    EXPECT_EQ(captions[1].position, D3DXVECTOR2(228, 215));
    EXPECT_EQ(DrawsOf("menu_control_checkbox_checked").size(), 1u);
    EXPECT_EQ(DrawsOf("menu_control_sliderbar_slider").size(), 1u);
    EXPECT_TRUE(DrawsOf("hidden_picture").empty());
    // Visibility is read at each drawing, so changing the flag is enough. The draws were not
    // cleared in between, yet the count is 1 because the first frame drew none.
    hidden->m_visible = true;
    menus->Render(&engine.Font("cgmono"));
    EXPECT_EQ(DrawsOf("hidden_picture").size(), 1u);
}
}  // namespace
