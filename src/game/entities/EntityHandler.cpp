/*
 * Turns entity text into live objects and owns them until they are removed or the level is torn
 * down. ParseEntities picks a spawn method by class name; for brush entities that method reads the
 * keys, checks the model, gets a free id and passes the new object to Register. Decorations go
 * into the list alone, and some classes make no entity but hand their block to another system. The
 * list is also the record of which ids are taken, so each entity has to be added before the next
 * id is requested.
 */
#include "entities/EntityHandler.h"

#include "ai/AIHandler.h"
#include "combat/CharacterProfiles.h"
#include "combat/CombatActionStorage.h"
#include "combat/Player.h"
#include "core/Camera.h"
#include "core/GameGlobals.h"
#include "core/GameInput.h"
#include "core/TrackedNew.h"
#include "entities/AISpawnTrig.h"
#include "entities/Door.h"
#include "entities/DoorTrigger.h"
#include "entities/Elevator.h"
#include "entities/Entity.h"
#include "entities/Eol.h"
#include "entities/ModelIds.h"
#include "entities/Piston.h"
#include "entities/Placeable.h"
#include "entities/SetPosCommand.h"
#include "entities/TractorBeam.h"
#include "entities/TriggerText.h"
#include "entities/TriggerSystem.h"
#include "paths/PathManager.h"
#include "physics/PhysicsWorld.h"

#include "EntParser.h"
#include "interface/IParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <strings.h>

namespace
{
    // The square of this, 1e38, is still below the largest float (about 3.4e38), so squaring it
    // does not overflow.
    constexpr float kPlayerTriggerRadius = 1e19f;
}

EntityHandler::EntityHandler()
{
    // Keys are matched exactly, including case. A new class needs its spawn method entered here,
    // or its blocks are reported as unrecognized.
    m_spawnTable["info_player_start"] = &EntityHandler::SpawnPlayerStart;
    m_spawnTable["spawnnode"] = &EntityHandler::SpawnSpawnNode;
    m_spawnTable["pathnode"] = &EntityHandler::SpawnPathNode;
    m_spawnTable["pathvolume"] = &EntityHandler::SpawnPathVolume;
    m_spawnTable["ambientsound"] = &EntityHandler::SpawnAmbientSound;
    m_spawnTable["func_plat"] = &EntityHandler::SpawnPlat;
    m_spawnTable["func_door"] = &EntityHandler::SpawnDoor;
    m_spawnTable["func_piston"] = &EntityHandler::SpawnPiston;
    m_spawnTable["doortrigger"] = &EntityHandler::SpawnDoorTrigger;
    m_spawnTable["trigger_tractorbeam"] = &EntityHandler::SpawnTractorBeam;
    m_spawnTable["spawnaitrigger"] = &EntityHandler::SpawnAISpawnTrigger;
    m_spawnTable["eol"] = &EntityHandler::SpawnEol;
    m_spawnTable["text"] = &EntityHandler::SpawnText;
    if (g_Engine)
        g_Engine->AddConsoleFunction(SetPosCommand::kName, TRACKED_NEW SetPosCommand());
}

EntityHandler::~EntityHandler()
{
    DestroyAllEntities();
}

void EntityHandler::ParseEntities(const char* entities)
{
    Vandrel::EntParser reader(entities);
    // The very first character must be the opening brace; text with leading white space yields no
    // entities.
    if (!entities || entities[0] != '{')
        return;
    do
    {
        String className;
        reader.GetValue(&className, "classname", String());
        // In a do-while loop, continue jumps to the condition, so NextEntity still advances past
        // the skipped block.
        if (className == "light" || className == "worldspawn")
            continue;
        // The table is searched before the prefix is tried. The prefix ignores case, so "KRP_lamp"
        // and "krp_lamp" both become placeables.
        const auto found = m_spawnTable.find(className);
        if (found != m_spawnTable.end())
            (this->*found->second)(className, reader);
        else if (className.GetLength() >= 4 && strncasecmp(className.GetString(), "krp_", 4) == 0)
            SpawnPlaceable(className, reader);
        else
            std::cerr << "Unrecognized entity: " << className << std::endl;
    } while (reader.NextEntity());
}

// The list takes ownership: the entity is deleted by RemoveEntity or DestroyAllEntities. The
// physics world is not told, which is what Register adds.
void EntityHandler::AddEntity(Entity* entity)
{
    m_entities.push_back(entity);
}

void EntityHandler::Register(Entity* entity)
{
    AddEntity(entity);
    if (g_PhysicsWorld)
        g_PhysicsWorld->AddEntity(entity);
}

