/*
 * Backs the D3DX hierarchy loader with heap objects of the engine's own types, handed over as D3DX
 * base records and deleted again through the matching cast.
 */
#include "models/AllocateHierarchy.h"

#include "models/Frame.h"
#include "models/MeshContainer.h"

#include <iostream>

namespace Vandrel
{
    HRESULT AllocateHierarchy::CreateFrame(const char* name, D3DXFRAME** newFrame)
    {
        *newFrame = new Frame(name);
        return S_OK;
    }

    HRESULT AllocateHierarchy::CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData,
                                                   const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE*,
                                                   DWORD numMaterials, const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                                   D3DXMESHCONTAINER** newMeshContainer)
    {
        *newMeshContainer = nullptr;
        // The mesh data is a union, so pMesh may be read only for this type.
        if (meshData->Type != D3DXMESHTYPE_MESH)
        {
            std::cerr << "Bad mesh type." << std::endl;
            return E_FAIL;
        }
        // An exception must not pass through D3DX, so a failed build becomes a result code; the
        // output is still null then.
        try
        {
            *newMeshContainer = new MeshContainer(name, meshData->pMesh, materials, numMaterials, adjacency, skinInfo);
        }
        catch (...)
        {
            return E_FAIL;
        }
        return S_OK;
    }

    HRESULT AllocateHierarchy::DestroyFrame(D3DXFRAME* frame)
    {
        // The destructor also frees the meshes, siblings and children still linked, except trees
        // under a root flag.
        delete static_cast<Frame*>(frame);
        return S_OK;
    }

    HRESULT AllocateHierarchy::DestroyMeshContainer(D3DXMESHCONTAINER* meshContainer)
    {
        delete static_cast<MeshContainer*>(meshContainer);
        return S_OK;
    }
}
