// Window messages for the menu tests, and a menu fixture whose game may have loaded a level.
#pragma once

#include "MenuTestSupport.h"

#include "core/Game.h"
#include "menus/MenuPage.h"
#include "menus/controls/Control.h"

#include "platform/win32_window.h"

#include <string>
#include <vector>

inline InputMessage MouseMessage(UINT message, int x, int y, UINT wParam = 0)
{
    return InputMessage{message, wParam, static_cast<LONG>((static_cast<unsigned>(y) << 16) | (x & 0xFFFF))};
}
inline InputMessage KeyDown(UINT key) { return InputMessage{WM_KEYDOWN, key, 0}; }
inline InputMessage Character(UINT ch) { return InputMessage{WM_CHAR, ch, 0}; }

class MenuManagerFixture : public MenuFixture
{
protected:
    void TearDown() override
    {
        g_GameInstance = nullptr;
        MenuFixture::TearDown();
    }

    // A game that has (or has not) loaded its first level, as the menus' game.
    void UseGame(bool levelLoaded)
    {
        if (levelLoaded)
            game.OnLevelLoaded("");
        g_GameInstance = &game;
    }

    void Send(const InputMessage& message) { menus->OnInputMessage(&message); }
    void Click(int x, int y)
    {
        Send(MouseMessage(WM_LBUTTONDOWN, x, y, MK_LBUTTON));
        Send(MouseMessage(WM_LBUTTONUP, x, y));
    }
    // Clicks the middle of a control.
    void Click(const KR::Control& control)
    {
        Click((control.m_left + control.m_right) / 2, (control.m_top + control.m_bottom) / 2);
    }

    std::string CurrentPath() { return menus->GetCurrentPage()->m_path.ToStd(); }
    std::vector<std::string> StackPaths() const
    {
        std::vector<std::string> paths;
        for (const PageLink& link : menus->GetPageStack())
            paths.push_back(link.path.ToStd());
        return paths;
    }
    KR::Control& Control(const char* page, const char* name)
    {
        KR::Control* control = menus->FindPage(page)->FindControl(name);
        EXPECT_NE(control, nullptr) << page << " " << name;
        return *control;
    }
    // The n-th control of a page.
    KR::Control& ControlAt(const char* page, size_t n) { return *menus->FindPage(page)->m_controls.at(n); }

    std::vector<FakeDraw> DrawsOf(const std::string& source) const { return engine.DrawsOf(source); }

    Game game;
};
