// Models: loading a character's .x file, one step of its animation (AdvanceTime with four tracks
// blending, then the frames' combined matrices), and drawing it skinned on the GL device.
#include "platform/d3d9.h"
#include "platform/d3d9test.h"
#include "platform/d3dx9anim.h"
#include "platform/d3dx9effect.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    const char* kCharacter = VANDREL_BIN_DIR "/Data/models/male.x";

    // Returns the file's bytes unchanged, or an empty string if it cannot be opened. Callers use
    // empty() as their test for a missing model.
    std::string ReadCharacter()
    {
        std::ifstream in(kCharacter, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Frames and containers with a combined matrix each, as an engine keeps them.
    struct Frame : D3DXFRAME
    {
        // The frame's transform up to the root, written by UpdateCombined. The skinning benchmark
        // keeps pointers to this field, so the frames must outlive its loop.
        D3DXMATRIX combined;
    };

    // The loader calls the two Create methods while it builds the hierarchy, and D3DXFrameDestroy
    // calls the two Destroy methods. Frames must be allocated here as Frame, because
    // UpdateCombined and the benchmarks cast D3DXFRAME pointers back to that type.
    class Allocator : public ID3DXAllocateHierarchy
    {
    public:
        HRESULT CreateFrame(const char* name, D3DXFRAME** out) override
        {
            // The braces zero the base, so the child, sibling and container links start as null,
            // which the tree walks rely on to stop.
            auto* f = new Frame{};
            // The name is copied with strdup, so DestroyFrame has to use free and not delete. A
            // frame without a name keeps null, which free accepts.
            f->Name = name ? strdup(name) : nullptr;
            *out = f;
            return S_OK;
        }
        // Makes a container that owns what it points to: a reference each on the mesh and the skin
        // info, and a private copy of the adjacency. The materials are only counted, not stored.
        HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* data, const D3DXMATERIAL*,
                                    const D3DXEFFECTINSTANCE*, DWORD numMaterials, const DWORD* adjacency,
                                    ID3DXSkinInfo* skin, D3DXMESHCONTAINER** out) override
        {
            auto* c = new D3DXMESHCONTAINER{};
            c->MeshData = *data;
            // Copying MeshData copies just the pointer, so the container needs a reference of its
            // own, which DestroyMeshContainer releases.
            data->pMesh->AddRef();
            c->pSkinInfo = skin;
            if (skin)
                skin->AddRef();
            c->NumMaterials = numMaterials;
            // Three neighbours per face at four bytes each: 100 faces need 300 entries, the 1,200
            // bytes copied on the next line.
            c->pAdjacency = new DWORD[data->pMesh->GetNumFaces() * 3];
            std::memcpy(c->pAdjacency, adjacency, data->pMesh->GetNumFaces() * 12);
            *out = c;
            return S_OK;
        }
        HRESULT DestroyFrame(D3DXFRAME* f) override
        {
            free(f->Name);
            // The object was allocated as Frame, so it must be deleted through that type.
            delete static_cast<Frame*>(f);
            return S_OK;
        }
        HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override
        {
            c->MeshData.pMesh->Release();
            if (c->pSkinInfo)
                c->pSkinInfo->Release();
            delete[] c->pAdjacency;
            delete c;
            return S_OK;
        }
    };

    // Loops over siblings and recurses into children, so the stack depth follows the tree's depth,
    // not its width. A frame's matrix is finished before its children use it as their parent; the
    // local transform stands on the left, as row vectors need.
    void UpdateCombined(D3DXFRAME* frame, const D3DXMATRIX& parent)
    {
        for (; frame; frame = frame->pFrameSibling)
        {
            auto* f = static_cast<Frame*>(frame);
            D3DXMatrixMultiply(&f->combined, &f->TransformationMatrix, &parent);
            UpdateCombined(f->pFrameFirstChild, f->combined);
        }
    }

    // Searches depth first: a frame's own containers, then its children, then its next sibling.
    // Returns null if no container has skin info, and adds no reference to the one it finds.
    D3DXMESHCONTAINER* FirstSkinned(D3DXFRAME* frame)
    {
        for (; frame; frame = frame->pFrameSibling)
        {
            for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer)
                if (c->pSkinInfo)
                    return c;
            if (D3DXMESHCONTAINER* c = FirstSkinned(frame->pFrameFirstChild))
                return c;
        }
        return nullptr;
    }

    // Makes a device without a window, in recording mode. The caller owns both the returned device
    // and d3d, releases them in that order, and then turns recording off again.
    IDirect3DDevice9* RecordingDevice(IDirect3D9*& d3d)
    {
        D3D9TestUseRecording(true);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 640;
        pp.BackBufferHeight = 480;
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        IDirect3DDevice9* device = nullptr;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
        return device;
    }
}

