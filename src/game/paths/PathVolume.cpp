/*
 * Answers point and overlap tests from two opposite corners of an axis-aligned box. Linking looks
 * the group up through the live PathManager, so the group's volumes must be added first.
 */
#include "paths/PathVolume.h"

#include "paths/PathGroup.h"
#include "paths/PathManager.h"

void PathVolume::SetCorners(const D3DXVECTOR3& mins, const D3DXVECTOR3& maxs)
{
    // The order is fixed: the tests below read corners 7 and 0, and GetHalfDiagonal reads corner
    // 0.
    m_corners = {
        {maxs.x, maxs.y, maxs.z}, {maxs.x, maxs.y, mins.z}, {maxs.x, mins.y, maxs.z}, {maxs.x, mins.y, mins.z},
        {mins.x, maxs.y, maxs.z}, {mins.x, mins.y, maxs.z}, {mins.x, maxs.y, mins.z}, {mins.x, mins.y, mins.z},
    };
}

bool PathVolume::Contains(const D3DXVECTOR3& p) const
{
    const D3DXVECTOR3& lo = m_corners[7];
    const D3DXVECTOR3& hi = m_corners[0];
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
}

bool PathVolume::Overlaps(const PathVolume& other) const
{
    const D3DXVECTOR3 &lo = m_corners[7], &hi = m_corners[0];
    const D3DXVECTOR3 &otherLo = other.m_corners[7], &otherHi = other.m_corners[0];
    // A gap on one axis is enough to separate the boxes. Spans of 0 to 10 and 10 to 20 leave none,
    // as 10 > 10 is false.
    return !(lo.x > otherHi.x || otherLo.x > hi.x || lo.y > otherHi.y || otherLo.y > hi.y || lo.z > otherHi.z ||
             otherLo.z > hi.z);
}

void PathVolume::LinkNeighbours()
{
    PathManager* manager = PathManager::Current();
    PathGroup* group = manager ? manager->FindGroup(m_groupId) : nullptr;
    if (!group)
        return;
    // The id test also keeps a volume from linking to itself.
    for (PathVolume* volume : group->GetVolumes())
        if (volume->m_boxId != m_boxId && Overlaps(*volume))
            m_neighbours.push_back(volume);
}
