// The engine as the game library sees it: every engine service the game uses, in a fixed slot
// order (the order is the calling interface between the two deliverables). The engine implements
// it; the game never deletes it.
#pragma once

#include "platform/String.h"
#include "platform/d3d9types.h"
#include "platform/d3dx9math.h"
#include "platform/win32_types.h"

#include <cstddef>

struct InputDeviceInfo;
struct InputObjectInfo;
typedef void (*InputCaptureCallback)(const InputDeviceInfo* device, const InputObjectInfo* object, void* user);

namespace Vandrel
{
    struct DisplayMode;
    struct DisplaySettings;
    struct TraceResult;
    struct IFont;
    struct ISprite;
    struct IModel;
    struct IParticleSystem;
    struct ITrail;
    struct IConsoleVar;
    struct IConsoleFunc;

    struct IEngine
    {
        // Sound (slots 0 to 13)
        virtual int LoadSound(const char* name, bool keep, bool is2D) = 0;
        virtual void PlaySound(int sample, int volume, IModel* model) = 0;
        virtual void PlaySoundAt(int sample, int volume, float x, float y, float z) = 0;
        virtual int LoadStream(const char* name, bool isMusic, bool keep) = 0;
        virtual void PlayStream(int stream) = 0;
        virtual void PauseStream(bool music) = 0;
        virtual void ResumeStream(bool music) = 0;
        virtual void SetVolume(int volume, int kind) = 0;
        virtual int GetVolume(int kind) = 0;
        virtual void UpdateSound(float dt, const D3DXVECTOR3* position, const D3DXVECTOR3* velocity,
                                 const D3DXVECTOR3* forward, const D3DXVECTOR3* up) = 0;
        virtual void SetFadeTime(float seconds) = 0;
        virtual void MarkSoundsUnused() = 0;
        virtual void PurgeUnusedSounds() = 0;
        virtual void DetachSounds(IModel* model) = 0;

        // Strings and memory (14 to 19): allocations come from the engine's heap, so either side
        // may release them; exhaustion raises std::bad_alloc with the text "Out of memory!".
        virtual IStringManager* GetStringManager() = 0;
        virtual void* Alloc(size_t size) = 0;
        virtual void* AllocDbg(size_t size, const char* file, int line) = 0;
        virtual void* Realloc(void* block, size_t size) = 0;
        virtual void* ReallocDbg(void* block, size_t size, const char* file, int line) = 0;
        virtual void Free(void* block) = 0;

        // Display (20 to 25)
        virtual int GetDisplayModeCount() = 0;
        virtual void GetDisplayMode(int index, DisplayMode* mode) = 0;
        virtual const DisplaySettings* GetDisplaySettings() = 0;
        virtual void ApplyDisplaySettings(DisplaySettings* settings) = 0;
        virtual int GetAALevels() = 0;
        virtual int GetMaxAnisotropy() = 0;

        // Debug drawing (26 to 28) and the cursor (29)
        virtual void AddDebugPoint(const D3DXVECTOR3* position, D3DCOLOR colour, float lifetime) = 0;
        virtual void AddDebugLine(const D3DXVECTOR3* from, const D3DXVECTOR3* to, D3DCOLOR colour, float lifetime) = 0;
        virtual void AddDebugBox(const D3DXVECTOR3* centre, const float axes[9], const D3DXVECTOR3* halfExtents,
                                 D3DCOLOR colour, float lifetime) = 0;
        virtual void SetCursorFree(bool free) = 0;

        // Console (30 to 37): registered items belong to the console from then on.
        virtual void AddConsoleFunction(String name, IConsoleFunc* function) = 0;
        virtual void RemoveConsoleFunction(String name) = 0;
        virtual void AddConsoleVariable(String name, IConsoleVar* variable) = 0;
        virtual void RemoveConsoleVariable(String name) = 0;
        virtual void ConsolePrint(String text) = 0;
        virtual void ShowConsole(bool open) = 0;
        virtual bool IsConsoleClosed() = 0;
        virtual void ExecuteCommand(String line) = 0;

        // Input (38 to 54)
        virtual void RegisterAction(unsigned action, int kind) = 0;
        virtual void BindAction(unsigned action, int binding, const GUID* device, DWORD object) = 0;
        virtual void FindObjectBinding(const GUID* device, DWORD object, unsigned* action, int* binding) = 0;
        virtual void GetActionBinding(unsigned action, int binding, InputDeviceInfo* device, InputObjectInfo* object) = 0;
        virtual void ClearActionBinding(unsigned action, int binding) = 0;
        virtual bool GetAxisInvert(unsigned action) = 0;
        virtual void SetAxisInvert(unsigned action, bool invert) = 0;
        virtual float GetAxisSensitivity(unsigned action) = 0;
        virtual void SetAxisSensitivity(unsigned action, float sensitivity) = 0;
        virtual bool GetAxisSmoothing(unsigned action) = 0;
        virtual void SetAxisSmoothing(unsigned action, bool smoothing) = 0;
        virtual int GetInputDeviceCount() = 0;
        virtual void GetInputDevice(unsigned index, InputDeviceInfo* device) = 0;
        virtual int GetInputObjectCount(const GUID* device) = 0;
        virtual void GetInputObject(const GUID* device, unsigned index, InputObjectInfo* object) = 0;
        virtual void CaptureInput(int kind, InputCaptureCallback callback, void* user) = 0;
        virtual void CancelInputCapture() = 0;

        // Level and scene (55 to 59)
        virtual void LoadLevel(String name) = 0;
        virtual void SetProjectionMatrix(const D3DXMATRIX* projection) = 0;
        virtual void SetViewMatrix(const D3DXMATRIX* view) = 0;
        virtual void Trace(TraceResult* result, const D3DXVECTOR3* start, const D3DXVECTOR3* extents,
                           const D3DXVECTOR3* move, unsigned ignoreFirst, unsigned ignoreLast) = 0;
        // At most capacity planes go into planes (null: none); returns how many the brush has.
        virtual int GetBrushModelPlanes(int model, D3DXPLANE* planes, int capacity, D3DXVECTOR3* origin,
                                        D3DXVECTOR3* mins, D3DXVECTOR3* maxs) = 0;

        // Resources and objects (60 to 66): fonts and sprites belong to the engine's caches;
        // models, particle systems and trails to the game, which deletes them.
        virtual IFont* GetFont(String name) = 0;
        virtual ISprite* GetSprite(String name) = 0;
        virtual void PreloadModel(String name) = 0;
        virtual IModel* CreateModel(String name, int id) = 0;
        virtual IParticleSystem* CreateParticleSystem() = 0;
        virtual ITrail* CreateTrail() = 0;
        virtual void SetScreenTint(D3DCOLOR colour) = 0;

    protected:
        ~IEngine() = default;
    };
}
