// The engine: creates the engine subsystems in a fixed order, binds the game library, runs the
// frame loop, and tears everything down in reverse order. It is the IEngine the game reaches.
#pragma once

#include "FpsCounter.h"
#include "FrameTimer.h"
#include "FrameTimes.h"
#include "IniFile.h"
#include "MainWindow.h"
#include "Settings.h"
#include "interface/IEngine.h"
#include "interface/IGame.h"

namespace Vandrel
{
    // The bound game's interface; set by the binding, never cleared.
    extern IGame* g_Game;

    // One object per process in practice, since its subsystems live in global pointers that a
    // second engine would overwrite. The constructor does the whole startup and may throw; once it
    // has returned, the owner calls Run and then destroys the engine, which saves the settings and
    // shuts down.
    class Engine : public IEngine
    {
    public:
        Engine(HINSTANCE instance, int argc, wchar_t** argv);
        ~Engine();
        // Not copyable: two copies would both save the settings and shut down the same global
        // subsystems.
        Engine(const Engine&) = delete;
        Engine& operator=(const Engine&) = delete;

        void Run();
        // Also called by the constructor when startup fails, so it must work with any part of the
        // subsystems missing. It does not save the settings; the destructor does that beforehand.
        void Shutdown();
        void CheckWindowsVersion();
        void LoadSettings(EngineSettings& settings);
        void SaveSettings();
        void LoadGame(String name);
        void RegisterCommands();
        void Quit();
        void ToggleFps();
        void PrintModeList();
        bool IsFpsShown() const { return m_showFps; }

        void DispatchInput();
        void Update(float dt);
        void UpdateListener(float dt);
        void Render();
        void DrawFps();
        void MarkResourcesUnused();
        void PurgeUnusedResources();