// The file is read once up front, so the loop times parsing, building and destroying from memory.
static void BM_LoadCharacter(benchmark::State& state)
{
    const std::string file = ReadCharacter();
    if (file.empty())
    {
        state.SkipWithError("no character model: build the content first");
        return;
    }
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = RecordingDevice(d3d);
    Allocator allocator;
    for (auto _ : state)
    {
        D3DXFRAME* root = nullptr;
        ID3DXAnimationController* controller = nullptr;
        if (FAILED(D3DXLoadMeshHierarchyFromXInMemory(file.data(), DWORD(file.size()), D3DXMESH_MANAGED, device,
                                                      &allocator, nullptr, &root, &controller)))
        {
            state.SkipWithError("the character does not load");
            break;
        }
        controller->Release();
        // Destroying the hierarchy inside the loop is part of the measured time and stops memory
        // from growing with the iterations.
        D3DXFrameDestroy(root, &allocator);
    }
    state.counters["bytes"] = double(file.size());
    device->Release();
    d3d->Release();
    D3D9TestUseRecording(false);
}
BENCHMARK(BM_LoadCharacter)->Unit(benchmark::kMillisecond);

// A file of one frame whose children are a long chain of empty sibling frames: reading it,
// building the chain and destroying it. Appending a sibling takes constant time, so the time grows
// with the file's size.
static void BM_LoadLongSiblingChain(benchmark::State& state)
{
    // With a range of 2 the text holds Root with the children F0 and F1, each with an empty body.
    std::string file = "xof 0303txt 0032\nFrame Root {\n";
    for (int64_t i = 0; i < state.range(0); ++i)
        file += "Frame F" + std::to_string(i) + " {}\n";
    file += "}\n";
    Allocator allocator;
    for (auto _ : state)
    {
        // The file has no meshes and no animation, so the load gets by with a null device and no
        // controller output.
        D3DXFRAME* root = nullptr;
        if (FAILED(D3DXLoadMeshHierarchyFromXInMemory(file.data(), DWORD(file.size()), D3DXMESH_MANAGED, nullptr,
                                                      &allocator, nullptr, &root, nullptr)))
        {
            state.SkipWithError("the chain does not load");
            break;
        }
        D3DXFrameDestroy(root, &allocator);
    }
    state.counters["bytes"] = double(file.size());
}
BENCHMARK(BM_LoadLongSiblingChain)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

static void BM_AdvanceTimeAndFramesFourTracks(benchmark::State& state)
{
    const std::string file = ReadCharacter();
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = RecordingDevice(d3d);
    Allocator allocator;
    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* loaded = nullptr;
    if (file.empty() || FAILED(D3DXLoadMeshHierarchyFromXInMemory(file.data(), DWORD(file.size()), D3DXMESH_MANAGED,
                                                                   device, &allocator, nullptr, &root, &loaded)))
    {
        state.SkipWithError("no character model: build the content first");
        return;
    }
    ID3DXAnimationController* controller = nullptr;
    // The clone keeps the loaded controller's other limits but gets four tracks, as many as the
    // loop below sets up.
    loaded->CloneAnimationController(loaded->GetMaxNumAnimationOutputs(), loaded->GetMaxNumAnimationSets(), 4,
                                     loaded->GetMaxNumEvents(), &controller);
    // Ties the animation outputs to the frames' TransformationMatrix by name. Without it
    // AdvanceTime would not move the frames that UpdateCombined reads.
    D3DXFrameRegisterNamedMatrices(root, controller);
    for (UINT t = 0; t < 4; ++t)
    {
        ID3DXAnimationSet* set = nullptr;
        // The modulo lets a file with fewer than four sets fill the tracks: with two sets, tracks
        // 0 to 3 get sets 0, 1, 0, 1.
        controller->GetAnimationSet(t % controller->GetNumAnimationSets(), &set);
        controller->SetTrackAnimationSet(t, set);
        // GetAnimationSet hands out a reference, which is given back once the track has the set.
        set->Release();
        // Weights run 0.25, 0.35, 0.45, 0.55 and start positions 0, 0.1, 0.2, 0.3 s, so the tracks
        // blend different poses even where they share a set.
        const D3DXTRACK_DESC desc{D3DXPRIORITY_LOW, 0.25f + 0.1f * float(t), 1.0f, 0.1 * t, TRUE};
        controller->SetTrackDesc(t, &desc);
    }
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    int step = 0;
    for (auto _ : state)
    {
        // A cross-fade keyed every quarter second, as a character controller does.
        if (step++ % 25 == 0)
        {
            // step is already incremented here, so it reads 1, 26, 51, 76 at successive fades.
            // Track 1 fades out as 2 fades in, then 2 to 3, 3 to 0 and 0 to 1. Each fade lasts
            // 0.25 s, the same as 25 steps of 0.01 s.
            controller->KeyTrackWeight(step % 4, 0.0f, controller->GetTime(), 0.25, D3DXTRANSITION_LINEAR);
            controller->KeyTrackWeight((step + 1) % 4, 1.0f, controller->GetTime(), 0.25, D3DXTRANSITION_LINEAR);
        }
        // Writes the frames' local transforms, so it must come before UpdateCombined, which
        // multiplies them down the tree.
        controller->AdvanceTime(0.01, nullptr);
        UpdateCombined(root, world);
        benchmark::DoNotOptimize(static_cast<Frame*>(root)->combined);
    }
    state.counters["frames"] = double(D3DXFrameNumNamedMatrices(root));
    controller->Release();
    loaded->Release();
    D3DXFrameDestroy(root, &allocator);
    device->Release();
    d3d->Release();
    D3D9TestUseRecording(false);
}
BENCHMARK(BM_AdvanceTimeAndFramesFourTracks)->Unit(benchmark::kMicrosecond);

