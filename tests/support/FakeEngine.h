// The engine for the game's tests: every IEngine operation, each call recorded as one line of text
// ("LoadLevel base1", "SetScreenTint ff000000"), with the state the game reads back kept as the
// engine keeps it: console items (owned, as the console owns them), actions and their bindings,
// axis settings, the display settings, the screen tint, the cursor, the camera matrices, fonts and
// sprites that record what they draw, models made by CreateModel, and a box world for traces.
// Install it as the game's engine with g_Engine = &engine (FakeEngine::Install does it).
#pragma once

#include "FakeBoxWorld.h"
#include "FakeModel.h"
#include "FakeParticleSystem.h"
#include "FakeTrail.h"

#include "interface/DisplaySettings.h"
#include "interface/IEngine.h"
#include "interface/IFont.h"
#include "interface/ISprite.h"
#include "interface/InputTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FakeEngine;

// One picture drawn by a sprite or one text by a font, in the order of drawing.
struct FakeDraw
{
    std::string source;   // the sprite's or font's name
    D3DXVECTOR2 position{0, 0};
    bool hasRect = false;
    RECT rect{};
    bool hasScale = false;
    D3DXVECTOR2 scale{1, 1};
    D3DCOLOR colour = 0;
    std::string text;     // fonts only
    bool centred = false; // fonts only: DrawCentered (position.y is its y)
};

class FakeSprite : public Vandrel::ISprite
{
public:
    FakeSprite(FakeEngine* engine, std::string name, unsigned width, unsigned height)
        : m_engine(engine), m_name(std::move(name)), m_width(width), m_height(height)
    {
    }
    void SetSize(unsigned width, unsigned height) { m_width = width; m_height = height; }

    unsigned GetWidth() override { return m_width; }
    unsigned GetHeight() override { return m_height; }
    void Draw(const D3DXVECTOR2* position, const RECT* source, const D3DXVECTOR2* scale,
              const D3DXVECTOR2* rotationCenter, DWORD unused, D3DCOLOR colour) override;

private:
    FakeEngine* m_engine;
    std::string m_name;
    unsigned m_width, m_height;
};

// Every character is kCharWidth wide, every line kLineHeight high.
class FakeFont : public Vandrel::IFont
{
public:
    FakeFont(FakeEngine* engine, std::string name) : m_engine(engine), m_name(std::move(name)) {}
    static constexpr int kCharWidth = 10;
    static constexpr int kLineHeight = 20;

    void Measure(SIZE* out, const char* text) override;
    void Draw(float x, float y, D3DCOLOR colour, const char* text) override;
    void DrawCentered(float y, D3DCOLOR colour, String text) override;
    unsigned GetHeight() override { return kLineHeight; }
    unsigned GetSize() override { return kLineHeight; }
    bool GetFlag() override { return false; }
    String GetName() override { return m_name.c_str(); }

private:
    FakeEngine* m_engine;
    std::string m_name;
};

class FakeEngine : public Vandrel::IEngine
{
public:
    FakeEngine();
    ~FakeEngine();
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    // Makes this the game library's engine (g_Engine) for the life of the object.
    void Install();

    // The recorded calls, in order.
    std::vector<std::string> calls;
    void ClearCalls() { calls.clear(); }
    // The recorded calls that begin with prefix, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    size_t CountCalls(const std::string& prefix) const { return CallsStartingWith(prefix).size(); }

    // What was drawn by the sprites and fonts, in order.
    std::vector<FakeDraw> draws;
    // The draws of one sprite or font, in order.
    std::vector<FakeDraw> DrawsOf(const std::string& source) const;
    // The sprite or font of that name (made on first use: sprites 64 x 64).
    FakeSprite& Sprite(const std::string& name);
    FakeFont& Font(const std::string& name);

    // Console: the items belong to the engine once added, as they belong to the console.
    Vandrel::IConsoleVar* Variable(const std::string& name) const;
    Vandrel::IConsoleFunc* Function(const std::string& name) const;
    std::vector<std::string> VariableNames() const;
    std::vector<std::string> executed;   // ExecuteCommand lines
    std::vector<std::string> printed;    // ConsolePrint texts
    bool consoleClosed = true;

