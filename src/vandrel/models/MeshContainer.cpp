/*
 * Turns a loaded mesh into one with a fixed vertex layout and tangents, then draws it group by
 * group through an effect, either rigid or skinned with a matrix palette. The presence of skin
 * info picks the path. The container built from the loader's data owns the material, adjacency and
 * bone offset arrays; copies borrow them, so it must outlive its copies. A skinned container,
 * copies included, needs LinkBones on its own tree before Render, or all its bones follow the
 * matrix passed in.
 */
#include "models/MeshContainer.h"

#include "core/Check.h"
#include "graphics/Effect.h"
#include "graphics/Graphics.h"
#include "graphics/Texture.h"
#include "models/Frame.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>

namespace Vandrel
{
    namespace
    {
        // Eleven floats, 44 bytes a vertex. GrowBounds reads the locked buffer as ModelVertex, so
        // that struct and these offsets must change together.
        const D3DVERTEXELEMENT9 kModelVertexDecl[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
            {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
            D3DDECL_END(),
        };

        // The palette every container's draw fills; it only grows.
        std::vector<D3DXMATRIX>& Palette()
        {
            // One palette serves all containers and is overwritten by each skinned group, so two
            // draws must not run at the same time.
            static std::vector<D3DXMATRIX> palette;
            return palette;
        }

        char* Duplicate(const char* text)
        {
            // Allocated with new[] to match the delete[] in FreeOwned.
            char* copy = new char[std::strlen(text) + 1];
            std::strcpy(copy, text);
            return copy;
        }
    }

    MeshContainer::MeshContainer(const char* name, ID3DXMesh* mesh, const D3DXMATERIAL* materials, DWORD materialCount,
                                 const DWORD* adjacency, ID3DXSkinInfo* skinInfo)
    {
        // Clears the D3DX record only, not the members of this class. Build can then fail at any
        // step and FreeOwned finds null instead of stray pointers.
        std::memset(static_cast<D3DXMESHCONTAINER*>(this), 0, sizeof(D3DXMESHCONTAINER));
        try
        {
            Build(name, mesh, materials, materialCount, adjacency, skinInfo);
        }
        catch (...)
        {
            // The destructor does not run for a constructor that throws, so the cleanup is
            // repeated here.
            FreeOwned();
            ReleaseShared();
            throw;
        }
    }

    void MeshContainer::Build(const char* name, ID3DXMesh* mesh, const D3DXMATERIAL* materials, DWORD materialCount,
                              const DWORD* adjacency, ID3DXSkinInfo* skinInfo)
    {
        // The mesh must bring normals, because the clone below would otherwise have none to carry
        // over.
        VCHECK(mesh->GetFVF() & D3DFVF_NORMAL);
        if (name)
            m_name = name;
        Name = m_name.IsEmpty() ? nullptr : const_cast<char*>(m_name.GetString());
        MeshData.Type = D3DXMESHTYPE_MESH;

        const DWORD faces = mesh->GetNumFaces();
        // Three entries per face, one for each edge; 0xFFFFFFFF is the D3DX mark for an edge
        // without a neighbour.
        pAdjacency = new DWORD[faces * 3];
        if (adjacency)
            std::copy(adjacency, adjacency + faces * 3, pAdjacency);
        else
            std::fill(pAdjacency, pAdjacency + faces * 3, 0xFFFFFFFFu);

        // At least one material is kept, so that index 0 is valid when DrawGroup falls back to it.
        NumMaterials = std::max<DWORD>(materialCount, 1);
        // The parentheses zero the array: file names not yet copied are null, which FreeOwned can
        // delete if a later step throws.
        pMaterials = new D3DXMATERIAL[NumMaterials]();
        m_colourMaps.resize(NumMaterials);
        m_normalMaps.resize(NumMaterials);
        if (materials && materialCount > 0)
        {
            // The names are copied because the loader's material array does not belong to this
            // container.
            for (DWORD i = 0; i < materialCount; ++i)
            {
                pMaterials[i].MatD3D = materials[i].MatD3D;
                if (materials[i].pTextureFilename)
                    pMaterials[i].pTextureFilename = Duplicate(materials[i].pTextureFilename);
            }
            LoadMaterials(pMaterials, NumMaterials);
        }
        else
        {
            pMaterials[0].MatD3D.Diffuse = {0.8f, 0.8f, 0.8f, 0.0f};
        }

        // The clone converts the vertices to the fixed layout and leaves room for the tangents,
        // which the next call fills. Both come before the split below, since the skinned and the
        // plain mesh are each made from m_restMesh.
        VCHECK_DX(mesh->CloneMesh(D3DXMESH_MANAGED, kModelVertexDecl, g_Graphics->GetDevice(), m_restMesh.Out()));
        VCHECK_DX(D3DXComputeTangent(m_restMesh.Get(), 0, 0, 0, 0, pAdjacency));

        if (skinInfo)
        {
            m_skinInfo = ShareRef(skinInfo);
            // The raw pointer serves the D3DX record and marks the container as skinned;
            // m_skinInfo holds the reference.
            pSkinInfo = skinInfo;
            BuildSkinned();
        }
        else
            BuildPlain();
    }

