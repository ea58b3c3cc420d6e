// A text .x model loaded as the engine loads models: the frame hierarchy with device-backed meshes
// through an allocator of the target's own (which, like the engine's, adds tangents and splits
// skinned meshes into bone palettes), unknown data objects read through the user-data callbacks,
// and the animation controller run. The input's last bytes pick a callback to fail, so the
// clean-up of half-built hierarchies runs too. Nothing may stay allocated or referenced.
#include "FuzzSupport.h"
#include "recording_device.h"

#include "platform/d3dx9anim.h"

#include <algorithm>
#include <cstring>
#include <vector>

VANDREL_FUZZ_QUIET()

namespace
{
    const DWORD kPaletteSize = 26;

    // A null name stays null, so unnamed frames keep no name and the destroy callbacks can delete
    // what they find without a test. The caller owns the array and must free it with delete[].
    char* Copy(const char* text)
    {
        if (!text)
            return nullptr;
        char* copy = new char[std::strlen(text) + 1];
        std::strcpy(copy, text);
        return copy;
    }

    // Counts calls so that the one chosen by the input fails.
    struct FailPoint
    {
        // Calls are counted from 0, so the starting value of -1 matches none of them and nothing
        // fails.
        int at = -1, calls = 0;
        // The count goes up on every call, the failing one included, so one call at most is
        // refused: with at = 2 the first two pass, the third fails and later ones pass again.
        bool Now() { return calls++ == at; }
    };

