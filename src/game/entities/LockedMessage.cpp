/*
 * Stays silent for null, for anyone but the player, and while no game instance exists.
 */
#include "entities/LockedMessage.h"

#include "core/Game.h"
#include "core/GameGlobals.h"
#include "entities/EntityHandler.h"

void TellPlayerLocked(Entity* other)
{
    if (other && g_EntityHandler && other == g_EntityHandler->GetPlayerEntity() && g_GameInstance)
        g_GameInstance->ShowMessage("DEFEAT THE ENEMIES TO UNLOCK", 2.0f);
}
