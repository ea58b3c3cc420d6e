/*
 * Stands in for the engine by writing most calls down as text in one shared list and keeping the
 * state that tests preset or inspect and the game reads back. Sprites and fonts add to a separate
 * list of draws, so pictures and texts keep their common order. Console items sit in maps that own
 * them until they are removed, and traces go to the box world together with the list of live
 * models. Install puts the object in g_Engine and remembers the engine that was there, which the
 * destructor puts back.
 */
#include "FakeEngine.h"

#include "core/GameGlobals.h"

#include "IConsoleFunc.h"
#include "IConsoleVar.h"
#include "interface/TraceResult.h"
#include "platform/dinput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

namespace
{
    // Stream formatting gives up to six significant digits and no trailing zeros, so expected
    // lines read 10 for 10.0f, 0.5 for 0.5f and 1.23457e+06 for 1234567.
    std::string Text(float value)
    {
        std::ostringstream out;
        out << value;
        return out.str();
    }

    // A null vector becomes the word null, so calls with optional vectors can still be recorded.
    std::string Text(const D3DXVECTOR3* v)
    {
        return v ? Text(v->x) + "," + Text(v->y) + "," + Text(v->z) : "null";
    }

    // Always eight lower-case digits, padded with zeros: 0xff is recorded as 000000ff.
    std::string Hex(D3DCOLOR colour)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(colour));
        return text;
    }

    bool IsDevice(const GUID& guid) { return guid == GUID_SysKeyboard || guid == GUID_SysMouse; }
}

std::string GuidText(const GUID& guid)
{
    std::ostringstream out;
    out << guid;
    return out.str();
}

// The rotation centre and the unused DWORD are not kept. A null argument leaves the FakeDraw
// default, and hasRect and hasScale tell a missing rectangle or scale from one that equals the
// default.
void FakeSprite::Draw(const D3DXVECTOR2* position, const RECT* source, const D3DXVECTOR2* scale,
                      const D3DXVECTOR2* rotationCenter, DWORD, D3DCOLOR colour)
{
    FakeDraw draw;
    draw.source = m_name;
    if (position)
        draw.position = *position;
    if (source)
    {
        draw.hasRect = true;
        draw.rect = *source;
    }
    if (scale)
    {
        draw.hasScale = true;
        draw.scale = *scale;
    }
    draw.colour = colour;
    m_engine->draws.push_back(draw);
}

// The width is that of the longest line, and the line count starts at one, so empty text measures
// 0 x 20. "ab\ncde" has a longest line of 3 characters and 2 lines, giving 30 x 40, and a trailing
// newline adds a line.
void FakeFont::Measure(SIZE* out, const char* text)
{
    int widest = 0, lines = 1, current = 0;
    for (const char* c = text; *c; ++c)
    {
        if (*c == '\n')
        {
            ++lines;
            current = 0;
            continue;
        }
        widest = std::max(widest, ++current);
    }
    out->cx = widest * kCharWidth;
    out->cy = lines * kLineHeight;
}

void FakeFont::Draw(float x, float y, D3DCOLOR colour, const char* text)
{
    FakeDraw draw;
    draw.source = m_name;
    draw.position = D3DXVECTOR2(x, y);
    draw.colour = colour;
    draw.text = text;
    m_engine->draws.push_back(draw);
}

// No centring is worked out here: x is stored as 0 and the centred flag tells a test to ignore it.
void FakeFont::DrawCentered(float y, D3DCOLOR colour, String text)
{
    FakeDraw draw;
    draw.source = m_name;
    draw.position = D3DXVECTOR2(0, y);
    draw.colour = colour;
    draw.text = text.ToStd();
    draw.centred = true;
    m_engine->draws.push_back(draw);
}

FakeEngine::FakeEngine()
{
    D3DXMatrixIdentity(&projection);
    D3DXMatrixIdentity(&view);
}

