/*
 * Sets the player up from its profile and move list, then turns completed motions into attacks.
 * Attack ids move from the locked to the unlocked list, and the combo machine learns each one on
 * the way. In a step the character is updated first, then the combo's clock, and last the queue of
 * motions is tried against the combo machine.
 */
#include "combat/Player.h"

#include "combat/CharacterProfiles.h"
#include "combat/CommandMotion.h"
#include "core/GameGlobals.h"
#include "menus/Account.h"
#include "menus/AccountManager.h"
#include "menus/MenuManager.h"

#include <cassert>
#include <iterator>

Player::Player(String modelName, int id, const D3DXVECTOR3* origin, float angle)
    : Character(modelName, id, origin, angle), m_xpSpent(0)
{
    const CharacterProfileData* profile =
        g_CharacterProfiles ? g_CharacterProfiles->Find(CharacterProfiles::kPlayerType) : nullptr;
    assert(profile && "cpd");
    if (profile)
        ApplyProfile(*profile);
    // Every attack starts locked, since UnlockAttack finds an id only in this list; the starting
    // moves are taken out of it afterwards.
    for (int attack = 0; attack < ATK_Count; ++attack)
        m_locked.push_back(AttackId(attack));
    for (int attack : StartingMoves())
        UnlockAttack(AttackId(attack));
}

std::vector<int> Player::StartingMoves()
{
    // A level started from the console or the command line may come before any account.
    const Account* account = g_MenuManager ? g_MenuManager->GetCurrentAccount() : nullptr;
    return account ? account->m_moves : std::vector<int>(std::begin(kStartingMoves), std::end(kStartingMoves));
}

void Player::UnlockAttack(AttackId id)
{
    // Returning straight after the erase matters, as the iterator is no longer valid then. A
    // second unlock of the same id finds nothing, so the combo machine is not given the attack
    // twice.
    for (auto it = m_locked.begin(); it != m_locked.end(); ++it)
        if (*it == id)
        {
            m_combo.AddAttack(id);
            m_unlocked.push_back(id);
            m_locked.erase(it);
            return;
        }
}

float Player::GetAvailableXP() const
{
    // Spending leaves the earned total alone and is subtracted here: 500 earned and 120 spent give
    // 380.
    return static_cast<float>(m_stats.m_xp - static_cast<unsigned>(m_xpSpent));
}

HudStats Player::GetHudStats() const
{
    HudStats hud{};
    hud.hitPoints = static_cast<float>(m_stats.m_hitPoints);
    hud.maxHitPoints = static_cast<float>(m_stats.m_maxHitPoints);
    hud.energy = static_cast<float>(m_stats.m_energy);
    hud.maxEnergy = static_cast<float>(m_stats.m_maxEnergy);
    hud.lastVictim = m_stats.m_lastVictim;
    if (hud.lastVictim)
    {
        hud.victimHitPoints = static_cast<float>(hud.lastVictim->GetHitPoints());
        hud.victimMaxHitPoints = static_cast<float>(hud.lastVictim->GetMaxHitPoints());
    }
    hud.attackClock = m_stats.m_attackClock;
    hud.lastHitTime = m_stats.m_lastHitTime;
    return hud;
}

void Player::Update(float dt)
{
    Character::Update(dt);
    m_combo.AddTime(dt);
    // A combo that has run out is reset before the motions are tried, so they are judged from the
    // reset state.
    if (m_combo.IsComboOver())
        m_combo.Reset();
    // At most one attack a step: the best completed motion the combo machine accepts.
    while (g_CompletedMotions && !g_CompletedMotions->empty())
    {
        const AttackId attack = TopCompletedAttack();
        if (m_combo.TryTransition(attack))
        {
            StartAttack(attack);
            // The rest is dropped so that it cannot start an attack in a later step. With
            // priorities 5, 3 and 1 queued and 5 refused, 3 starts and 1 is discarded.
            while (!g_CompletedMotions->empty())
                PopCompletedMotion();
            return;
        }
        PopCompletedMotion();
    }
}
