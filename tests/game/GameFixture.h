// A game initialised against the fake engine in a directory of its own (for "input.ini"), shut
// down at the end of the test.
#pragma once

#include "FakeEngine.h"
#include "ScratchWorkingDir.h"

#include "core/Camera.h"
#include "core/Game.h"
#include "core/GameGlobals.h"
#include "core/GameInput.h"
#include "core/GameInputHandler.h"
#include "menus/MenuManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class GameFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.Install();
        // The engine hands the level to the game inside its load, as the real one does.
        engine.onLoadLevel = [this](const std::string& name) {
            game.OnLevelLoaded("");
            game.SetLevelName(name.c_str());
        };
    }
    void TearDown() override
    {
        if (m_initialised)
            game.Shutdown();
    }

    void Init(std::vector<const wchar_t*> args = {L"vandrel"})
    {
        std::vector<wchar_t*> argv;
        for (const wchar_t* a : args)
            argv.push_back(const_cast<wchar_t*>(a));
        game.Init(static_cast<int>(argv.size()), argv.data());
        m_initialised = true;
    }

    // Steps and draws until the title screen has gone.
    void PassTitle()
    {
        while (game.GetState() == GS_TitleScreen)
        {
            game.Update(0.01f);
            game.Render();
        }
    }

    void SetFocus(MenuFocus focus) { g_MenuManager->SetFocus(focus); }
    MenuFocus Focus() const { return g_MenuManager->GetFocus(); }

    void Act(unsigned action, int value)
    {
        const InputEvent event{action, value};
        game.HandleAction(&event);
    }

    // The draws of one source (sprite or font name), in order.
    std::vector<FakeDraw> DrawsOf(const std::string& source) const { return engine.DrawsOf(source); }

    // The position in the call record of the first call that begins with prefix (-1: none).
    int IndexOf(const std::string& prefix) const
    {
        for (size_t i = 0; i < engine.calls.size(); ++i)
            if (engine.calls[i].compare(0, prefix.size(), prefix) == 0)
                return static_cast<int>(i);
        return -1;
    }
    int LastIndexOf(const std::string& prefix) const
    {
        for (size_t i = engine.calls.size(); i-- > 0;)
            if (engine.calls[i].compare(0, prefix.size(), prefix) == 0)
                return static_cast<int>(i);
        return -1;
    }

    ScratchWorkingDir directory;
    FakeEngine engine;
    Game game;

private:
    bool m_initialised = false;
};