void EntityHandler::RemoveEntity(Entity* entity)
{
    // An entity that is not listed is left untouched, neither unregistered nor deleted.
    const auto found = std::find(m_entities.begin(), m_entities.end(), entity);
    if (found == m_entities.end())
        return;
    if (g_PhysicsWorld)
        g_PhysicsWorld->RemoveEntity(entity);
    // Must come before the delete, or GetPlayer would go on returning a dead player.
    if (entity == GetPlayerEntity())
        m_player = nullptr;
    // Erased before the delete, so the destructor does not find its own entity in the list.
    m_entities.erase(found);
    delete entity;
}

void EntityHandler::DestroyAllEntities()
{
    if (m_player)
    {
        // The player's model is read here, so this has to run while the player is still alive. A
        // camera following some other model stays attached.
        if (g_Camera && g_Camera->GetTargetModel() == m_player->GetModel())
            g_Camera->Detach();
        if (g_GameInput)
            g_GameInput->SetHandler(nullptr);
    }
    m_player = nullptr;
    // Taken out first: a destructor may look at the list.
    std::vector<Entity*> entities;
    entities.swap(m_entities);
    for (Entity* entity : entities)
        delete entity;
    std::vector<Vandrel::IParticleSystem*> systems;
    // Emptied before deleting, as with the entities, so that no dying system is still listed.
    systems.swap(m_particleSystems);
    for (Vandrel::IParticleSystem* system : systems)
        delete system;
}

void EntityHandler::UpdateEntities(float dt)
{
    // By index: an update may add entities.
    for (size_t i = 0; i < m_entities.size(); ++i)
        m_entities[i]->Update(dt);
    if (g_CombatActionStorage)
        g_CombatActionStorage->Update(dt);
    // Stepped last, so a system added by an entity or a combat effect during this step gets its
    // first update in the same step.
    for (size_t i = 0; i < m_particleSystems.size(); ++i)
        m_particleSystems[i]->Update(dt);
}

void EntityHandler::AddParticleSystem(Vandrel::IParticleSystem* system)
{
    // Null is dropped here, which lets the update loop call each entry without a check.
    if (system)
        m_particleSystems.push_back(system);
}

void EntityHandler::RemoveParticleSystem(Vandrel::IParticleSystem* system)
{
    // A system that is not in the list is not deleted; it remains its owner's concern.
    const auto found = std::find(m_particleSystems.begin(), m_particleSystems.end(), system);
    if (found == m_particleSystems.end())
        return;
    m_particleSystems.erase(found);
    delete system;
}

int EntityHandler::AllocateModelId(int lo, int hi) const
{
    // The leading :: is required, because the member of the same name hides the free function. The
    // id is not reserved: it counts as taken only once an entity whose model has it is in the
    // list.
    return ::AllocateModelId(lo, hi, m_entities);
}

Entity* EntityHandler::GetPlayerEntity() const
{
    // Defined here because converting to Entity* needs the full Player type, which the header only
    // forward-declares.
    return m_player;
}

Entity* EntityHandler::FindEntityById(int id) const
{
    // A linear search in list order. Placeables are all created with the id kDecoration, so
    // looking for that id finds just the first of them.
    for (Entity* entity : m_entities)
        if (entity->GetModel() && entity->GetModel()->GetId() == id)
            return entity;
    return nullptr;
}

int EntityHandler::AllocateFor(const String& className, int lo, int hi) const
{
    const int id = AllocateModelId(lo, hi);
    // hi is exclusive, so the message names hi - 1 as the last id: for 10 and 20 it says "from 10
    // to 19".
    if (id == ModelIds::kNone)
        std::cerr << "WARNING: " << className << ": every model id from " << lo << " to " << hi - 1
                  << " is taken; the entity is skipped." << std::endl;
    return id;
}

