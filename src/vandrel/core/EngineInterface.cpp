// The engine's side of IEngine. Each operation forwards to the subsystem that owns it.
#include "Engine.h"

#include "EngineMemory.h"
#include "OutOfMemory.h"
#include "input/Input.h"
#include "models/Model.h"
#include "models/ModelData.h"
#include "sound/Sound.h"

#include "console/Console.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/PrimitiveTool.h"
#include "graphics/SpriteTexture.h"
#include "particles/ParticleSystem.h"
#include "particles/Trail.h"
#include "scene/BspSceneManager.h"

#include "platform/crtdbg.h"

#include <cstdlib>

namespace Vandrel
{
    // Sound (0 to 13)
    int Engine::LoadSound(const char* name, bool keep, bool is2D) { return g_Sound->LoadSample(name, keep, is2D); }
    void Engine::PlaySound(int sample, int volume, IModel* model) { g_Sound->PlaySound(sample, volume, model); }

    void Engine::PlaySoundAt(int sample, int volume, float x, float y, float z)
    {
        g_Sound->PlaySoundAt(sample, volume, x, y, z);
    }

    int Engine::LoadStream(const char* name, bool isMusic, bool keep) { return g_Sound->LoadStream(name, isMusic, keep); }
    void Engine::PlayStream(int stream) { g_Sound->PlayStream(stream); }
    void Engine::PauseStream(bool music) { g_Sound->PauseStream(music); }
    void Engine::ResumeStream(bool music) { g_Sound->ResumeStream(music); }
    // The value is passed on as it is; the limits of 0 to 255 are applied only when volumes are
    // read from or written to the settings file.
    void Engine::SetVolume(int volume, int kind) { g_Sound->SetVolume(float(volume), kind); }
    int Engine::GetVolume(int kind) { return g_Sound->GetVolume(kind); }

    // Run already updates the sound once per frame through UpdateListener, so a call from the game
    // comes on top of that one. The listener stored in the engine is left unchanged.
    void Engine::UpdateSound(float dt, const D3DXVECTOR3* position, const D3DXVECTOR3* velocity,
                             const D3DXVECTOR3* forward, const D3DXVECTOR3* up)
    {
        g_Sound->Update(dt, position, velocity, forward, up);
    }

    void Engine::SetFadeTime(float seconds) { g_Sound->SetFadeTime(seconds); }
    // For a game that changes its sounds outside a level load. The order is the same as in
    // LoadLevel: mark, load what is still needed, then purge.
    void Engine::MarkSoundsUnused() { g_Sound->MarkUnused(); }
    void Engine::PurgeUnusedSounds() { g_Sound->PurgeUnused(); }
    void Engine::DetachSounds(IModel* model) { g_Sound->DetachModel(model); }

    // Strings and memory (14 to 19)
    IStringManager* Engine::GetStringManager()
    {
        return StringManager::Process();
    }

    // Never returns null: a failure is thrown as OutOfMemory, so callers need no test. The file
    // and line matter only in the debug configuration, where the debug heap records them with the
    // block.
    void* EngineAlloc(size_t size, const char* file, int line)
    {
#ifdef _DEBUG
        void* block = _malloc_dbg(size, _NORMAL_BLOCK, file, line);
#else
        // malloc(0) may return null, which would look like a failure below. Asking for one byte
        // instead gives even an empty request a real block.
        void* block = std::malloc(size ? size : 1);
#endif
        if (!block)
            throw OutOfMemory();
        return block;
    }

    void* EngineRealloc(void* block, size_t size, const char* file, int line)
    {
        // Size 0 means free. It is handled apart because realloc itself may return null for it,
        // and the test below would then throw although nothing had failed. This is the one case in
        // which null is returned.
        if (size == 0)
        {
            EngineFree(block);
            return nullptr;
        }
#ifdef _DEBUG
        void* grown = _realloc_dbg(block, size, _NORMAL_BLOCK, file, line);
#else
        void* grown = std::realloc(block, size);
#endif
        // When growing fails, realloc leaves the old block untouched, so the caller still owns it
        // after the exception and has to free it. A null block is allowed and acts as a new
        // allocation.
        if (!grown)
            throw OutOfMemory();
        return grown;
    }

    // The counterpart of both functions above. The debug branch must name the same block type they
    // used, because the debug heap checks it. Null is accepted and does nothing.
    void EngineFree(void* block)
    {
#ifdef _DEBUG
        _free_dbg(block, _NORMAL_BLOCK);
#else
        std::free(block);
#endif
    }

