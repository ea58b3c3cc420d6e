// The AI's path graph: the path groups by group id, built from the level's "pathvolume" blocks,
// linked after the parse, asked which box holds a point, and drawn for diagnostics.
#pragma once

#include "platform/d3dx9math.h"

#include <map>

class PathGroup;
class PathVolume;
namespace Vandrel
{
    class EntParser;
}

class PathManager
{
public:
    static constexpr char kNoGroup = '0';

    // The live manager (the AI handler holds it) is the one the volumes link through.
    PathManager();
    ~PathManager();
    static PathManager* Current() { return s_current; }
    PathManager(const PathManager&) = delete;
    PathManager& operator=(const PathManager&) = delete;

    // A "pathvolume" block: a box of the group its "groupID" names ('0': none), unless the group
    // already has one with its "boxID". The brush model must be a box of six sides.
    void ReadPathVolume(Vandrel::EntParser& reader);

    PathGroup* FindGroup(char groupId) const;
    // The group with that id, made when there is none.
    PathGroup* FindOrAddGroup(char groupId);
    void Clear();
    void LinkVolumes();
    // The one box that holds the point; of several, the one whose centre is nearest; null for none.
    PathVolume* FindVolume(const D3DXVECTOR3& point) const;
    void DrawVolumes() const;
    void DrawLinks() const;

    const std::map<char, PathGroup*>& GetGroups() const { return m_groups; }

private:
    std::map<char, PathGroup*> m_groups;
    static inline PathManager* s_current = nullptr;
};
