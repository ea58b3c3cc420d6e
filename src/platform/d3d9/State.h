// Inside the Direct3D 9 layer: everything a device draws with, and which parts of it a state
// block holds.
#pragma once

#include "platform/com_ref.h"
#include "platform/d3d9.h"

#include <bitset>
#include <cstdint>
#include <map>
#include <set>

namespace d3d9
{
    class VertexBuffer;
    class IndexBuffer;
    class VertexDeclaration;

    struct Light
    {
        D3DLIGHT9 light;
        BOOL enabled = FALSE;
    };

    struct StreamSource
    {
        ComRef<VertexBuffer> buffer;
        UINT offset = 0;
        UINT stride = 0;
    };

    enum { kStreams = 4, kVsConstants = 256, kPsConstants = 224, kIntConstants = 16, kBoolConstants = 16 };

    // The transforms by slot: world, view, projection, then one per texture stage.
    enum { kTransformSlots = 3 + D3D9_STAGE_COUNT };

    // Everything the device draws with. It holds a reference to each object it names.
    struct State
    {
        DWORD renderStates[D3D9_RENDERSTATE_COUNT];
        DWORD stageStates[D3D9_STAGE_COUNT][D3D9_STAGESTATE_COUNT];
        DWORD samplerStates[D3D9_SAMPLER_COUNT][D3D9_SAMPLERSTATE_COUNT];
        D3DMATRIX world, view, projection, texture[D3D9_STAGE_COUNT];
        D3DVIEWPORT9 viewport;
        D3DMATERIAL9 material;
        std::map<DWORD, Light> lights;
        ComRef<IDirect3DBaseTexture9> textures[D3D9_STAGE_COUNT];
        DWORD fvf = 0;
        ComRef<VertexDeclaration> declaration;
        StreamSource streams[kStreams];
        ComRef<IndexBuffer> indices;
        ComRef<IDirect3DVertexShader9> vertexShader;
        ComRef<IDirect3DPixelShader9> pixelShader;
        float vsConstants[kVsConstants][4];
        // Which contents of vsConstants these are: every change takes a number never used before,
        // so a program that has uploaded this number holds these values.
        uint64_t vsConstantsVersion = 0;
        float psConstants[kPsConstants][4];
        float nPatchSegments = 0.0f;
    };

    // A number for changed vertex shader constants that was never handed out before.
    uint64_t NextConstantsVersion();

    // The slot of a transform type; -1 for a type the device does not keep.
    int TransformSlot(D3DTRANSFORMSTATETYPE type);
    D3DMATRIX& TransformAt(State& state, int slot);
    const D3DMATRIX& TransformAt(const State& state, int slot);

    // The light at index; a light enabled before it was set is the default directional light.
    Light& LightAt(std::map<DWORD, Light>& lights, DWORD index);

    // The documented state of a new device with an automatic depth-stencil buffer, holding no
    // objects.
    void SetDefaultState(State& state, UINT backBufferWidth, UINT backBufferHeight);

    // Which entries of a State a state block holds: the ones set while it was recorded.
    struct StateMask
    {
        std::bitset<D3D9_RENDERSTATE_COUNT> renderStates;
        std::bitset<D3D9_STAGESTATE_COUNT> stageStates[D3D9_STAGE_COUNT];
        std::bitset<D3D9_SAMPLERSTATE_COUNT> samplerStates[D3D9_SAMPLER_COUNT];
        std::bitset<kTransformSlots> transforms;
        std::bitset<D3D9_STAGE_COUNT> textures;
        bool fvf = false, declaration = false, vertexShader = false, pixelShader = false;
        bool material = false, viewport = false;
        std::set<DWORD> lights;        // lights set
        std::set<DWORD> lightEnables;  // lights enabled or disabled

        void Add(const StateMask& other);
    };

    // Copies the entries mask names from one state to the other: what a state block captures from
    // the device, and what it applies to it. A declaration replaces the FVF and a nonzero FVF the
    // declaration, as setting them does.
    void CopyStates(const StateMask& mask, const State& from, State& to);
}
