// The level end ("eol"): the player touching it sees the closing text, at every touch.
#pragma once

#include "entities/TriggerVolume.h"

class Eol : public TriggerVolume
{
public:
    static constexpr const char* kText =
        "THANKS FOR PLAYING THE KORRATH QOF DEMO\nSelect \"New Game\" again from the menu to\nrestart the level.";

    Eol(String model, int id) : TriggerVolume(model, id) {}
    void OnTouch(Entity* other) override;
};
