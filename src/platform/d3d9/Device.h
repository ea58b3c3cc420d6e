// Inside the Direct3D 9 layer: the device, its state and its resources.
#pragma once

#include "../core/ComObject.h"
#include "PixelFormat.h"
#include "State.h"

#include "platform/d3d9.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct SDL_Window;

namespace d3d9
{
    using platform::ComObject;

    class Device;
    class GLRenderer;

    // Pixel storage of one texture level or plain surface.
    struct Image
    {
        UINT width = 0, height = 0;
        D3DFORMAT format = D3DFMT_UNKNOWN;
        std::vector<uint8_t> bits;
        UINT Pitch() const { return width * FormatSize(format); }
    };

    class Resource
    {
    public:
        Resource(Device* device, D3DPOOL pool);
        virtual ~Resource();
        Device* GetOwner() const { return m_device.Get(); }
        D3DPOOL GetPool() const { return m_pool; }

    protected:
        ComRef<Device> m_device;
        D3DPOOL m_pool;
    };

    class Texture final : public ComObject<IDirect3DTexture9>, public Resource
    {
    public:
        Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
        ~Texture() override;

        HRESULT GetDevice(IDirect3DDevice9** device) override;
        void PreLoad() override {}
        D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
        DWORD GetLevelCount() override;
        void GenerateMipSubLevels() override;
        HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
        HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
        HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
        HRESULT UnlockRect(UINT level) override;

        std::vector<Image> levels;
        DWORD usage;
        bool dirty = true;        // the GL copy is out of date
        unsigned glName = 0;      // the GL texture, made when first drawn with
    };

    class Surface final : public ComObject<IDirect3DSurface9>, public Resource
    {
    public:
        enum class Kind { Plain, TextureLevel, BackBuffer };
        Surface(Device* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool);  // plain
        Surface(Texture* texture, UINT level);
        explicit Surface(Device* device);  // the back buffer

        HRESULT GetDevice(IDirect3DDevice9** device) override;
        void PreLoad() override {}
        D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
        HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
        HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
        HRESULT UnlockRect() override;

        Image* GetImage();   // null for the back buffer
        Kind kind;
        ComRef<Texture> texture;
        UINT level = 0;
        Image own;
        bool locked = false;
    };

    // The bytes of a vertex or index buffer. Buffers that are not rewritten every frame are drawn
    // from a copy in a GL buffer object, uploaded at the first draw after a lock; dynamic ones are
    // drawn from memory.
    struct BufferBytes
    {
        BufferBytes(UINT length, DWORD usage) : data(length, 0), dynamic((usage & D3DUSAGE_DYNAMIC) != 0) {}
        void Written(DWORD lockFlags) { dirty |= !(lockFlags & D3DLOCK_READONLY); }

        std::vector<uint8_t> data;
        bool dynamic;
        bool dirty = true;     // the GL copy is out of date
        unsigned glName = 0;   // the GL buffer object, made when first drawn from
    };

    class VertexBuffer final : public ComObject<IDirect3DVertexBuffer9>, public Resource, public BufferBytes
    {
    public:
        VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
        ~VertexBuffer() override;
        HRESULT GetDevice(IDirect3DDevice9** device) override;
        void PreLoad() override {}
        D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
        HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
        HRESULT Unlock() override;
        HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

        DWORD usage, fvf;
    };

    class IndexBuffer final : public ComObject<IDirect3DIndexBuffer9>, public Resource, public BufferBytes
    {
    public:
        IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
        ~IndexBuffer() override;
        HRESULT GetDevice(IDirect3DDevice9** device) override;
        void PreLoad() override {}
        D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
        HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
        HRESULT Unlock() override;
        HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

        DWORD usage;
        D3DFORMAT format;
    };

    class VertexDeclaration final : public ComObject<IDirect3DVertexDeclaration9>
    {
    public:
        VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements);
        HRESULT GetDevice(IDirect3DDevice9** device) override;
        HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

