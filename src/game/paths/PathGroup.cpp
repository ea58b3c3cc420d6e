/*
 * Deletes the volumes and spawn nodes added to a group, so each must come from new and be added
 * once.
 */
#include "paths/PathGroup.h"

#include "ai/SpawnNode.h"
#include "paths/PathVolume.h"

PathGroup::~PathGroup()
{
    for (PathVolume* volume : m_volumes)
        delete volume;
    for (SpawnNode* node : m_spawnNodes)
        delete node;
}

PathVolume* PathGroup::FindVolume(char boxId) const
{
    for (PathVolume* volume : m_volumes)
        if (volume->GetBoxId() == boxId)
            return volume;
    return nullptr;
}
