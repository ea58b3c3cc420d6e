// The Direct3D object: the one adapter, its modes and capabilities, and device creation.
#include "Device.h"
#include "GLRenderer.h"

#include "platform/d3d9test.h"
#include "platform/win32_system.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace d3d9
{
    namespace
    {
        // Direct3DCreate9 reads this once and passes the choice to the Direct3D object, so
        // switching it later leaves existing objects as they are.
        bool g_recording = false;
        // How many of the next otherwise valid CreateDevice calls are to fail; each failure takes
        // one off.
        int g_failCreations = 0;

        // The capabilities both backends start from. RecordingDefaults raises some of them, and
        // GLAdapter hands them to GLRenderer::Probe.
        D3DCAPS9 BaseCaps()
        {
            D3DCAPS9 caps;
            // Zeroing first makes every capability not set below read as absent.
            std::memset(&caps, 0, sizeof caps);
            caps.DeviceType = D3DDEVTYPE_HAL;
            caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
            caps.SrcBlendCaps = caps.DestBlendCaps = 0x3FFF;
            caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
            caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                                     D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
            caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                                      D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV |
                                      D3DPTADDRESSCAPS_MIRRORONCE;
            caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
            // One means no anisotropic filtering, in step with the filter flags above, which leave
            // the anisotropic ones out.
            caps.MaxAnisotropy = 1;
            caps.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                                 D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X |
                                 D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_ADDSIGNED2X |
                                 D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
                                 D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA |
                                 D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_LERP;
            caps.MaxTextureBlendStages = caps.MaxSimultaneousTextures = 8;
            caps.MaxActiveLights = 8;
            caps.MaxPointSize = 64.0f;
            caps.MaxPrimitiveCount = caps.MaxVertexIndex = 0xFFFFFF;
            caps.MaxStreams = kStreams;
            caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
            caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
            return caps;
        }

        D3D9TestAdapter RecordingDefaults()
        {
            D3D9TestAdapter a;
            // Two formats by three sizes give six modes, the R5G6B5 ones first. EnumAdapterModes
            // keeps this order.
            for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
                for (auto size : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}})
                    a.modes.push_back(D3DDISPLAYMODE{size.first, size.second, 60, format});
            a.caps = BaseCaps();
            // The filter flags and the maximum are raised together, so the capabilities agree with
            // each other.
            a.caps.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
            a.caps.MaxAnisotropy = 16;
            a.fullscreenLevels = a.windowedLevels = {{D3DFMT_R5G6B5, 4}, {D3DFMT_X8R8G8B8, 4}};
            a.desktop = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
            return a;
        }

        // The one test adapter, built on first use. Tests change it through the returned
        // reference.
        D3D9TestAdapter& TestAdapter()
        {
            static D3D9TestAdapter adapter = RecordingDefaults();
            return adapter;
        }

        // Copies the test adapter's settings, so changing them afterwards does not alter a
        // Direct3D object that already exists.
        Adapter FromTestAdapter(const D3D9TestAdapter& p)
        {
            Adapter a;
            a.modes = p.modes;
            a.caps = p.caps;
            a.fullscreenLevels = p.fullscreenLevels;
            a.windowedLevels = p.windowedLevels;
            a.rejectedDisplayFormats = p.rejectedDisplayFormats;
            a.desktop = p.desktop;
            // With 16, the sample-count test in CheckDeviceMultiSampleType lets every maskable
            // type through, and the quality lists alone decide.
            a.maxSamples = 16;
            return a;
        }

        // Standard sizes up to the desktop's, at 60 Hz and at the desktop's rate, in both formats.
        bool GLAdapter(Adapter& a)
        {
            // SDL counts initialisations of a subsystem, so video is started just when it is not
            // running yet.
            if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                return false;
            SDL_DisplayMode desktop;
            if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
                return false;
            // SDL gives a rate of 0 when it does not know it; 60 stands in then.
            const UINT rate = desktop.refresh_rate > 0 ? UINT(desktop.refresh_rate) : 60;
            a.desktop = D3DDISPLAYMODE{UINT(desktop.w), UINT(desktop.h), rate, D3DFMT_X8R8G8B8};
            static const std::pair<UINT, UINT> kSizes[] = {
                {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 800},
                {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900},  {1600, 1200},
                {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {2560, 1600}, {3840, 2160}};
            std::vector<std::pair<UINT, UINT>> sizes;
            // Both dimensions must fit. On a 1366 x 768 desktop five sizes remain: 640 x 480, 800
            // x 600, 1024 x 768, 1280 x 720 and 1366 x 768.
            for (auto size : kSizes)
                if (size.first <= a.desktop.Width && size.second <= a.desktop.Height)
                    sizes.push_back(size);
            // The desktop's own size is added when it is not a standard one, as with 3440 x 1440.
            if (std::find(sizes.begin(), sizes.end(), std::pair{a.desktop.Width, a.desktop.Height}) == sizes.end())
                sizes.push_back({a.desktop.Width, a.desktop.Height});
            // 800 x 600 is always offered, even on a smaller desktop.
            if (std::find(sizes.begin(), sizes.end(), std::pair{800u, 600u}) == sizes.end())
                sizes.insert(sizes.begin(), {800u, 600u});
            // Inserted after 800 x 600 and also at the front, so the smaller size comes first. A
            // 640 x 400 desktop ends up with 640 x 480, 800 x 600, 640 x 400.
            if (std::find(sizes.begin(), sizes.end(), std::pair{640u, 480u}) == sizes.end())
                sizes.insert(sizes.begin(), {640u, 480u});
            for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
                for (auto size : sizes)
                {
                    a.modes.push_back(D3DDISPLAYMODE{size.first, size.second, 60, format});
                    // The second entry is skipped at 60 Hz, where it would repeat the first. At
                    // 144 Hz five sizes in two formats at two rates give 20 modes.
                    if (rate != 60)
                        a.modes.push_back(D3DDISPLAYMODE{size.first, size.second, rate, format});
                }
            // The base capabilities are assigned before Probe gets the adapter, so they cannot
            // overwrite anything it stores there.
            a.caps = BaseCaps();
            if (!GLRenderer::Probe(a))
                return false;
            // Counts the quality levels, from 0 up, whose sample count is within maxSamples. The
            // result is a count, so the highest usable level is one less. The loop ends only
            // because SamplesForQuality eventually exceeds the limit.
            DWORD levels = 0;
            while (SamplesForQuality(levels) <= a.maxSamples)
                ++levels;
            a.fullscreenLevels = a.windowedLevels = {{D3DFMT_R5G6B5, levels}, {D3DFMT_X8R8G8B8, levels}};
            return true;
        }

        // The three depth formats this layer accepts; CheckDeviceFormat and CheckDepthStencilMatch
        // both ask here.
        bool DepthFormat(D3DFORMAT format)
        {
            return format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D16;
        }
    }

    bool IsDisplayFormat(D3DFORMAT format) { return format == D3DFMT_R5G6B5 || format == D3DFMT_X8R8G8B8; }

    // The adapter is moved in, so each Direct3D object answers from its own description, and
    // CreateDevice passes that same one to the device.
    Direct3D::Direct3D(Adapter adapter, bool recording) : m_adapter(std::move(adapter)), m_recording(recording) {}

    UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
    {
        if (adapter != 0)
            return 0;
        // The count is the exclusive upper limit for the index given to EnumAdapterModes with the
        // same format.
        return UINT(std::count_if(m_adapter.modes.begin(), m_adapter.modes.end(),
                                  [format](const D3DDISPLAYMODE& m) { return m.Format == format; }));
    }

    HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* out)
    {
        if (adapter != 0 || !out)
            return D3DERR_INVALIDCALL;
        // The index goes down only on modes of the wanted format, because the format is tested
        // first. With the recording modes, X8R8G8B8 and index 1 pass the three R5G6B5 modes
        // untouched, use up the index on 640 x 480 and return 800 x 600.
        for (const D3DDISPLAYMODE& mode : m_adapter.modes)
            if (mode.Format == format && index-- == 0)
            {
                *out = mode;
                return D3D_OK;
            }
        return D3DERR_INVALIDCALL;
    }

    HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
    {
        if (adapter != 0 || !mode)
            return D3DERR_INVALIDCALL;
        *mode = m_adapter.desktop;
        return D3D_OK;
    }

    HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backFormat,
                                      BOOL windowed)
    {
        // A wrong adapter or device type is an invalid call; a combination that is merely
        // unsupported is reported as not available. The other checks keep this distinction.
        if (adapter != 0 || type != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        if (!IsDisplayFormat(displayFormat) || m_adapter.rejectedDisplayFormats.count(displayFormat))
            return D3DERR_NOTAVAILABLE;
        // The back buffer may match the display, or add alpha to X8R8G8B8. A windowed device may
        // mix any of the three formats: A8R8G8B8 over an R5G6B5 display is accepted in a window
        // and refused full screen.
        const bool backOk = backFormat == displayFormat ||
                            (displayFormat == D3DFMT_X8R8G8B8 && backFormat == D3DFMT_A8R8G8B8) ||
                            (windowed && (IsDisplayFormat(backFormat) || backFormat == D3DFMT_A8R8G8B8));
        return backOk ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                        D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        // Rejected formats count as unsupported here even though IsDisplayFormat knows them; the
        // test adapter can fill this set to mimic a display that lacks one.
        if (!IsDisplayFormat(adapterFormat) || m_adapter.rejectedDisplayFormats.count(adapterFormat))
            return D3DERR_NOTAVAILABLE;
        // Depth-stencil use is settled here entirely: it needs a surface and one of the accepted
        // depth formats, and FormatSize is not consulted.
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            return resourceType == D3DRTYPE_SURFACE && DepthFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        // For other uses, a format is supported when FormatSize gives it a non-zero size.
        return (resourceType == D3DRTYPE_SURFACE || resourceType == D3DRTYPE_TEXTURE) && FormatSize(checkFormat) != 0
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }

    // Looks up the level count in the windowed or full-screen list. A8R8G8B8 has no entry of its
    // own in the lists built here and takes that of X8R8G8B8. A format that is not found has 0
    // levels, which means no multisampling.
    DWORD Direct3D::QualityLevels(D3DFORMAT format, BOOL windowed) const
    {
        for (const auto& entry : windowed ? m_adapter.windowedLevels : m_adapter.fullscreenLevels)
            if (entry.first == format || (format == D3DFMT_A8R8G8B8 && entry.first == D3DFMT_X8R8G8B8))
                return entry.second;
        return 0;
    }

    HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                                 D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels)
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        DWORD levels = 0;
        // No multisampling has one level, whatever the format. The non-maskable type gets the
        // format's level count. Other types equal their sample count and have one level if it is
        // within maxSamples: with a limit of 8, type 4 gives 1 and type 16 gives 0.
        if (multiSampleType == D3DMULTISAMPLE_NONE)
            levels = 1;
        else if (multiSampleType == D3DMULTISAMPLE_NONMASKABLE)
            levels = QualityLevels(format, windowed);
        else if (multiSampleType <= 16 && int(multiSampleType) <= m_adapter.maxSamples && QualityLevels(format, windowed))
            levels = 1;
        // The pointer is optional. It is written even when the answer is not available, with 0
        // levels.
        if (qualityLevels)
            *qualityLevels = levels;
        return levels > 0 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                             D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat)
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        // Each format is checked by itself; any accepted depth format goes with any accepted
        // colour format.
        if (!IsDisplayFormat(adapterFormat) || m_adapter.rejectedDisplayFormats.count(adapterFormat) ||
            !DepthFormat(depthStencilFormat) ||
            !(IsDisplayFormat(renderTargetFormat) || renderTargetFormat == D3DFMT_A8R8G8B8))
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL || !caps)
            return D3DERR_INVALIDCALL;
        *caps = m_adapter.caps;
        return D3D_OK;
    }

    HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags,
                                   D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device)
    {
        // Keeps just the three vertex-processing flags, of which exactly one must be given.
        const DWORD processing = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                          D3DCREATE_MIXED_VERTEXPROCESSING);
        // Subtracting one and masking clears the lowest set bit, so anything left means two or
        // more flags: software 0x20 with hardware 0x40 gives 0x60 & 0x5F = 0x40 and is refused.
        // Zero passes that test and needs its own. The recording backend can do without a focus
        // window.
        if (adapter != 0 || type != D3DDEVTYPE_HAL || !params || !device ||
            (processing & (processing - 1)) != 0 || processing == 0 || (!m_recording && !focusWindow))
            return D3DERR_INVALIDCALL;
        // Placed after the argument checks, so an invalid call does not use up a requested
        // failure.
        if (g_failCreations > 0)
        {
            --g_failCreations;
            return D3DERR_NOTAVAILABLE;
        }
        // Window handles in this layer are SDL_Window pointers. The device window takes precedence
        // over the focus window.
        SDL_Window* window = reinterpret_cast<SDL_Window*>(params->hDeviceWindow ? params->hDeviceWindow : focusWindow);
        // ComRef owns the new device while it is set up, so a failed Initialise releases it on
        // return and leaves the caller's pointer unwritten. On success Detach passes the reference
        // to the caller.
        ComRef<Device> created(new Device(this, window, m_adapter, m_recording));
        const HRESULT hr = created->Initialise(params);
        if (FAILED(hr))
            return hr;
        *device = created.Detach();
        return D3D_OK;
    }
}