    void MeshContainer::BuildSkinned()
    {
        const DWORD bones = pSkinInfo->GetNumBones();
        m_boneOffsets = new D3DXMATRIX[std::max<DWORD>(bones, 1)];
        for (DWORD b = 0; b < bones; ++b)
            m_boneOffsets[b] = *pSkinInfo->GetBoneOffsetMatrix(b);
        // When there are more bones than the palette may hold, the conversion splits the mesh into
        // groups that each use at most this many.
        m_paletteSize = std::min(MAX_PALETTE, bones);

        VCHECK_DX(pSkinInfo->ConvertToIndexedBlendedMesh(m_restMesh.Get(), D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE,
                                                         m_paletteSize, pAdjacency, nullptr, nullptr, nullptr,
                                                         &m_maxInfluences, &m_numGroups, m_boneCombinations.Out(),
                                                         m_drawnMesh.Out()));
        MeshData.pMesh = m_drawnMesh.Get();

        D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
        VCHECK_DX(MeshData.pMesh->GetDeclaration(declaration));
        // The indices are declared anew as a colour. Both types take four bytes, so the vertex
        // data and size stay as they are and only the way the shader receives them changes. Stream
        // 0xFF marks the end of the declaration.
        for (D3DVERTEXELEMENT9* e = declaration; e->Stream != 0xFF; ++e)
            if (e->Usage == D3DDECLUSAGE_BLENDINDICES && e->UsageIndex == 0)
                e->Type = D3DDECLTYPE_D3DCOLOR;
        VCHECK_DX(MeshData.pMesh->UpdateSemantics(declaration));

        m_effect = Cached<Effect>::Get("skinnedmesh", true)->GetEffect();
        m_hWorld = m_effect->GetParameterBySemantic(nullptr, "WORLDMATRIXARRAY");
        m_hColourMap = m_effect->GetParameterBySemantic(nullptr, "COLORMAP");
        m_hNormalMap = m_effect->GetParameterBySemantic(nullptr, "NORMALMAP");
        m_hNumBones = m_effect->GetParameterBySemantic(nullptr, "NUMBONES");
    }

    void MeshContainer::BuildPlain()
    {
        // Without skinning nothing is converted: the mesh drawn is the rest mesh itself.
        m_drawnMesh = m_restMesh;
        MeshData.pMesh = m_drawnMesh.Get();
        DWORD entries = 0;
        // The first call gives the number of entries, the second the entries.
        VCHECK_DX(m_restMesh->GetAttributeTable(nullptr, &entries));
        std::vector<D3DXATTRIBUTERANGE> table(entries);
        if (entries > 0)
            VCHECK_DX(m_restMesh->GetAttributeTable(table.data(), &entries));
        m_numGroups = entries;
        // Attribute ids may have gaps: a table with ids 0 and 2 gives two groups, drawn as subsets
        // 0 and 2.
        for (const D3DXATTRIBUTERANGE& range : table)
            m_groupAttributes.push_back(range.AttribId);

        m_effect = Cached<Effect>::Get("mesh", true)->GetEffect();
        m_hWorld = m_effect->GetParameterBySemantic(nullptr, "WORLD");
        m_hColourMap = m_effect->GetParameterBySemantic(nullptr, "COLORMAP");
        m_hNormalMap = m_effect->GetParameterBySemantic(nullptr, "NORMALMAP");
    }

