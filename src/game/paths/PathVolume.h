// One box of the AI's path graph ("pathvolume"): its corners and planes, the overlapping boxes of
// its group, and the fields the path search writes.
#pragma once

#include "platform/d3dx9math.h"

#include <vector>

class PathVolume
{
public:
    static constexpr int kPlaneCount = 6;

    PathVolume(char boxId, char groupId) : m_boxId(boxId), m_groupId(groupId) {}

    void SetCentre(const D3DXVECTOR3& mins, const D3DXVECTOR3& maxs) { m_centre = (mins + maxs) / 2.0f; }
    // Corner 0 is the maximum, corner 7 the minimum.
    void SetCorners(const D3DXVECTOR3& mins, const D3DXVECTOR3& maxs);
    // Bounds included.
    bool Contains(const D3DXVECTOR3& point) const;
    bool ContainsBoth(const D3DXVECTOR3& p, const D3DXVECTOR3& q) const { return Contains(p) && Contains(q); }
    // Touching boxes overlap.
    bool Overlaps(const PathVolume& other) const;
    // Links every other box of its group that overlaps it and has another box id.
    void LinkNeighbours();
    D3DXVECTOR3 GetHalfDiagonal() const { return m_corners[0] - m_centre; }

    char GetBoxId() const { return m_boxId; }
    char GetGroupId() const { return m_groupId; }
    const D3DXVECTOR3& GetCentre() const { return m_centre; }
    const std::vector<D3DXVECTOR3>& GetCorners() const { return m_corners; }
    const std::vector<PathVolume*>& GetNeighbours() const { return m_neighbours; }
    D3DXPLANE* GetPlanes() { return m_planes; }

    // Path search.
    int m_cost = 0;
    int m_steps = 0;
    int m_estimate = 0;
    PathVolume* m_parent = nullptr;

private:
    char m_boxId;
    char m_groupId;
    D3DXVECTOR3 m_centre{0, 0, 0};
    std::vector<D3DXVECTOR3> m_corners = std::vector<D3DXVECTOR3>(8, D3DXVECTOR3(0, 0, 0));
    D3DXPLANE m_planes[kPlaneCount]{};
    std::vector<PathVolume*> m_neighbours;
};