namespace
{
    // The presence test of the library: the recording backend, or a display for the GL one.
    bool Present() { return d3d9::g_recording || SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }
    // The comma expression registers the library during static initialisation, and the constant
    // exists just to make that happen. Present is passed as a function, so its answer can reflect
    // a later switch to recording.
    [[maybe_unused]] const bool g_registered = (PlatformRegisterSystemLibrary("d3d9.dll", Present), true);
}

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    // Versions from 31 up to D3D_SDK_VERSION inclusive are accepted. Others get null, as does a GL
    // adapter that cannot be set up.
    if (sdkVersion < 31 || sdkVersion > D3D_SDK_VERSION)
        return nullptr;
    // The recording path comes first and returns before GLAdapter, so it needs no display or SDL
    // video.
    if (d3d9::g_recording)
        return new d3d9::Direct3D(d3d9::FromTestAdapter(d3d9::TestAdapter()), true);
    d3d9::Adapter adapter;
    if (!d3d9::GLAdapter(adapter))
        return nullptr;
    return new d3d9::Direct3D(std::move(adapter), false);
}

// Test controls

void D3D9TestUseRecording(bool on) { d3d9::g_recording = on; }
bool D3D9TestIsRecording() { return d3d9::g_recording; }

namespace
{
    // The cast is unchecked: the test functions must be given a device created by this layer.
    d3d9::Device* AsDevice(IDirect3DDevice9* device) { return static_cast<d3d9::Device*>(device); }
}

