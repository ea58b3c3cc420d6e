// Owns every entity of the running level and the particle systems that level objects and combat
// effects leave to it. Builds the entities from the level's entity text, one spawn operation per
// class name, and steps them once per game step.
#pragma once

#include "Singleton.h"

#include "platform/String.h"
#include "platform/d3dx9math.h"

#include <map>
#include <vector>

class Entity;
class Player;
namespace Vandrel
{
    class EntParser;
    struct IParticleSystem;
}

class EntityHandler : public Singleton<EntityHandler>
{
public:
    EntityHandler();
    ~EntityHandler();

    // Walks the entity text block by block; unknown classes are reported on the error stream.
    void ParseEntities(const char* entities);

    void AddEntity(Entity* entity);
    // Unregisters the entity from the physics world, deletes it and drops it from the list.
    void RemoveEntity(Entity* entity);
    // Deletes every entity and every particle system. Nothing may follow or steer the deleted
    // player afterwards: the player, the camera's target and the game input's handler are cleared.
    void DestroyAllEntities();
    // Every entity, then the combat effects, then every particle system.
    void UpdateEntities(float dt);

    // The handler steps the system and deletes it at the next level load.
    void AddParticleSystem(Vandrel::IParticleSystem* system);
    // Deletes the first equal entry.
    void RemoveParticleSystem(Vandrel::IParticleSystem* system);

    // A random id in [lo, hi) that no listed entity's model has; -1 when the range is full.
    int AllocateModelId(int lo, int hi) const;
    // The first listed entity whose model has this id, or null.
    Entity* FindEntityById(int id) const;

    const std::vector<Entity*>& GetEntities() const { return m_entities; }
    const std::vector<Vandrel::IParticleSystem*>& GetParticleSystems() const { return m_particleSystems; }
    // The player made by the last "info_player_start", null when there is none.
    Player* GetPlayer() const { return m_player; }
    // The same player as an entity.
    Entity* GetPlayerEntity() const;

    // The player's model.
    static constexpr const char* kPlayerModel = "mainfem";
    // Height by which the player start is raised above its "origin".
    static constexpr float kPlayerStartLift = 32.0f;

private:
    typedef void (EntityHandler::*SpawnOperation)(String className, Vandrel::EntParser& reader);

    void SpawnPlayerStart(String className, Vandrel::EntParser& reader);
    void SpawnSpawnNode(String className, Vandrel::EntParser& reader);
    void SpawnPathNode(String className, Vandrel::EntParser& reader);
    void SpawnPathVolume(String className, Vandrel::EntParser& reader);
    void SpawnAmbientSound(String className, Vandrel::EntParser& reader);
    void SpawnPlaceable(String className, Vandrel::EntParser& reader);
    void SpawnPlat(String className, Vandrel::EntParser& reader);
    void SpawnDoor(String className, Vandrel::EntParser& reader);
    void SpawnPiston(String className, Vandrel::EntParser& reader);
    void SpawnDoorTrigger(String className, Vandrel::EntParser& reader);
    void SpawnTractorBeam(String className, Vandrel::EntParser& reader);
    void SpawnAISpawnTrigger(String className, Vandrel::EntParser& reader);
    void SpawnEol(String className, Vandrel::EntParser& reader);
    void SpawnText(String className, Vandrel::EntParser& reader);

    // The block's "model" when it names a brush model of the level ("*N", N from 1); else the
    // block is reported and false returned.
    bool ReadBrushModel(const String& className, Vandrel::EntParser& reader, String* model) const;

    // Adds the entity to the list and registers it with the physics world.
    void Register(Entity* entity);
    // An id from [lo, hi) for an entity of className; -1 (reported) when the range is full.
    int AllocateFor(const String& className, int lo, int hi) const;

    std::map<String, SpawnOperation> m_spawnTable;
    std::vector<Entity*> m_entities;
    std::vector<Vandrel::IParticleSystem*> m_particleSystems;
    Player* m_player = nullptr;
};