namespace
{
    // Skins in the vertex shader with up to four influences. NumBones is one less than the
    // influence count: the loop adds the stored weights, and the last bone takes what is left of
    // 1, so weights of 0.5 and 0.3 leave 0.2. The zyxw swizzle undoes the red and blue swap of a
    // D3DCOLOR input, and 255 with the added 0.5 turns it back into whole slot numbers. The fixed
    // scale maps y from 0 to 50 onto -0.5 to 0.5.
    const char* kSkinnedEffect = R"(
float4x4 Bones[26] : WORLDMATRIXARRAY;
int NumBones : NUMBONES;
technique Skinned
{
    pass P0
    {
        CullMode = None;
        VertexShader = glsl {
            #version 130
            in vec3 POSITION;
            in vec3 NORMAL;
            in vec3 BLENDWEIGHT;
            in vec4 BLENDINDICES;
            uniform mat4 Bones[26];
            uniform int NumBones;
            out float shade;
            void main()
            {
                ivec4 slot = ivec4(BLENDINDICES.zyxw * 255.0 + 0.5);
                float weights[4] = float[4](BLENDWEIGHT.x, BLENDWEIGHT.y, BLENDWEIGHT.z, 0.0);
                vec4 p = vec4(POSITION, 1.0);
                vec3 skinned = vec3(0.0), normal = vec3(0.0);
                float last = 1.0;
                for (int i = 0; i < NumBones; ++i)
                {
                    skinned += (p * Bones[slot[i]]).xyz * weights[i];
                    normal += (vec4(NORMAL, 0.0) * Bones[slot[i]]).xyz * weights[i];
                    last -= weights[i];
                }
                skinned += (p * Bones[slot[NumBones]]).xyz * last;
                normal += (vec4(NORMAL, 0.0) * Bones[slot[NumBones]]).xyz * last;
                shade = 0.5 + 0.5 * abs(normalize(normal).z);
                gl_Position = vec4(skinned.x * 0.02, skinned.y * 0.02 - 0.5, 0.5 + skinned.z * 0.001, 1.0);
            }
        }
        PixelShader = glsl {
            #version 130
            in float shade;
            void main() { gl_FragColor = vec4(shade, shade, shade, 1.0); }
        }
    }
}
)";
}

