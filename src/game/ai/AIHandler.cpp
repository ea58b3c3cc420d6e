/*
 * Turns the spawn points read from a level into fighters, watches over them while they live and
 * routes console commands to them. Reading a spawn node files it under its path group; spawning
 * that group later creates one fighter for each node while ids last, and locks the group's doors,
 * elevators and beams. The step then lays out the ring, takes out faded fighters and lifts the
 * lock when nobody is left alive. The fighter list and the selection hold plain pointers, so both
 * must let go of a fighter before it is deleted.
 */
#include "ai/AIHandler.h"

#include "ai/AIEntity.h"
#include "ai/AIFighter.h"
#include "ai/EnemyTypes.h"
#include "ai/SpawnNode.h"
#include "core/Camera.h"
#include "core/GameGlobals.h"
#include "core/TrackedNew.h"
#include "entities/Door.h"
#include "entities/Elevator.h"
#include "entities/Entity.h"
#include "entities/EntityHandler.h"
#include "entities/ModelIds.h"
#include "entities/TractorBeam.h"
#include "paths/PathGroup.h"
#include "physics/PhysicsWorld.h"

#include "ConsoleFunc0.h"
#include "EntParser.h"
#include "interface/IEngine.h"
#include "interface/TraceResult.h"

#include <algorithm>
#include <iostream>

namespace
{
    const char* const kHelpLines[] = {
        "ai_destroy     //Destroy the selected AI",
        "ai_stopmove    //Stop selected AI's movement",
        "ai_resumemove  //Resume selected AI's movement",
        "ai_pause       //Pause the selected AI's actions",
        "ai_unpause     //Unpause the selected AI's actions",
        "ai_igntrigger  //Have the selected AI ignore triggers",
        "ai_acktrigger  //Have the selected AI acknowledge triggers",
        "ai_clear       //Clear all of the selected AI's information",
        "ai_reset       //Resets selected AI to the initial state it was loaded",
        "ai_togglediag  //Turns selected AI's Diagnostic information on and off",
        "ai_unselect    //Unselects the current ai so that all ai will be selected",
        "ai_spawnais    //Spawns a new set of ais in their original spawn areas",
    };

    // The group "ai_spawn" spawns.
    const char kDefaultGroup = 'a';
    const D3DCOLOR kSensorColour = 0xFFFF0000;
    // The selection trace passes through everything above the characters' ids up to the movers'
    // end: triggers, decorations and movers.
    const unsigned kSelectIgnoreFirst = ModelIds::kCharacterEnd + 1, kSelectIgnoreLast = ModelIds::kMoverEnd;
}

AIHandler::AIHandler()
    : m_selected(nullptr), m_clock(0.0f), m_diagnostics(false), m_ringOn(true), m_activeGroup(kNoGroup)
{
    // The commands are added through g_Engine, so the engine must be set before a handler is
    // constructed.
    RegisterCommands();
}

AIHandler::~AIHandler() = default;

void AIHandler::RegisterCommands()
{
    using Command = Vandrel::ConsoleFunc0<AIHandler, void>;
    const struct
    {
        const char* name;
        void (AIHandler::*method)();
    } commands[] = {
        {"ai_listcommand", &AIHandler::ListCommands},   {"ai_destroy", &AIHandler::DestroySelected},
        {"ai_stopmove", &AIHandler::StopMove},          {"ai_resumemove", &AIHandler::ResumeMove},
        {"ai_pause", &AIHandler::Pause},                {"ai_igntrigger", &AIHandler::IgnoreTriggers},
        {"ai_acktrigger", &AIHandler::AcknowledgeTriggers}, {"ai_clear", &AIHandler::ClearSelected},
        {"ai_reset", &AIHandler::ResetSelected},        {"ai_togglediag", &AIHandler::ToggleDiagnostics},
        {"ai_unselect", &AIHandler::Unselect},          {"ai_spawn", &AIHandler::SpawnDefaultGroup},
    };
    for (const auto& command : commands)
        g_Engine->AddConsoleFunction(command.name, TRACKED_NEW Command(this, command.method));
}

void AIHandler::AddAI(AIFighter* fighter)
{
    m_ais.push_back(fighter);
}

void AIHandler::ClearAIs()
{
    m_ais.clear();
    // The selection points into the list just emptied, so it must not outlive it.
    m_selected = nullptr;
}

