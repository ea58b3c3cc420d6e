/*
 * Loads a D3DX effect from a file and settles on a technique the device can run. The constructor
 * does all the work: it compiles the file with the shared pool, attaches the shared state manager,
 * then validates the current technique or looks for a later one. Both shared objects are read only
 * at that moment, so they must be set before an effect is built. Device loss and reset are passed
 * on to the D3DX object.
 */
#include "graphics/Effect.h"

#include "core/Check.h"
#include "graphics/ResourceNames.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

namespace Vandrel
{
    ComRef<ID3DXEffectPool> Effect::s_pool;
    ComRef<ID3DXEffectStateManager> Effect::s_stateManager;

    namespace
    {
        // The text of the library's error buffer.
        std::string TextOf(const ComRef<ID3DXBuffer>& buffer)
        {
            if (!buffer)
                return std::string();
            const char* text = static_cast<const char*>(buffer->GetBufferPointer());
            // The buffer's size bounds the search for the ending zero, so the text ends at
            // whichever comes first.
            return text ? std::string(text, strnlen(text, buffer->GetBufferSize())) : std::string();
        }
    }

    Effect::Effect(const char* name)
    {
        String path = name;
        if (!HasExtension(path))
            path = String("data/shaders/") + path + ".fx";

        ComRef<ID3DXBuffer> errors;
        const HRESULT created = D3DXCreateEffectFromFileA(g_Graphics->GetDevice(), path, nullptr, nullptr, 0,
                                                          s_pool.Get(), m_effect.Out(), errors.Out());
        // The log is kept on success too, because the technique check below may need it.
        const std::string log = TextOf(errors);
        VCHECK_DX(created) << log;
        m_effect->SetStateManager(s_stateManager.Get());

        D3DXHANDLE technique = m_effect->GetCurrentTechnique();
        if (FAILED(m_effect->ValidateTechnique(technique)))
        {
            // Why the techniques failed: their compiler logs.
            if (!log.empty())
                std::cerr << log;
            D3DXHANDLE next = nullptr;
            HRESULT found = m_effect->FindNextValidTechnique(technique, &next);
            // S_FALSE counts as success to the FAILED test, so "nothing found" is turned into a
            // real failure before the check.
            if (found == S_FALSE)
                found = E_FAIL;
            VCHECK_DX(found) << "Effect " << name << " has no valid techniques!!!";
            technique = next;
        }
        VCHECK_DX(m_effect->SetTechnique(technique));
    }

    Effect::~Effect() = default;

    // D3DX must let go of its video memory before the device is reset, and takes it again in
    // OnResetDevice.
    void Effect::OnLostDevice() { m_effect->OnLostDevice(); }
    void Effect::OnResetDevice() { m_effect->OnResetDevice(); }

    void Effect::SetEffectPool(ID3DXEffectPool* pool)
    {
        s_pool = ShareRef(pool);
    }

    // Effects already built keep the manager they were given; a new one reaches only effects built
    // afterwards.
    void Effect::SetStateManager(ID3DXEffectStateManager* manager)
    {
        s_stateManager = ShareRef(manager);
    }
}