void EntityHandler::SpawnPlayerStart(String className, Vandrel::EntParser& reader)
{
    D3DXVECTOR3 origin;
    float degrees;
    reader.GetValue(&origin, "origin", D3DXVECTOR3(0, 0, 0));
    reader.GetValue(&degrees, "angle", 0.0f);
    // Raised before either use, so the camera and the player both start from the lifted point; an
    // origin with z 0 becomes 32.
    origin.z += kPlayerStartLift;
    // The key is in degrees and the code below works in radians: 90 becomes about 1.571, which
    // faces along +y.
    const float angle = D3DXToRadian(degrees);

    // The camera is aimed before the checks that can give up on the player, so the level has a
    // starting view even without one.
    if (g_Camera)
    {
        g_Camera->SetPerspective(float(M_PI) / 4, 1.0f, 4.0f, 6000.0f);
        const D3DXVECTOR3 facing(std::cos(angle), std::sin(angle), 0);
        g_Camera->LookAt(origin, origin + facing, D3DXVECTOR3(0, 0, 1));
    }
    // The player takes its statistics and movement from its character profile.
    if (!g_CharacterProfiles || !g_CharacterProfiles->Find(CharacterProfiles::kPlayerType))
    {
        std::cerr << "WARNING: " << className << ": no player can be made; the entity is skipped." << std::endl;
        return;
    }
    const int id = AllocateFor(className, ModelIds::kCharacterFirst, ModelIds::kCharacterEnd);
    if (id == ModelIds::kNone)
        return;
    Player* player = TRACKED_NEW Player(kPlayerModel, id, &origin, angle);
    // Set before the player is registered. A later player start replaces this pointer, while the
    // earlier player stays in the list and is still updated.
    m_player = player;
    Register(player);
    if (g_GameInput)
        g_GameInput->SetHandler(player);
    if (g_Camera)
        g_Camera->Attach(player->GetModel());
    // The trigger carries the player's own model id as its source, and is posted last because it
    // needs the finished model's position.
    if (g_TriggerSystem)
        g_TriggerSystem->AddTrigger(TRIG_Player, TriggerSystem::kKey, id, player->GetModel()->GetPosition(),
                                    kPlayerTriggerRadius, Trigger::kPermanent, true, "player");
}

void EntityHandler::SpawnSpawnNode(String, Vandrel::EntParser& reader)
{
    // Without an AI handler the block is passed over silently.
    if (g_AIHandler)
        g_AIHandler->ReadSpawnNode(reader);
}

// Deliberately empty: being in the table keeps "pathnode" blocks from being reported as
// unrecognized.
void EntityHandler::SpawnPathNode(String, Vandrel::EntParser&)
{
}

void EntityHandler::SpawnPathVolume(String, Vandrel::EntParser& reader)
{
    // The block is read only while a path manager is current, otherwise it is ignored.
    if (PathManager* paths = PathManager::Current())
        paths->ReadPathVolume(reader);
}

void EntityHandler::SpawnAmbientSound(String, Vandrel::EntParser& reader)
{
    String path;
    D3DXVECTOR3 origin;
    // The single space stands for a missing key and is tested below, before anything is loaded. No
    // entity is made, so the sound is not in the list.
    reader.GetValue(&path, "soundpath", String(" "));
    reader.GetValue(&origin, "origin", D3DXVECTOR3(0, 0, 0));
    if (path == " ")
        return;
    const int sound = g_Engine->LoadSound(path, false, false);
    g_Engine->PlaySoundAt(sound, 100, origin.x, origin.y, origin.z);
}

void EntityHandler::SpawnPlaceable(String, Vandrel::EntParser& reader)
{
    D3DXVECTOR3 origin;
    String name;
    float degrees;
    reader.GetValue(&origin, "origin", D3DXVECTOR3(0, 0, 0));
    reader.GetValue(&name, "nam", String("mainfem"));
    reader.GetValue(&degrees, "angle", 0.0f);
    // Uses AddEntity, not Register, so the physics world never learns of it here. The shared id
    // means that decorations take nothing from the id ranges, however many a level has.
    AddEntity(TRACKED_NEW Placeable(name, ModelIds::kDecoration, &origin, D3DXToRadian(degrees)));
}

bool EntityHandler::ReadBrushModel(const String& className, Vandrel::EntParser& reader, String* model) const
{
    // The default "*-1" parses to -1 and fails the test below, so a missing key is reported like a
    // bad one.
    reader.GetValue(model, "model", String("*-1"));
    char* end = nullptr;
    const long number = model->GetLength() >= 2 && (*model)[0] == '*' ? std::strtol(model->GetString() + 1, &end, 10) : 0;
    // The end check demands that the number fill the rest of the name: "*3" passes when the level
    // has such a model, while "*3x" and "3" are refused. The plane query is made with null buffers
    // because only its count matters.
    if (number >= 1 && end && *end == '\0' &&
        g_Engine->GetBrushModelPlanes(int(number), nullptr, 0, nullptr, nullptr, nullptr) > 0)
        return true;
    std::cerr << "WARNING: " << className << ": \"" << *model
              << "\" is not a brush model of this level; the entity is skipped." << std::endl;
    return false;
}

void EntityHandler::SpawnPlat(String className, Vandrel::EntParser& reader)
{
    String model;
    float height, speed;
    char group;
    reader.GetValue(&height, "height", 0.0f);
    reader.GetValue(&speed, "speed", 50.0f);
    // A blank is the group of platforms without the key; SetLocked compares it like any other
    // letter.
    reader.GetValue(&group, "group", ' ');
    if (!ReadBrushModel(className, reader, &model))
        return;
    // The model is checked first, so a bad block costs no id search. Platforms, doors and pistons
    // share this one range.
    const int id = AllocateFor(className, ModelIds::kMoverFirst, ModelIds::kMoverEnd);
    if (id != ModelIds::kNone)
        Register(TRACKED_NEW Elevator(model, id, height, speed, group));
}