void AIHandler::ReadSpawnNode(Vandrel::EntParser& reader)
{
    String className;
    reader.GetValue(&className, "classname", String());
    // Blocks of other classes are passed over, so any block can be handed in; letter case does not
    // matter.
    if (className.CompareNoCase("spawnnode") != 0)
        return;
    char groupId;
    reader.GetValue(&groupId, "group", kNoGroup);
    // A missing "group" key reads as the id of no group, so such a node is dropped before anything
    // is allocated.
    if (groupId == kNoGroup)
        return;
    PathGroup* group = m_pathManager.FindOrAddGroup(groupId);
    SpawnNode* node = TRACKED_NEW SpawnNode();
    String enemyType;
    reader.GetValue(&node->m_spawnType, "spawntype", 0);
    reader.GetValue(&enemyType, "enemytype", String("MixedFighter"));
    // The type name is kept only as behaviour bits, from which SpawnGroup later picks the model as
    // well as the behaviour.
    node->m_behaviourBits = BehaviourBitsForEnemyType(enemyType);
    reader.GetValue(&node->m_origin, "origin", D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    node->m_group = group;
    group->AddSpawnNode(node);
}

bool AIHandler::OfferTriggers(Entity* entity, float dt)
{
    AIEntity* fighter = dynamic_cast<AIEntity*>(entity);
    if (!fighter)
        return false;
    fighter->OfferTriggers(dt);
    return true;
}

void AIHandler::SpawnGroup(char groupId)
{
    const PathGroup* group = m_pathManager.FindGroup(groupId);
    // An unknown group changes nothing: no doors lock and the active group stays as it was.
    if (!group || !g_EntityHandler)
        return;
    for (const SpawnNode* node : group->GetSpawnNodes())
    {
        const int id = g_EntityHandler->AllocateModelId(0, 1023);
        if (id < 0)
        {
            std::cerr << "WARNING: no model id is left for the fighters of group " << groupId << std::endl;
            // Running out of ids ends the spawning but not the method: the fighters made so far
            // stay, and the group is still locked and made active.
            break;
        }
        AIEntity* fighter = TRACKED_NEW AIEntity(ModelForBehaviourBits(node->m_behaviourBits), id, &node->m_origin,
                                                 0.0f, node->m_behaviourBits);
        g_EntityHandler->AddEntity(fighter);
        if (g_PhysicsWorld)
            g_PhysicsWorld->AddEntity(fighter);
        m_ais.push_back(fighter);
    }
    // The lock holds until Update finds no fighter alive. A group without spawn nodes is therefore
    // unlocked again at the next step if nobody else is alive.
    SetGroupLocked(true, groupId);
    m_activeGroup = groupId;
}

void AIHandler::Update(float dt)
{
    // Without a player there is nothing to lay the ring out around.
    const Entity* player = g_EntityHandler ? g_EntityHandler->GetPlayerEntity() : nullptr;
    if (m_ringOn && player)
        m_ring.Update(kRingRadius, AttackRing::kFullCircle, player->m_position);
    m_clock += dt;

    // Destroy erases the entry, and the later ones move down, so the index advances only when
    // nothing was removed. With three fighters, removing number 1 puts number 2 in its place, to
    // be checked next.
    for (size_t i = 0; i < m_ais.size();)
    {
        if (m_ais[i]->ReadyToRemove())
            Destroy(m_ais[i]);
        else
            ++i;
    }

    if (m_diagnostics)
    {
        m_pathManager.DrawVolumes();
        m_pathManager.DrawLinks();
        if (m_selected)
            DrawConnections(m_selected->GetSensors(), kSensorColour, 0.0f);
        else
            for (AIFighter* fighter : m_ais)
                DrawConnections(fighter->GetSensors(), kSensorColour, 0.0f);
    }

    // The test covers the whole list, whichever group a fighter came from, and an empty list
    // counts as nobody alive. Fighters that are dead but still fading do not hold the lock.
    if (m_activeGroup != kNoGroup &&
        std::none_of(m_ais.begin(), m_ais.end(), [](const AIFighter* fighter) { return fighter->IsAlive(); }))
    {
        SetGroupLocked(false, m_activeGroup);
        // Clearing the active group makes the unlocking happen once instead of at every step.
        m_activeGroup = kNoGroup;
    }
}

void AIHandler::SetGroupLocked(bool locked, char group)
{
    if (!g_EntityHandler)
        return;
    // The group id is handed to each door, elevator and beam in the level; other entities are
    // passed over.
    for (Entity* entity : g_EntityHandler->GetEntities())
    {
        if (Door* door = dynamic_cast<Door*>(entity))
            door->SetLocked(locked, group);
        else if (Elevator* elevator = dynamic_cast<Elevator*>(entity))
            elevator->SetLocked(locked, group);
        else if (TractorBeam* beam = dynamic_cast<TractorBeam*>(entity))
            beam->SetLocked(locked, group);
    }
}

void AIHandler::DrawDiagnostics(Vandrel::IFont* font)
{
    for (AIFighter* fighter : m_ais)
        fighter->DrawDiagnostics(font);
}

void AIHandler::DrawBox(const std::vector<D3DXVECTOR3>& corners, const D3DXVECTOR3& centre, D3DCOLOR colour,
                        float lifetime)
{
    g_Engine->AddDebugPoint(&centre, 0xFFFFFFFF, 0.0f);
    for (size_t i = 0; i < corners.size(); ++i)
        for (size_t j = i + 1; j < corners.size(); ++j)
        {
            const D3DXVECTOR3& a = corners[i];
            const D3DXVECTOR3& b = corners[j];
            // Each comparison counts as 0 or 1. Corners (0, 0, 0) and (0, 0, 8) differ once and
            // make an edge; (0, 0, 0) and (0, 4, 8) differ twice, a diagonal, and are left out.
            // The comparison is exact, so the corners of an edge must share identical coordinates,
            // as in a box aligned with the axes.
            if ((a.x != b.x) + (a.y != b.y) + (a.z != b.z) == 1)
                g_Engine->AddDebugLine(&a, &b, colour, lifetime);
        }
}

void AIHandler::DrawConnections(const std::vector<D3DXVECTOR3>& points, D3DCOLOR colour, float lifetime)
{
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t j = i + 1; j < points.size(); ++j)
            g_Engine->AddDebugLine(&points[i], &points[j], colour, lifetime);
}

