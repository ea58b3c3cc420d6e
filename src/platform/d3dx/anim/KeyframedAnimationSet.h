// Inside the D3DX layer: an animation set of scale, rotation and translation keys per output.
#pragma once

#include "../../core/ComObject.h"

#include "platform/d3dx9anim.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace platform::anim
{
    template <typename T>
    struct Key
    {
        double time;   // seconds
        T value;
    };

    struct Animation
    {
        std::string name;   // the output it drives
        std::vector<Key<D3DXVECTOR3>> scales;
        std::vector<Key<D3DXQUATERNION>> rotations;
        std::vector<Key<D3DXVECTOR3>> translations;
    };

    class KeyframedAnimationSet final : public ComObject<ID3DXAnimationSet>
    {
    public:
        // Keys must be sorted by time within each list.
        KeyframedAnimationSet(std::string name, std::vector<Animation> animations);

        const char* GetName() override { return m_name.c_str(); }
        DOUBLE GetPeriod() override { return m_period; }
        DOUBLE GetPeriodicPosition(DOUBLE position) override;
        UINT GetNumAnimations() override { return UINT(m_animations.size()); }
        HRESULT GetAnimationNameByIndex(UINT index, const char** name) override;
        HRESULT GetAnimationIndexByName(const char* name, UINT* index) override;
        HRESULT GetSRT(DOUBLE periodicPosition, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                       D3DXVECTOR3* translation) override;

    private:
        std::string m_name;
        std::vector<Animation> m_animations;
        // The first animation of each name, so that a lookup does not grow with the set.
        std::unordered_map<std::string, UINT> m_indexOf;
        double m_period = 0.0;
    };
}
