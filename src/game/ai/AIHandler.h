// The enemy side of a level: its fighters (owned by the entity handler), the ring of attack slots
// around the player, the selection the "ai_" console commands act on, and the diagnostics.
#pragma once

#include "ai/AttackRing.h"
#include "paths/PathManager.h"

#include "Singleton.h"

#include "platform/d3d9types.h"
#include "platform/d3dx9math.h"

#include <vector>

class AIFighter;
class Entity;
namespace Vandrel
{
    class EntParser;
    struct IFont;
}

class AIHandler : public Singleton<AIHandler>
{
public:
    // The radius of the attack ring around the player.
    static constexpr float kRingRadius = 100.0f;
    // The group id of no group.
    static constexpr char kNoGroup = '0';

    AIHandler();
    ~AIHandler();

    // Appends a fighter to the level's fighters.
    void AddAI(AIFighter* fighter);
    // The commands act on the selected fighter, or on every fighter when none is selected.
    void Select(AIFighter* fighter) { m_selected = fighter; }
    AIFighter* GetSelected() const { return m_selected; }
    const std::vector<AIFighter*>& GetAIs() const { return m_ais; }
    // Empties the list at a level load (the entity handler deletes the fighters).
    void ClearAIs();

    // A "spawnnode" block: a spawn point of the group its "group" key names ('0': none).
    void ReadSpawnNode(Vandrel::EntParser& reader);
    // Offers the trigger system's triggers to the entity when it is a fighter (each fighter on its
    // own cooldown); false for every other entity, which the trigger system serves itself.
    bool OfferTriggers(Entity* entity, float dt);
    void SpawnGroup(char group);
    // The ring around the player, the removal of faded fighters, diagnostics, and the unlocking
    // of the active group once none of its fighters has life left.
    void Update(float dt);
    void DrawDiagnostics(Vandrel::IFont* font);

    // A white point at the centre and the box's twelve edges: a line between every two corners
    // that differ along exactly one axis.
    static void DrawBox(const std::vector<D3DXVECTOR3>& corners, const D3DXVECTOR3& centre, D3DCOLOR colour,
                        float lifetime);
    // A line between every two of the points.
    static void DrawConnections(const std::vector<D3DXVECTOR3>& points, D3DCOLOR colour, float lifetime);

    // Selects the fighter the camera looks at: the first whose model a zero-size trace from the
    // look-at point along the view, kSelectReach long, reports. Nothing reported keeps the selection.
    void SelectAIUnderView();
    static constexpr float kSelectReach = 2000.0f;

    AttackRing& GetRing() { return m_ring; }
    PathManager& GetPathManager() { return m_pathManager; }
    bool IsDiagnosticsOn() const { return m_diagnostics; }
    bool IsRingOn() const { return m_ringOn; }
    char GetActiveGroup() const { return m_activeGroup; }
    float GetClock() const { return m_clock; }

    // The console commands.
    void ListCommands();
    void DestroySelected();
    void StopMove();
    void ResumeMove();
    void Pause();
    void IgnoreTriggers();
    void AcknowledgeTriggers();
    void ClearSelected();
    void ResetSelected();
    void ToggleDiagnostics();
    void Unselect();
    void SpawnDefaultGroup();

private:
    void RegisterCommands();
    // Locks or unlocks the group's doors, platforms and tractor beams.
    static void SetGroupLocked(bool locked, char group);
    // The action on the selected fighter, or on every fighter.
    void ForSelected(void (AIFighter::*action)());
    // Destroys the fighter and erases it from the list; the selection goes when it was that one.
    void Destroy(AIFighter* fighter);

    std::vector<AIFighter*> m_ais;
    AIFighter* m_selected;
    float m_clock;
    bool m_diagnostics;
    bool m_ringOn;
    AttackRing m_ring;
    PathManager m_pathManager;
    char m_activeGroup;
};