FakeEngine::~FakeEngine()
{
    for (auto& [name, variable] : m_variables)
        delete variable;
    for (auto& [name, function] : m_functions)
        delete function;
    // Models the game did not delete stay valid objects; they just stop being traced.
    for (FakeModel* model : std::vector<FakeModel*>(m_liveModels))
        RemoveLiveModel(model);
    // Trails the game left alive (the engine does not delete them either) are let go here.
    for (FakeTrail* trail : std::vector<FakeTrail*>(m_liveTrails))
        delete trail;
    // Put the earlier engine back only while this one is still current; an engine installed later
    // stays in place.
    if (m_installed && g_Engine == this)
        g_Engine = m_previous;
}

// A second call must not save g_Engine again, as it would then hold this object and the destructor
// would put back a pointer to itself.
void FakeEngine::Install()
{
    if (!m_installed)
        m_previous = g_Engine;
    m_installed = true;
    g_Engine = this;
}

// The match is on plain text, so "PlaySound" also finds the PlaySoundAt lines; "PlaySound " with
// the space does not. An empty prefix finds every call.
std::vector<std::string> FakeEngine::CallsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    return found;
}

std::vector<FakeDraw> FakeEngine::DrawsOf(const std::string& source) const
{
    std::vector<FakeDraw> found;
    for (const FakeDraw& draw : draws)
        if (draw.source == source)
            found.push_back(draw);
    return found;
}

// The same name gives the same object until the engine is destroyed, so a size set by a test
// beforehand is what the game sees through GetSprite. The map holds pointers, so adding more
// sprites does not move those already handed out.
FakeSprite& FakeEngine::Sprite(const std::string& name)
{
    std::unique_ptr<FakeSprite>& sprite = m_sprites[name];
    if (!sprite)
        sprite = std::make_unique<FakeSprite>(this, name, 64, 64);
    return *sprite;
}

FakeFont& FakeEngine::Font(const std::string& name)
{
    std::unique_ptr<FakeFont>& font = m_fonts[name];
    if (!font)
        font = std::make_unique<FakeFont>(this, name);
    return *font;
}

// Looks up with find and not with operator[], which would add an empty entry that VariableNames
// would then list.
Vandrel::IConsoleVar* FakeEngine::Variable(const std::string& name) const
{
    const auto found = m_variables.find(name);
    return found == m_variables.end() ? nullptr : found->second;
}

Vandrel::IConsoleFunc* FakeEngine::Function(const std::string& name) const
{
    const auto found = m_functions.find(name);
    return found == m_functions.end() ? nullptr : found->second;
}

// The names come in the map's sorted order, not in the order they were added.
std::vector<std::string> FakeEngine::VariableNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_variables)
        names.push_back(entry.first);
    return names;
}

// The erase shifts the list, which is why the destructor walks a copy of it while calling this. A
// model that is not in the list changes nothing.
void FakeEngine::RemoveLiveModel(FakeModel* model)
{
    m_liveModels.erase(std::remove(m_liveModels.begin(), m_liveModels.end(), model), m_liveModels.end());
}

// Sound

int FakeEngine::LoadSound(const char* name, bool keep, bool is2D)
{
    Record(std::string("LoadSound ") + name + (keep ? " keep" : "") + (is2D ? " 2d" : ""));
    sounds.push_back(name);
    // The handle is the position in sounds. Names are not matched against earlier ones, so loading
    // a sound twice gives two entries and two handles.
    return static_cast<int>(sounds.size() - 1);
}

void FakeEngine::PlaySound(int sample, int volume, Vandrel::IModel* model)
{
    // The line tells whether a model was given, not which one.
    Record("PlaySound " + std::to_string(sample) + " " + std::to_string(volume) + (model ? " model" : ""));
}

void FakeEngine::PlaySoundAt(int sample, int volume, float x, float y, float z)
{
    Record("PlaySoundAt " + std::to_string(sample) + " " + std::to_string(volume) + " " + Text(x) + "," + Text(y) +
           "," + Text(z));
}

int FakeEngine::LoadStream(const char* name, bool isMusic, bool keep)
{
    Record(std::string("LoadStream ") + name + (isMusic ? " music" : "") + (keep ? " keep" : ""));
    streams.push_back(name);
    // Streams are numbered from 0 on their own, so a stream and a sound can share a number.
    return static_cast<int>(streams.size() - 1);
}