    // Input: actions in registration order; bindings by (action, slot). Only the system keyboard
    // and mouse are devices: binding another GUID leaves the slot unbound, as the engine does. A
    // bound object is named "Key <code>" or "Mouse <offset>".
    std::vector<std::pair<unsigned, int>> registeredActions;
    struct Binding
    {
        GUID device;
        DWORD object;
    };
    std::map<std::pair<unsigned, int>, Binding> bindings;
    bool IsBound(unsigned action, int slot) const { return bindings.count({action, slot}) != 0; }
    struct Axis
    {
        bool invert = false;
        float sensitivity = 10.0f;
        bool smoothing = false;
    };
    std::map<unsigned, Axis> axes;
    // The engine's sensitivity range.
    static constexpr float kMinSensitivity = 1.0f;
    static constexpr float kMaxSensitivity = 50.0f;

    // Display, screen and camera.
    Vandrel::DisplaySettings display{640, 480, 60, 32, 1.0f, 0, 0, true, false};
    // The adapter's modes in order; none listed: the one mode of the display settings.
    std::vector<Vandrel::DisplayMode> modes;
    int aaLevels = 4;
    int maxAnisotropy = 16;
    D3DCOLOR tint = 0;
    bool cursorFree = false;
    D3DXMATRIX projection, view;

    // Level: LoadLevel records the call and runs onLoadLevel (a test hands the game its entities
    // there, as the engine does inside the load).
    std::function<void(const std::string&)> onLoadLevel;
    std::vector<std::string> loadedLevels;

    // Traces run against this world and the live models.
    FakeBoxWorld world;
    const std::vector<FakeModel*>& LiveModels() const { return m_liveModels; }
    void AddLiveModel(FakeModel* model) { m_liveModels.push_back(model); }
    void RemoveLiveModel(FakeModel* model);
    // Particle systems made by CreateParticleSystem that are still alive, in the order made.
    const std::vector<FakeParticleSystem*>& LiveParticleSystems() const { return m_liveParticleSystems; }
    void AddLiveParticleSystem(FakeParticleSystem* system) { m_liveParticleSystems.push_back(system); }
    void RemoveLiveParticleSystem(FakeParticleSystem* system);
    // Trails made by CreateTrail that are still alive, in the order made.
    const std::vector<FakeTrail*>& LiveTrails() const { return m_liveTrails; }
    void AddLiveTrail(FakeTrail* trail) { m_liveTrails.push_back(trail); }
    void RemoveLiveTrail(FakeTrail* trail) { std::erase(m_liveTrails, trail); }
    // Brush models for GetBrushModelPlanes, by model number: planes, origin and bounds. CreateModel
    // places a "*N" model at its box's centre with its half size.
    struct BrushModel
    {
        std::vector<D3DXPLANE> planes;
        D3DXVECTOR3 origin{0, 0, 0}, mins{0, 0, 0}, maxs{0, 0, 0};
    };
    std::map<int, BrushModel> brushModels;

    // Sound: names by index as LoadSound and LoadStream gave them.
    std::vector<std::string> sounds, streams;
    int volumes[3] = {100, 100, 100};

    // Memory: Alloc calls less Free calls, and the source of each tracked allocation.
    long liveBlocks = 0;
    std::vector<std::pair<std::string, int>> trackedSources;

    // IEngine
    int LoadSound(const char* name, bool keep, bool is2D) override;
    void PlaySound(int sample, int volume, Vandrel::IModel* model) override;
    void PlaySoundAt(int sample, int volume, float x, float y, float z) override;
    int LoadStream(const char* name, bool isMusic, bool keep) override;
    void PlayStream(int stream) override;
    void PauseStream(bool music) override;
    void ResumeStream(bool music) override;
    void SetVolume(int volume, int kind) override;
    int GetVolume(int kind) override;
    void UpdateSound(float dt, const D3DXVECTOR3* position, const D3DXVECTOR3* velocity, const D3DXVECTOR3* forward,
                     const D3DXVECTOR3* up) override;
    void SetFadeTime(float seconds) override;
    void MarkSoundsUnused() override;
    void PurgeUnusedSounds() override;
    void DetachSounds(Vandrel::IModel* model) override;

    IStringManager* GetStringManager() override;
    void* Alloc(size_t size) override;
    void* AllocDbg(size_t size, const char* file, int line) override;
    void* Realloc(void* block, size_t size) override;
    void* ReallocDbg(void* block, size_t size, const char* file, int line) override;
    void Free(void* block) override;

