/*
 * Routes player creation and move-state lookup through two function pointers in g_LevelHooks,
 * which are null again after removal.
 */
#include "combat/CharacterHooks.h"

#include "combat/Player.h"
#include "core/TrackedNew.h"
#include "entities/LevelHooks.h"

namespace
{
    PlayerSpawn MakePlayer(int id, const D3DXVECTOR3& position, float angle)
    {
        Player* player = TRACKED_NEW Player("mainfem", id, &position, angle);
        return PlayerSpawn{player, player, player};
    }

    MoveState* MoveStateOf(Entity* entity)
    {
        // A null entity and one that is not a Character both end as null, since dynamic_cast
        // yields null for either.
        Character* character = dynamic_cast<Character*>(entity);
        return character ? character->GetMoveStateSlot() : nullptr;
    }
}

void InstallCharacterHooks()
{
    g_LevelHooks.makePlayer = &MakePlayer;
    g_LevelHooks.moveStateOf = &MoveStateOf;
}

void RemoveCharacterHooks()
{
    g_LevelHooks.makePlayer = nullptr;
    g_LevelHooks.moveStateOf = nullptr;
}