    void* Engine::Alloc(size_t size) { return EngineAlloc(size); }
    // In the release configuration the file and line are ignored, and this behaves exactly like
    // Alloc.
    void* Engine::AllocDbg(size_t size, const char* file, int line) { return EngineAlloc(size, file, line); }
    void* Engine::Realloc(void* block, size_t size) { return EngineRealloc(block, size); }
    void* Engine::ReallocDbg(void* block, size_t size, const char* file, int line)
    {
        return EngineRealloc(block, size, file, line);
    }
    void Engine::Free(void* block) { EngineFree(block); }

    // Display (20 to 25)
    int Engine::GetDisplayModeCount() { return int(g_Graphics->GetNumModes()); }
    // Copies the mode into the caller's structure. Indices run from 0 to GetDisplayModeCount() -
    // 1; a negative one would turn into a very large number in the conversion to unsigned.
    void Engine::GetDisplayMode(int index, DisplayMode* mode) { *mode = g_Graphics->GetMode(unsigned(index)); }
    // Gives out the address of the graphics system's own settings, not a copy, so it must not be
    // used after Shutdown has deleted that system.
    const DisplaySettings* Engine::GetDisplaySettings() { return &g_Graphics->GetSettings(); }

    // The structure goes both ways: it carries the wanted settings in and is overwritten with the
    // ones in force afterwards. The caller should read it again after the call, since the two can
    // differ.
    void Engine::ApplyDisplaySettings(DisplaySettings* settings)
    {
        g_Graphics->SetPendingSettings(settings);
        g_Graphics->ApplyChanges();
        *settings = g_Graphics->GetSettings();
    }

    int Engine::GetAALevels() { return int(g_Graphics->GetAALevels()); }
    int Engine::GetMaxAnisotropy() { return int(g_Graphics->GetMaxAnisotropy()); }

    // Debug drawing (26 to 28)
    void Engine::AddDebugPoint(const D3DXVECTOR3* position, D3DCOLOR colour, float lifetime)
    {
        // The pointer is dereferenced here, so it must not be null; the same holds for lines and
        // boxes. PrimitiveTool is updated once per frame with the measured frame time, not with
        // the fixed step.
        g_PrimitiveTool->AddPoint(*position, colour, lifetime);
    }

    void Engine::AddDebugLine(const D3DXVECTOR3* from, const D3DXVECTOR3* to, D3DCOLOR colour, float lifetime)
    {
        g_PrimitiveTool->AddLine(*from, *to, colour, lifetime);
    }

    void Engine::AddDebugBox(const D3DXVECTOR3* centre, const float axes[9], const D3DXVECTOR3* halfExtents,
                             D3DCOLOR colour, float lifetime)
    {
        // The nine numbers are the three axes, one after the other.
        const D3DXVECTOR3 rows[3] = {D3DXVECTOR3(axes[0], axes[1], axes[2]), D3DXVECTOR3(axes[3], axes[4], axes[5]),
                                     D3DXVECTOR3(axes[6], axes[7], axes[8])};
        // axes[3] to axes[5], for example, become rows[1], the second axis. The array lives only
        // for this call.
        g_PrimitiveTool->AddBox(*centre, rows, *halfExtents, colour, lifetime);
    }

    void Engine::SetCursorFree(bool free)
    {
        m_wnd.SetCursorFree(free);
    }

    // Console (30 to 37)
    void Engine::AddConsoleFunction(String name, IConsoleFunc* function) { g_Console->AddFunction(name, function); }
    void Engine::RemoveConsoleFunction(String name) { g_Console->RemoveFunction(name); }
    void Engine::AddConsoleVariable(String name, IConsoleVar* variable) { g_Console->AddVariable(name, variable); }
    void Engine::RemoveConsoleVariable(String name) { g_Console->RemoveVariable(name); }
    void Engine::ConsolePrint(String text) { g_Console->Print(text); }
    void Engine::ShowConsole(bool open) { g_Console->Show(open); }
    bool Engine::IsConsoleClosed() { return g_Console->IsClosed(); }
    // The engine's own commands can be reached this way too: a "map" line leads to LoadLevel
    // through the binding made in RegisterCommands.
    void Engine::ExecuteCommand(String line) { g_Console->ExecuteLine(line); }

