/*
 * Reacts to the player alone and shows the text for FLT_MAX seconds, in effect without end.
 */
#include "entities/Eol.h"

#include "core/Game.h"
#include "core/GameGlobals.h"
#include "entities/EntityHandler.h"

#include <cfloat>

void Eol::OnTouch(Entity* other)
{
    if (other && g_EntityHandler && other == g_EntityHandler->GetPlayerEntity() && g_GameInstance)
        g_GameInstance->ShowMessage(kText, FLT_MAX);
}
