/*
 * Builds groups of boxes from the level's blocks and answers position queries over them. All
 * blocks must be read before LinkVolumes runs, because each volume then searches its group, found
 * through s_current, for overlapping boxes. The links are plain pointers between volumes that the
 * groups own, so they end together in Clear. Queries and drawing walk every group without changing
 * it.
 */
#include "paths/PathManager.h"

#include "ai/AIHandler.h"
#include "core/GameGlobals.h"
#include "core/TrackedNew.h"
#include "paths/PathGroup.h"
#include "paths/PathVolume.h"

#include "EntParser.h"

#include <cstdlib>
#include <iostream>
#include <strings.h>
#include <vector>

namespace
{
    constexpr D3DCOLOR kVolumeColour = 0x0FFFFFFF;
    constexpr D3DCOLOR kLinkColour = 0xFFFFFFFF;

    // The number after the '*' of a brush model name; false when there is none.
    bool BrushModelNumber(const String& model, int* number)
    {
        // The shortest valid name is the star and one character, such as "*1".
        if (model.GetLength() < 2 || model[0] != '*')
            return false;
        char* end = nullptr;
        const long n = std::strtol(model.GetString() + 1, &end, 10);
        // Text after the digits makes the name invalid: "*12" gives 12, "*12a" is refused.
        if (*end != '\0')
            return false;
        *number = int(n);
        return true;
    }
}

PathManager::PathManager()
{
    s_current = this;
}

PathManager::~PathManager()
{
    Clear();
    // A manager created later may have taken over as the current one and must stay so.
    if (s_current == this)
        s_current = nullptr;
}

void PathManager::ReadPathVolume(Vandrel::EntParser& reader)
{
    String className;
    reader.GetValue(&className, "classname", String());
    if (strcasecmp(className.GetString(), "pathvolume") != 0)
        return;
    String model;
    char groupId, boxId;
    // The default parses to -1, which fails the test for a positive number below, so a block
    // without a model is skipped with the same warning as a wrong one.
    reader.GetValue(&model, "model", String("*-1"));
    reader.GetValue(&groupId, "groupID", kNoGroup);
    if (groupId == kNoGroup)
        return;
    // The group is made before the model is checked, so a skipped volume can leave a group with no
    // boxes.
    PathGroup* group = FindOrAddGroup(groupId);
    reader.GetValue(&boxId, "boxID", '0');
    if (group->FindVolume(boxId))
        return;

    // Only a box of six sides fits the volume; the engine is asked for the count first.
    int number = -1;
    D3DXVECTOR3 origin, mins, maxs;
    const int sides = BrushModelNumber(model, &number) && number > 0
                          ? g_Engine->GetBrushModelPlanes(number, nullptr, 0, nullptr, nullptr, nullptr)
                          : 0;
    if (sides != PathVolume::kPlaneCount)
    {
        std::cerr << "WARNING: pathvolume " << groupId << boxId << ": " << model
                  << (sides == 0 ? " is not a brush model of this level" : " is not a box of six sides")
                  << "; the volume is skipped." << std::endl;
        return;
    }
    PathVolume* volume = TRACKED_NEW PathVolume(boxId, groupId);
    // The count check above guarantees that the six planes fit the volume's array exactly.
    g_Engine->GetBrushModelPlanes(number, volume->GetPlanes(), PathVolume::kPlaneCount, &origin, &mins, &maxs);
    volume->SetCentre(mins, maxs);
    volume->SetCorners(mins, maxs);
    group->AddVolume(volume);
}

PathGroup* PathManager::FindGroup(char groupId) const
{
    const auto found = m_groups.find(groupId);
    return found == m_groups.end() ? nullptr : found->second;
}

PathGroup* PathManager::FindOrAddGroup(char groupId)
{
    // For a new id the map inserts a null pointer, and assigning through the reference fills that
    // same entry without a second lookup.
    PathGroup*& group = m_groups[groupId];
    if (!group)
        group = TRACKED_NEW PathGroup(groupId);
    return group;
}

void PathManager::Clear()
{
    // Deleting a group deletes its volumes and spawn nodes too, so no pointer to them may be used
    // after this.
    for (auto& entry : m_groups)
        delete entry.second;
    m_groups.clear();
}

// Meant to run once per parse: the volumes append to their neighbour lists without emptying them,
// so a second run would enter each link twice.
void PathManager::LinkVolumes()
{
    for (auto& entry : m_groups)
        for (PathVolume* volume : entry.second->GetVolumes())
            volume->LinkNeighbours();
}

PathVolume* PathManager::FindVolume(const D3DXVECTOR3& point) const
{
    std::vector<PathVolume*> holding;
    for (const auto& entry : m_groups)
        for (PathVolume* volume : entry.second->GetVolumes())
            if (volume->Contains(point))
                holding.push_back(volume);
    if (holding.size() == 1)
        return holding[0];
    PathVolume* best = nullptr;
    // Zero stands for no box chosen yet, which lets the first one in whatever its distance. With
    // centres 50, 30 and 40 away, the second is returned.
    float bestDistance = 0.0f;
    for (PathVolume* volume : holding)
    {
        const D3DXVECTOR3 d = volume->GetCentre() - point;
        const float distance = D3DXVec3Length(&d);
        if (distance < bestDistance || std::fabs(bestDistance) <= 0.01f)
        {
            best = volume;
            bestDistance = distance;
        }
    }
    return best;
}

void PathManager::DrawVolumes() const
{
    for (const auto& entry : m_groups)
        for (PathVolume* volume : entry.second->GetVolumes())
            AIHandler::DrawBox(volume->GetCorners(), volume->GetCentre(), kVolumeColour, 0.0f);
}

// Overlap is mutual, so both boxes hold the link and its line is added once from each end.
void PathManager::DrawLinks() const
{
    for (const auto& entry : m_groups)
        for (PathVolume* volume : entry.second->GetVolumes())
            for (PathVolume* neighbour : volume->GetNeighbours())
                g_Engine->AddDebugLine(&volume->GetCentre(), &neighbour->GetCentre(), kLinkColour, 0.0f);
}