    // Bone links are not copied, because they point into the source's tree; LinkBones sets them
    // for the new one.
    MeshContainer::MeshContainer(const MeshContainer& source) : D3DXMESHCONTAINER(source)
    {
        // The record's pointers are the source's: the arrays are shared, the objects referenced.
        m_name = source.m_name;
        // The copied record still points at the source's string, so the name is set to this
        // container's own.
        Name = m_name.IsEmpty() ? nullptr : const_cast<char*>(m_name.GetString());
        // Cleared before anything can throw, or the cleanup below would delete the source's next
        // container.
        pNextMeshContainer = nullptr;
        m_drawnMesh = source.m_drawnMesh;
        m_skinInfo = source.m_skinInfo;
        m_restMesh = source.m_restMesh;
        m_boneCombinations = source.m_boneCombinations;
        m_boneOffsets = source.m_boneOffsets;
        m_numGroups = source.m_numGroups;
        m_maxInfluences = source.m_maxInfluences;
        m_paletteSize = source.m_paletteSize;
        m_effect = source.m_effect;
        m_hWorld = source.m_hWorld;
        m_hColourMap = source.m_hColourMap;
        m_hNormalMap = source.m_hNormalMap;
        m_hNumBones = source.m_hNumBones;
        m_groupAttributes = source.m_groupAttributes;
        m_colourMaps.resize(NumMaterials);
        m_normalMaps.resize(NumMaterials);
        // Makes FreeOwned leave the borrowed arrays alone.
        m_owner = false;
        try
        {
            if (source.GetNext())
                pNextMeshContainer = new MeshContainer(*source.GetNext());
            // Fetching the textures again keeps them through a level load's purge.
            LoadMaterials(pMaterials, NumMaterials);
        }
        catch (...)
        {
            delete GetNext();
            ReleaseShared();
            throw;
        }
    }

    MeshContainer::~MeshContainer()
    {
        // Each container deletes its successor, so deleting the first one frees the whole chain.
        delete GetNext();
        pNextMeshContainer = nullptr;
        FreeOwned();
        ReleaseShared();
    }

    void MeshContainer::FreeOwned()
    {
        if (!m_owner)
            return;
        // The array may be null when Build failed before making it.
        if (pMaterials)
            for (DWORD i = 0; i < NumMaterials; ++i)
                delete[] pMaterials[i].pTextureFilename;
        delete[] pMaterials;
        delete[] pAdjacency;
        delete[] m_boneOffsets;
        pMaterials = nullptr;
        pAdjacency = nullptr;
        m_boneOffsets = nullptr;
    }

    void MeshContainer::ReleaseShared()
    {
        m_drawnMesh.Reset();
        m_skinInfo.Reset();
        m_restMesh.Reset();
        m_boneCombinations.Reset();
        m_colourMaps.clear();
        m_normalMaps.clear();
        // These raw pointers refer to objects whose references were just dropped, so they must not
        // stay set.
        MeshData.pMesh = nullptr;
        pSkinInfo = nullptr;
    }

    // Fills the maps by index, so both vectors must already hold count entries. It can run again
    // at any time after that, as Frame::RequestTextures does, because it only reads the materials.
    void MeshContainer::LoadMaterials(const D3DXMATERIAL* materials, DWORD count)
    {
        for (DWORD i = 0; i < count; ++i)
        {
            const char* file = materials[i].pTextureFilename;
            if (!file)
            {
                m_colourMaps[i].Reset();
                m_normalMaps[i].Reset();
                continue;
            }
            const String name = String("models/") + file;
            m_colourMaps[i] = ShareRef(Cached<Texture>::Get(name, false)->GetTexture());
            const int dot = name.ReverseFind('.');
            const int slash = std::max(name.ReverseFind('/'), name.ReverseFind('\\'));
            // "orc.tga" gives "models/orc.tga" and "models/orc_local.tga". A dot counts as the
            // start of an extension only after the last slash: "models/v1.2/orc" becomes
            // "models/v1.2/orc_local".
            const String heights = dot > slash ? name.Left(dot) + "_local" + name.Mid(dot) : name + "_local";
            m_normalMaps[i] = ShareRef(Cached<Texture>::Get(heights, false)->GetNormalMap());
        }
    }