static void BM_SkinnedDrawMesa(benchmark::State& state)
{
    const std::string file = ReadCharacter();
    // SDL is started by the last test, so a skip for one of the other reasons leaves no subsystem
    // to shut down.
    if (!std::getenv("DISPLAY") || file.empty() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        state.SkipWithError("needs a display and the character model");
        return;
    }
    // This benchmark needs the real GL device, so recording is turned off before the Direct3D
    // object is created.
    D3D9TestUseRecording(false);
    SDL_Window* window = SDL_CreateWindow("skinned", 0, 0, 640, 480, SDL_WINDOW_OPENGL);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(window), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                      &device);
    Allocator allocator;
    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* controller = nullptr;
    D3DXLoadMeshHierarchyFromXInMemory(file.data(), DWORD(file.size()), D3DXMESH_MANAGED, device, &allocator, nullptr,
                                       &root, &controller);
    D3DXMESHCONTAINER* container = FirstSkinned(root);
    ID3DXSkinInfo* skin = container->pSkinInfo;
    ID3DXMesh* blended = nullptr;
    ID3DXBuffer* table = nullptr;
    DWORD maxInfluences = 0, combinations = 0;
    // Splits the mesh into subsets that use at most 26 bones each, the size of the shader's Bones
    // array. Entry c of table lists the bones for subset c, and maxInfluences later sets NumBones.
    skin->ConvertToIndexedBlendedMesh(container->MeshData.pMesh, D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, 26,
                                      container->pAdjacency, nullptr, nullptr, nullptr, &maxInfluences, &combinations,
                                      &table, &blended);
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    blended->GetDeclaration(decl);
    // Relabels the four index bytes as D3DCOLOR, so the shader receives them as fractions of 255
    // with the first and third swapped. Stream 0xFF marks the end of the declaration.
    for (int i = 0; decl[i].Stream != 0xFF; ++i)
        if (decl[i].Usage == D3DDECLUSAGE_BLENDINDICES)
            decl[i].Type = D3DDECLTYPE_D3DCOLOR;
    // Changes how the vertices are read, not their bytes, so the new type must have the same size
    // as the old one.
    blended->UpdateSemantics(decl);
    ID3DXEffect* effect = nullptr;
    D3DXCreateEffect(device, kSkinnedEffect, UINT(std::strlen(kSkinnedEffect)), nullptr, nullptr, 0, nullptr, &effect,
                     nullptr);
    effect->SetTechnique(effect->GetTechniqueByName("Skinned"));
    D3DXHANDLE palette = effect->GetParameterBySemantic(nullptr, "WORLDMATRIXARRAY");
    D3DXHANDLE numBones = effect->GetParameterBySemantic(nullptr, "NUMBONES");
    // Bone names are looked up once before timing. The stored pointers stay valid because frames
    // are not moved or freed until after the loop, and they see each new UpdateCombined result.
    std::vector<D3DXMATRIX*> boneFrames(skin->GetNumBones());
    for (DWORD b = 0; b < skin->GetNumBones(); ++b)
        boneFrames[b] = &static_cast<Frame*>(D3DXFrameFind(root, skin->GetBoneName(b)))->combined;
    // Points into table's memory, so table is released only after the loop.
    const auto* combination = static_cast<const D3DXBONECOMBINATION*>(table->GetBufferPointer());
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    std::vector<D3DXMATRIX> matrices(26);
    for (auto _ : state)
    {
        controller->AdvanceTime(0.01, nullptr);
        UpdateCombined(root, world);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202040, 1.0f, 0);
        device->BeginScene();
        for (DWORD c = 0; c < combinations; ++c)
        {
            // Slots marked UINT_MAX are unused by this subset and keep whatever matrix they held.
            // For the others the bone offset comes first, taking a vertex from mesh space to bone
            // space, then the frame's combined matrix.
            for (int slot = 0; slot < 26; ++slot)
                if (combination[c].BoneId[slot] != UINT_MAX)
                    D3DXMatrixMultiply(&matrices[slot], skin->GetBoneOffsetMatrix(combination[c].BoneId[slot]),
                                       boneFrames[combination[c].BoneId[slot]]);
            effect->SetMatrixArray(palette, matrices.data(), 26);
            // With four influences the shader loops over three weights and derives the fourth;
            // with one it skips the loop and uses a weight of 1.
            effect->SetInt(numBones, int(maxInfluences) - 1);
            UINT passes = 0;
            // The effect does not restore device state afterwards, so the shaders stay bound until
            // they are cleared after the loop.
            effect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
            effect->BeginPass(0);
            blended->DrawSubset(c);
            effect->EndPass();
            effect->End();
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.counters["faces"] = double(blended->GetNumFaces());
    state.counters["palettes"] = double(combinations);
    // Clears the bindings left by the last draw, so the device no longer refers to the effect's
    // shaders or the mesh's buffers when these are released.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    effect->Release();
    blended->Release();
    table->Release();
    controller->Release();
    // Also releases the meshes and skin info held by the containers, so it comes before the device
    // is released.
    D3DXFrameDestroy(root, &allocator);
    device->Release();
    d3d->Release();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_SkinnedDrawMesa)->Unit(benchmark::kMillisecond);