void FakeEngine::PlayStream(int stream) { Record("PlayStream " + std::to_string(stream)); }
void FakeEngine::PauseStream(bool music) { Record(std::string("PauseStream ") + (music ? "music" : "other")); }
void FakeEngine::ResumeStream(bool music) { Record(std::string("ResumeStream ") + (music ? "music" : "other")); }

void FakeEngine::SetVolume(int volume, int kind)
{
    Record("SetVolume " + std::to_string(volume) + " " + std::to_string(kind));
    // A kind outside 0 to 2 is still recorded but not stored, and GetVolume answers 0 for it.
    if (kind >= 0 && kind < 3)
        volumes[kind] = volume;
}

int FakeEngine::GetVolume(int kind) { return kind >= 0 && kind < 3 ? volumes[kind] : 0; }

// Velocity and up are left out of the recorded line.
void FakeEngine::UpdateSound(float dt, const D3DXVECTOR3* position, const D3DXVECTOR3*, const D3DXVECTOR3* forward,
                             const D3DXVECTOR3*)
{
    Record("UpdateSound " + Text(dt) + " " + Text(position) + " " + Text(forward));
}

void FakeEngine::SetFadeTime(float seconds) { Record("SetFadeTime " + Text(seconds)); }
void FakeEngine::MarkSoundsUnused() { Record("MarkSoundsUnused"); }
void FakeEngine::PurgeUnusedSounds() { Record("PurgeUnusedSounds"); }
void FakeEngine::DetachSounds(Vandrel::IModel*) { Record("DetachSounds"); }

// Strings and memory

IStringManager* FakeEngine::GetStringManager() { return StringManager::Process(); }

// The blocks come from the test program's own allocation operators, so what the game allocates
// through the engine and releases with delete (and the other way round) matches.
void* FakeEngine::Alloc(size_t size)
{
    // A request for zero bytes still gets a block of its own, while the size noted below stays 0
    // so that Realloc copies nothing from it.
    void* block = ::operator new(size ? size : 1);
    m_blockSizes[block] = size;
    ++liveBlocks;
    return block;
}

void* FakeEngine::AllocDbg(size_t size, const char* file, int line)
{
    // A null file name is stored as empty text, since a std::string cannot be built from null.
    trackedSources.emplace_back(file ? file : "", line);
    return Alloc(size);
}

// The block always moves, even when it shrinks. The copy is limited to the smaller size: going
// from 100 bytes to 40 copies 40. liveBlocks ends up unchanged for an existing block and one
// higher for a null one, and a new size of 0 still returns a block.
void* FakeEngine::Realloc(void* block, size_t size)
{
    void* moved = Alloc(size);
    if (block)
    {
        const auto found = m_blockSizes.find(block);
        if (found != m_blockSizes.end())
            std::memcpy(moved, block, std::min(found->second, size));
        Free(block);
    }
    return moved;
}

void* FakeEngine::ReallocDbg(void* block, size_t size, const char* file, int line)
{
    trackedSources.emplace_back(file ? file : "", line);
    return Realloc(block, size);
}

// Null is skipped before the count, so it does not lower liveBlocks. Blocks the game releases with
// plain delete do not come through here and stay counted.
void FakeEngine::Free(void* block)
{
    if (!block)
        return;
    --liveBlocks;
    // Drop the size with the block, since the address may be handed out again.
    m_blockSizes.erase(block);
    ::operator delete(block);
}

// Display

int FakeEngine::GetDisplayModeCount() { return modes.empty() ? 1 : static_cast<int>(modes.size()); }

// With no modes listed, every index answers with the current display settings. Otherwise an index
// out of range leaves the caller's structure untouched.
void FakeEngine::GetDisplayMode(int index, Vandrel::DisplayMode* mode)
{
    if (modes.empty())
        *mode = Vandrel::DisplayMode{display.width, display.height, display.refreshRate, display.bpp};
    else if (index >= 0 && index < static_cast<int>(modes.size()))
        *mode = modes[index];
}

void FakeEngine::ApplyDisplaySettings(Vandrel::DisplaySettings* settings)
{
    Record("ApplyDisplaySettings " + std::to_string(settings->width) + "x" + std::to_string(settings->height));
    // Copied into the same object that GetDisplaySettings points to, so a pointer the game already
    // holds shows the new values.
    display = *settings;
}

