// The menus' layout in screen pixels, and the purchase screen's category tabs. The game, the
// picture generator (tools/contentgen/menulayout.py reads this file) and the tests take them from
// here, so what a picture shows and where the game writes into it and takes its clicks agree.
// Keep each entry on one line in one of the forms below: the generator reads no other.
#pragma once

namespace MenuLayout
{
    // A control placed by index n on its page stands at (kIndexedX, n x kIndexedRowStep + kIndexedY).
    constexpr int kIndexedX = 368;
    constexpr int kIndexedRowStep = 75;
    constexpr int kIndexedY = 50;

    // A slider, from its top-left corner: left arrow, gap, bar, gap, right arrow.
    constexpr int kSliderWidth = 248;
    constexpr int kSliderHeight = 53;
    constexpr int kSliderGap = 12;
    // The arrows are drawn this far below the slider's top, the knob this far right of its place
    // and below the top.
    constexpr int kSliderArrowDrop = 11;
    constexpr int kSliderKnobX = 10;
    constexpr int kSliderKnobDrop = 15;
    // The value's text box, right of the right arrow's left edge; the value's text, right of the
    // slider's right edge and below its top.
    constexpr int kSliderTextBoxX = 50;
    constexpr int kSliderValueX = 40;
    constexpr int kSliderValueY = 18;

    // The key binder: a row per action, each with two binding boxes. A box takes the clicks on
    // the whole of its picture, borders included.
    constexpr int kBinderRowStep = 50;
    constexpr int kBinderRowHeight = 40;
    constexpr int kBinderNameY = 12;
    constexpr int kBinderColumnX[2] = {250, 375};
    constexpr int kBindingBoxWidth = 116;
    constexpr int kBindingBoxHeight = 40;
    // A binding's key name, right of and below its box's top-left corner.
    constexpr int kBindingNameInset = 15;

    // The purchase screen's category tabs in category order: the word in each tab's picture names
    // ("pics/upgrade_" + word + state) and the name of its page, which the tab's picture shows.
    constexpr const char* kUpgradeTabWords[6] = {"punch", "kick", "move", "z", "yes", "health"};
    constexpr const char* kUpgradePageNames[6] = {"Punch", "Kick", "Moves", "Specials", "Throws", "Health"};
}
