// The path volumes and AI spawn points of one group id; it owns both.
#pragma once

#include <vector>

class PathVolume;
struct SpawnNode;

class PathGroup
{
public:
    explicit PathGroup(char groupId) : m_groupId(groupId) {}
    ~PathGroup();
    PathGroup(const PathGroup&) = delete;
    PathGroup& operator=(const PathGroup&) = delete;

    void AddVolume(PathVolume* volume) { m_volumes.push_back(volume); }
    void AddSpawnNode(SpawnNode* node) { m_spawnNodes.push_back(node); }
    // The first volume with that box id, or null.
    PathVolume* FindVolume(char boxId) const;

    char GetGroupId() const { return m_groupId; }
    const std::vector<PathVolume*>& GetVolumes() const { return m_volumes; }
    const std::vector<SpawnNode*>& GetSpawnNodes() const { return m_spawnNodes; }

private:
    char m_groupId;
    std::vector<PathVolume*> m_volumes;
    std::vector<SpawnNode*> m_spawnNodes;
};
