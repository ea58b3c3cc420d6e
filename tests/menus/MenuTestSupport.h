// The fake engine installed as the game's engine, with a menu manager of its own as the game's
// menu manager for the life of the fixture.
#pragma once

#include "FakeEngine.h"

#include "core/GameGlobals.h"
#include "menus/MenuManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class MenuFixture : public ::testing::Test
{
protected:
    void SetUp() override { engine.Install(); }
    void TearDown() override
    {
        g_MenuManager = nullptr;
        menus.reset();
    }

    // Makes the menu manager (after the test has set up the engine's modes and settings).
    MenuManager& MakeMenus()
    {
        menus = std::make_unique<MenuManager>();
        g_MenuManager = menus.get();
        return *menus;
    }

    FakeEngine engine;
    std::unique_ptr<MenuManager> menus;
};