    // What the engine's model containers make of a mesh: a copy with tangents and, when skinned,
    // the bone-palette mesh.
    void BuildLikeTheEngine(ID3DXMesh* mesh, const DWORD* adjacency, ID3DXSkinInfo* skin)
    {
        IDirect3DDevice9* device = VandrelFuzz::RecordingDevice();
        // Position, normal, one texture coordinate, then the tangent.
        D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
        D3DXDeclaratorFromFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, declaration);
        // The three elements before it take 12 + 12 + 8 bytes, which puts the tangent at offset
        // 32. It overwrites the end marker that the FVF conversion left at index 3, so a new one
        // must follow.
        declaration[3] = {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0};
        declaration[4] = D3DDECL_END();
        ID3DXMesh* rest = nullptr;
        // A failed clone is no error here: there is nothing to release, and the container is still
        // made from the loaded mesh.
        if (FAILED(mesh->CloneMesh(D3DXMESH_MANAGED, declaration, device, &rest)))
            return;
        // The result is not tested, so a mesh whose tangents cannot be computed still goes on to
        // the skinning.
        D3DXComputeTangent(rest, 0, 0, 0, 0, adjacency);
        if (skin)
        {
            const DWORD bones = skin->GetNumBones();
            for (DWORD b = 0; b < bones; ++b)
            {
                // Both arrays are sized by this bone's own influence count, since GetBoneInfluence
                // fills them without being told their length. A bone without influences gives
                // empty ones.
                std::vector<DWORD> vertices(skin->GetNumBoneInfluences(b));
                std::vector<float> weights(vertices.size());
                skin->GetBoneInfluence(b, vertices.data(), weights.data());
                if (!skin->GetBoneOffsetMatrix(b))
                    __builtin_trap();
            }
            DWORD influences = 0, combinations = 0;
            ID3DXBuffer* table = nullptr;
            ID3DXMesh* blended = nullptr;
            // The palette never exceeds the bone count or 26, and is at least 1: 40 bones ask for
            // 26, 5 bones for 5, and a skin without bones for 1.
            if (SUCCEEDED(skin->ConvertToIndexedBlendedMesh(rest, D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE,
                                                            std::min(kPaletteSize, std::max<DWORD>(bones, 1)), adjacency,
                                                            nullptr, nullptr, nullptr, &influences, &combinations,
                                                            &table, &blended)))
            {
                VandrelFuzz::ReleaseLast(table);
                VandrelFuzz::ReleaseLast(blended);
            }
        }
        VandrelFuzz::ReleaseLast(rest);
    }

    // Makes and frees the frames and mesh containers. Each Create is matched by the Destroy of its
    // kind, which frees with delete what was made with new. Both kinds share one fail point, so
    // the chosen call may be a frame or a container.
    class Allocator : public ID3DXAllocateHierarchy
    {
    public:
        FailPoint fail;
        // Frames and containers made and not yet destroyed. A refused call does not count, so zero
        // means that everything handed out came back.
        int live = 0;

        HRESULT CreateFrame(const char* name, D3DXFRAME** made) override
        {
            *made = nullptr;
            // The refusal comes before any allocation and after the result is set to null, so a
            // failed call leaves the loader nothing to free.
            if (fail.Now())
                return E_OUTOFMEMORY;
            D3DXFRAME* frame = new D3DXFRAME{};
            frame->Name = Copy(name);
            ++live;
            *made = frame;
            return S_OK;
        }

        HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* data, const D3DXMATERIAL* materials,
                                    const D3DXEFFECTINSTANCE*, DWORD materialCount, const DWORD* adjacency,
                                    ID3DXSkinInfo* skin, D3DXMESHCONTAINER** made) override
        {
            *made = nullptr;
            if (fail.Now())
                return E_OUTOFMEMORY;
            // The code below calls the mesh without further tests, so anything but a plain mesh
            // stops the run here.
            if (data->Type != D3DXMESHTYPE_MESH || !data->pMesh)
                __builtin_trap();
            const DWORD faces = data->pMesh->GetNumFaces();
            auto* container = new D3DXMESHCONTAINER{};
            container->Name = Copy(name);
            container->MeshData = *data;
            // Copying the mesh data copies only the pointer. This reference keeps the mesh alive
            // for the container until DestroyMeshContainer gives it back.
            data->pMesh->AddRef();
            container->NumMaterials = materialCount;
            container->pMaterials = new D3DXMATERIAL[materialCount]();
            for (DWORD m = 0; m < materialCount; ++m)
            {
                container->pMaterials[m].MatD3D = materials[m].MatD3D;
                // Each file name is copied because the container deletes its names itself; the
                // loader's strings stay the loader's.
                container->pMaterials[m].pTextureFilename = Copy(materials[m].pTextureFilename);
            }
            container->pAdjacency = new DWORD[faces * 3];
            // There are three entries for each face, so 12 faces need 36. Without adjacency from
            // the loader every edge is marked as having no neighbour, and the steps below still
            // get a full table.
            if (adjacency)
                std::copy(adjacency, adjacency + faces * 3, container->pAdjacency);
            else
                std::fill(container->pAdjacency, container->pAdjacency + faces * 3, 0xFFFFFFFFu);
            container->pSkinInfo = skin;
            if (skin)
                skin->AddRef();
            ++live;
            // The meshes built here are released before it returns, and the container keeps the
            // loaded mesh alone. A failure inside does not fail the callback.
            BuildLikeTheEngine(data->pMesh, container->pAdjacency, skin);
            *made = container;
            return S_OK;
        }

        // Frees this frame alone. D3DXFrameDestroy walks the children, siblings and containers and
        // calls back for each.
        HRESULT DestroyFrame(D3DXFRAME* frame) override
        {
            delete[] frame->Name;
            delete frame;
            --live;
            return S_OK;
        }

        HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) override
        {
            delete[] container->Name;
            VandrelFuzz::ReleaseLast(container->MeshData.pMesh);
            // The names go before the array that holds their pointers.
            for (DWORD m = 0; m < container->NumMaterials; ++m)
                delete[] container->pMaterials[m].pTextureFilename;
            delete[] container->pMaterials;
            delete[] container->pAdjacency;
            if (container->pSkinInfo)
                container->pSkinInfo->Release();
            delete container;
            --live;
            return S_OK;
        }
    };

    // Reads every data object it is given, as the engine's bone-box reader does.
    class UserData : public ID3DXLoadUserData
    {
    public:
        // Counted apart from the allocator's calls, so one input can set both to fail.
        FailPoint fail;

        HRESULT LoadTopLevelData(IDirectXFileData* data) override { return Read(data); }
        HRESULT LoadFrameChildData(D3DXFRAME*, IDirectXFileData* data) override { return Read(data); }
        HRESULT LoadMeshChildData(D3DXMESHCONTAINER*, IDirectXFileData* data) override { return Read(data); }

    private:
        HRESULT Read(IDirectXFileData* data)
        {
            if (fail.Now())
                return E_FAIL;
            const GUID* type = nullptr;
            if (FAILED(data->GetType(&type)) || !type)
                __builtin_trap();
            DWORD length = 0;
            // The first call passes no buffer and only asks for the length, which sizes the buffer
            // of the second. A name "Bone" gives 5, and name[4] must then be zero.
            if (FAILED(data->GetName(nullptr, &length)) || length == 0)
                __builtin_trap();   // the length counts the ending zero
            std::vector<char> name(length);
            if (FAILED(data->GetName(name.data(), &length)) || name[length - 1] != '\0')
                __builtin_trap();
            DWORD size = 0;
            void* bytes = nullptr;
            // Data that cannot be read, or is empty, is accepted; the size test also keeps size -
            // 1 from wrapping round.
            if (SUCCEEDED(data->GetData(nullptr, &size, &bytes)) && size)
            {
                // Touching the last byte proves that the whole reported size can be read. The
                // volatile keeps the compiler from dropping the read.
                volatile unsigned char last = static_cast<const unsigned char*>(bytes)[size - 1];
                (void)last;
            }
            return S_OK;
        }
    };

    // Plays at most the first eight sets on track 0, each for four steps of 0.3, which is 1.2
    // seconds. The limit bounds the time a file with many sets can take.
    void RunController(ID3DXAnimationController* controller)
    {
        const UINT sets = controller->GetNumAnimationSets();
        for (UINT s = 0; s < sets && s < 8; ++s)
        {
            ID3DXAnimationSet* set = nullptr;
            if (FAILED(controller->GetAnimationSet(s, &set)))
                __builtin_trap();
            controller->SetTrackAnimationSet(0, set);
            // GetAnimationSet handed out a reference, which is given back here; the track goes on
            // using the set in the steps below.
            set->Release();
            for (int step = 0; step < 4; ++step)
                controller->AdvanceTime(0.3, nullptr);
        }
    }

    // Every frame of the hierarchy is found by its name.
    void CheckNames(const D3DXFRAME* root, const D3DXFRAME* frame, int depth)
    {
        // Siblings are walked by the loop and children by recursion, so depth counts only levels
        // of nesting. The limit of 256 bounds the stack, and deeper frames go unchecked.
        for (; frame && depth < 256; frame = frame->pFrameSibling)
        {
            // The search starts at the root each time. Frames that share a name pass as long as
            // one of them is found.
            if (frame->Name && !D3DXFrameFind(root, frame->Name))
                __builtin_trap();
            CheckNames(root, frame->pFrameFirstChild, depth + 1);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VandrelFuzz::Tail tail(data, size);
    Allocator allocate;
    UserData userData;
    const uint8_t failAllocation = tail.Take<uint8_t>(), failUserData = tail.Take<uint8_t>();
    // Only bytes outside ASCII fail a callback: a text file as it is loads whole.
    allocate.fail.at = failAllocation & 0x80 ? failAllocation & 15 : -1;
    // Three bits choose among the first eight reads, four among the first sixteen allocations:
    // 0x8A fails the third read, or the eleventh allocation.
    userData.fail.at = failUserData & 0x80 ? failUserData & 7 : -1;
    const DWORD options = tail.Take<uint8_t>() & 1 ? D3DXMESH_SYSTEMMEM : D3DXMESH_MANAGED;
    const bool wantController = tail.Take<uint8_t>() & 1;

    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* controller = nullptr;
    const HRESULT hr = D3DXLoadMeshHierarchyFromXInMemory(data, DWORD(size), options, VandrelFuzz::RecordingDevice(),
                                                          &allocate, &userData, &root,
                                                          wantController ? &controller : nullptr);
    if (FAILED(hr))
    {
        if (root || controller || allocate.live != 0)
            __builtin_trap();   // a failed load leaves nothing behind
        return 0;
    }
    if (!root)
        __builtin_trap();
    CheckNames(root, root, 0);
    D3DXFrameNumNamedMatrices(root);
    if (controller)
    {
        RunController(controller);
        // The controller goes before the frames, because advancing it writes into their matrices.
        VandrelFuzz::ReleaseLast(controller);
    }
    // The same allocator must take the hierarchy apart, since it alone knows how the parts were
    // made and counts them back to zero.
    D3DXFrameDestroy(root, &allocate);
    if (allocate.live != 0)
        __builtin_trap();
    return 0;
}