    int GetDisplayModeCount() override;
    void GetDisplayMode(int index, Vandrel::DisplayMode* mode) override;
    const Vandrel::DisplaySettings* GetDisplaySettings() override { return &display; }
    void ApplyDisplaySettings(Vandrel::DisplaySettings* settings) override;
    int GetAALevels() override { return aaLevels; }
    int GetMaxAnisotropy() override { return maxAnisotropy; }

    void AddDebugPoint(const D3DXVECTOR3* position, D3DCOLOR colour, float lifetime) override;
    void AddDebugLine(const D3DXVECTOR3* from, const D3DXVECTOR3* to, D3DCOLOR colour, float lifetime) override;
    void AddDebugBox(const D3DXVECTOR3* centre, const float axes[9], const D3DXVECTOR3* halfExtents, D3DCOLOR colour,
                     float lifetime) override;
    void SetCursorFree(bool free) override;

    void AddConsoleFunction(String name, Vandrel::IConsoleFunc* function) override;
    void RemoveConsoleFunction(String name) override;
    void AddConsoleVariable(String name, Vandrel::IConsoleVar* variable) override;
    void RemoveConsoleVariable(String name) override;
    void ConsolePrint(String text) override;
    void ShowConsole(bool open) override;
    bool IsConsoleClosed() override { return consoleClosed; }
    void ExecuteCommand(String line) override;

    void RegisterAction(unsigned action, int kind) override;
    void BindAction(unsigned action, int binding, const GUID* device, DWORD object) override;
    void FindObjectBinding(const GUID* device, DWORD object, unsigned* action, int* binding) override;
    void GetActionBinding(unsigned action, int binding, InputDeviceInfo* device, InputObjectInfo* object) override;
    void ClearActionBinding(unsigned action, int binding) override;
    bool GetAxisInvert(unsigned action) override { return axes[action].invert; }
    void SetAxisInvert(unsigned action, bool invert) override;
    float GetAxisSensitivity(unsigned action) override { return axes[action].sensitivity; }
    void SetAxisSensitivity(unsigned action, float sensitivity) override;
    bool GetAxisSmoothing(unsigned action) override { return axes[action].smoothing; }
    void SetAxisSmoothing(unsigned action, bool smoothing) override;
    int GetInputDeviceCount() override { return 2; }
    void GetInputDevice(unsigned index, InputDeviceInfo* device) override;
    int GetInputObjectCount(const GUID* device) override;
    void GetInputObject(const GUID* device, unsigned index, InputObjectInfo* object) override;
    void CaptureInput(int kind, InputCaptureCallback callback, void* user) override;
    void CancelInputCapture() override;
    // The capture under way (null when none), so a test can deliver the pressed object.
    InputCaptureCallback captureCallback = nullptr;
    void* captureUser = nullptr;

    void LoadLevel(String name) override;
    void SetProjectionMatrix(const D3DXMATRIX* matrix) override;
    void SetViewMatrix(const D3DXMATRIX* matrix) override;
    void Trace(Vandrel::TraceResult* result, const D3DXVECTOR3* start, const D3DXVECTOR3* extents,
               const D3DXVECTOR3* move, unsigned ignoreFirst, unsigned ignoreLast) override;
    int GetBrushModelPlanes(int model, D3DXPLANE* planes, int capacity, D3DXVECTOR3* origin, D3DXVECTOR3* mins,
                            D3DXVECTOR3* maxs) override;

    Vandrel::IFont* GetFont(String name) override;
    Vandrel::ISprite* GetSprite(String name) override;
    void PreloadModel(String name) override;
    Vandrel::IModel* CreateModel(String name, int id) override;
    Vandrel::IParticleSystem* CreateParticleSystem() override;
    Vandrel::ITrail* CreateTrail() override;
    void SetScreenTint(D3DCOLOR colour) override;

    void Record(const std::string& line) { calls.push_back(line); }

private:
    std::map<std::string, std::unique_ptr<FakeSprite>> m_sprites;
    std::map<std::string, std::unique_ptr<FakeFont>> m_fonts;
    std::map<std::string, Vandrel::IConsoleVar*> m_variables;
    std::map<std::string, Vandrel::IConsoleFunc*> m_functions;
    std::vector<FakeModel*> m_liveModels;
    std::vector<FakeParticleSystem*> m_liveParticleSystems;
    std::vector<FakeTrail*> m_liveTrails;
    std::map<void*, size_t> m_blockSizes;
    Vandrel::IEngine* m_previous = nullptr;
    bool m_installed = false;
};

// Text of a GUID in registry form, for expectations.
std::string GuidText(const GUID& guid);
