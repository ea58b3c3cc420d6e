// One mesh of a model: the D3DX mesh-container record followed by the mesh in the engine's
// vertex layout with tangents, its colour and normal maps, and for a skinned mesh the indexed
// blended mesh with its bone palettes. Loader containers own the shared arrays; clones made for
// each Model share them, hold their own references to the maps and point their bones at that
// model's frames.
#pragma once

#include "graphics/ComRef.h"
#include "platform/String.h"
#include "platform/d3dx9anim.h"
#include "platform/d3dx9effect.h"

#include <vector>

namespace Vandrel
{
    class Frame;

    // The rest mesh's vertex: position, normal, texture coordinates and tangent.
    struct ModelVertex
    {
        D3DXVECTOR3 position;
        D3DXVECTOR3 normal;
        float u, v;
        D3DXVECTOR3 tangent;
    };
    static_assert(sizeof(ModelVertex) == 44, "the model vertex is 44 bytes");

    class MeshContainer : public D3DXMESHCONTAINER
    {
    public:
        static constexpr DWORD MAX_PALETTE = 26;

        MeshContainer(const char* name, ID3DXMesh* mesh, const D3DXMATERIAL* materials, DWORD materialCount,
                      const DWORD* adjacency, ID3DXSkinInfo* skinInfo);
        explicit MeshContainer(const MeshContainer& source);
        ~MeshContainer();
        MeshContainer& operator=(const MeshContainer&) = delete;

        MeshContainer* GetNext() const { return static_cast<MeshContainer*>(pNextMeshContainer); }
        void LoadMaterials(const D3DXMATERIAL* materials, DWORD count);
        void LinkBones(Frame* root);
        void Render(const D3DXMATRIX* world);
        void GrowBounds(const D3DXMATRIX* m, D3DXVECTOR3* mins, D3DXVECTOR3* maxs);

        // What the construction made, for the tests and the tools.
        bool IsOwner() const { return m_owner; }
        bool IsSkinned() const { return pSkinInfo != nullptr; }
        DWORD GetNumGroups() const { return m_numGroups; }
        DWORD GetMaxInfluences() const { return m_maxInfluences; }
        DWORD GetPaletteSize() const { return m_paletteSize; }
        ID3DXMesh* GetRestMesh() const { return m_restMesh.Get(); }
        ID3DXMesh* GetDrawnMesh() const { return MeshData.pMesh; }
        ID3DXEffect* GetEffect() const { return m_effect; }
        IDirect3DTexture9* GetColourMap(DWORD i) const { return m_colourMaps[i].Get(); }
        IDirect3DTexture9* GetNormalMap(DWORD i) const { return m_normalMaps[i].Get(); }
        const D3DXMATRIX* GetBoneMatrix(DWORD bone) const { return m_boneMatrices[bone]; }

    private:
        void Build(const char* name, ID3DXMesh* mesh, const D3DXMATERIAL* materials, DWORD materialCount,
                   const DWORD* adjacency, ID3DXSkinInfo* skinInfo);
        void BuildSkinned();
        void BuildPlain();
        void FreeOwned();
        void ReleaseShared();
        void DrawGroup(DWORD subset, DWORD attribute);

        String m_name;
        // Each container holds the maps it draws with, one of each per material.
        std::vector<ComRef<IDirect3DTexture9>> m_colourMaps;
        std::vector<ComRef<IDirect3DTexture9>> m_normalMaps;
        D3DXMATRIX* m_boneOffsets = nullptr;
        ComRef<ID3DXBuffer> m_boneCombinations;
        DWORD m_numGroups = 0;
        DWORD m_maxInfluences = 0;
        ComRef<ID3DXMesh> m_restMesh;
        // What the record's MeshData.pMesh and pSkinInfo name, held.
        ComRef<ID3DXMesh> m_drawnMesh;
        ComRef<ID3DXSkinInfo> m_skinInfo;
        DWORD m_paletteSize = 0;
        ID3DXEffect* m_effect = nullptr;   // belongs to the effect cache
        D3DXHANDLE m_hWorld = nullptr, m_hColourMap = nullptr, m_hNormalMap = nullptr, m_hNumBones = nullptr;
        std::vector<const D3DXMATRIX*> m_boneMatrices;
        // The attribute table of a plain mesh: each group draws its own attribute's subset.
        std::vector<DWORD> m_groupAttributes;
        bool m_owner = true;
    };
}
