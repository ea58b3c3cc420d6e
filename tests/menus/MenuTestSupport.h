// The fake engine installed as the game's engine, a game object for the menus' calls into the
// flow of play, and a menu manager of its own as the game's menu manager for the life of the
// fixture, with helpers that send it window messages.
#pragma once

#include "FakeEngine.h"

#include "core/Game.h"
#include "core/GameGlobals.h"
#include "menus/MenuManager.h"
#include "menus/MenuPage.h"

#include "platform/win32_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// An adapter's modes: 16-bit modes first, as the engine lists them; one size with a single rate at
// 16 bits, and sizes with more rates at 32 bits.
inline const std::vector<Vandrel::DisplayMode> kTestModes = {
    {640, 480, 60, 16},  {640, 480, 75, 16},  {800, 600, 60, 16},  {800, 600, 75, 16},
    {1024, 768, 60, 16}, {640, 480, 60, 32},  {640, 480, 75, 32},  {800, 600, 60, 32},
    {800, 600, 75, 32},  {800, 600, 85, 32},  {1024, 768, 70, 32}, {1024, 768, 85, 32},
};

class MenuFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.Install();
        g_GameInstance = &game;
    }
    void TearDown() override
    {
        g_MenuManager = nullptr;
        menus.reset();
        g_GameInstance = nullptr;
    }

    // Makes the menu manager (after the test has set up the engine's modes and settings).
    MenuManager& MakeMenus()
    {
        menus = std::make_unique<MenuManager>();
        g_MenuManager = menus.get();
        return *menus;
    }

    // The menu's picture sizes, as the demo data has them.
    void UseMenuPictureSizes()
    {
        engine.Sprite("menu_control_sliderbar_leftarrow").SetSize(22, 32);
        engine.Sprite("menu_control_sliderbar_bar").SetSize(180, 32);
        engine.Sprite("menu_control_sliderbar_rightarrow").SetSize(22, 32);
        engine.Sprite("menu_control_sliderbar_slider").SetSize(12, 24);
        engine.Sprite("menu_textbox").SetSize(60, 28);
        engine.Sprite("menu_control_checkbox_checked").SetSize(32, 32);
        engine.Sprite("menu_control_checkbox_unchecked").SetSize(32, 32);
        engine.Sprite("menu_savebox").SetSize(540, 95);
        engine.Sprite("menu_confirm").SetSize(600, 200);
        engine.Sprite("menu_enter_name").SetSize(600, 200);
        engine.Sprite("menu_button_apply_inactive").SetSize(170, 60);
        engine.Sprite("menu_button_defaults_inactive").SetSize(170, 60);
        for (const char* name : {"continue", "new", "delete", "stage"})
            engine.Sprite(std::string("menu_button_game_") + name + "_inactive").SetSize(170, 60);
    }

    static InputMessage Mouse(UINT message, int x, int y, UINT wParam = 0)
    {
        return InputMessage{message, wParam, static_cast<LONG>((static_cast<unsigned>(y) << 16) | (x & 0xFFFF))};
    }
    void Send(const InputMessage& message) { menus->OnInputMessage(&message); }
    void Click(int x, int y)
    {
        Send(Mouse(WM_MOUSEMOVE, x, y));
        Send(Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON));
        Send(Mouse(WM_LBUTTONUP, x, y));
    }
    void Key(UINT vk) { Send(InputMessage{WM_KEYDOWN, vk, 0}); }
    void Char(char c) { Send(InputMessage{WM_CHAR, static_cast<UINT>(static_cast<unsigned char>(c)), 0}); }

    // Opens the menu and walks to the page.
    void OpenAt(const std::string& path)
    {
        menus->OpenMenu();
        std::string walked;
        size_t start = 0;
        while (start <= path.size())
        {
            size_t end = path.find("->", start);
            if (end == std::string::npos)
                end = path.size();
            walked = path.substr(0, end);
            if (walked != "root")
                menus->PushPage(PageLink{walked.c_str(), -1});
            start = end + 2;
        }
    }

    template <class T>
    T* Control(const std::string& path, const std::string& name)
    {
        MenuPage* page = menus->FindPage(path.c_str());
        return page ? dynamic_cast<T*>(page->FindControl(name.c_str())) : nullptr;
    }

    // The centre of a control's click rectangle.
    template <class T>
    static void ClickPoint(const T* control, int& x, int& y)
    {
        x = (control->m_left + control->m_right) / 2;
        y = (control->m_top + control->m_bottom) / 2;
    }

    FakeEngine engine;
    Game game;
    std::unique_ptr<MenuManager> menus;
};
