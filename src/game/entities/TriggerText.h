// A tutorial text volume ("text"): the player touching it sees its text until another replaces it,
// once per level.
#pragma once

#include "entities/TriggerVolume.h"

class TriggerText : public TriggerVolume
{
public:
    TriggerText(String model, int textIndex, int id);
    void OnTouch(Entity* other) override;
    void ShowText();

    // The text of an index (1 to 5; any other gives the default).
    static const char* TextFor(int index);
    bool IsShown() const { return m_shown; }

private:
    int m_textIndex;
    bool m_shown = false;
};
