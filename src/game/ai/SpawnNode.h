// A fighter's spawn point in a level ("spawnnode"), owned by the path group it names.
#pragma once

#include "ai/EnemyTypes.h"

#include "platform/d3dx9math.h"

class PathGroup;

struct SpawnNode
{
    int m_enabled = 1;
    D3DXVECTOR3 m_origin{0.0f, 0.0f, 0.0f};
    int m_spawnType = 0;
    int m_behaviourBits = kBitsMixedFighter;
    PathGroup* m_group = nullptr;
};
