// The level objects' reach into the parts of the game built beside them (the player, the AI
// handler and its fighters, the combat store). Each part fills its entries when it is created and
// clears them when it goes; an entry left null is skipped by its callers.
#pragma once

#include "physics/MoveState.h"

#include "platform/d3dx9math.h"

class Entity;
class Player;
struct GameInputHandler;
namespace Vandrel
{
    class EntParser;
}

// The three faces of a new player.
struct PlayerSpawn
{
    Player* player = nullptr;
    Entity* entity = nullptr;
    GameInputHandler* input = nullptr;
};

struct LevelHooks
{
    // A new Player on the model "mainfem" with this id, position and facing (radians).
    PlayerSpawn (*makePlayer)(int id, const D3DXVECTOR3& position, float angle) = nullptr;
    // The "spawnnode" blocks of the entity text (the AI handler reads them).
    void (*readSpawnNode)(Vandrel::EntParser& reader) = nullptr;
    // The move state of a character; null for every other entity.
    MoveState* (*moveStateOf)(Entity* entity) = nullptr;
    // The combat store's effects, stepped after the entities.
    void (*updateCombatEffects)(float dt) = nullptr;
    // Offers the triggers to the entity when it is an AI fighter (every 0.07 s of its cooldown,
    // through TriggerSystem::Offer with Trigger::Reaches); false for every other entity.
    bool (*offerTriggers)(Entity* entity, float dt) = nullptr;
};

extern LevelHooks g_LevelHooks;

// The entity as a character: its move state, or null when it is none.
inline MoveState* CharacterMoveState(Entity* entity)
{
    return g_LevelHooks.moveStateOf && entity ? g_LevelHooks.moveStateOf(entity) : nullptr;
}
