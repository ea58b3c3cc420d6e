// The device: keeps the Direct3D state, checks the calls, and hands drawing to the GL backend (or
// only records the calls).
#include "Device.h"
#include "GLRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace d3d9
{
    std::string Describe(const std::string& text) { return text; }
    std::string Describe(const char* text) { return text ? text : "null"; }
    std::string Describe(int value) { return std::to_string(value); }
    std::string Describe(unsigned value) { return std::to_string(value); }
    std::string Describe(long value) { return std::to_string(value); }
    std::string Describe(unsigned long value) { return std::to_string(value); }
    std::string Describe(const void* pointer) { return pointer ? "object" : "null"; }

    std::string Describe(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

    namespace
    {
        UINT VerticesFor(D3DPRIMITIVETYPE type, UINT primitives, bool& ok)
        {
            ok = primitives > 0 && primitives <= 0x00ffffff;
            switch (type)
            {
            case D3DPT_POINTLIST:
                return primitives;
            case D3DPT_LINELIST:
                return primitives * 2;
            case D3DPT_LINESTRIP:
                return primitives + 1;
            case D3DPT_TRIANGLELIST:
                return primitives * 3;
            case D3DPT_TRIANGLESTRIP:
            case D3DPT_TRIANGLEFAN:
                return primitives + 2;
            default:
                ok = false;
                return 0;
            }
        }

        std::string Size(const D3DPRESENT_PARAMETERS& pp)
        {
            return std::to_string(pp.BackBufferWidth) + "x" + std::to_string(pp.BackBufferHeight);
        }
    }

    Device::Device(Direct3D* d3d, SDL_Window* window, const Adapter& adapter, bool recording_)
        : recording(recording_), m_d3d(d3d), m_window(window), m_adapter(adapter)
    {
        m_d3d->AddRef();
        for (int i = 0; i < 256; ++i)
            gamma.red[i] = gamma.green[i] = gamma.blue[i] = WORD(i * 257);
        std::memset(&m_params, 0, sizeof m_params);
    }

    Device::~Device()
    {
        if (m_recordingBlock)
            m_recordingBlock->Release();
        ReleaseStateReferences(m_state);
        m_renderer.reset();
        m_d3d->Release();
    }

    HRESULT Device::Initialise(D3DPRESENT_PARAMETERS* params)
    {
        if (!params || params->BackBufferCount > 3)
            return D3DERR_INVALIDCALL;
        if (params->BackBufferWidth == 0 || params->BackBufferHeight == 0)
        {
            int w = 640, h = 480;
            if (m_window)
                SDL_GetWindowSize(m_window, &w, &h);
            params->BackBufferWidth = UINT(w), params->BackBufferHeight = UINT(h);
        }
        if (params->BackBufferFormat == D3DFMT_UNKNOWN && params->Windowed)
            params->BackBufferFormat = m_adapter.desktop.Format;
        if (params->BackBufferCount == 0)
            params->BackBufferCount = 1;
        if (params->MultiSampleType == D3DMULTISAMPLE_NONMASKABLE &&
            params->MultiSampleQuality >= m_d3d->QualityLevels(params->BackBufferFormat, params->Windowed))
            return D3DERR_INVALIDCALL;
        m_params = *params;
        if (!recording)
        {
            m_renderer = std::make_unique<GLRenderer>(m_window, m_adapter);
            if (!m_renderer->Create(m_params))
            {
                m_renderer.reset();
                return D3DERR_NOTAVAILABLE;
            }
        }
        ResetState();
        Log("CreateDevice", Size(m_params));
        return D3D_OK;
    }

    void Device::ReleaseStateReferences(State& s)
    {
        for (auto& texture : s.textures)
            Hold(texture, static_cast<IDirect3DBaseTexture9*>(nullptr));
        Hold(s.declaration, static_cast<VertexDeclaration*>(nullptr));
        for (StreamSource& stream : s.streams)
            Hold(stream.buffer, static_cast<VertexBuffer*>(nullptr));
        Hold(s.indices, static_cast<IndexBuffer*>(nullptr));
        Hold(s.vertexShader, static_cast<IDirect3DVertexShader9*>(nullptr));
        Hold(s.pixelShader, static_cast<IDirect3DPixelShader9*>(nullptr));
    }

    void Device::ResetState()
    {
        ReleaseStateReferences(m_state);
        SetDefaultState(m_state, m_params.BackBufferWidth, m_params.BackBufferHeight);
        if (!m_params.EnableAutoDepthStencil)
            m_state.renderStates[D3DRS_ZENABLE] = D3DZB_FALSE;
    }

    void Device::AddResource(Resource* resource)
    {
        m_resources.insert(resource);
        if (resource->GetPool() == D3DPOOL_DEFAULT)
            ++defaultPoolResources;
    }

    void Device::RemoveResource(Resource* resource)
    {
        m_resources.erase(resource);
        if (resource->GetPool() == D3DPOOL_DEFAULT)
            --defaultPoolResources;
    }

    void Device::ForgetGLTexture(unsigned name)
    {
        if (m_renderer)
            m_renderer->DeleteTexture(name);
    }

    void Device::ForgetGLProgram(unsigned name)
    {
        if (m_renderer)
            m_renderer->DeleteProgram(name);
    }

    Program* Device::CurrentProgram() const
    {
        if (m_state.vertexShader)
            return static_cast<Program*>(m_state.vertexShader);
        if (m_state.pixelShader)
            return static_cast<Program::PixelFace*>(m_state.pixelShader)->GetOwner();
        return nullptr;
    }

    bool Device::Drawable() const { return loss == Loss::None; }

    // Lifetime and presentation

    HRESULT Device::TestCooperativeLevel()
    {
        if (loss == Loss::None && m_renderer && !m_params.Windowed && m_renderer->Minimised())
            loss = Loss::Lost, lossResettable = true;
        if (loss == Loss::Lost)
        {
            const bool minimised = m_renderer && !m_params.Windowed && m_renderer->Minimised();
            if (lossResettable && !minimised)
                loss = Loss::NotReset;
        }
        const HRESULT hr = loss == Loss::None ? D3D_OK : loss == Loss::Lost ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
        Log("TestCooperativeLevel");
        return hr;
    }

    HRESULT Device::EvictManagedResources()
    {
        Log("EvictManagedResources");
        return D3D_OK;
    }

    HRESULT Device::GetDirect3D(IDirect3D9** d3d)
    {
        if (!d3d)
            return D3DERR_INVALIDCALL;
        m_d3d->AddRef();
        *d3d = m_d3d;
        return D3D_OK;
    }

    HRESULT Device::GetDeviceCaps(D3DCAPS9* caps)
    {
        if (!caps)
            return D3DERR_INVALIDCALL;
        *caps = m_adapter.caps;
        return D3D_OK;
    }

    HRESULT Device::GetDisplayMode(UINT, D3DDISPLAYMODE* mode)
    {
        if (!mode)
            return D3DERR_INVALIDCALL;
        if (m_params.Windowed)
            *mode = m_adapter.desktop;
        else
            *mode = D3DDISPLAYMODE{m_params.BackBufferWidth, m_params.BackBufferHeight,
                                   m_params.FullScreen_RefreshRateInHz, m_params.BackBufferFormat};
        return D3D_OK;
    }

    HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params)
    {
        Log("Reset", params ? Size(*params) : std::string("null"));
        if (m_inScene || !params || m_recordingBlock)
            return D3DERR_INVALIDCALL;
        if (failResets > 0 || defaultPoolResources > 0)
        {
            if (failResets > 0)
                --failResets;
            loss = Loss::NotReset;
            return D3DERR_INVALIDCALL;
        }
        D3DPRESENT_PARAMETERS pp = *params;
        if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0)
        {
            int w = int(m_params.BackBufferWidth), h = int(m_params.BackBufferHeight);
            if (m_window)
                SDL_GetWindowSize(m_window, &w, &h);
            pp.BackBufferWidth = UINT(w), pp.BackBufferHeight = UINT(h);
        }
        if (pp.BackBufferFormat == D3DFMT_UNKNOWN && pp.Windowed)
            pp.BackBufferFormat = m_adapter.desktop.Format;
        if (pp.BackBufferCount == 0)
            pp.BackBufferCount = 1;
        if (pp.MultiSampleType == D3DMULTISAMPLE_NONMASKABLE &&
            pp.MultiSampleQuality >= m_d3d->QualityLevels(pp.BackBufferFormat, pp.Windowed))
        {
            loss = Loss::NotReset;
            return D3DERR_INVALIDCALL;
        }
        if (m_renderer && !m_renderer->Configure(pp))
        {
            loss = Loss::NotReset;
            return D3DERR_NOTAVAILABLE;
        }
        *params = pp;
        m_params = pp;
        ResetState();
        loss = Loss::None;
        return D3D_OK;
    }

    HRESULT Device::Present(const RECT*, const RECT*, HWND, const void*)
    {
        Log("Present");
        if (loss == Loss::None && m_renderer && !m_params.Windowed && m_renderer->Minimised())
            loss = Loss::Lost, lossResettable = true;
        if (loss != Loss::None)
            return D3DERR_DEVICELOST;
        if (m_inScene)
            return D3DERR_INVALIDCALL;
        if (m_renderer)
            m_renderer->Present(m_params.SwapEffect == D3DSWAPEFFECT_DISCARD);
        return D3D_OK;
    }

    HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface)
    {
        if (swapChain != 0 || index != 0 || !surface)
            return D3DERR_INVALIDCALL;
        *surface = new Surface(this);
        return D3D_OK;
    }

    HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
    {
        if (index != 0 || !surface)
            return D3DERR_INVALIDCALL;
        *surface = new Surface(this);
        return D3D_OK;
    }

    void Device::SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp)
    {
        Log("SetGammaRamp", swapChain, flags);
        if (swapChain != 0 || !ramp)
            return;
        gamma = *ramp;
        if (m_renderer)
            m_renderer->SetGammaRamp(gamma);
    }

    void Device::GetGammaRamp(UINT, D3DGAMMARAMP* ramp)
    {
        if (ramp)
            *ramp = gamma;
    }

    BOOL Device::ShowCursor(BOOL show)
    {
        Log("ShowCursor", show ? 1 : 0);
        const bool was = m_cursorShown;
        m_cursorShown = show != FALSE;
        return was ? TRUE : FALSE;
    }

    // Resources

    HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, HANDLE*)
    {
        Log("CreateTexture", width, height, levels, usage, format, pool);
        if (!texture || width == 0 || height == 0 || FormatSize(format) == 0 || pool == D3DPOOL_SCRATCH + 1 ||
            width > m_adapter.caps.MaxTextureWidth || height > m_adapter.caps.MaxTextureHeight ||
            (pool == D3DPOOL_MANAGED && (usage & D3DUSAGE_RENDERTARGET)))
            return D3DERR_INVALIDCALL;
        *texture = new Texture(this, width, height, levels, usage, format, pool);
        return D3D_OK;
    }

    HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE*)
    {
        Log("CreateVertexBuffer", length, usage, fvf, pool);
        if (!buffer || length == 0)
            return D3DERR_INVALIDCALL;
        *buffer = new VertexBuffer(this, length, usage, fvf, pool);
        return D3D_OK;
    }

    HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE*)
    {
        Log("CreateIndexBuffer", length, usage, format, pool);
        if (!buffer || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
            return D3DERR_INVALIDCALL;
        *buffer = new IndexBuffer(this, length, usage, format, pool);
        return D3D_OK;
    }

    HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, HANDLE*)
    {
        Log("CreateOffscreenPlainSurface", width, height, format, pool);
        if (!surface || width == 0 || height == 0 || FormatSize(format) == 0 || pool == D3DPOOL_MANAGED)
            return D3DERR_INVALIDCALL;
        *surface = new Surface(this, width, height, format, pool);
        return D3D_OK;
    }

    namespace
    {
        bool InsideImage(const RECT& r, UINT w, UINT h)
        {
            return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && UINT(r.right) <= w &&
                   UINT(r.bottom) <= h;
        }

        std::string RectText(const RECT& r)
        {
            return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                   std::to_string(r.bottom);
        }
    }

    HRESULT Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE filter)
    {
        Surface* src = static_cast<Surface*>(source);
        Surface* dst = static_cast<Surface*>(dest);
        if (!src || !dst || src->GetOwner() != this || dst->GetOwner() != this)
            return D3DERR_INVALIDCALL;
        D3DSURFACE_DESC sd, dd;
        src->GetDesc(&sd);
        dst->GetDesc(&dd);
        const RECT s = sourceRect ? *sourceRect : RECT{0, 0, LONG(sd.Width), LONG(sd.Height)};
        const RECT d = destRect ? *destRect : RECT{0, 0, LONG(dd.Width), LONG(dd.Height)};
        Log("StretchRect", RectText(s), RectText(d), filter);
        // The stand-in copies from plain surfaces onto the back buffer, as the engine uses it, inside
        // a scene or outside (only depth-stencil copies are kept out of scenes, and there are none).
        if (!InsideImage(s, sd.Width, sd.Height) || !InsideImage(d, dd.Width, dd.Height) ||
            src->kind == Surface::Kind::BackBuffer || dst->kind != Surface::Kind::BackBuffer ||
            src->GetPool() != D3DPOOL_DEFAULT)
            return D3DERR_INVALIDCALL;
        if (m_renderer && Drawable())
            m_renderer->Blit(*src->GetImage(), s, d, filter);
        return D3D_OK;
    }

    HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface)
    {
        Surface* src = static_cast<Surface*>(renderTarget);
        Surface* dst = static_cast<Surface*>(destSurface);
        Log("GetRenderTargetData");
        if (!src || !dst || src->kind != Surface::Kind::BackBuffer || dst->kind != Surface::Kind::Plain ||
            dst->GetPool() != D3DPOOL_SYSTEMMEM || dst->own.width != m_params.BackBufferWidth ||
            dst->own.height != m_params.BackBufferHeight)
            return D3DERR_INVALIDCALL;
        if (!m_renderer)
            return D3D_OK;
        std::vector<uint32_t> pixels;
        m_renderer->ReadBack(pixels);
        Image& image = dst->own;
        const UINT size = FormatSize(image.format);
        for (UINT y = 0; y < image.height; ++y)
            for (UINT x = 0; x < image.width; ++x)
                WritePixel(image.format, image.bits.data() + y * image.Pitch() + x * size, pixels[y * image.width + x]);
        return D3D_OK;
    }

    // Scenes and clearing

    HRESULT Device::BeginScene()
    {
        Log("BeginScene");
        if (m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = true;
        return D3D_OK;
    }

    HRESULT Device::EndScene()
    {
        Log("EndScene");
        if (!m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = false;
        return D3D_OK;
    }

    HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
    {
        Log("Clear", count, flags, color, z, stencil);
        if ((count != 0 && !rects) || (flags & ~DWORD(7)) || z < 0.0f || z > 1.0f)
            return D3DERR_INVALIDCALL;
        if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_params.EnableAutoDepthStencil)
            return D3DERR_INVALIDCALL;
        if (m_renderer && Drawable())
            m_renderer->Clear(m_state, count, rects, flags, color, z, stencil);
        return D3D_OK;
    }

    // Transforms, viewport, material, lights

    namespace
    {
        D3DMATRIX* TransformSlot(State& s, D3DTRANSFORMSTATETYPE type)
        {
            if (type == D3DTS_WORLD)
                return &s.world;
            if (type == D3DTS_VIEW)
                return &s.view;
            if (type == D3DTS_PROJECTION)
                return &s.projection;
            if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7)
                return &s.texture[type - D3DTS_TEXTURE0];
            return nullptr;
        }
    }

    HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix)
    {
        Log("SetTransform", type);
        D3DMATRIX* slot = TransformSlot(m_state, type);
        if (!slot || !matrix)
            return D3DERR_INVALIDCALL;
        if (m_recordingBlock)
            m_recordingBlock->transforms[type] = *matrix;
        else
            *slot = *matrix;
        return D3D_OK;
    }

    HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix)
    {
        D3DMATRIX* slot = TransformSlot(m_state, type);
        if (!slot || !matrix)
            return D3DERR_INVALIDCALL;
        *matrix = *slot;
        return D3D_OK;
    }

    HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport)
    {
        if (!viewport)
            return D3DERR_INVALIDCALL;
        Log("SetViewport", viewport->X, viewport->Y, viewport->Width, viewport->Height);
        if (viewport->Width == 0 || viewport->Height == 0 ||
            viewport->X + viewport->Width > m_params.BackBufferWidth ||
            viewport->Y + viewport->Height > m_params.BackBufferHeight || viewport->MinZ < 0.0f ||
            viewport->MaxZ > 1.0f || viewport->MinZ > viewport->MaxZ)
            return D3DERR_INVALIDCALL;
        if (m_recordingBlock)
            m_recordingBlock->hasViewport = true, m_recordingBlock->viewport = *viewport;
        else
            m_state.viewport = *viewport;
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
        if (m_recordingBlock)
            m_recordingBlock->hasMaterial = true, m_recordingBlock->material = *material;
        else
            m_state.material = *material;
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
        if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
            return D3DERR_INVALIDCALL;
        auto& lights = m_recordingBlock ? m_recordingBlock->lights : m_state.lights;
        lights[index].light = *light;
        return D3D_OK;
    }

    HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light)
    {
        auto found = m_state.lights.find(index);
        if (!light || found == m_state.lights.end())
            return D3DERR_INVALIDCALL;
        *light = found->second.light;
        return D3D_OK;
    }

    HRESULT Device::LightEnable(DWORD index, BOOL enable)
    {
        Log("LightEnable", index, enable);
        auto& lights = m_recordingBlock ? m_recordingBlock->lights : m_state.lights;
        auto found = lights.find(index);
        if (found == lights.end())
        {
            // A light enabled before it was set is the default directional light.
            Light light;
            std::memset(&light.light, 0, sizeof light.light);
            light.light.Type = D3DLIGHT_DIRECTIONAL;
            light.light.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
            light.light.Direction = D3DVECTOR{0, 0, 1};
            found = lights.emplace(index, light).first;
        }
        found->second.enabled = enable ? TRUE : FALSE;
        if (m_recordingBlock)
            m_recordingBlock->lightEnables.insert(index);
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
        if (state >= D3D9_RENDERSTATE_COUNT)
            return D3DERR_INVALIDCALL;
        if (m_recordingBlock)
            m_recordingBlock->renderStates[state] = value;
        else
            m_state.renderStates[state] = value;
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
        if (m_recordingBlock)
            return D3DERR_INVALIDCALL;
        m_recordingBlock = new StateBlock(this);
        return D3D_OK;
    }

    HRESULT Device::EndStateBlock(IDirect3DStateBlock9** block)
    {
        Log("EndStateBlock");
        if (!m_recordingBlock || !block)
            return D3DERR_INVALIDCALL;
        *block = m_recordingBlock;
        m_recordingBlock = nullptr;
        return D3D_OK;
    }

    HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
    {
        if (!ValidStage(stage) || !texture)
            return D3DERR_INVALIDCALL;
        *texture = m_state.textures[stage];
        if (*texture)
            (*texture)->AddRef();
        return D3D_OK;
    }

    HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
    {
        Log("SetTexture", stage, static_cast<const void*>(texture));
        if (!ValidStage(stage))
            return D3DERR_INVALIDCALL;
        if (texture && static_cast<Texture*>(texture)->GetOwner() != this)
            return D3DERR_INVALIDCALL;
        if (m_recordingBlock)
            m_recordingBlock->SetTexture(stage, texture);
        else
            Hold(m_state.textures[stage], texture);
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
        if (m_recordingBlock)
            m_recordingBlock->stageStates[{stage, type}] = value;
        else
            m_state.stageStates[stage][type] = value;
        return D3D_OK;
    }

    HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
    {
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
        if (m_recordingBlock)
            m_recordingBlock->samplerStates[{sampler, type}] = value;
        else
            m_state.samplerStates[sampler][type] = value;
        return D3D_OK;
    }

    HRESULT Device::SetNPatchMode(float segments)
    {
        Log("SetNPatchMode", segments);
        if (segments < 0.0f)
            return D3DERR_INVALIDCALL;
        m_state.nPatchSegments = segments;
        return D3D_OK;
    }

    float Device::GetNPatchMode() { return m_state.nPatchSegments; }

    // Vertex input

    HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl)
    {
        Log("CreateVertexDeclaration");
        if (!elements || !decl)
            return D3DERR_INVALIDCALL;
        std::vector<D3DVERTEXELEMENT9> list;
        for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e)
        {
            if (list.size() >= MAXD3DDECLLENGTH || e->Stream >= kStreams || DeclTypeSize(e->Type) == 0 ||
                e->Usage > D3DDECLUSAGE_SAMPLE)
                return D3DERR_INVALIDCALL;
            list.push_back(*e);
        }
        *decl = new VertexDeclaration(this, std::move(list));
        return D3D_OK;
    }

    HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl)
    {
        Log("SetVertexDeclaration", static_cast<const void*>(decl));
        VertexDeclaration* d = static_cast<VertexDeclaration*>(decl);
        if (m_recordingBlock)
        {
            m_recordingBlock->SetDeclaration(d);
            return D3D_OK;
        }
        Hold(m_state.declaration, d);
        m_state.fvf = 0;
        return D3D_OK;
    }

    HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** decl)
    {
        if (!decl)
            return D3DERR_INVALIDCALL;
        *decl = m_state.declaration;
        if (*decl)
            (*decl)->AddRef();
        return D3D_OK;
    }

    HRESULT Device::SetFVF(DWORD fvf)
    {
        Log("SetFVF", fvf);
        std::vector<D3DVERTEXELEMENT9> elements;
        UINT size = 0;
        if (fvf != 0 && !FvfToElements(fvf, elements, size))
            return D3DERR_INVALIDCALL;
        if (m_recordingBlock)
        {
            m_recordingBlock->hasFvf = true, m_recordingBlock->fvf = fvf;
            return D3D_OK;
        }
        m_state.fvf = fvf;
        if (fvf != 0)
            Hold(m_state.declaration, static_cast<VertexDeclaration*>(nullptr));
        return D3D_OK;
    }

    HRESULT Device::GetFVF(DWORD* fvf)
    {
        if (!fvf)
            return D3DERR_INVALIDCALL;
        *fvf = m_state.fvf;
        return D3D_OK;
    }

    HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
    {
        Log("SetStreamSource", stream, static_cast<const void*>(buffer), offset, stride);
        if (stream >= kStreams)
            return D3DERR_INVALIDCALL;
        StreamSource& s = m_state.streams[stream];
        Hold(s.buffer, static_cast<VertexBuffer*>(buffer));
        s.offset = offset;
        s.stride = stride;
        return D3D_OK;
    }

    HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
    {
        if (stream >= kStreams || !buffer || !offset || !stride)
            return D3DERR_INVALIDCALL;
        const StreamSource& s = m_state.streams[stream];
        *buffer = s.buffer;
        if (s.buffer)
            s.buffer->AddRef();
        *offset = s.offset;
        *stride = s.stride;
        return D3D_OK;
    }

    HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indices)
    {
        Log("SetIndices", static_cast<const void*>(indices));
        Hold(m_state.indices, static_cast<IndexBuffer*>(indices));
        return D3D_OK;
    }

    HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indices)
    {
        if (!indices)
            return D3DERR_INVALIDCALL;
        *indices = m_state.indices;
        if (*indices)
            (*indices)->AddRef();
        return D3D_OK;
    }

    // Shaders and their constants

    HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader)
    {
        Log("SetVertexShader", static_cast<const void*>(shader));
        // Every shader object is a program of this layer; one of another device is refused.
        if (shader && static_cast<Program*>(shader)->device != this)
            return D3DERR_INVALIDCALL;
        if (m_recordingBlock)
            m_recordingBlock->SetVertexShader(shader);
        else
            Hold(m_state.vertexShader, shader);
        return D3D_OK;
    }

    HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader)
    {
        if (!shader)
            return D3DERR_INVALIDCALL;
        *shader = m_state.vertexShader;
        if (*shader)
            (*shader)->AddRef();
        return D3D_OK;
    }

    HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader)
    {
        Log("SetPixelShader", static_cast<const void*>(shader));
        if (shader && static_cast<Program::PixelFace*>(shader)->GetOwner()->device != this)
            return D3DERR_INVALIDCALL;
        if (m_recordingBlock)
            m_recordingBlock->SetPixelShader(shader);
        else
            Hold(m_state.pixelShader, shader);
        return D3D_OK;
    }

    HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader)
    {
        if (!shader)
            return D3DERR_INVALIDCALL;
        *shader = m_state.pixelShader;
        if (*shader)
            (*shader)->AddRef();
        return D3D_OK;
    }

    uint64_t NextConstantsVersion()
    {
        static uint64_t last = 0;
        return ++last;
    }

    HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
    {
        Log("SetVertexShaderConstantF", start, count);
        if (!data || start > kVsConstants || count > kVsConstants - start)
            return D3DERR_INVALIDCALL;
        std::memcpy(m_state.vsConstants[start], data, count * 4 * sizeof(float));
        m_state.vsConstantsVersion = NextConstantsVersion();
        return D3D_OK;
    }

    HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count)
    {
        Log("SetPixelShaderConstantF", start, count);
        if (!data || start > kPsConstants || count > kPsConstants - start)
            return D3DERR_INVALIDCALL;
        std::memcpy(m_state.psConstants[start], data, count * 4 * sizeof(float));
        return D3D_OK;
    }

    // Integer and boolean constants are only checked: GLSL programs take their values as uniforms.
    HRESULT Device::SetVertexShaderConstantI(UINT start, const int* data, UINT count)
    {
        Log("SetVertexShaderConstantI", start, count);
        return data && start <= kIntConstants && count <= kIntConstants - start ? D3D_OK : D3DERR_INVALIDCALL;
    }

    HRESULT Device::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count)
    {
        Log("SetVertexShaderConstantB", start, count);
        return data && start <= kBoolConstants && count <= kBoolConstants - start ? D3D_OK : D3DERR_INVALIDCALL;
    }

    HRESULT Device::SetPixelShaderConstantI(UINT start, const int* data, UINT count)
    {
        Log("SetPixelShaderConstantI", start, count);
        return data && start <= kIntConstants && count <= kIntConstants - start ? D3D_OK : D3DERR_INVALIDCALL;
    }

    HRESULT Device::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count)
    {
        Log("SetPixelShaderConstantB", start, count);
        return data && start <= kBoolConstants && count <= kBoolConstants - start ? D3D_OK : D3DERR_INVALIDCALL;
    }

    // Drawing

    namespace
    {
        // The elements of the vertex input in force; null when there is none.
        const std::vector<D3DVERTEXELEMENT9>* InputElements(const State& s, std::vector<D3DVERTEXELEMENT9>& scratch)
        {
            if (s.declaration)
                return &s.declaration->elements;
            UINT size = 0;
            if (s.fvf != 0 && FvfToElements(s.fvf, scratch, size))
                return &scratch;
            return nullptr;
        }

        // Vertices each used stream holds from a start byte, the smallest over the used streams.
        UINT StreamVertices(const std::vector<D3DVERTEXELEMENT9>& elements, const size_t* bytes, const UINT* strides)
        {
            UINT count = 0xffffffffu;
            for (const D3DVERTEXELEMENT9& e : elements)
            {
                const UINT stride = strides[e.Stream];
                const size_t need = e.Offset + DeclTypeSize(e.Type);
                if (stride == 0 || bytes[e.Stream] < need)
                    return 0;
                count = std::min<UINT>(count, UINT((bytes[e.Stream] - need) / stride + 1));
            }
            return count;
        }

        UINT MaxIndex(const void* indices, D3DFORMAT format, UINT count)
        {
            UINT result = 0;
            for (UINT i = 0; i < count; ++i)
                result = std::max(result, format == D3DFMT_INDEX16 ? UINT(static_cast<const WORD*>(indices)[i])
                                                                   : static_cast<const DWORD*>(indices)[i]);
            return result;
        }
    }

    HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
    {
        Log("DrawPrimitive", type, startVertex, primitiveCount);
        bool ok;
        const UINT count = VerticesFor(type, primitiveCount, ok);
        std::vector<D3DVERTEXELEMENT9> scratch;
        const std::vector<D3DVERTEXELEMENT9>* elements = InputElements(m_state, scratch);
        if (!ok || !elements || m_recordingBlock)
            return D3DERR_INVALIDCALL;
        DrawCall call{type, count, elements, {}, {}, 0, nullptr, D3DFMT_UNKNOWN};
        size_t bytes[kStreams] = {};
        for (const D3DVERTEXELEMENT9& e : *elements)
        {
            const StreamSource& s = m_state.streams[e.Stream];
            if (!s.buffer)
                return D3DERR_INVALIDCALL;
            const size_t start = size_t(s.offset) + size_t(startVertex) * s.stride;
            if (start > s.buffer->data.size())
                return D3DERR_INVALIDCALL;
            call.streams[e.Stream] = s.buffer->data.data() + start;
            call.strides[e.Stream] = s.stride;
            bytes[e.Stream] = s.buffer->data.size() - start;
        }
        call.vertexCount = StreamVertices(*elements, bytes, call.strides);
        if (call.vertexCount < count)
            return D3DERR_INVALIDCALL;
        if (m_renderer && Drawable())
            m_renderer->Draw(m_state, call, CurrentProgram());
        return D3D_OK;
    }

    HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                         UINT numVertices, UINT startIndex, UINT primitiveCount)
    {
        Log("DrawIndexedPrimitive", type, baseVertexIndex, minVertexIndex, numVertices, startIndex, primitiveCount);
        bool ok;
        const UINT count = VerticesFor(type, primitiveCount, ok);
        std::vector<D3DVERTEXELEMENT9> scratch;
        const std::vector<D3DVERTEXELEMENT9>* elements = InputElements(m_state, scratch);
        if (!ok || !elements || !m_state.indices || m_recordingBlock)
            return D3DERR_INVALIDCALL;
        const IndexBuffer& ib = *m_state.indices;
        const UINT indexSize = ib.format == D3DFMT_INDEX16 ? 2 : 4;
        if ((size_t(startIndex) + count) * indexSize > ib.data.size())
            return D3DERR_INVALIDCALL;
        const void* indices = ib.data.data() + size_t(startIndex) * indexSize;
        DrawCall call{type, count, elements, {}, {}, 0, indices, ib.format};
        size_t bytes[kStreams] = {};
        for (const D3DVERTEXELEMENT9& e : *elements)
        {
            const StreamSource& s = m_state.streams[e.Stream];
            if (!s.buffer)
                return D3DERR_INVALIDCALL;
            const long long start = (long long)s.offset + (long long)baseVertexIndex * s.stride;
            if (start < 0 || size_t(start) > s.buffer->data.size())
                return D3DERR_INVALIDCALL;
            call.streams[e.Stream] = s.buffer->data.data() + start;
            call.strides[e.Stream] = s.stride;
            bytes[e.Stream] = s.buffer->data.size() - size_t(start);
        }
        call.vertexCount = StreamVertices(*elements, bytes, call.strides);
        const UINT maxIndex = MaxIndex(indices, ib.format, count);
        if (maxIndex >= call.vertexCount)
            return D3DERR_INVALIDCALL;
        call.vertexCount = maxIndex + 1;
        if (m_renderer && Drawable())
            m_renderer->Draw(m_state, call, CurrentProgram());
        return D3D_OK;
    }

    HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                    UINT vertexStride)
    {
        Log("DrawPrimitiveUP", type, primitiveCount, vertexStride);
        bool ok;
        const UINT count = VerticesFor(type, primitiveCount, ok);
        std::vector<D3DVERTEXELEMENT9> scratch;
        const std::vector<D3DVERTEXELEMENT9>* elements = InputElements(m_state, scratch);
        if (!ok || !elements || !vertexData || vertexStride == 0 || m_recordingBlock)
            return D3DERR_INVALIDCALL;
        DrawCall call{type, count, elements, {}, {}, count, nullptr, D3DFMT_UNKNOWN};
        for (const D3DVERTEXELEMENT9& e : *elements)
            if (e.Stream != 0 || e.Offset + DeclTypeSize(e.Type) > vertexStride)
                return D3DERR_INVALIDCALL;
        call.streams[0] = static_cast<const uint8_t*>(vertexData);
        call.strides[0] = vertexStride;
        if (recording)
            userVertices.emplace_back(call.streams[0], call.streams[0] + size_t(count) * vertexStride);
        // As on the platform, the stream source is unset after a draw from user memory.
        Hold(m_state.streams[0].buffer, static_cast<VertexBuffer*>(nullptr));
        m_state.streams[0].offset = m_state.streams[0].stride = 0;
        if (m_renderer && Drawable())
            m_renderer->Draw(m_state, call, CurrentProgram());
        return D3D_OK;
    }

    HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                           UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                           const void* vertexData, UINT vertexStride)
    {
        Log("DrawIndexedPrimitiveUP", type, minVertexIndex, numVertices, primitiveCount, vertexStride);
        bool ok;
        const UINT count = VerticesFor(type, primitiveCount, ok);
        std::vector<D3DVERTEXELEMENT9> scratch;
        const std::vector<D3DVERTEXELEMENT9>* elements = InputElements(m_state, scratch);
        if (!ok || !elements || !vertexData || !indexData || vertexStride == 0 || m_recordingBlock ||
            (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
            return D3DERR_INVALIDCALL;
        if (MaxIndex(indexData, indexFormat, count) >= minVertexIndex + numVertices)
            return D3DERR_INVALIDCALL;
        for (const D3DVERTEXELEMENT9& e : *elements)
            if (e.Stream != 0 || e.Offset + DeclTypeSize(e.Type) > vertexStride)
                return D3DERR_INVALIDCALL;
        DrawCall call{type, count, elements, {}, {}, minVertexIndex + numVertices, indexData, indexFormat};
        call.streams[0] = static_cast<const uint8_t*>(vertexData);
        call.strides[0] = vertexStride;
        Hold(m_state.streams[0].buffer, static_cast<VertexBuffer*>(nullptr));
        Hold(m_state.indices, static_cast<IndexBuffer*>(nullptr));
        m_state.streams[0].offset = m_state.streams[0].stride = 0;
        if (m_renderer && Drawable())
            m_renderer->Draw(m_state, call, CurrentProgram());
        return D3D_OK;
    }
}