// The reference is live, and edits count from the next Direct3DCreate9 in recording mode.
D3D9TestAdapter& D3D9TestGetAdapter() { return d3d9::TestAdapter(); }
// Assigns into the same object, so references taken earlier stay valid and see the defaults.
void D3D9TestResetAdapter() { d3d9::TestAdapter() = d3d9::RecordingDefaults(); }

// Refers to the device's own list, which keeps changing and must not be used after the device is
// gone.
const std::vector<std::string>& D3D9TestCalls(IDirect3DDevice9* device) { return AsDevice(device)->calls; }
void D3D9TestClearCalls(IDirect3DDevice9* device)
{
    // Logged calls and captured vertices are emptied together, so a test starts afresh with both.
    AsDevice(device)->calls.clear();
    AsDevice(device)->userVertices.clear();
}
const std::vector<std::vector<uint8_t>>& D3D9TestUserVertices(IDirect3DDevice9* device)
{
    return AsDevice(device)->userVertices;
}

void D3D9TestLoseDevice(IDirect3DDevice9* device, bool resettable)
{
    d3d9::Device* d = AsDevice(device);
    // A device already waiting for a reset stays in that state instead of going back to Lost. The
    // resettable flag is updated either way.
    if (d->loss != d3d9::Device::Loss::NotReset)
        d->loss = d3d9::Device::Loss::Lost;
    d->lossResettable = resettable;
}

