#include "graphics/Effect.h"

#include "core/Check.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

namespace Vandrel
{
    ID3DXEffectPool* Effect::s_pool = nullptr;
    ID3DXEffectStateManager* Effect::s_stateManager = nullptr;

    namespace
    {
        bool HasExtension(const String& name)
        {
            const int dot = name.ReverseFind('.');
            const int slash = std::max(name.ReverseFind('/'), name.ReverseFind('\\'));
            return dot > slash;
        }

        // The text of the library's error buffer, which it then releases.
        std::string TakeText(ID3DXBuffer* buffer)
        {
            if (!buffer)
                return std::string();
            const char* text = static_cast<const char*>(buffer->GetBufferPointer());
            std::string result = text ? std::string(text, strnlen(text, buffer->GetBufferSize())) : std::string();
            buffer->Release();
            return result;
        }
    }

    Effect::Effect(const char* name)
    {
        String path = name;
        if (!HasExtension(path))
            path = String("data/shaders/") + path + ".fx";

        ID3DXBuffer* errors = nullptr;
        const HRESULT created = D3DXCreateEffectFromFileA(g_Graphics->GetDevice(), path, nullptr, nullptr, 0, s_pool,
                                                          &m_effect, &errors);
        const std::string log = TakeText(errors);
        VCHECK_DX(created) << log;
        try
        {
            m_effect->SetStateManager(s_stateManager);

            D3DXHANDLE technique = m_effect->GetCurrentTechnique();
            if (FAILED(m_effect->ValidateTechnique(technique)))
            {
                // Why the techniques failed: their compiler logs.
                if (!log.empty())
                    std::cerr << log;
                D3DXHANDLE next = nullptr;
                HRESULT found = m_effect->FindNextValidTechnique(technique, &next);
                if (found == S_FALSE)
                    found = E_FAIL;
                VCHECK_DX(found) << "Effect " << name << " has no valid techniques!!!";
                technique = next;
            }
            VCHECK_DX(m_effect->SetTechnique(technique));
        }
        catch (...)
        {
            m_effect->Release();
            m_effect = nullptr;
            throw;
        }
    }

    Effect::~Effect()
    {
        if (m_effect)
            m_effect->Release();
    }

    void Effect::OnLostDevice() { m_effect->OnLostDevice(); }
    void Effect::OnResetDevice() { m_effect->OnResetDevice(); }

    void Effect::SetEffectPool(ID3DXEffectPool* pool)
    {
        if (pool)
            pool->AddRef();
        if (s_pool)
            s_pool->Release();
        s_pool = pool;
    }

    void Effect::SetStateManager(ID3DXEffectStateManager* manager)
    {
        if (manager)
            manager->AddRef();
        if (s_stateManager)
            s_stateManager->Release();
        s_stateManager = manager;
    }
}