    // Input (38 to 54)
    void Engine::RegisterAction(unsigned action, int kind) { g_Input->RegisterAction(action, kind); }
    void Engine::BindAction(unsigned action, int binding, const GUID* device, DWORD object)
    {
        g_Input->BindAction(action, binding, device, object);
    }
    void Engine::FindObjectBinding(const GUID* device, DWORD object, unsigned* action, int* binding)
    {
        g_Input->FindObjectBinding(device, object, action, binding);
    }
    void Engine::GetActionBinding(unsigned action, int binding, InputDeviceInfo* device, InputObjectInfo* object)
    {
        g_Input->GetActionBinding(action, binding, device, object);
    }
    void Engine::ClearActionBinding(unsigned action, int binding) { g_Input->ClearActionBinding(action, binding); }
    bool Engine::GetAxisInvert(unsigned action) { return g_Input->GetInvert(action); }
    void Engine::SetAxisInvert(unsigned action, bool invert) { g_Input->SetInvert(action, invert); }
    float Engine::GetAxisSensitivity(unsigned action) { return g_Input->GetSensitivity(action); }
    void Engine::SetAxisSensitivity(unsigned action, float sensitivity) { g_Input->SetSensitivity(action, sensitivity); }
    bool Engine::GetAxisSmoothing(unsigned action) { return g_Input->GetSmoothing(action); }
    void Engine::SetAxisSmoothing(unsigned action, bool smoothing) { g_Input->SetSmoothing(action, smoothing); }
    int Engine::GetInputDeviceCount() { return static_cast<int>(g_Input->GetDeviceCount()); }
    void Engine::GetInputDevice(unsigned index, InputDeviceInfo* device) { g_Input->GetDevice(index, device); }
    int Engine::GetInputObjectCount(const GUID* device) { return static_cast<int>(g_Input->GetObjectCount(device)); }
    void Engine::GetInputObject(const GUID* device, unsigned index, InputObjectInfo* object)
    {
        g_Input->GetObject(device, index, object);
    }
    void Engine::CaptureInput(int kind, InputCaptureCallback callback, void* user)
    {
        g_Input->CaptureInput(kind, callback, user);
    }
    void Engine::CancelInputCapture() { g_Input->CancelCapture(); }

    // Level and scene (55 to 59); 55 is Engine::LoadLevel.
    void Engine::SetProjectionMatrix(const D3DXMATRIX* projection)
    {
        // Copied, so the caller's matrix may be a temporary. Render uses it from the next frame
        // drawn and keeps it until the next call.
        m_projection = *projection;
    }

    void Engine::SetViewMatrix(const D3DXMATRIX* view)
    {
        m_view = *view;
    }

    // Traces run through the world and the live models, in the list's order.
    void Engine::Trace(TraceResult* result, const D3DXVECTOR3* start, const D3DXVECTOR3* extents, const D3DXVECTOR3* move,
                       unsigned ignoreFirst, unsigned ignoreLast)
    {
        // The range of models is taken anew for each trace, so a model created or deleted since
        // the last one is taken into account at once.
        g_SceneManager->GetLevel().Trace(result, start, extents, move, ignoreFirst, ignoreLast, AutoList<Model>::Begin(),
                                         AutoList<Model>::End());
    }

    int Engine::GetBrushModelPlanes(int model, D3DXPLANE* planes, int capacity, D3DXVECTOR3* origin, D3DXVECTOR3* mins,
                                    D3DXVECTOR3* maxs)
    {
        return g_SceneManager->GetLevel().GetBrushModelPlanes(model, planes, capacity, origin, mins, maxs);
    }

    // Resources and objects (60 to 66): the screen tint does nothing while no scene manager exists.
    IFont* Engine::GetFont(String name) { return Cached<Font>::Get(name, true); }
    // Like GetFont, it passes true, the flag under which the constructor keeps its own font across
    // level loads.
    ISprite* Engine::GetSprite(String name) { return Cached<SpriteTexture>::Get(name, true); }
    // Only fills the cache; the returned data is not needed here. With false the entry is not kept
    // for good, so the next level load can purge it unless something asks for it again.
    void Engine::PreloadModel(String name) { Cached<ModelData>::Get(name, false); }

    // The game owns the model and is expected to delete it; Shutdown deletes any that remain and
    // prints a warning.
    IModel* Engine::CreateModel(String name, int id)
    {
        Model* model = new Model(name, id);
        // A brush model takes its place from the level, so the level it belongs to must be loaded
        // before the model is created.
        if (model->IsBrush())
            model->PlaceBrush(g_SceneManager->GetLevel());
        return model;
    }
    // Owned by the game like a model, with the same clean-up and warning in Shutdown.
    IParticleSystem* Engine::CreateParticleSystem() { return new ParticleSystem; }
    // No draw call is needed from the game: Render walks the list of trails and draws each one
    // after the level.
    ITrail* Engine::CreateTrail() { return new Trail; }
    void Engine::SetScreenTint(D3DCOLOR colour)
    {
        if (g_SceneManager)
            g_SceneManager->SetTint(colour);
    }
}
