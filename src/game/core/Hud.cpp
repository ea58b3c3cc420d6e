/*
 * Turns the combat figures in HudStats into cropped bar pictures. The constructor fetches the
 * sprites from the engine, Layout sets the opponent panel's x from the screen width, and Draw does
 * the rest from the values it is given. Each bar goes down in the same order: backing, cropped
 * bar, then the frame on top. Draw also sets or clears m_opponent, so GetOpponent answers for the
 * last Draw.
 */
#include "core/Hud.h"

#include "core/GameGlobals.h"

#include "interface/ISprite.h"
#include "platform/d3d9types.h"

#include <algorithm>

namespace
{
    const D3DCOLOR kOpaqueWhite = D3DCOLOR_ARGB(255, 255, 255, 255);

    // A share of a maximum; a character data file may give a maximum of 0.
    float Share(float value, float maximum)
    {
        return maximum > 0.0f ? std::clamp(value / maximum, 0.0f, 1.0f) : 0.0f;
    }
}

Hud::Hud() : m_opponent(nullptr)
{
    m_font = g_Engine->GetFont("arialbd");
    m_hurt = g_Engine->GetSprite("hud_global_hurt");
    m_life = g_Engine->GetSprite("life");
    m_player = Panel{D3DXVECTOR2(0, 0), g_Engine->GetSprite("bar")};
    m_energyFrame = g_Engine->GetSprite("hud_energy_frame");
    m_energyBar = g_Engine->GetSprite("hud_energy_bar");
    m_backing = g_Engine->GetSprite("hud_bar_backing");
    m_opponentPanel = Panel{D3DXVECTOR2(0, 0), g_Engine->GetSprite("bar")};
}

void Hud::Layout(unsigned screenWidth)
{
    m_opponent = nullptr;
    m_opponentPanel.position = D3DXVECTOR2(static_cast<float>(screenWidth) - kOpponentPanelInset, 0.0f);
}

void Hud::DrawBacking(const D3DXVECTOR2& position, Vandrel::ISprite* bar, int rows, unsigned colour)
{
    const RECT extent{0, 0, static_cast<LONG>(bar->GetWidth()), rows};
    m_backing->Draw(&position, &extent, nullptr, nullptr, 0, colour);
}

void Hud::DrawLife(const Panel& panel, float share, unsigned colour)
{
    DrawBacking(D3DXVECTOR2(panel.position.x, 0.0f), m_life, kLifeBottomRow, colour);
    // The picture slides down by the lost part and loses as many rows at its bottom. For a share
    // of 0.5, 72 rows are lost: rows 0 to 115 are drawn from y 72.5, so the lower edge stays
    // within a row of 187.
    const int lost = static_cast<int>((1.0f - share) * kBarTravel);
    const D3DXVECTOR2 position(panel.position.x, kBarTravel - share * kBarTravel);
    const RECT source{0, 0, static_cast<LONG>(m_life->GetWidth()), kLifeBottomRow - lost};
    m_life->Draw(&position, &source, nullptr, nullptr, 0, colour);
}

void Hud::Draw(const HudStats& player)
{
    DrawLife(m_player, Share(player.hitPoints, player.maxHitPoints), kOpaqueWhite);

    const D3DXVECTOR2 frame(m_player.position.x + m_player.frame->GetWidth(), m_player.position.y + 8.0f);
    const float energy = Share(player.energy, player.maxEnergy);
    const int height = static_cast<int>(m_energyBar->GetHeight());
    // Energy is cut from the top instead. With a height of 100 and a share of 0.25, top is 75:
    // rows 75 to 100 are drawn 75 lower, so the picture itself does not move.
    const int top = height - static_cast<int>(height * energy);
    DrawBacking(D3DXVECTOR2(frame.x + 8.0f, frame.y + 30.0f), m_energyBar, height, kOpaqueWhite);
    const D3DXVECTOR2 bar(frame.x + 8.0f, frame.y + 30.0f + top);
    const RECT source{0, top, static_cast<LONG>(m_energyBar->GetWidth()), height};
    m_energyBar->Draw(&bar, &source, nullptr, nullptr, 0, kOpaqueWhite);

    m_player.frame->Draw(&m_player.position, nullptr, nullptr, nullptr, 0, kOpaqueWhite);
    m_energyFrame->Draw(&frame, nullptr, nullptr, nullptr, 0, kOpaqueWhite);

    if (!player.lastVictim || player.victimHitPoints <= 0.0f)
    {
        m_opponent = nullptr;
        return;
    }
    m_opponent = player.lastVictim;
    // The floor of 0 keeps the alpha below from passing 255 when the hit time lies ahead of the
    // clock.
    const float elapsed = std::max(player.attackClock - player.lastHitTime, 0.0f);
    // Only the drawing stops here; m_opponent stays set after the bar has faded.
    if (elapsed >= kFadeTime)
        return;
    // Halfway, at 1.5 seconds, the alpha is 127.
    const D3DCOLOR colour = D3DCOLOR_ARGB(static_cast<int>((1.0f - elapsed / kFadeTime) * 255.0f), 255, 255, 255);
    DrawLife(m_opponentPanel, Share(player.victimHitPoints, player.victimMaxHitPoints), colour);
    m_opponentPanel.frame->Draw(&m_opponentPanel.position, nullptr, nullptr, nullptr, 0, colour);
}
