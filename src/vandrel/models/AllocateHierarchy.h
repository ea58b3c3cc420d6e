// Makes the engine's frames and mesh containers for the .x hierarchy loader.
#pragma once

#include "platform/d3dx9anim.h"

namespace Vandrel
{
    // Holds no state: the create calls give ownership to the caller, and the destroy calls cast
    // back to the engine types, so they may get only records made as Frame or MeshContainer.
    class AllocateHierarchy : public ID3DXAllocateHierarchy
    {
    public:
        HRESULT CreateFrame(const char* name, D3DXFRAME** newFrame) override;
        // The output is null whenever the call fails; effectInstances is ignored.
        HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData, const D3DXMATERIAL* materials,
                                    const D3DXEFFECTINSTANCE* effectInstances, DWORD numMaterials,
                                    const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                    D3DXMESHCONTAINER** newMeshContainer) override;
        HRESULT DestroyFrame(D3DXFRAME* frame) override;
        HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* meshContainer) override;
    };
}
