// The owner of the one Direct3D 9 device: display modes, settings validation, gamma, the shared
// sprite, the render-state cache and device resets with their observers.
#pragma once

#include "graphics/AutoList.h"
#include "graphics/ComRef.h"
#include "interface/DisplaySettings.h"

#include "Singleton.h"
#include "platform/d3d9.h"
#include "platform/d3dx9core.h"

#include <cstdint>
#include <vector>

namespace Vandrel
{
    class Graphics : public Singleton<Graphics>
    {
    public:
        // Holders of device resources that do not survive a reset (or that must react to one).
        class Observer : public AutoList<Observer>
        {
        public:
            ~Observer() override = default;
            virtual void OnLostDevice() = 0;
            virtual void OnResetDevice() = 0;
        };

        Graphics(HWND window, UINT adapter, DisplaySettings* settings);
        ~Graphics();

        void ResetObservers();
        void BeginScene();
        void EndScene();
        void ApplyChanges();
        void SetGamma(float gamma);

        unsigned GetNumModes() const { return unsigned(m_modes.size()); }
        const DisplayMode& GetMode(unsigned index) const { return m_modes[index]; }
        IDirect3DDevice9* GetDevice() const { return m_device.Get(); }
        ID3DXSprite* GetSprite() const { return m_sprite.Get(); }
        const D3DCAPS9& GetCaps() const { return m_caps; }
        const DisplaySettings& GetSettings() const { return m_current; }
        void SetPendingSettings(const DisplaySettings* settings) { m_pending = *settings; }

        // Console variables: getters read the settings in force, setters the pending ones.
        unsigned GetWidth() const { return m_current.width; }
        void SetWidth(unsigned width) { m_pending.width = width; }
        unsigned GetHeight() const { return m_current.height; }
        void SetHeight(unsigned height) { m_pending.height = height; }
        unsigned GetRefreshRate() const { return m_current.refreshRate; }
        void SetRefreshRate(unsigned rate) { m_pending.refreshRate = rate; }
        unsigned GetBpp() const { return m_current.bpp; }
        void SetBpp(unsigned bpp) { m_pending.bpp = bpp; }
        unsigned GetAAQuality() const { return m_current.aaQuality; }
        void SetAAQuality(unsigned quality) { m_pending.aaQuality = quality; }
        bool GetWindowed() const { return m_current.windowed; }
        void SetWindowed(bool windowed) { m_pending.windowed = windowed; }
        bool GetVSync() const { return m_current.vsync; }
        void SetVSync(bool vsync) { m_pending.vsync = vsync; }
        unsigned GetAnisotropy() const { return m_current.anisotropy; }
        void SetAnisotropy(unsigned anisotropy) { m_pending.anisotropy = anisotropy; }
        float GetGamma() const { return m_current.gamma; }
        unsigned GetAALevels() const { return m_aaLevels; }
        unsigned GetMaxAnisotropy() const { return m_caps.MaxAnisotropy; }

        // The state cache: the device is called only when the value changes.
        void SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
        void SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
        void SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
        // How many render, stage and sampler state changes were asked of the cache, and how many of
        // them reached the device, since the device owner was made.
        uint64_t GetStateRequests() const { return m_stateRequests; }
        uint64_t GetStateChanges() const { return m_stateChanges; }
        // Fills the cache with the values of a new or reset device; makes no device call.
        void SetDefaultStates();

        DWORD GetCachedRenderState(D3DRENDERSTATETYPE state) const { return m_renderStates[state]; }
        DWORD GetCachedStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const { return m_stageStates[stage][type]; }
        DWORD GetCachedSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) const
        {
            return m_samplerStates[sampler][type];
        }

    private:
        void CheckCaps();
        void BuildModeList();
        bool CheckMultisample(const DisplayMode& mode, DWORD& levels);
        void ValidateSettings(DisplaySettings& settings);
        void FillPresentParams(const DisplaySettings& settings, D3DPRESENT_PARAMETERS& params) const;

        DisplaySettings m_current;
        DisplaySettings m_pending;
        ComRef<IDirect3D9> m_d3d;
        ComRef<IDirect3DDevice9> m_device;
        ComRef<ID3DXSprite> m_sprite;
        D3DCAPS9 m_caps;
        bool m_noMultisample = false;
        DWORD m_aaLevels = 0;
        std::vector<DisplayMode> m_modes;
        DWORD m_renderStates[D3D9_RENDERSTATE_COUNT];
        DWORD m_stageStates[D3D9_STAGE_COUNT][D3D9_STAGESTATE_COUNT];
        DWORD m_samplerStates[D3D9_SAMPLER_COUNT][D3D9_SAMPLERSTATE_COUNT];
        UINT m_adapter;
        HWND m_window;
        DWORD m_behaviour = 0;
        uint64_t m_stateRequests = 0;
        uint64_t m_stateChanges = 0;
    };

    extern Graphics* g_Graphics;
}
