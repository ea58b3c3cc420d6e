// The device: transforms, viewport, material, lights, render, stage and sampler states.
#include "Device.h"
#include "GLRenderer.h"

#include <cstring>

namespace d3d9
{
    // Transforms, viewport, material, lights

    HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix)
    {
        // The call is logged before the checks, so a rejected call shows up in the log too.
        Log("SetTransform", type);
        const int slot = TransformSlot(type);
        // A negative slot means the transform type has no place in the state; the test must come
        // before the slot is used as an index.
        if (slot < 0 || !matrix)
            return D3DERR_INVALIDCALL;
        // Setters write through Target() while the getters read m_state, so the two need not be
        // the same State when a state block is being recorded.
        TransformAt(Target(), slot) = *matrix;
        // Recorded receives a small function that marks just this slot in a StateMask. The other
        // setters pair their write with a mark in the same way, and ApplyStates later copies by
        // such masks.
        Recorded([slot](StateMask& m) { m.transforms.set(size_t(slot)); });
        return D3D_OK;
    }

    HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix)
    {
        const int slot = TransformSlot(type);
        if (slot < 0 || !matrix)
            return D3DERR_INVALIDCALL;
        *matrix = TransformAt(m_state, slot);
        return D3D_OK;
    }

    HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport)
    {
        if (!viewport)
            return D3DERR_INVALIDCALL;
        // Logging follows the null check here because it reads the viewport's fields.
        Log("SetViewport", viewport->X, viewport->Y, viewport->Width, viewport->Height);
        // The rectangle must be non-empty and end within the back buffer. With a width of 800, X
        // 200 and Width 600 pass because 800 is not greater than 800, while X 201 fails. MinZ
        // equal to MaxZ is allowed.
        if (viewport->Width == 0 || viewport->Height == 0 ||
            viewport->X + viewport->Width > m_params.BackBufferWidth ||
            viewport->Y + viewport->Height > m_params.BackBufferHeight || viewport->MinZ < 0.0f ||
            viewport->MaxZ > 1.0f || viewport->MinZ > viewport->MaxZ)
            return D3DERR_INVALIDCALL;
        Target().viewport = *viewport;
        Recorded([](StateMask& m) { m.viewport = true; });
        return D3D_OK;
    }

    HRESULT Device::GetViewport(D3DVIEWPORT9* viewport)
    {
        if (!viewport)
            return D3DERR_INVALIDCALL;
        *viewport = m_state.viewport;
        return D3D_OK;
    }

    HRESULT Device::SetMaterial(const D3DMATERIAL9* material)
    {
        Log("SetMaterial");
        if (!material)
            return D3DERR_INVALIDCALL;
        Target().material = *material;
        Recorded([](StateMask& m) { m.material = true; });
        return D3D_OK;
    }

    HRESULT Device::GetMaterial(D3DMATERIAL9* material)
    {
        if (!material)
            return D3DERR_INVALIDCALL;
        *material = m_state.material;
        return D3D_OK;
    }

    HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light)
    {
        Log("SetLight", index);
        // The type must lie between point and directional inclusive, which leaves point, spot and
        // directional lights.
        if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
            return D3DERR_INVALIDCALL;
        // Indexing creates the entry for a new index. Only the light member is replaced, so a
        // light that was already enabled stays enabled.
        Target().lights[index].light = *light;
        Recorded([index](StateMask& m) { m.lights.insert(index); });
        return D3D_OK;
    }

    HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light)
    {
        // Lookup uses find rather than indexing, so asking about an unknown light fails without
        // creating one.
        auto found = m_state.lights.find(index);
        if (!light || found == m_state.lights.end())
            return D3DERR_INVALIDCALL;
        *light = found->second.light;
        return D3D_OK;
    }

    HRESULT Device::LightEnable(DWORD index, BOOL enable)
    {
        Log("LightEnable", index, enable);
        // Any non-zero value is stored as TRUE, so enabling with 5 reads back as 1 from
        // GetLightEnable.
        LightAt(Target().lights, index).enabled = enable ? TRUE : FALSE;
        // Enabling has its own set in the mask, apart from the one SetLight fills, so the flag and
        // the light's parameters are marked independently.
        Recorded([index](StateMask& m) { m.lightEnables.insert(index); });
        return D3D_OK;
    }

    HRESULT Device::GetLightEnable(DWORD index, BOOL* enable)
    {
        auto found = m_state.lights.find(index);
        if (!enable || found == m_state.lights.end())
            return D3DERR_INVALIDCALL;
        *enable = found->second.enabled;
        return D3D_OK;
    }

    // States

    HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
    {
        Log("SetRenderState", state, value);
        // The state number indexes the array directly, so it is bounded first. The value itself is
        // stored unchecked.
        if (state >= D3D9_RENDERSTATE_COUNT)
            return D3DERR_INVALIDCALL;
        Target().renderStates[state] = value;
        Recorded([state](StateMask& m) { m.renderStates.set(state); });
        return D3D_OK;
    }

    HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
    {
        if (state >= D3D9_RENDERSTATE_COUNT || !value)
            return D3DERR_INVALIDCALL;
        *value = m_state.renderStates[state];
        return D3D_OK;
    }

    HRESULT Device::BeginStateBlock()
    {
        Log("BeginStateBlock");
        // One block can be open at a time; a second call fails and leaves the first one recording.
        if (m_openStateBlock)
            return D3DERR_INVALIDCALL;
        // The device holds the block until EndStateBlock hands it over.
        m_openStateBlock = ComRef<StateBlock>(new StateBlock(this));
        return D3D_OK;
    }

    HRESULT Device::EndStateBlock(IDirect3DStateBlock9** block)
    {
        Log("EndStateBlock");
        // A null result pointer is refused before Detach, so the open block is kept and a later
        // call can still finish it.
        if (!m_openStateBlock || !block)
            return D3DERR_INVALIDCALL;
        *block = m_openStateBlock.Detach();
        return D3D_OK;
    }

    HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
    {
        // The caller gets a reference of its own and must release it, as with other COM getters.
        if (!ValidStage(stage) || !texture)
            return D3DERR_INVALIDCALL;
        *texture = m_state.textures[stage].NewReference();
        return D3D_OK;
    }

    HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
    {
        Log("SetTexture", stage, static_cast<const void*>(texture));
        if (!ValidStage(stage))
            return D3DERR_INVALIDCALL;
        // A texture made by another device is refused. Null skips this test and unbinds the stage.
        // The cast relies on every texture passed in being this layer's Texture class.
        if (texture && static_cast<Texture*>(texture)->GetOwner() != this)
            return D3DERR_INVALIDCALL;
        Target().textures[stage] = ShareRef(texture);
        Recorded([stage](StateMask& m) { m.textures.set(stage); });
        return D3D_OK;
    }

    HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
    {
        if (!ValidStage(stage) || type >= D3D9_STAGESTATE_COUNT || !value)
            return D3DERR_INVALIDCALL;
        *value = m_state.stageStates[stage][type];
        return D3D_OK;
    }

    HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
    {
        Log("SetTextureStageState", stage, type, value);
        if (!ValidStage(stage) || type >= D3D9_STAGESTATE_COUNT)
            return D3DERR_INVALIDCALL;
        Target().stageStates[stage][type] = value;
        // The mask holds a set of types for each stage, so marking one state leaves the others of
        // that stage alone.
        Recorded([stage, type](StateMask& m) { m.stageStates[stage].set(type); });
        return D3D_OK;
    }

    HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
    {
        // Samplers are bounded by their own count, not by ValidStage as the texture stages are.
        if (sampler >= D3D9_SAMPLER_COUNT || type >= D3D9_SAMPLERSTATE_COUNT || !value)
            return D3DERR_INVALIDCALL;
        *value = m_state.samplerStates[sampler][type];
        return D3D_OK;
    }

    HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
    {
        Log("SetSamplerState", sampler, type, value);
        if (sampler >= D3D9_SAMPLER_COUNT || type >= D3D9_SAMPLERSTATE_COUNT)
            return D3DERR_INVALIDCALL;
        Target().samplerStates[sampler][type] = value;
        Recorded([sampler, type](StateMask& m) { m.samplerStates[sampler].set(type); });
        return D3D_OK;
    }

    HRESULT Device::SetNPatchMode(float segments)
    {
        Log("SetNPatchMode", segments);
        if (segments < 0.0f)
            return D3DERR_INVALIDCALL;
        // This goes straight to m_state with no mark in a mask, so it takes effect at once even
        // while a state block is open.
        m_state.nPatchSegments = segments;
        return D3D_OK;
    }

    float Device::GetNPatchMode() { return m_state.nPatchSegments; }

    // Copies just the states the mask names and then merges that mask, so applying a block follows
    // the same path as setting each of its states singly.
    void Device::ApplyStates(const StateMask& mask, const State& state)
    {
        CopyStates(mask, state, Target());
        // The mask is captured by reference, so the function must run before this call returns.
        Recorded([&mask](StateMask& m) { m.Add(mask); });
    }
}