// Debug drawing and the cursor

void FakeEngine::AddDebugPoint(const D3DXVECTOR3* position, D3DCOLOR colour, float lifetime)
{
    Record("AddDebugPoint " + Text(position) + " " + Hex(colour) + " " + Text(lifetime));
}

void FakeEngine::AddDebugLine(const D3DXVECTOR3* from, const D3DXVECTOR3* to, D3DCOLOR colour, float lifetime)
{
    Record("AddDebugLine " + Text(from) + " " + Text(to) + " " + Hex(colour) + " " + Text(lifetime));
}

// The box's axes are not part of the recorded line.
void FakeEngine::AddDebugBox(const D3DXVECTOR3* centre, const float[9], const D3DXVECTOR3* halfExtents, D3DCOLOR colour,
                             float lifetime)
{
    Record("AddDebugBox " + Text(centre) + " " + Text(halfExtents) + " " + Hex(colour) + " " + Text(lifetime));
}

void FakeEngine::SetCursorFree(bool free)
{
    Record(std::string("SetCursorFree ") + (free ? "1" : "0"));
    cursorFree = free;
}

// Console

void FakeEngine::AddConsoleFunction(String name, Vandrel::IConsoleFunc* function)
{
    Record("AddConsoleFunction " + name.ToStd());
    // The reference is to the map's own entry, which is null for a new name, so the delete does
    // nothing then. For a name in use the old function is destroyed first, so the same object must
    // not be added again under its name.
    Vandrel::IConsoleFunc*& slot = m_functions[name.ToStd()];
    delete slot;
    slot = function;
}

void FakeEngine::RemoveConsoleFunction(String name)
{
    Record("RemoveConsoleFunction " + name.ToStd());
    // As in the engine, the function belongs to the caller again.
    m_functions.erase(name.ToStd());
}

void FakeEngine::AddConsoleVariable(String name, Vandrel::IConsoleVar* variable)
{
    Record("AddConsoleVariable " + name.ToStd());
    // Same replacement rule as for functions: the variable held under this name is deleted, and
    // pointers to it from Variable become invalid.
    Vandrel::IConsoleVar*& slot = m_variables[name.ToStd()];
    delete slot;
    slot = variable;
}

void FakeEngine::RemoveConsoleVariable(String name)
{
    Record("RemoveConsoleVariable " + name.ToStd());
    // As in the engine, the variable belongs to the caller again.
    m_variables.erase(name.ToStd());
}

void FakeEngine::ConsolePrint(String text)
{
    Record("ConsolePrint " + text.ToStd());
    printed.push_back(text.ToStd());
}

void FakeEngine::ShowConsole(bool open)
{
    Record(std::string("ShowConsole ") + (open ? "1" : "0"));
    // Stored the other way round, because the game asks whether the console is closed.
    consoleClosed = !open;
}

void FakeEngine::ExecuteCommand(String line)
{
    Record("ExecuteCommand " + line.ToStd());
    // The line is only kept for the test; no console function is run and no variable changes.
    executed.push_back(line.ToStd());
}

// Input

void FakeEngine::RegisterAction(unsigned action, int kind)
{
    Record("RegisterAction " + std::to_string(action) + " " + std::to_string(kind));
    registeredActions.emplace_back(action, kind);
}

void FakeEngine::BindAction(unsigned action, int binding, const GUID* device, DWORD object)
{
    Record("BindAction " + std::to_string(action) + " " + std::to_string(binding) + " " + GuidText(*device) + " " +
           std::to_string(object));
    // A slot holds one binding, so a known device replaces what was there, and any other GUID
    // clears it. The same key may sit in several slots at once.
    if (IsDevice(*device))
        bindings[{action, binding}] = Binding{*device, object};
    else
        bindings.erase({action, binding});
}

// The map is ordered by action and then slot, so an object bound to both (7, 0) and (3, 1) is
// reported as action 3, slot 1. When nothing matches, the action is all ones and the slot -1.
void FakeEngine::FindObjectBinding(const GUID* device, DWORD object, unsigned* action, int* binding)
{
    for (const auto& [key, bound] : bindings)
        if (bound.device == *device && bound.object == object)
        {
            *action = key.first;
            *binding = key.second;
            return;
        }
    *action = ~0u;
    *binding = -1;
}

