// The character the user controls: made from the player's character type, with the current
// account's moves unlocked; each step its best completed special-move input becomes an attack.
#pragma once

#include "combat/Character.h"
#include "core/Hud.h"

#include <list>
#include <vector>

class Player : public Character
{
public:
    Player(String modelName, int id, const D3DXVECTOR3* origin, float angle);

    void Update(float dt) override;
    void OnTouch(Entity* other) override {}

    // Makes a locked attack usable; an attack that is not locked changes nothing.
    void UnlockAttack(AttackId id);
    void SpendXP(int cost) { m_xpSpent += cost; }
    float GetAvailableXP() const;
    const std::list<AttackId>& GetUnlockedAttacks() const { return m_unlocked; }
    const std::list<AttackId>& GetLockedAttacks() const { return m_locked; }
    // The numbers the HUD shows.
    HudStats GetHudStats() const;

private:
    // The current account's move list, or a new account's when there is none yet.
    static std::vector<int> StartingMoves();

    int m_xpSpent;
    std::list<AttackId> m_unlocked;
    std::list<AttackId> m_locked;
};