    // Keeps the addresses of the frames' combined matrices, so each UpdateMatrices shows in the
    // next draw without linking again. The frames must live as long as the links are used.
    void MeshContainer::LinkBones(Frame* root)
    {
        if (!pSkinInfo)
            return;
        const DWORD bones = pSkinInfo->GetNumBones();
        m_boneMatrices.assign(bones, nullptr);
        for (DWORD b = 0; b < bones; ++b)
        {
            const Frame* frame = static_cast<const Frame*>(D3DXFrameFind(root, pSkinInfo->GetBoneName(b)));
            // A bone the tree does not carry stays at its rest place.
            m_boneMatrices[b] = frame ? frame->GetCombined() : nullptr;
        }
    }

    // The subset picks the triangles and the attribute picks the material. They are equal for
    // plain meshes but differ for skinned ones, where several groups can share a material.
    void MeshContainer::DrawGroup(DWORD subset, DWORD attribute)
    {
        const DWORD map = attribute < NumMaterials ? attribute : 0;
        // Set before the pass begins; a change inside a pass would need CommitChanges to reach the
        // device.
        m_effect->SetTexture(m_hColourMap, GetColourMap(map));
        m_effect->SetTexture(m_hNormalMap, GetNormalMap(map));
        UINT passes = 0;
        // The effect does not restore device state, so what its passes set remains for later
        // drawing.
        m_effect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
        for (UINT pass = 0; pass < passes; ++pass)
        {
            m_effect->BeginPass(pass);
            MeshData.pMesh->DrawSubset(subset);
            m_effect->EndPass();
        }
        m_effect->End();
    }

    void MeshContainer::Render(const D3DXMATRIX* world)
    {
        if (!pSkinInfo)
        {
            m_effect->SetMatrix(m_hWorld, world);
            for (DWORD attribute : m_groupAttributes)
                DrawGroup(attribute, attribute);
            return;
        }
        std::vector<D3DXMATRIX>& palette = Palette();
        if (palette.size() < m_paletteSize)
        {
            // Slots are added, never removed, and start as identity, so a slot not yet filled
            // still holds a valid matrix.
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            palette.resize(m_paletteSize, identity);
        }
        // The buffer holds one record per group: its material and the bone for each palette slot.
        const auto* combinations = static_cast<const D3DXBONECOMBINATION*>(m_boneCombinations->GetBufferPointer());
        for (DWORD i = 0; i < m_numGroups; ++i)
        {
            for (DWORD slot = 0; slot < m_paletteSize; ++slot)
            {
                const DWORD bone = combinations[i].BoneId[slot];
                // UINT_MAX marks a slot this group does not use; it keeps its former matrix.
                if (bone == UINT_MAX)
                    continue;
                const D3DXMATRIX* combined = bone < m_boneMatrices.size() ? m_boneMatrices[bone] : nullptr;
                // The offset takes a vertex from the mesh's rest pose into the bone's space, and
                // the frame's combined matrix takes it from there into the world.
                if (combined)
                    D3DXMatrixMultiply(&palette[slot], &m_boneOffsets[bone], combined);
                else
                    D3DXMatrixMultiply(&palette[slot], &m_boneOffsets[bone], world);
            }
            m_effect->SetMatrixArray(m_hWorld, palette.data(), m_paletteSize);
            // Passed as the index of the last influence: four influences give 3, one gives 0.
            m_effect->SetInt(m_hNumBones, int(m_maxInfluences) - 1);
            // The conversion numbers its subsets by group, so i selects the triangles while
            // AttribId still names the material.
            DrawGroup(i, combinations[i].AttribId);
        }
    }

    // Uses the rest mesh because its layout is known, while the conversion may change that of the
    // drawn one. Skinning is not applied, so a posed model can reach beyond these bounds.
    void MeshContainer::GrowBounds(const D3DXMATRIX* m, D3DXVECTOR3* mins, D3DXVECTOR3* maxs)
    {
        void* data = nullptr;
        VCHECK_DX(m_restMesh->LockVertexBuffer(D3DLOCK_READONLY, &data));
        const auto* vertices = static_cast<const ModelVertex*>(data);
        for (DWORD v = 0; v < m_restMesh->GetNumVertices(); ++v)
        {
            D3DXVECTOR3 p;
            D3DXVec3TransformCoord(&p, &vertices[v].position, m);
            mins->x = std::min(mins->x, p.x), mins->y = std::min(mins->y, p.y), mins->z = std::min(mins->z, p.z);
            maxs->x = std::max(maxs->x, p.x), maxs->y = std::max(maxs->y, p.y), maxs->z = std::max(maxs->z, p.z);
        }
        m_restMesh->UnlockVertexBuffer();
    }
}