void AIHandler::SelectAIUnderView()
{
    if (!g_Camera)
        return;
    const D3DXVECTOR3 start = *g_Camera->GetTarget();
    const D3DXVECTOR3 move = *g_Camera->GetForward() * kSelectReach;
    const D3DXVECTOR3 noExtents(0.0f, 0.0f, 0.0f);
    Vandrel::TraceResult result{};
    g_Engine->Trace(&result, &start, &noExtents, &move, kSelectIgnoreFirst, kSelectIgnoreLast);
    // The hits form the outer loop, so their order decides which fighter is selected, not the
    // order of the fighter list.
    for (Vandrel::IModel* model : result.hits)
        for (AIFighter* fighter : m_ais)
            if (model && fighter->HasModel(model))
            {
                m_selected = fighter;
                return;
            }
}

void AIHandler::ForSelected(void (AIFighter::*action)())
{
    if (m_selected)
    {
        (m_selected->*action)();
        return;
    }
    // The loop walks the list itself, so an action given here must not add or remove fighters.
    // Destroying one changes the list and goes through Destroy instead.
    for (AIFighter* fighter : m_ais)
        (fighter->*action)();
}

void AIHandler::Destroy(AIFighter* fighter)
{
    // The fighter must be in the list, since erasing the end position is undefined. The list and
    // the selection let go of it first, because its own Destroy deletes it.
    m_ais.erase(std::find(m_ais.begin(), m_ais.end(), fighter));
    if (m_selected == fighter)
        m_selected = nullptr;
    fighter->Destroy();
}

void AIHandler::ListCommands()
{
    for (const char* line : kHelpLines)
        std::cout << line << std::endl;
}

void AIHandler::DestroySelected()
{
    if (m_selected)
    {
        Destroy(m_selected);
        return;
    }
    // Each call shortens the list by one, so the loop ends and never steps over an erased entry.
    while (!m_ais.empty())
        Destroy(m_ais.front());
}

void AIHandler::StopMove()
{
    ForSelected(&AIFighter::StopMove);
}

void AIHandler::ResumeMove()
{
    ForSelected(&AIFighter::ResumeMove);
}

void AIHandler::Pause()
{
    // This is a toggle for each fighter on its own: a second call undoes the first, and with
    // nobody selected a mix of paused and running fighters swaps over.
    ForSelected(&AIFighter::TogglePause);
}

void AIHandler::IgnoreTriggers()
{
    ForSelected(&AIFighter::IgnoreTriggers);
}

void AIHandler::AcknowledgeTriggers()
{
    ForSelected(&AIFighter::AcknowledgeTriggers);
}

void AIHandler::ClearSelected()
{
    ForSelected(&AIFighter::Clear);
}

void AIHandler::ResetSelected()
{
    ForSelected(&AIFighter::Reset);
}

void AIHandler::ToggleDiagnostics()
{
    // The handler's own drawing of volumes, links and sensors flips only when nobody is selected;
    // with a selection, just that fighter's flag changes.
    if (!m_selected)
        m_diagnostics = !m_diagnostics;
    ForSelected(&AIFighter::ToggleDiagnostics);
}

void AIHandler::Unselect()
{
    m_selected = nullptr;
}

void AIHandler::SpawnDefaultGroup()
{
    // Does nothing when the level has no group of that id.
    SpawnGroup(kDefaultGroup);
}