void FakeEngine::GetActionBinding(unsigned action, int binding, InputDeviceInfo* device, InputObjectInfo* object)
{
    const auto found = bindings.find({action, binding});
    // An unbound slot still fills both structures, so the caller does not read leftovers from an
    // earlier query.
    if (found == bindings.end())
    {
        device->instance = GUID{};
        device->type = 0;
        device->name = "";
        object->type = 0;
        object->object = 0;
        object->name = "";
        return;
    }
    const bool keyboard = found->second.device == GUID_SysKeyboard;
    device->instance = found->second.device;
    device->type = 0;
    device->name = keyboard ? "Keyboard" : "Mouse";
    // In DirectInput's mouse data the axes lie at offsets 0, 4 and 8 and the buttons start at 12.
    // Mouse offset 4 is therefore an axis and 13 a button, while every key is a button.
    object->type = keyboard || found->second.object >= 12 ? INPUT_PUSH_BUTTON : INPUT_RELATIVE_AXIS;
    object->object = found->second.object;
    object->name = String((keyboard ? "Key " : "Mouse ") + std::to_string(found->second.object));
}

void FakeEngine::ClearActionBinding(unsigned action, int binding)
{
    Record("ClearActionBinding " + std::to_string(action) + " " + std::to_string(binding));
    bindings.erase({action, binding});
}

void FakeEngine::SetAxisInvert(unsigned action, bool invert)
{
    Record("SetAxisInvert " + std::to_string(action) + " " + (invert ? "1" : "0"));
    axes[action].invert = invert;
}

void FakeEngine::SetAxisSensitivity(unsigned action, float sensitivity)
{
    Record("SetAxisSensitivity " + std::to_string(action) + " " + Text(sensitivity));
    // The recorded line has the value as passed and the stored one is limited: 80 is recorded as
    // 80 but read back as 50.
    axes[action].sensitivity = std::clamp(sensitivity, kMinSensitivity, kMaxSensitivity);
}

void FakeEngine::SetAxisSmoothing(unsigned action, bool smoothing)
{
    Record("SetAxisSmoothing " + std::to_string(action) + " " + (smoothing ? "1" : "0"));
    axes[action].smoothing = smoothing;
}

void FakeEngine::GetInputDevice(unsigned index, InputDeviceInfo* device)
{
    device->instance = index == 0 ? GUID_SysKeyboard : GUID_SysMouse;
    device->type = 0;
    device->name = index == 0 ? "Keyboard" : "Mouse";
}

// The counts bound the index for GetInputObject: 256 key codes, or the four entries of its mouse
// table. An unknown device has no objects.
int FakeEngine::GetInputObjectCount(const GUID* device)
{
    return *device == GUID_SysKeyboard ? 256 : *device == GUID_SysMouse ? 4 : 0;
}

void FakeEngine::GetInputObject(const GUID* device, unsigned index, InputObjectInfo* object)
{
    const bool keyboard = *device == GUID_SysKeyboard;
    // Offsets of two axes followed by two buttons, which is why an index of 2 or more is reported
    // as a button below.
    static const DWORD mouseObjects[4] = {0, 4, 12, 13};
    object->object = keyboard ? index : mouseObjects[index % 4];
    object->type = keyboard || index >= 2 ? INPUT_PUSH_BUTTON : INPUT_RELATIVE_AXIS;
    object->name = "";
}

// Nothing is delivered here: a test calls captureCallback itself and passes captureUser. A new
// capture replaces the one under way.
void FakeEngine::CaptureInput(int kind, InputCaptureCallback callback, void* user)
{
    Record("CaptureInput " + std::to_string(kind));
    captureCallback = callback;
    captureUser = user;
}

void FakeEngine::CancelInputCapture()
{
    Record("CancelInputCapture");
    captureCallback = nullptr;
    captureUser = nullptr;
}

// Level and scene

void FakeEngine::LoadLevel(String name)
{
    Record("LoadLevel " + name.ToStd());
    // Recorded and listed before the hook runs, so calls the game makes during the load come after
    // LoadLevel in the list.
    loadedLevels.push_back(name.ToStd());
    if (onLoadLevel)
        onLoadLevel(name.ToStd());
}