void D3D9TestFailResets(IDirect3DDevice9* device, int count) { AsDevice(device)->failResets = count; }
void D3D9TestFailCreations(int count) { d3d9::g_failCreations = count; }
int D3D9TestDefaultPoolResources(IDirect3DDevice9* device) { return AsDevice(device)->defaultPoolResources; }

bool D3D9TestSoftwareRasteriser(const char* rendererName) { return d3d9::SoftwareRasteriser(rendererName); }

int D3D9TestDrawsPerFlush(IDirect3DDevice9* device, int draws)
{
    d3d9::GLRenderer* renderer = AsDevice(device)->GetRenderer();
    if (!renderer)
        return 0;
    // The old value is read before any change, so the caller can restore it. A negative count only
    // queries, and a device without a GL renderer gives 0.
    const int was = renderer->DrawsPerFlush();
    if (draws >= 0)
        renderer->SetDrawsPerFlush(draws);
    return was;
}

uint64_t D3D9TestMidFrameFlushes(IDirect3DDevice9* device)
{
    d3d9::GLRenderer* renderer = AsDevice(device)->GetRenderer();
    return renderer ? renderer->MidFrameFlushes() : 0;
}

bool D3D9TestBackBufferInWindow(IDirect3DDevice9* device)
{
    d3d9::GLRenderer* renderer = AsDevice(device)->GetRenderer();
    return renderer && renderer->BackBufferInWindow();
}

