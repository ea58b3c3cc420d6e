// The device: keeps the Direct3D state, checks the calls, and hands drawing to the GL backend (or
// only records the calls).
#include "Device.h"
#include "GLRenderer.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

namespace d3d9
{
    std::string Describe(const std::string& text) { return text; }
    // A null pointer must be caught here, because building a std::string from one is undefined.
    std::string Describe(const char* text) { return text ? text : "null"; }
    // Log picks an overload by the argument's exact type. The separate int and long forms, signed
    // and unsigned, keep such calls from being ambiguous.
    std::string Describe(int value) { return std::to_string(value); }
    std::string Describe(unsigned value) { return std::to_string(value); }
    std::string Describe(long value) { return std::to_string(value); }
    std::string Describe(unsigned long value) { return std::to_string(value); }
    // Only presence is written, not the address, so recorded calls compare equal from run to run.
    std::string Describe(const void* pointer) { return pointer ? "object" : "null"; }

    std::string Describe(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

    namespace
    {
        std::string Size(const D3DPRESENT_PARAMETERS& pp)
        {
            return std::to_string(pp.BackBufferWidth) + "x" + std::to_string(pp.BackBufferHeight);
        }
    }

    // Leaves the device without a backend or usable parameters; Initialise must succeed before it
    // is used. The window may be null and is not owned.
    Device::Device(Direct3D* d3d, SDL_Window* window, const Adapter& adapter, bool recording_)
        : recording(recording_), m_d3d(ShareRef(d3d)), m_window(window), m_adapter(adapter)
    {
        // The identity ramp: 257 spreads 0..255 over the whole 16-bit range, so 0 stays 0, 128
        // gives 32896 and 255 gives 65535.
        for (int i = 0; i < 256; ++i)
            gamma.red[i] = gamma.green[i] = gamma.blue[i] = WORD(i * 257);
        std::memset(&m_params, 0, sizeof m_params);
    }

    Device::~Device()
    {
        // The objects the state holds go while the renderer can still delete their GL copies.
        m_openStateBlock.Reset();
        m_state = State();
        m_renderer.reset();
    }

    // Fills the gaps in the caller's parameters in place, so they may have changed even when the
    // call fails. The backend is created from the completed values, and the default state is set
    // last because it needs the final size.
    HRESULT Device::Initialise(D3DPRESENT_PARAMETERS* params)
    {
        if (!params || params->BackBufferCount > 3)
            return D3DERR_INVALIDCALL;
        // One zero dimension is enough to replace both with the window's size, or with 640x480
        // when there is no window.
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
        // Valid qualities run from 0 to the level count less one: with 3 levels, 2 passes and 3
        // fails. A format with no levels refuses every quality.
        if (params->MultiSampleType == D3DMULTISAMPLE_NONMASKABLE &&
            params->MultiSampleQuality >= m_d3d->QualityLevels(params->BackBufferFormat, params->Windowed))
            return D3DERR_INVALIDCALL;
        m_params = *params;
        // A recording device never gets a renderer, which is why the other methods test m_renderer
        // before using it.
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

    // m_params must already hold the new values, since the size and the depth setting are taken
    // from it. Without an automatic depth buffer, depth testing starts switched off.
    void Device::ResetState()
    {
        SetDefaultState(m_state, m_params.BackBufferWidth, m_params.BackBufferHeight);
        if (!m_params.EnableAutoDepthStencil)
            m_state.renderStates[D3DRS_ZENABLE] = D3DZB_FALSE;
    }

    // Counts default-pool resources separately because Reset refuses to run while any exist. Each
    // call needs exactly one matching RemoveResource, or the count drifts and Reset is blocked or
    // let through wrongly.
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

    // Without a renderer there is no GL copy to delete, so the call does nothing; this also covers
    // resources released after the destructor has dropped the renderer.
    void Device::ForgetGLTexture(unsigned name)
    {
        if (m_renderer)
            m_renderer->DeleteTexture(name);
    }

    void Device::ForgetGLBuffer(unsigned name)
    {
        if (m_renderer)
            m_renderer->DeleteBuffer(name);
    }

    void Device::ForgetGLProgram(unsigned name)
    {
        if (m_renderer)
            m_renderer->DeleteProgram(name);
    }

    // The vertex shader wins when both are set. The casts rely on every shader object being a
    // Program or its PixelFace; the pixel face leads back to the program that owns it.
    Program* Device::CurrentProgram() const
    {
        if (m_state.vertexShader)
            return static_cast<Program*>(m_state.vertexShader.Get());
        if (m_state.pixelShader)
            return static_cast<Program::PixelFace*>(m_state.pixelShader.Get())->GetOwner();
        return nullptr;
    }

    bool Device::Drawable() const { return loss == Loss::None; }

    // Lifetime and presentation

    HRESULT Device::TestCooperativeLevel()
    {
        // A full-screen device is lost when its window is minimised. While it stays so, calls
        // report D3DERR_DEVICELOST; the first call after it is restored moves on to
        // D3DERR_DEVICENOTRESET, and only a successful Reset brings back D3D_OK.
        if (loss == Loss::None && m_renderer && !m_params.Windowed && m_renderer->Minimised())
            loss = Loss::Lost, lossResettable = true;
        if (loss == Loss::Lost)
        {
            const bool minimised = m_renderer && !m_params.Windowed && m_renderer->Minimised();
            // With lossResettable false the device stays lost however often it is asked.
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
        *d3d = m_d3d.NewReference();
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
        // A windowed device reports the desktop's mode, a full-screen one the mode it was set up
        // with.
        if (m_params.Windowed)
            *mode = m_adapter.desktop;
        else
            *mode = D3DDISPLAYMODE{m_params.BackBufferWidth, m_params.BackBufferHeight,
                                   m_params.FullScreen_RefreshRateInHz, m_params.BackBufferFormat};
        return D3D_OK;
    }

    // Works on a copy, so the caller's parameters and m_params change only on success. Success
    // also returns all device state to its defaults, and the caller must set its own again.
    HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params)
    {
        Log("Reset", params ? Size(*params) : std::string("null"));
        // These refusals leave the loss state alone; the later failures mark the device as not
        // reset, so drawing stays off until a Reset succeeds.
        if (m_inScene || !params || m_openStateBlock)
            return D3DERR_INVALIDCALL;
        if (failResets > 0 || defaultPoolResources > 0)
        {
            // A test can make the next resets fail: with failResets at 2, two calls fail here and
            // the third goes on, provided no default-pool resource remains.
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
        // The backend must accept the parameters before they are stored, or m_params would
        // describe a setup that is not in force.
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
        // A device waiting for Reset also answers D3DERR_DEVICELOST here; TestCooperativeLevel is
        // what tells the two cases apart. Loss is checked before the open scene, so it is the
        // error reported when both apply.
        if (loss != Loss::None)
            return D3DERR_DEVICELOST;
        if (m_inScene)
            return D3DERR_INVALIDCALL;
        if (m_renderer)
            m_renderer->Present(m_params.SwapEffect == D3DSWAPEFFECT_DISCARD);
        return D3D_OK;
    }

    // Each call makes a new surface object standing for the one back buffer, so pointers from two
    // calls differ and cannot be compared to identify it.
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
        // The ramp is kept even without a renderer, so GetGammaRamp returns what was last set.
        gamma = *ramp;
        if (m_renderer)
            m_renderer->SetGammaRamp(gamma);
    }

    void Device::GetGammaRamp(UINT, D3DGAMMARAMP* ramp)
    {
        if (ramp)
            *ramp = gamma;
    }

    // Returns the previous setting, not the new one; the first call on a device returns FALSE.
    BOOL Device::ShowCursor(BOOL show)
    {
        Log("ShowCursor", show ? 1 : 0);
        const bool was = m_cursorShown;
        m_cursorShown = show != FALSE;
        return was ? TRUE : FALSE;
    }
}