void FakeEngine::SetProjectionMatrix(const D3DXMATRIX* matrix)
{
    Record("SetProjectionMatrix");
    projection = *matrix;
}

void FakeEngine::SetViewMatrix(const D3DXMATRIX* matrix)
{
    Record("SetViewMatrix");
    view = *matrix;
}

void FakeEngine::Trace(Vandrel::TraceResult* result, const D3DXVECTOR3* start, const D3DXVECTOR3* extents,
                       const D3DXVECTOR3* move, unsigned ignoreFirst, unsigned ignoreLast)
{
    // Text would print a null vector, but start, extents and move are dereferenced just below and
    // must be given.
    Record("Trace " + Text(start) + " " + Text(extents) + " " + Text(move) + " " + std::to_string(ignoreFirst) + "-" +
           std::to_string(ignoreLast));
    world.Trace(result, *start, *extents, *move, ignoreFirst, ignoreLast, m_liveModels);
}

// Returns the full number of planes even when capacity is smaller, so a caller can pass null
// planes to learn the size first. An unknown model returns 0 and leaves the outputs as they were.
int FakeEngine::GetBrushModelPlanes(int model, D3DXPLANE* planes, int capacity, D3DXVECTOR3* origin, D3DXVECTOR3* mins,
                                    D3DXVECTOR3* maxs)
{
    Record("GetBrushModelPlanes " + std::to_string(model));
    const auto found = brushModels.find(model);
    if (found == brushModels.end())
        return 0;
    const BrushModel& brush = found->second;
    for (int i = 0; planes && i < capacity && i < static_cast<int>(brush.planes.size()); ++i)
        planes[i] = brush.planes[i];
    if (origin)
        *origin = brush.origin;
    if (mins)
        *mins = brush.mins;
    if (maxs)
        *maxs = brush.maxs;
    return static_cast<int>(brush.planes.size());
}

// Resources and objects

Vandrel::IFont* FakeEngine::GetFont(String name)
{
    Record("GetFont " + name.ToStd());
    // The engine keeps ownership of the font, so the game must not delete it.
    return &Font(name.ToStd());
}

Vandrel::ISprite* FakeEngine::GetSprite(String name)
{
    Record("GetSprite " + name.ToStd());
    return &Sprite(name.ToStd());
}

void FakeEngine::PreloadModel(String name) { Record("PreloadModel " + name.ToStd()); }

Vandrel::IModel* FakeEngine::CreateModel(String name, int id)
{
    Record("CreateModel " + name.ToStd() + " " + std::to_string(id));
    auto* model = new FakeModel(name.ToStd(), id, this);
    // A brush model of the level sits where the level has it: its box's centre and half size.
    if (name.GetLength() > 1 && name[0] == '*')
    {
        // The number follows the star, so "*12" looks up model 12, which the test must have put in
        // brushModels beforehand. Bounds (16, 0, 0) to (48, 64, 128) give position (32, 32, 64)
        // and half size (16, 32, 64).
        const auto brush = brushModels.find(std::atoi(name.GetString() + 1));
        if (brush != brushModels.end())
        {
            model->SetPosition((brush->second.mins + brush->second.maxs) / 2.0f);
            model->SetExtents((brush->second.maxs - brush->second.mins) / 2.0f);
        }
    }
    return model;
}

Vandrel::IParticleSystem* FakeEngine::CreateParticleSystem()
{
    Record("CreateParticleSystem");
    return new FakeParticleSystem(this);
}

void FakeEngine::RemoveLiveParticleSystem(FakeParticleSystem* system)
{
    // Does nothing when the system is not in the list, and keeps the others in the order made.
    std::erase(m_liveParticleSystems, system);
}

Vandrel::ITrail* FakeEngine::CreateTrail()
{
    Record("CreateTrail");
    // The caller may delete the trail; one still in the live list when the engine goes is deleted
    // by the destructor.
    return new FakeTrail(this);
}

void FakeEngine::SetScreenTint(D3DCOLOR colour)
{
    Record("SetScreenTint " + Hex(colour));
    tint = colour;
}
