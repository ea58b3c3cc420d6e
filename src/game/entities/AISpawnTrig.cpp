/*
 * Asks g_AIHandler for the group once; the first touch disarms even without a handler.
 */
#include "entities/AISpawnTrig.h"

#include "ai/AIHandler.h"
#include "core/GameGlobals.h"

void AISpawnTrig::OnTouch(Entity*)
{
    if (!m_armed)
        return;
    m_armed = false;
    if (g_AIHandler)
        g_AIHandler->SpawnGroup(m_group);
}
