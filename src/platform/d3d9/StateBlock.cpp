// State blocks: the states set between BeginStateBlock and EndStateBlock, captured from and applied
// to their device.
#include "Device.h"

namespace d3d9
{
    StateBlock::StateBlock(Device* device_) : device(ShareRef(device_)) {}

    HRESULT StateBlock::GetDevice(IDirect3DDevice9** out)
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = device.NewReference();
        return D3D_OK;
    }

    HRESULT StateBlock::Capture()
    {
        device->Log("StateBlock::Capture");
        CopyStates(recorded, device->GetState(), state);
        return D3D_OK;
    }

    HRESULT StateBlock::Apply()
    {
        device->Log("StateBlock::Apply");
        device->ApplyStates(recorded, state);
        return D3D_OK;
    }
}