        ComRef<Device> device;
        std::vector<D3DVERTEXELEMENT9> elements;  // without the end marker
    };

    // Bytes of one element type; 0 for an unknown type.
    UINT DeclTypeSize(BYTE type);
    // The elements an FVF code stands for (stream 0) and the vertex size; false for a code the
    // layer cannot draw.
    bool FvfToElements(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& elements, UINT& size);

    // A uniform of a linked program that reads constant registers.
    struct UniformBinding
    {
        int location;
        unsigned type;      // the GL type
        int elements;       // array elements it may take from the registers
        UINT startRegister;
    };

    // A GLSL program made through D3D9GLCreateProgram: the vertex shader object, with the pixel
    // shader object as a second face that shares its count.
    class Program final : public ComObject<IDirect3DVertexShader9>
    {
    public:
        class PixelFace final : public IDirect3DPixelShader9
        {
        public:
            explicit PixelFace(Program* owner) : m_owner(owner) {}
            HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
            ULONG AddRef() override { return m_owner->AddRef(); }
            ULONG Release() override { return m_owner->Release(); }
            Program* GetOwner() const { return m_owner; }

        private:
            Program* m_owner;
        };

        explicit Program(Device* device);
        ~Program() override;

        ComRef<Device> device;
        unsigned glName = 0;                  // 0 on the recording backend
        bool pixelStage = false;              // false: GL's fixed-function texturing follows the vertex stage
        std::vector<UniformBinding> uniforms;
        // The vsConstantsVersion its uniforms hold (none at first); kept up to date by the drawing.
        mutable uint64_t uploadedConstants = ~uint64_t(0);
        // The attribute location of each usage (usage << 8 | usage index; -1 when it reads none),
        // filled as draws ask.
        mutable std::map<unsigned, int> attributes;
        PixelFace pixelFace{this};
    };

    // A state block: the states set while it was recorded, and their values.
    class StateBlock final : public ComObject<IDirect3DStateBlock9>
    {
    public:
        explicit StateBlock(Device* device);
        HRESULT GetDevice(IDirect3DDevice9** device) override;
        HRESULT Capture() override;
        HRESULT Apply() override;

        ComRef<Device> device;
        StateMask recorded;
        State state{};
    };

    // The adapter description the Direct3D object and its devices share.
    struct Adapter
    {
        std::vector<D3DDISPLAYMODE> modes;
        D3DCAPS9 caps;
        std::vector<std::pair<D3DFORMAT, DWORD>> fullscreenLevels, windowedLevels;
        std::set<D3DFORMAT> rejectedDisplayFormats;
        D3DDISPLAYMODE desktop;
        int maxSamples = 0;
        bool softwareRasteriser = false;   // GL draws on the CPU
    };

    class Direct3D;

    class Device final : public ComObject<IDirect3DDevice9>
    {
    public:
        Device(Direct3D* d3d, SDL_Window* window, const Adapter& adapter, bool recording);
        // Creates the backend for the parameters; false with the result on failure.
        HRESULT Initialise(D3DPRESENT_PARAMETERS* params);

        HRESULT TestCooperativeLevel() override;
        HRESULT EvictManagedResources() override;
        HRESULT GetDirect3D(IDirect3D9** d3d) override;
        HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
        HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
        HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
        HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const void* dirtyRegion) override;
        HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
        void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
        void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;
        BOOL ShowCursor(BOOL show) override;
        HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
        HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                   HANDLE* sharedHandle) override;
        HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) override;
        HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                            const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
        HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) override;
        HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
        HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
        HRESULT BeginScene() override;
        HRESULT EndScene() override;
        HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
        HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
        HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
        HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
        HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
        HRESULT SetMaterial(const D3DMATERIAL9* material) override;
        HRESULT GetMaterial(D3DMATERIAL9* material) override;
        HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
        HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
        HRESULT LightEnable(DWORD index, BOOL enable) override;
        HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
        HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
        HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
        HRESULT BeginStateBlock() override;
        HRESULT EndStateBlock(IDirect3DStateBlock9** block) override;
        HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
        HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
        HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
        HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
        HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
        HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
        HRESULT SetNPatchMode(float segments) override;
        float GetNPatchMode() override;
        HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
        HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                                     UINT startIndex, UINT primitiveCount) override;
        HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                UINT vertexStride) override;
        HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                       UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                       const void* vertexData, UINT vertexStride) override;
        HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override;
        HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
        HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override;
        HRESULT SetFVF(DWORD fvf) override;
        HRESULT GetFVF(DWORD* fvf) override;
        HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
        HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
        HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
        HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
        HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
        HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
        HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
        HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
        HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override;
        HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
        HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
        HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
        HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
        HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;

        // Resources tell the device of their birth and death.
        void AddResource(Resource* resource);
        void RemoveResource(Resource* resource);
        void ForgetGLTexture(unsigned name);
        void ForgetGLProgram(unsigned name);
        void ForgetGLBuffer(unsigned name);
        // The program draws use: the current vertex shader's, else the current pixel shader's.
        Program* CurrentProgram() const;
        GLRenderer* GetRenderer() { return m_renderer.get(); }
        const State& GetState() const { return m_state; }
        // Sets the entries of state that mask names, as their Set calls would.
        void ApplyStates(const StateMask& mask, const State& state);
        const D3DPRESENT_PARAMETERS& GetParameters() const { return m_params; }

        // Test controls
        bool recording;
        std::vector<std::string> calls;
        std::vector<std::vector<uint8_t>> userVertices;
        enum class Loss { None, Lost, NotReset };
        Loss loss = Loss::None;
        bool lossResettable = true;
        int failResets = 0;
        int defaultPoolResources = 0;
        D3DGAMMARAMP gamma;

        template <typename... Args>
        void Log(const char* name, const Args&... args);

    private:
        ~Device() override;
        void ResetState();
        // Where a state set now goes: the open state block's, else the device's own.
        State& Target() { return m_openStateBlock ? m_openStateBlock->state : m_state; }
        // Marks what the open state block holds; no-op when no block is open.
        template <typename Mark>
        void Recorded(Mark mark)
        {
            if (m_openStateBlock)
                mark(m_openStateBlock->recorded);
        }
        bool Drawable() const;
        bool ValidStage(DWORD stage) const { return stage < D3D9_STAGE_COUNT; }

        ComRef<Direct3D> m_d3d;
        SDL_Window* m_window;
        Adapter m_adapter;
        D3DPRESENT_PARAMETERS m_params;
        State m_state;
        // The block BeginStateBlock opened: the states set until EndStateBlock go into it.
        ComRef<StateBlock> m_openStateBlock;
        std::unique_ptr<GLRenderer> m_renderer;
        std::set<Resource*> m_resources;
        bool m_inScene = false;
        bool m_cursorShown = false;
    };

    class Direct3D final : public ComObject<IDirect3D9>
    {
    public:
        Direct3D(Adapter adapter, bool recording);
        UINT GetAdapterCount() override { return 1; }
        UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
        HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
        HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
        HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                BOOL windowed) override;
        HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                  D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
        HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                           D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) override;
        HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                       D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
        HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
        HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                             D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

        const Adapter& GetAdapter() const { return m_adapter; }
        // Quality levels of a multisampled back buffer of a format; 0 when it cannot be.
        DWORD QualityLevels(D3DFORMAT format, BOOL windowed) const;

    private:
        Adapter m_adapter;
        bool m_recording;
    };

    // The samples a non-maskable quality level stands for: 2, 4, 8...
    inline int SamplesForQuality(DWORD quality) { return 2 << quality; }
    bool IsDisplayFormat(D3DFORMAT format);

    std::string Describe(const std::string& text);
    std::string Describe(const char* text);
    std::string Describe(int value);
    std::string Describe(unsigned value);
    std::string Describe(long value);
    std::string Describe(unsigned long value);
    std::string Describe(float value);
    std::string Describe(const void* pointer);

    template <typename... Args>
    void Device::Log(const char* name, const Args&... args)
    {
        if (!recording)
            return;
        std::string line = name;
        line += '(';
        bool first = true;
        ((line += (first ? "" : ", "), line += Describe(args), first = false), ...);
        line += ')';
        calls.push_back(std::move(line));
    }
}