        // IEngine, in slot order
        int LoadSound(const char* name, bool keep, bool is2D) override;
        // The slot of each override is fixed by IEngine, so the order here only helps reading. The
        // override keyword turns a signature that no longer matches the interface into a compile
        // error.
        void PlaySound(int sample, int volume, IModel* model) override;
        void PlaySoundAt(int sample, int volume, float x, float y, float z) override;
        int LoadStream(const char* name, bool isMusic, bool keep) override;
        void PlayStream(int stream) override;
        void PauseStream(bool music) override;
        void ResumeStream(bool music) override;
        void SetVolume(int volume, int kind) override;
        int GetVolume(int kind) override;
        void UpdateSound(float dt, const D3DXVECTOR3* position, const D3DXVECTOR3* velocity,
                         const D3DXVECTOR3* forward, const D3DXVECTOR3* up) override;
        void SetFadeTime(float seconds) override;
        void MarkSoundsUnused() override;
        void PurgeUnusedSounds() override;
        void DetachSounds(IModel* model) override;
        IStringManager* GetStringManager() override;
        // Blocks from these functions go back through Free, not through the game's own free: a
        // library with its own C runtime has a separate heap.
        void* Alloc(size_t size) override;
        void* AllocDbg(size_t size, const char* file, int line) override;
        void* Realloc(void* block, size_t size) override;
        void* ReallocDbg(void* block, size_t size, const char* file, int line) override;
        void Free(void* block) override;
        int GetDisplayModeCount() override;
        void GetDisplayMode(int index, DisplayMode* mode) override;
        const DisplaySettings* GetDisplaySettings() override;
        void ApplyDisplaySettings(DisplaySettings* settings) override;
        int GetAALevels() override;
        int GetMaxAnisotropy() override;
        void AddDebugPoint(const D3DXVECTOR3* position, D3DCOLOR colour, float lifetime) override;
        void AddDebugLine(const D3DXVECTOR3* from, const D3DXVECTOR3* to, D3DCOLOR colour, float lifetime) override;
        void AddDebugBox(const D3DXVECTOR3* centre, const float axes[9], const D3DXVECTOR3* halfExtents,
                         D3DCOLOR colour, float lifetime) override;
        void SetCursorFree(bool free) override;
        void AddConsoleFunction(String name, IConsoleFunc* function) override;
        void RemoveConsoleFunction(String name) override;
        void AddConsoleVariable(String name, IConsoleVar* variable) override;
        void RemoveConsoleVariable(String name) override;
        void ConsolePrint(String text) override;
        void ShowConsole(bool open) override;
        bool IsConsoleClosed() override;
        void ExecuteCommand(String line) override;
        void RegisterAction(unsigned action, int kind) override;
        void BindAction(unsigned action, int binding, const GUID* device, DWORD object) override;
        void FindObjectBinding(const GUID* device, DWORD object, unsigned* action, int* binding) override;
        void GetActionBinding(unsigned action, int binding, InputDeviceInfo* device, InputObjectInfo* object) override;
        void ClearActionBinding(unsigned action, int binding) override;
        bool GetAxisInvert(unsigned action) override;
        void SetAxisInvert(unsigned action, bool invert) override;
        float GetAxisSensitivity(unsigned action) override;
        void SetAxisSensitivity(unsigned action, float sensitivity) override;
        bool GetAxisSmoothing(unsigned action) override;
        void SetAxisSmoothing(unsigned action, bool smoothing) override;
        int GetInputDeviceCount() override;
        void GetInputDevice(unsigned index, InputDeviceInfo* device) override;
        int GetInputObjectCount(const GUID* device) override;
        void GetInputObject(const GUID* device, unsigned index, InputObjectInfo* object) override;
        void CaptureInput(int kind, InputCaptureCallback callback, void* user) override;
        void CancelInputCapture() override;
        void LoadLevel(String name) override;
        void SetProjectionMatrix(const D3DXMATRIX* projection) override;
        void SetViewMatrix(const D3DXMATRIX* view) override;
        void Trace(TraceResult* result, const D3DXVECTOR3* start, const D3DXVECTOR3* extents, const D3DXVECTOR3* move,
                   unsigned ignoreFirst, unsigned ignoreLast) override;
        int GetBrushModelPlanes(int model, D3DXPLANE* planes, int capacity, D3DXVECTOR3* origin, D3DXVECTOR3* mins,
                                D3DXVECTOR3* maxs) override;
        IFont* GetFont(String name) override;
        ISprite* GetSprite(String name) override;
        void PreloadModel(String name) override;
        IModel* CreateModel(String name, int id) override;
        IParticleSystem* CreateParticleSystem() override;
        ITrail* CreateTrail() override;
        void SetScreenTint(D3DCOLOR colour) override;

    private:
        void FixedStep();

        // Set by LoadGame. The code behind g_Game lives in this module, so it must stay loaded for
        // as long as the game is called.
        HMODULE m_gameLib;
        HINSTANCE m_hInstance;
        // Used at both ends of the engine's life, by LoadSettings and SaveSettings. The chosen
        // section is state kept in the object, so reads and writes depend on the last SetSection.
        IniFile m_ini;
        // As a member it is destroyed only after the destructor's body, so the sound, graphics and
        // input objects that took its handle are gone by then.
        MainWindow m_wnd;
        // Built with kFixedStep. Its Tick gives the frame time and its GetSteps feeds the step
        // count in Update, so Tick has to come first in a frame.
        FrameTimer m_timer;
        FpsCounter m_fpsCounter;
        FrameTimes m_frameTimes;
        // Belongs to the font cache, not to the engine. Shutdown sets it to null before the cache
        // is cleared, and DrawFps draws nothing while it is null.
        IFont* m_fpsFont;
        // Read from the ShowFPS key, switched by the "fps" command and written back on exit.
        bool m_showFps;
        // Both matrices keep their last value until the game sets a new one, so a game with a
        // fixed projection needs to set it only once.
        D3DXMATRIX m_projection;
        D3DXMATRIX m_view;
        int m_argc;
        // The caller's array, passed on to the game's Init without a copy.
        wchar_t** m_argv;
        // The listener of the last frame, zero before the first.
        D3DXVECTOR3 m_listenerPosition, m_listenerVelocity, m_listenerForward, m_listenerUp;
    };
}
