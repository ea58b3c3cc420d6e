// Steps the command-motion trackers on every change of the player's input mask and keeps every
// mask seen, which the console function "DisplayInputBuffer" prints in keypad notation.
#pragma once

#include "combat/CommandMotion.h"

#include <list>
#include <vector>

namespace Vandrel
{
    struct IConsoleFunc;
}

class CommandMotionManager
{
public:
    // One tracker for each attack 1 to 23; registers "DisplayInputBuffer".
    CommandMotionManager();
    // Deletes the trackers, takes "DisplayInputBuffer" back from the console and deletes it.
    ~CommandMotionManager();
    CommandMotionManager(const CommandMotionManager&) = delete;
    CommandMotionManager& operator=(const CommandMotionManager&) = delete;

    // The game input's mask changed, elapsed seconds after its previous change.
    void Update(float elapsed);
    void Update(InputFlags mask, float elapsed);
    // Prints the buffered masks ("8" up ... "5" neutral, "P", "K", a blank after each) and
    // empties the buffer.
    void DisplayInputBuffer();

    const std::list<CommandMotion*>& GetTrackers() const { return m_trackers; }
    const std::vector<InputFlags>& GetInputBuffer() const { return m_inputBuffer; }

private:
    std::list<CommandMotion*> m_trackers;
    std::vector<InputFlags> m_inputBuffer;
    // Owned by the console while registered; the console hands it back on removal.
    Vandrel::IConsoleFunc* m_displayFunction = nullptr;
};

// Made by Game::Init after the motion templates, null before and after.
extern CommandMotionManager* g_CommandMotionManager;
