// What the played tests look for in a shot of the window: the menu's pages and popups, the HUD,
// the console and the level's messages.
#pragma once

#include "PlayedGame.h"

namespace Played
{
    // The menu, its popups and the purchase screen are laid out on the menu's 800 x 600 display.
    constexpr int kMenuWidth = 800;
    constexpr int kMenuHeight = 600;

    // Buttons of the main menu and of the account page (window pixels), and the account page's
    // first slot.
    constexpr int kPlayGame[2] = {64 + 60, 234 + 25};
    constexpr int kNew[2] = {50 + 60, 206 + 25};
    constexpr int kStageSelect[2] = {50 + 60, 374 + 25};
    const Rect kFirstSlot{228 + 20, 125 + 10, 500, 75};

    // Where a picture of that size stands centred on the menu's display.
    Rect Centred(const Image& picture);
    // The picture's own rectangle part at (x, y) in the shot, as its pixels over black.
    double PictureDifference(const Image& shot, const Image& picture, int x, int y, const Rect& part);
    // A full-window picture (the title screen, a menu page) is up unscaled: its top strip of the
    // given height matches.
    bool PageShown(const Image& shot, const Image& page, int strip = 100);

    // Pure red text, as the selected account slot is written.
    int RedPixels(const Image& shot, const Rect& area);
    // The green of a lit button, as the purchase screen marks the page shown.
    int GreenPixels(const Image& shot, const Rect& area);
    // Rows of the HUD's life bar at the top left that are mostly red: its filled height; -1 for a
    // shot too small to hold it.
    int LifeRows(const Image& shot);
    // The life bar is up: mostly red over its place.
    bool LifeBarShown(const Image& shot);

    // Runs of 1 to 10 white pixels along the rows of the rectangle: the strokes of the game's white
    // message text, of which a lit brick wall's long mortar lines make few.
    int ShortWhiteRuns(const Image& shot, const Rect& area);
    // The band of a three-line message in the middle of the view, and one as large above it.
    extern const Rect kMessageBand;
    extern const Rect kAboveMessage;
    // A message is up: many text strokes in its band, far more than on the wall above it.
    bool MessageShown(const Image& shot);
    // The console is down over the top of the view: its dark blue, where the level shows warm walls
    // and grey ceilings.
    bool ConsoleDown(const Image& shot);
}