bool D3D9TestGammaInBackend(IDirect3DDevice9* device)
{
    d3d9::GLRenderer* renderer = AsDevice(device)->GetRenderer();
    return renderer && renderer->GammaInBackend();
}

bool D3D9TestAllowRampInPlace(IDirect3DDevice9* device, bool on)
{
    d3d9::GLRenderer* renderer = AsDevice(device)->GetRenderer();
    if (!renderer)
        return false;
    // The result is what the renderer can do after the change, which need not equal the value
    // passed in.
    renderer->AllowRampInPlace(on);
    return renderer->CanRampInPlace();
}

void D3D9TestTrackStateChanges(IDirect3DDevice9* device, bool on)
{
    if (d3d9::GLRenderer* renderer = AsDevice(device)->GetRenderer())
    {
        renderer->AppliedState().SetTracking(on);
        // Marking everything makes the next draw apply each group it looks at, whichever way
        // tracking was switched, so no group is skipped on inputs remembered from before.
        renderer->AppliedState().MarkAll();
    }
}

// These are running totals that marking does not reset, so a test compares two readings. Both
// pointers must be valid, and without a renderer both totals are 0.
void D3D9TestStateGroupCounts(IDirect3DDevice9* device, uint64_t* applied, uint64_t* skipped)
{
    d3d9::GLRenderer* renderer = AsDevice(device)->GetRenderer();
    *applied = renderer ? renderer->AppliedState().AppliedGroups() : 0;
    *skipped = renderer ? renderer->AppliedState().SkippedGroups() : 0;
}
