/*
 * Receives the state calls D3DX makes while an effect is applied and passes them on by one of two
 * routes. Three kinds go to g_Graphics, which remembers the last value and drops repeats; the
 * others go to the held device, whose result is returned to D3DX. The split must match what
 * Graphics caches: a cached state written directly to the device would leave its table stale, and
 * a later needed change would be skipped. g_Graphics must therefore be set before an effect is
 * applied.
 */
#include "graphics/EffectStateManager.h"

#include "graphics/Graphics.h"

namespace Vandrel
{
    // The manager holds its own reference, so the device cannot go away before the manager does.
    EffectStateManager::EffectStateManager(IDirect3DDevice9* device) : m_device(ShareRef(device)) {}

    // Every interface is refused and the output pointer is left untouched.
    HRESULT EffectStateManager::QueryInterface(REFIID, void**) { return E_FAIL; }
    ULONG EffectStateManager::AddRef() { return ++m_refCount; }

    ULONG EffectStateManager::Release()
    {
        // The count is copied because deleting the object destroys m_refCount; no member may be
        // touched after that. From a count of 2, the first call returns 1 and the second deletes
        // and returns 0.
        const ULONG count = --m_refCount;
        if (count == 0)
            delete this;
        return count;
    }

    HRESULT EffectStateManager::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
    {
        g_Graphics->SetRenderState(state, value);
        // The cache's setter returns nothing, so D3DX is told of success whatever the device
        // answered.
        return S_OK;
    }

    HRESULT EffectStateManager::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
    {
        g_Graphics->SetTextureStageState(stage, type, value);
        return S_OK;
    }

    HRESULT EffectStateManager::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
    {
        g_Graphics->SetSamplerState(sampler, type, value);
        return S_OK;
    }

    HRESULT EffectStateManager::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
    {
        return m_device->SetTransform(state, matrix);
    }

    HRESULT EffectStateManager::SetMaterial(const D3DMATERIAL9* material) { return m_device->SetMaterial(material); }
    HRESULT EffectStateManager::SetLight(DWORD index, const D3DLIGHT9* light) { return m_device->SetLight(index, light); }
    HRESULT EffectStateManager::LightEnable(DWORD index, BOOL enable) { return m_device->LightEnable(index, enable); }

    HRESULT EffectStateManager::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
    {
        // A null texture empties the stage.
        return m_device->SetTexture(stage, texture);
    }

    HRESULT EffectStateManager::SetNPatchMode(float segments) { return m_device->SetNPatchMode(segments); }
    HRESULT EffectStateManager::SetFVF(DWORD fvf) { return m_device->SetFVF(fvf); }

    HRESULT EffectStateManager::SetVertexShader(IDirect3DVertexShader9* shader)
    {
        return m_device->SetVertexShader(shader);
    }

    HRESULT EffectStateManager::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
    {
        // Float and integer constants are counted in registers of four values: start 4 with count
        // 2 fills registers 4 and 5 from eight floats.
        return m_device->SetVertexShaderConstantF(start, data, count);
    }

    HRESULT EffectStateManager::SetVertexShaderConstantI(UINT start, const int* data, UINT count)
    {
        return m_device->SetVertexShaderConstantI(start, data, count);
    }

    HRESULT EffectStateManager::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count)
    {
        // Boolean registers hold one value each, so count is also the number of BOOLs read.
        return m_device->SetVertexShaderConstantB(start, data, count);
    }

    HRESULT EffectStateManager::SetPixelShader(IDirect3DPixelShader9* shader) { return m_device->SetPixelShader(shader); }

    HRESULT EffectStateManager::SetPixelShaderConstantF(UINT start, const float* data, UINT count)
    {
        // Pixel shader constants have registers of their own; writing number 4 here leaves the
        // vertex shader's number 4 alone.
        return m_device->SetPixelShaderConstantF(start, data, count);
    }

    HRESULT EffectStateManager::SetPixelShaderConstantI(UINT start, const int* data, UINT count)
    {
        return m_device->SetPixelShaderConstantI(start, data, count);
    }

    HRESULT EffectStateManager::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count)
    {
        return m_device->SetPixelShaderConstantB(start, data, count);
    }
}
