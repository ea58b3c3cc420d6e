// Inside the effect framework: the values of parameters, and the pool that shares them.
#pragma once

#include "../core/ComObject.h"
#include "EffectSource.h"

#include "platform/d3dx9effect.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace d3dx
{
    // The value of one parameter; a shared parameter's value lives in the pool and is held by
    // every effect of the pool that declares it.
    struct ParamValue
    {
        explicit ParamValue(const EffectSource::Parameter& declaration);
        ParamValue(const ParamValue&) = delete;
        ParamValue& operator=(const ParamValue&) = delete;

        // Same name, class, base type, shape and element count.
        bool SameType(const EffectSource::Parameter& other) const;
        void SetTexture(IDirect3DBaseTexture9* texture);

        EffectSource::Parameter declaration;
        std::vector<float> data;                    // ValueCount floats, row by row
        ComRef<IDirect3DBaseTexture9> texture;
        unsigned version = 1;                       // changes with every set
    };

    class EffectPool final : public platform::ComObject<ID3DXEffectPool>
    {
    public:

        // The pool's value for a shared parameter, made on first use; null when the pool holds
        // one of that name with another type.
        std::shared_ptr<ParamValue> Share(const EffectSource::Parameter& declaration);

        // Handles of shared parameters, so that one effect's handle reaches the same value
        // through another effect of the pool.
        void AddHandle(D3DXHANDLE handle, ParamValue* value) { m_handles[handle] = value; }
        void RemoveHandle(D3DXHANDLE handle) { m_handles.erase(handle); }
        ParamValue* ValueOfHandle(D3DXHANDLE handle) const
        {
            auto found = m_handles.find(handle);
            return found == m_handles.end() ? nullptr : found->second;
        }

    private:
        std::map<std::string, std::shared_ptr<ParamValue>> m_shared;
        std::map<D3DXHANDLE, ParamValue*> m_handles;
    };
}