void EntityHandler::SpawnDoor(String className, Vandrel::EntParser& reader)
{
    String name, model;
    float angle, speed, wait;
    int uses;
    char group;
    reader.GetValue(&name, "name", String("noname"));
    // Passed on in degrees, unlike the angles of players and placeables, because Door gives -1 and
    // -2 meanings of their own that a conversion would destroy.
    reader.GetValue(&angle, "angle", 0.0f);
    reader.GetValue(&speed, "speed", 50.0f);
    // The default 0 is Door::kUsesUnlimited.
    reader.GetValue(&uses, "uses", 0);
    reader.GetValue(&group, "group", ' ');
    reader.GetValue(&wait, "wait", 2.0f);
    if (!ReadBrushModel(className, reader, &model))
        return;
    const int id = AllocateFor(className, ModelIds::kMoverFirst, ModelIds::kMoverEnd);
    if (id != ModelIds::kNone)
        Register(TRACKED_NEW Door(model, name, id, angle, speed, uses, group, wait));
}

void EntityHandler::SpawnPiston(String className, Vandrel::EntParser& reader)
{
    String model, name;
    float length, speed, push;
    D3DXVECTOR3 direction;
    reader.GetValue(&name, "name", String("noname"));
    reader.GetValue(&length, "length", 0.0f);
    // The default is ten times that of doors and platforms. The direction below is handed over as
    // read, without being normalized here.
    reader.GetValue(&speed, "speed", 500.0f);
    reader.GetValue(&direction, "direction", D3DXVECTOR3(0, 0, 1));
    reader.GetValue(&push, "pushmagnitude", 1000.0f);
    if (!ReadBrushModel(className, reader, &model))
        return;
    const int id = AllocateFor(className, ModelIds::kMoverFirst, ModelIds::kMoverEnd);
    if (id != ModelIds::kNone)
        Register(TRACKED_NEW Piston(model, name, id, length, speed, direction, push));
}

void EntityHandler::SpawnDoorTrigger(String className, Vandrel::EntParser& reader)
{
    String model, target;
    // Differs from the "noname" default of doors and pistons, so a trigger without a target does
    // not name the movers left unnamed.
    reader.GetValue(&target, "target", String("notarget"));
    if (!ReadBrushModel(className, reader, &model))
        return;
    const int id = AllocateFor(className, ModelIds::kTriggerFirst, ModelIds::kTriggerEnd);
    if (id != ModelIds::kNone)
        Register(TRACKED_NEW DoorTrigger(model, target, id));
}

void EntityHandler::SpawnTractorBeam(String className, Vandrel::EntParser& reader)
{
    String model;
    char group;
    reader.GetValue(&group, "group", ' ');
    if (!ReadBrushModel(className, reader, &model))
        return;
    // Touch volumes draw from the trigger range, so they cannot use up the ids of the movers.
    const int id = AllocateFor(className, ModelIds::kTriggerFirst, ModelIds::kTriggerEnd);
    if (id != ModelIds::kNone)
        Register(TRACKED_NEW TractorBeam(model, id, group));
}

void EntityHandler::SpawnAISpawnTrigger(String className, Vandrel::EntParser& reader)
{
    String model;
    char group;
    // The key here is "groupID", whereas platforms, doors and beams read "group".
    reader.GetValue(&group, "groupID", ' ');
    if (!ReadBrushModel(className, reader, &model))
        return;
    const int id = AllocateFor(className, ModelIds::kTriggerFirst, ModelIds::kTriggerEnd);
    if (id != ModelIds::kNone)
        Register(TRACKED_NEW AISpawnTrig(model, group, id));
}

void EntityHandler::SpawnEol(String className, Vandrel::EntParser& reader)
{
    String model;
    if (!ReadBrushModel(className, reader, &model))
        return;
    const int id = AllocateFor(className, ModelIds::kTriggerFirst, ModelIds::kTriggerEnd);
    if (id != ModelIds::kNone)
        Register(TRACKED_NEW Eol(model, id));
}

void EntityHandler::SpawnText(String className, Vandrel::EntParser& reader)
{
    String model;
    int text;
    // Read as a number, not as the words to show, and handed to TriggerText unchanged.
    reader.GetValue(&text, "text", 9999);
    if (!ReadBrushModel(className, reader, &model))
        return;
    const int id = AllocateFor(className, ModelIds::kTriggerFirst, ModelIds::kTriggerEnd);
    if (id != ModelIds::kNone)
        Register(TRACKED_NEW TriggerText(model, text, id));
}
