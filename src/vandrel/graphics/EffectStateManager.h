// The state manager every effect sets its states through: render, stage and sampler states go
// through the device owner's cache, everything else straight to the device.
#pragma once

#include "graphics/ComRef.h"

#include "platform/d3dx9effect.h"

namespace Vandrel
{
    // A reference-counted COM object that must be created with new, since its last Release deletes
    // it. D3DX and the static reference in Effect can hold it at the same time, and it lives until
    // each holder has released it.
    class EffectStateManager final : public ID3DXEffectStateManager
    {
    public:
        explicit EffectStateManager(IDirect3DDevice9* device);

        HRESULT QueryInterface(REFIID iid, void** object) override;
        ULONG AddRef() override;
        // Returns the references left; after a result of 0 the pointer is dead.
        ULONG Release() override;
        HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
        HRESULT SetMaterial(const D3DMATERIAL9* material) override;
        HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
        HRESULT LightEnable(DWORD index, BOOL enable) override;
        HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
        HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
        HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
        HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
        HRESULT SetNPatchMode(float segments) override;
        HRESULT SetFVF(DWORD fvf) override;
        HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
        HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
        HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
        HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
        HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
        HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
        HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
        HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;

    private:
        // Private, so that a local object or an outside delete does not compile and Release stays
        // the one way to destroy it.
        ~EffectStateManager() = default;

        ComRef<IDirect3DDevice9> m_device;
        // Starts at 1 for the code that called new. Passing the object to Effect::SetStateManager
        // makes it 2, so the creator still has to release its own reference. The count is a plain
        // number, so references must be taken and dropped on one thread.
        ULONG m_refCount = 1;
    };
}
