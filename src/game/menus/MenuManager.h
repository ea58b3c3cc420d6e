// The game's menus and the focus that decides which part of the game gets input and drawing.
#pragma once

#include "menus/VideoModeList.h"

enum MenuFocus
{
    FOCUS_Game = 0,                  // the level and the game input; the HUD is drawn
    FOCUS_Menu = 1,                  // the current menu page
    FOCUS_Popup = 2,                 // the confirm popup over the menu
    FOCUS_CharacterManagement = 3,   // the purchase screen over the HUD
    FOCUS_Death = 4,                 // the death popup over the running level
    FOCUS_EnterName = 5,             // the name-entry popup over the menu
};

class MenuManager
{
public:
    MenuManager() : m_focus(FOCUS_Game) {}

    MenuFocus GetFocus() const { return m_focus; }
    // The game also moves the focus itself (level start, death, restart).
    void SetFocus(MenuFocus focus) { m_focus = focus; }
    // The user's display settings and the ones the video page edits.
    VideoModeList& GetVideoModes() { return m_videoModes; }

private:
    MenuFocus m_focus;
    VideoModeList m_videoModes;
};
