// One of the four player account slots, held in memory for the run.
#pragma once

#include "platform/String.h"

#include <vector>

struct AccountRect
{
    int left, top, right, bottom;

    // Borders included.
    bool Contains(int x, int y) const { return left <= x && x <= right && top <= y && y <= bottom; }
};

struct Account
{
    // An unused slot.
    static constexpr int kUnused = -1;

    String m_name;
    int m_level = kUnused;
    int m_hitPoints = 1000;
    int m_energy = 500;
    int m_xp = 0;
    // The attacks the player starts with.
    std::vector<int> m_moves;
    // The slot's click area on screen.
    AccountRect loc_clickable{0, 0, 0, 0};

    bool IsUsed() const { return m_level != kUnused; }
};
