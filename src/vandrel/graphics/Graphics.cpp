/*
 * Owns the Direct3D device, from choosing a display mode to recovering a lost device, and filters
 * state changes on their way to it. The constructor checks the adapter, lists its usable modes,
 * corrects the requested settings and creates the device from them. Later changes wait in
 * m_pending until ApplyChanges resets the device and copies them to m_current; EndScene takes the
 * same path when the device is lost. Observers are told before and after each reset. The state
 * setters compare with tables of the last values, so these states must not be set on the device
 * behind their back.
 */
#include "graphics/Graphics.h"

#include "core/Check.h"

#include "platform/win32_system.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iostream>

namespace Vandrel
{
    Graphics* g_Graphics = nullptr;

    namespace
    {
        // Any depth other than 16 is treated as 32.
        D3DFORMAT FormatOfBpp(uint32_t bpp) { return bpp == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8; }
    }

    Graphics::Graphics(HWND window, UINT adapter, DisplaySettings* settings) : m_adapter(adapter), m_window(window)
    {
        std::memset(&m_current, 0, sizeof m_current);
        std::memset(&m_pending, 0, sizeof m_pending);
        std::memset(&m_caps, 0, sizeof m_caps);
        // The setters compare against these tables from the first call on, so they need definite
        // contents before SetDefaultStates runs.
        std::memset(m_renderStates, 0, sizeof m_renderStates);
        std::memset(m_stageStates, 0, sizeof m_stageStates);
        std::memset(m_samplerStates, 0, sizeof m_samplerStates);
        // Loaded only as a probe, so that a missing DirectX gives a readable message; the handle
        // is released at once.
        HMODULE lib = LoadLibraryA("d3d9.dll");
        VCHECK(lib) << "Failed to load Direct3D.\nIs DirectX 9 installed?";
        FreeLibrary(lib);

        m_d3d = ComRef<IDirect3D9>(Direct3DCreate9(31));
        VCHECK(m_d3d.Get());
        // The steps from here build on each other: CheckCaps reads m_caps, ValidateSettings needs
        // m_modes and m_caps, and FillPresentParams needs the m_noMultisample that
        // ValidateSettings sets.
        VCHECK_DX(m_d3d->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &m_caps));
        CheckCaps();
        BuildModeList();
        // This corrects the caller's own object, so the caller sees the mode really used.
        ValidateSettings(*settings);

        D3DPRESENT_PARAMETERS params;
        FillPresentParams(*settings, params);
        const bool software = m_caps.PixelShaderVersion < D3DPS_VERSION(1, 1);
        m_behaviour = software ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
        // Direct3D allows a pure device only together with hardware vertex processing.
        if (!software && (m_caps.DevCaps & D3DDEVCAPS_PUREDEVICE))
            m_behaviour |= D3DCREATE_PUREDEVICE;
        HRESULT hr = m_d3d->CreateDevice(adapter, D3DDEVTYPE_HAL, window, m_behaviour, &params, m_device.Out());
        // One back buffer was asked for, so another count here was written by the failed call as
        // the number it can support; the second try uses it.
        if (FAILED(hr) && params.BackBufferCount != 1)
            hr = m_d3d->CreateDevice(adapter, D3DDEVTYPE_HAL, window, m_behaviour, &params, m_device.Out());
        VCHECK_DX(hr);
        std::cout << (software ? "Created graphics device with software vertex processing."
                               : "Created graphics device with hardware vertex processing.")
                  << std::endl;

