/*
 * Holds effect parameter values and gives effects of one pool a common value when they declare the
 * same name and type. The first declaration creates the value, so its initial data wins over that
 * of later ones.
 */
#include "EffectPool.h"

#include <new>

namespace d3dx
{
    ParamValue::ParamValue(const EffectSource::Parameter& declaration_)
        : declaration(declaration_), data(size_t(declaration_.ValueCount()), 0.0f)
    {
        // ValueCount() is at least 1 even for a texture, so the zeros made above are dropped
        // again.
        if (declaration.cls == EffectSource::ParamClass::Texture)
            data.clear();
        else if (!declaration.initial.empty())
            data = declaration.initial;
    }

    // Semantic and initial values are left out, so effects that differ just in these still share.
    bool ParamValue::SameType(const EffectSource::Parameter& other) const
    {
        return declaration.name == other.name && declaration.cls == other.cls && declaration.base == other.base &&
               declaration.rows == other.rows && declaration.columns == other.columns &&
               declaration.elements == other.elements;
    }

    void ParamValue::SetTexture(IDirect3DBaseTexture9* value)
    {
        texture = ShareRef(value);
        ++version;
    }

    std::shared_ptr<ParamValue> EffectPool::Share(const EffectSource::Parameter& declaration)
    {
        auto found = m_shared.find(declaration.name);
        // A clash of types gives null and leaves the stored value as it was.
        if (found != m_shared.end())
            return found->second->SameType(declaration) ? found->second : nullptr;
        auto value = std::make_shared<ParamValue>(declaration);
        m_shared.emplace(declaration.name, value);
        return value;
    }
}

HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool)
{
    if (!pool)
        return D3DERR_INVALIDCALL;
    d3dx::EffectPool* made = new (std::nothrow) d3dx::EffectPool();
    if (!made)
        return E_OUTOFMEMORY;
    *pool = made;
    return D3D_OK;
}
