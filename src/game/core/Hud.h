// The heads-up display over the running level: the player's life and energy bars in the top-left
// corner and, for three seconds after each hit, the life bar of the character the player last hit
// in the top-right corner, fading out. A dark backing under each bar fills its frame's window where
// the bar is lost, so the scene does not show through there.
#pragma once

#include "platform/d3dx9math.h"

class Character;
namespace Vandrel
{
    struct IFont;
    struct ISprite;
}

// What the HUD shows of the player's combat statistics.
struct HudStats
{
    float hitPoints, maxHitPoints;
    float energy, maxEnergy;
    Character* lastVictim;   // none: no opponent bar
    float victimHitPoints, victimMaxHitPoints;
    float attackClock, lastHitTime;   // seconds
};

class Hud
{
public:
    Hud();

    void Update(float dt) {}
    // Places the opponent's panel at the right edge and forgets the opponent.
    void Layout(unsigned screenWidth);
    void Draw(const HudStats& player);
    Character* GetOpponent() const { return m_opponent; }

    static constexpr float kBarTravel = 145.0f;
    static constexpr int kLifeBottomRow = 187;
    static constexpr float kOpponentPanelInset = 120.0f;
    static constexpr float kFadeTime = 3.0f;

private:
    struct Panel
    {
        D3DXVECTOR2 position;
        Vandrel::ISprite* frame;
    };
    // The dark backing over the extent of a full bar: its picture's width and that many rows.
    void DrawBacking(const D3DXVECTOR2& position, Vandrel::ISprite* bar, int rows, unsigned colour);
    // The life picture for a share of life, keeping its lower edge as rows go from the top.
    void DrawLife(const Panel& panel, float share, unsigned colour);

    Panel m_player;
    Panel m_opponentPanel;
    Vandrel::IFont* m_font;
    Vandrel::ISprite* m_hurt;
    Vandrel::ISprite* m_life;
    Vandrel::ISprite* m_energyFrame;
    Vandrel::ISprite* m_energyBar;
    Vandrel::ISprite* m_backing;
    Character* m_opponent;
};