        // Both copies are filled before SetGamma, which writes the clamped gamma back into each.
        m_current = m_pending = *settings;
        SetGamma(m_current.gamma);
        VCHECK_DX(D3DXCreateSprite(m_device.Get(), m_sprite.Out()));
        SetDefaultStates();
    }

    Graphics::~Graphics() = default;

    // Turns down an adapter lacking any one of these abilities before a device is made on it.
    void Graphics::CheckCaps()
    {
        VCHECK(m_caps.SrcBlendCaps & D3DPBLENDCAPS_SRCALPHA);
        VCHECK(m_caps.SrcBlendCaps & D3DPBLENDCAPS_BLENDFACTOR);
        VCHECK(m_caps.DestBlendCaps & D3DPBLENDCAPS_BLENDFACTOR);
        VCHECK(m_caps.DestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA);
        VCHECK(m_caps.TextureCaps & D3DPTEXTURECAPS_ALPHA);
        VCHECK(m_caps.TextureAddressCaps & D3DPTADDRESSCAPS_WRAP);
        VCHECK(m_caps.TextureAddressCaps & D3DPTADDRESSCAPS_CLAMP);
        VCHECK(m_caps.MaxTextureWidth >= 512 && m_caps.MaxTextureHeight >= 512);
        VCHECK(m_caps.TextureOpCaps & D3DTEXOPCAPS_DISABLE);
        VCHECK(m_caps.TextureOpCaps & D3DTEXOPCAPS_MODULATE);
        VCHECK(m_caps.TextureOpCaps & D3DTEXOPCAPS_MODULATE2X);
        VCHECK(m_caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3);
        VCHECK(m_caps.MaxSimultaneousTextures >= 2);
        VCHECK(m_caps.MaxActiveLights >= 2);
    }

    void Graphics::BuildModeList()
    {
        m_modes.clear();
        m_aaLevels = 0;
        // The 16-bit modes come first in the list, which decides the fallback in ValidateSettings.
        for (uint32_t bpp : {16u, 32u})
        {
            const D3DFORMAT format = FormatOfBpp(bpp);
            const UINT count = m_d3d->GetAdapterModeCount(m_adapter, format);
            for (UINT i = 0; i < count; ++i)
            {
                D3DDISPLAYMODE mode;
                if (FAILED(m_d3d->EnumAdapterModes(m_adapter, format, i, &mode)))
                    continue;
                const DisplayMode entry{mode.Width, mode.Height, mode.RefreshRate, mode.Format == D3DFMT_R5G6B5 ? 16u : 32u};
                DWORD levels = 0;
                if (CheckMultisample(entry, levels))
                {
                    // This is the highest count over all modes; the limit for one mode is worked
                    // out again in ValidateSettings.
                    m_aaLevels = std::max(m_aaLevels, levels);
                    m_modes.push_back(entry);
                }
            }
        }
        // An adapter without a single usable mode leaves nothing to fall back on.
        VCHECK(!m_modes.empty()) << "The graphics adapter offers no display mode of at least 640 x 480.";
    }

    // Tells whether a mode can be used both full screen and in a window, and how many multisample
    // quality levels it has in both. On false, levels is left as it was.
    bool Graphics::CheckMultisample(const DisplayMode& mode, DWORD& levels)
    {
        if (mode.width < 640 || mode.height < 480)
            return false;
        const D3DFORMAT format = FormatOfBpp(mode.bpp);
        DWORD counts[2] = {0, 0};
        for (BOOL windowed : {FALSE, TRUE})
        {
            if (FAILED(m_d3d->CheckDeviceType(m_adapter, D3DDEVTYPE_HAL, format, format, windowed)) ||
                FAILED(m_d3d->CheckDeviceFormat(m_adapter, D3DDEVTYPE_HAL, format, D3DUSAGE_DEPTHSTENCIL,
                                                D3DRTYPE_SURFACE, D3DFMT_D24S8)) ||
                FAILED(m_d3d->CheckDepthStencilMatch(m_adapter, D3DDEVTYPE_HAL, format, format, D3DFMT_D24S8)))
                return false;
            DWORD count = 0;
            // A mode without multisampling is still usable; it just counts as having no levels.
            if (FAILED(m_d3d->CheckDeviceMultiSampleType(m_adapter, D3DDEVTYPE_HAL, format, windowed,
                                                         D3DMULTISAMPLE_NONMASKABLE, &count)))
                count = 0;
            counts[windowed ? 1 : 0] = count;
        }
        // The smaller count holds for both ways of display: with 8 levels full screen and 4
        // windowed the result is 4.
        levels = std::min(counts[0], counts[1]);
        return true;
    }

    // Changes the settings in place to something the device can do, and sets m_noMultisample for
    // FillPresentParams. It must run before each FillPresentParams.
    void Graphics::ValidateSettings(DisplaySettings& settings)
    {
        m_noMultisample = false;
        const DisplayMode wanted{settings.width, settings.height, settings.refreshRate, settings.bpp};
        if (std::find(m_modes.begin(), m_modes.end(), wanted) == m_modes.end())
        {
            std::cerr << settings.width << "x" << settings.height << "x" << settings.bpp << "x" << settings.refreshRate
                      << " is not a valid display mode." << std::endl;
            // BuildModeList made sure the list is not empty. The first entry is a 16-bit mode if
            // the adapter has a usable one.
            const DisplayMode& first = m_modes.front();
            settings.width = first.width;
            settings.height = first.height;
            settings.refreshRate = first.refreshRate;
            settings.bpp = first.bpp;
        }
        std::cout << "Mode changed to " << settings.width << "x" << settings.height << "x" << settings.bpp << "x"
                  << settings.refreshRate << std::endl;

        DWORD levels = 0;
        // The call stands outside the assert because it also fills levels, which is needed when
        // asserts are compiled out. The mode comes from the list, so it has passed this test
        // before.
        const bool goodMode =
            CheckMultisample(DisplayMode{settings.width, settings.height, settings.refreshRate, settings.bpp}, levels);
        assert(goodMode);
        (void)goodMode;
        if (levels == 0)
        {
            // The requested aaQuality is left alone; FillPresentParams passes 0 instead while this
            // flag is set.
            m_noMultisample = true;
            std::cout << "Device does not support antialiasing in this mode." << std::endl;
        }
        else if (settings.aaQuality >= levels)
        {
            // Qualities count from 0, so 4 levels allow 0 to 3 and a request for 6 becomes 3.
            settings.aaQuality = levels - 1;
            std::cout << "Antialiasing quality clamped to " << settings.aaQuality << std::endl;
        }
        if (settings.anisotropy > m_caps.MaxAnisotropy)
        {
            std::cout << "Anisotropic filtering level capped to " << m_caps.MaxAnisotropy << std::endl;
            settings.anisotropy = m_caps.MaxAnisotropy;
        }
    }

    void Graphics::FillPresentParams(const DisplaySettings& settings, D3DPRESENT_PARAMETERS& params) const
    {
        std::memset(&params, 0, sizeof params);
        params.BackBufferWidth = settings.width;
        params.BackBufferHeight = settings.height;
        params.BackBufferCount = 1;
        params.MultiSampleType = m_noMultisample ? D3DMULTISAMPLE_NONE : D3DMULTISAMPLE_NONMASKABLE;
        params.MultiSampleQuality = m_noMultisample ? 0 : settings.aaQuality;
        // Direct3D accepts multisampling only with the discard swap effect.
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        // With null, Direct3D uses the focus window given to CreateDevice.
        params.hDeviceWindow = nullptr;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        params.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
        params.PresentationInterval = settings.vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
        if (settings.windowed)
        {
            // In a window the back buffer takes the desktop's format, and Direct3D requires a
            // refresh rate of 0.
            params.BackBufferFormat = D3DFMT_UNKNOWN;
            params.Windowed = TRUE;
            params.FullScreen_RefreshRateInHz = 0;
        }
        else
        {
            params.BackBufferFormat = FormatOfBpp(settings.bpp);
            params.Windowed = FALSE;
            params.FullScreen_RefreshRateInHz = settings.refreshRate;
        }
    }

    void Graphics::ResetObservers()
    {
        // Every observer lets go before the first one takes its resources again. The device itself
        // is not reset here.
        for (auto i = Observer::Begin(); i != Observer::End(); ++i)
            (*i)->OnLostDevice();
        for (auto i = Observer::Begin(); i != Observer::End(); ++i)
            (*i)->OnResetDevice();
    }

    void Graphics::BeginScene() { m_device->BeginScene(); }

    void Graphics::EndScene()
    {
        m_device->EndScene();
        // A lost device shows up when the frame is presented, so recovery starts here.
        if (m_device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
            ApplyChanges();
    }

    void Graphics::ApplyChanges()
    {
        // Success means a working device with new settings to apply; D3DERR_DEVICENOTRESET means a
        // lost one that is ready to be reset. On other failures nothing is touched and m_pending
        // stays, so a later call can try again.
        const HRESULT level = m_device->TestCooperativeLevel();
        if (FAILED(level) && level != D3DERR_DEVICENOTRESET)
            return;
        std::cout << "Applying changes to the graphics device..." << std::endl;
        // Reset fails while resources in the default pool are still held, so the observers and the
        // sprite release theirs first.
        for (auto i = Observer::Begin(); i != Observer::End(); ++i)
            (*i)->OnLostDevice();
        m_sprite->OnLostDevice();

        ValidateSettings(m_pending);
        D3DPRESENT_PARAMETERS params;
        FillPresentParams(m_pending, params);
        HRESULT hr = m_device->Reset(&params);
        if (FAILED(hr) && params.BackBufferCount != 1)
            hr = m_device->Reset(&params);
        VCHECK_DX(hr);

        // Runs before the copy below, so m_current receives the clamped gamma.
        SetGamma(m_pending.gamma);
        m_current = m_pending;
        m_sprite->OnResetDevice();
        for (auto i = Observer::Begin(); i != Observer::End(); ++i)
            (*i)->OnResetDevice();
        std::cout << "Done." << std::endl;
        // A reset puts the device's states back to Direct3D's own defaults, so ours have to be set
        // again.
        SetDefaultStates();
    }

    // Clamps gamma to 0.5 to 3.5, loads the matching ramp into the device and records the clamped
    // value in both settings.
    void Graphics::SetGamma(float gamma)
    {
        if (gamma < 0.5f)
        {
            gamma = 0.5f;
            std::cerr << "Gamma clamped to " << gamma << std::endl;
        }
        else if (gamma > 3.5f)
        {
            gamma = 3.5f;
            std::cerr << "Gamma clamped to " << gamma << std::endl;
        }
        D3DGAMMARAMP ramp;
        for (int i = 0; i < 256; ++i)
        {
            // The steps run from 1/256 to 1. At i = 127, x is 0.5: gamma 1 gives 32768 and gamma 2
            // gives 46340. At i = 255 the added half would pass 65535, hence the clamp.
            const float x = float(i + 1) / 256.0f;
            const float value = std::clamp(std::pow(x, 1.0f / gamma) * 65535.0f + 0.5f, 0.0f, 65535.0f);
            ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(value);
        }
        m_device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
        m_current.gamma = m_pending.gamma = gamma;
    }

    // The state cache

    void Graphics::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
    {
        // Requests count every call, changes only those sent on: setting one new value twice adds
        // 2 and 1. The state is used directly as an index, so it must lie within the table.
        ++m_stateRequests;
        if (m_renderStates[state] == value)
            return;
        ++m_stateChanges;
        m_renderStates[state] = value;
        m_device->SetRenderState(state, value);
    }

    void Graphics::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
    {
        ++m_stateRequests;
        // Each stage has its own row, so a value set on stage 0 does not hide the same request for
        // stage 1.
        if (m_stageStates[stage][type] == value)
            return;
        ++m_stateChanges;
        m_stageStates[stage][type] = value;
        m_device->SetTextureStageState(stage, type, value);
    }

    void Graphics::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
    {
        ++m_stateRequests;
        // Sampler states belong to the sampler and not to its texture, so the entries stay right
        // when another texture is bound.
        if (m_samplerStates[sampler][type] == value)
            return;
        ++m_stateChanges;
        m_samplerStates[sampler][type] = value;
        m_device->SetSamplerState(sampler, type, value);
    }
}
