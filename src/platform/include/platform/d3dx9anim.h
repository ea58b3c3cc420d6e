// D3DX frame hierarchies, the .x hierarchy loader with its callbacks, and the animation
// controller with its keyframed animation sets, tracks and keyed track events.
#pragma once

#include "platform/d3dx9mesh.h"
#include "platform/dxfile.h"

#pragma GCC visibility push(default)

typedef double DOUBLE;

struct D3DXMESHDATA
{
    D3DXMESHTYPE Type;
    ID3DXMesh* pMesh;
};

struct D3DXMESHCONTAINER
{
    char* Name;
    D3DXMESHDATA MeshData;
    D3DXMATERIAL* pMaterials;
    D3DXEFFECTINSTANCE* pEffects;
    DWORD NumMaterials;
    DWORD* pAdjacency;
    ID3DXSkinInfo* pSkinInfo;
    D3DXMESHCONTAINER* pNextMeshContainer;
};

struct D3DXFRAME
{
    char* Name;
    D3DXMATRIX TransformationMatrix;
    D3DXMESHCONTAINER* pMeshContainer;
    D3DXFRAME* pFrameSibling;
    D3DXFRAME* pFrameFirstChild;
};

// Made by the caller of the loader: it allocates the frames and mesh containers (which may be
// larger records that start with the D3DX ones).
struct ID3DXAllocateHierarchy
{
    virtual HRESULT CreateFrame(const char* name, D3DXFRAME** newFrame) = 0;
    virtual HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData, const D3DXMATERIAL* materials,
                                        const D3DXEFFECTINSTANCE* effectInstances, DWORD numMaterials,
                                        const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                        D3DXMESHCONTAINER** newMeshContainer) = 0;
    virtual HRESULT DestroyFrame(D3DXFRAME* frame) = 0;
    virtual HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* meshContainer) = 0;

protected:
    ~ID3DXAllocateHierarchy() = default;
};

// Receives the data objects the loader does not know: top-level ones, and children of frames and
// of meshes. A failed result fails the whole load.
struct ID3DXLoadUserData
{
    virtual HRESULT LoadTopLevelData(IDirectXFileData* data) = 0;
    virtual HRESULT LoadFrameChildData(D3DXFRAME* frame, IDirectXFileData* data) = 0;
    virtual HRESULT LoadMeshChildData(D3DXMESHCONTAINER* meshContainer, IDirectXFileData* data) = 0;

protected:
    ~ID3DXLoadUserData() = default;
};

// Animation

// Handle of a keyed track event; 0 names none.
typedef DWORD D3DXEVENTHANDLE;

typedef DWORD D3DXPRIORITY_TYPE;
enum : D3DXPRIORITY_TYPE { D3DXPRIORITY_LOW = 0, D3DXPRIORITY_HIGH = 1 };

// How a keyed track change moves from the old value to the new one.
enum D3DXTRANSITION_TYPE
{
    D3DXTRANSITION_LINEAR = 0,
    D3DXTRANSITION_EASEINEASEOUT = 1,
};

typedef DWORD D3DXEVENT_TYPE;
enum : D3DXEVENT_TYPE
{
    D3DXEVENT_TRACKSPEED = 0,
    D3DXEVENT_TRACKWEIGHT = 1,
    D3DXEVENT_TRACKPOSITION = 2,
    D3DXEVENT_TRACKENABLE = 3,
    D3DXEVENT_PRIORITYBLEND = 4,
};

struct D3DXTRACK_DESC
{
    D3DXPRIORITY_TYPE Priority;
    FLOAT Weight;
    FLOAT Speed;
    DOUBLE Position;
    BOOL Enable;
};

struct D3DXEVENT_DESC
{
    D3DXEVENT_TYPE Type;
    UINT Track;
    DOUBLE StartTime;
    DOUBLE Duration;
    D3DXTRANSITION_TYPE Transition;
    union
    {
        FLOAT Weight;
        FLOAT Speed;
        DOUBLE Position;
        BOOL Enable;
    };
};

// Keyframed animation of named outputs (frames): scale, rotation and translation per output.
// A set loops: its periodic position is the position wrapped into [0, period), negative
// positions included. Between keys scale and translation are interpolated linearly, rotations by
// slerp; before the first key the first key holds, after the last the last.
struct ID3DXAnimationSet : IUnknown
{
    virtual const char* GetName() = 0;
    // The largest key time of the set, in seconds.
    virtual DOUBLE GetPeriod() = 0;
    virtual DOUBLE GetPeriodicPosition(DOUBLE position) = 0;
    virtual UINT GetNumAnimations() = 0;
    virtual HRESULT GetAnimationNameByIndex(UINT index, const char** name) = 0;
    virtual HRESULT GetAnimationIndexByName(const char* name, UINT* index) = 0;
    // The pose of one animation at a periodic position; a component without keys is left as given.
    virtual HRESULT GetSRT(DOUBLE periodicPosition, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                           D3DXVECTOR3* translation) = 0;
};

struct ID3DXAnimationCallbackHandler
{
    virtual HRESULT HandleCallback(UINT track, void* callbackData) = 0;

protected:
    ~ID3DXAnimationCallbackHandler() = default;
};

// The animation controller. Its behaviour where the platform's documentation leaves room:
//
// Tracks. Each track has a D3DXTRACK_DESC and an animation set (null at first). SetTrack* calls
// take effect at once; a track index out of range gives D3DERR_INVALIDCALL.
//
// Time. AdvanceTime(dt) with dt < 0 returns D3DERR_INVALIDCALL and changes nothing. With dt >= 0
// (0 included) the step is split at every event start and end inside (time, time + dt]; on each
// piece the enabled tracks' positions advance by the piece's length times their speed (a speed
// ramp is integrated exactly), then the global time is time + dt and the outputs are rewritten.
// Times within 1e-9 s of each other count as equal, so steps that add up to an event's time reach
// it. The callback handler is accepted and never called (the sets carry no callback keys).
// ResetTime sets the global time to 0 and moves every pending or running event by minus the old
// time, so it keeps its place relative to now; track positions stay as they are.
//
// Events. Key* returns a non-zero handle, unique in the process and never reused, or 0 when the
// track is out of range or the controller's events are all in use. An event is pending before its
// start time and running until start + duration (a duration of 0, and position and enable events,
// apply at the start). A linear event goes from the track's value at the moment it starts to its
// target; ease-in-ease-out follows a smooth step over the same span. Among events of one type on one
// track, the one with the latest start governs from its start on, and at equal starts the one keyed
// last; an event that another has displaced, and one that has ended, are finished: ValidateEvent
// gives E_FAIL for them and their slots are free again. UnkeyEvent removes a pending or running
// event (E_FAIL for any other handle, 0 included).
//
// Blending. For each output, the enabled tracks with a set that animates it and a weight above 0
// are blended with their weights normalised to sum 1: scale and translation as weighted sums,
// rotations as a normalised weighted sum in one hemisphere. High-priority tracks are blended
// among themselves likewise; when both groups contribute, the result goes from the low group's
// to the high group's by the priority blend (0: low only, 1: high only). When no track
// contributes, the output is left untouched. A component an animation has no keys for takes the
// output's value at its registration (the frame's file pose).
//
// Holding the end. A track whose speed is 0 and whose position is at or past its set's period is
// sampled at the period (the last pose) instead of wrapping to the first.
//
// Cloning gives a controller of its own with the given limits: the same outputs (re-register them
// to point elsewhere), the animation sets shared by reference, the global time and the first
// tracks' descriptions and sets copied, and no events.
struct ID3DXAnimationController : IUnknown
{
    virtual UINT GetMaxNumAnimationOutputs() = 0;
    virtual UINT GetMaxNumAnimationSets() = 0;
    virtual UINT GetMaxNumTracks() = 0;
    virtual UINT GetMaxNumEvents() = 0;

    // Registering a name again points it at the new targets; any target may be null.
    virtual HRESULT RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                            D3DXQUATERNION* rotation, D3DXVECTOR3* translation) = 0;
    virtual HRESULT RegisterAnimationSet(ID3DXAnimationSet* set) = 0;
    virtual HRESULT UnregisterAnimationSet(ID3DXAnimationSet* set) = 0;
    virtual UINT GetNumAnimationSets() = 0;
    // The set with a reference added.
    virtual HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) = 0;
    virtual HRESULT GetAnimationSetByName(const char* name, ID3DXAnimationSet** set) = 0;

    virtual HRESULT AdvanceTime(DOUBLE timeDelta, ID3DXAnimationCallbackHandler* handler) = 0;
    virtual HRESULT ResetTime() = 0;
    virtual DOUBLE GetTime() = 0;

    virtual HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) = 0;
    // The set with a reference added, null when the track has none.
    virtual HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) = 0;
    virtual HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) = 0;
    virtual HRESULT SetTrackSpeed(UINT track, FLOAT speed) = 0;
    virtual HRESULT SetTrackWeight(UINT track, FLOAT weight) = 0;
    virtual HRESULT SetTrackPosition(UINT track, DOUBLE position) = 0;
    virtual HRESULT SetTrackEnable(UINT track, BOOL enable) = 0;
    virtual HRESULT SetTrackDesc(UINT track, const D3DXTRACK_DESC* desc) = 0;
    virtual HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) = 0;
    virtual HRESULT SetPriorityBlend(FLOAT blendWeight) = 0;
    virtual FLOAT GetPriorityBlend() = 0;

    virtual D3DXEVENTHANDLE KeyTrackSpeed(UINT track, FLOAT newSpeed, DOUBLE startTime, DOUBLE duration,
                                          D3DXTRANSITION_TYPE transition) = 0;
    virtual D3DXEVENTHANDLE KeyTrackWeight(UINT track, FLOAT newWeight, DOUBLE startTime, DOUBLE duration,
                                           D3DXTRANSITION_TYPE transition) = 0;
    virtual D3DXEVENTHANDLE KeyTrackPosition(UINT track, DOUBLE newPosition, DOUBLE startTime) = 0;
    virtual D3DXEVENTHANDLE KeyTrackEnable(UINT track, BOOL newEnable, DOUBLE startTime) = 0;
    virtual D3DXEVENTHANDLE KeyPriorityBlend(FLOAT newBlendWeight, DOUBLE startTime, DOUBLE duration,
                                             D3DXTRANSITION_TYPE transition) = 0;
    virtual HRESULT UnkeyEvent(D3DXEVENTHANDLE event) = 0;
    virtual HRESULT UnkeyAllTrackEvents(UINT track) = 0;
    virtual HRESULT ValidateEvent(D3DXEVENTHANDLE event) = 0;
    virtual HRESULT GetEventDesc(D3DXEVENTHANDLE event, D3DXEVENT_DESC* desc) = 0;

    virtual HRESULT CloneAnimationController(UINT maxNumAnimationOutputs, UINT maxNumAnimationSets,
                                             UINT maxNumTracks, UINT maxNumEvents,
                                             ID3DXAnimationController** controller) = 0;
};

HRESULT D3DXCreateAnimationController(UINT maxNumAnimationOutputs, UINT maxNumAnimationSets, UINT maxNumTracks,
                                      UINT maxNumEvents, ID3DXAnimationController** controller);

// Loads a text .x file ("xof 0302txt" or "xof 0303txt"; binary and compressed files are refused)
// from memory: the frame hierarchy (several top-level frames become siblings; a top-level mesh gets
// a frame of its own without a name), its meshes through CreateMeshContainer with the materials,
// the adjacency and, for meshes with skin weights, the skin info, and the animation sets into a
// controller. A malformed file fails with D3DXERR_INVALIDDATA and one line on the error stream
// naming the fault and its line; a failed callback fails the load with its own result. On failure
// everything made so far is destroyed through the callbacks and both outputs are null.
//
// The controller (null when the file has no animation set) has one output per frame, one set per
// animation set in file order, 2 tracks with the first set on track 0 (enabled, weight 1, speed 1),
// and 256 events. Times are key ticks over AnimTicksPerSecond (4800 when the file gives none).
// Rotation keys are stored w, x, y, z and used as the D3DXQUATERNION (x, y, z, w) as they stand;
// matrix keys are decomposed into scale, rotation and translation.
HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                           ID3DXAllocateHierarchy* allocate, ID3DXLoadUserData* userData,
                                           D3DXFRAME** frameHierarchy, ID3DXAnimationController** controller);

// Destroys a hierarchy: every mesh container and frame goes to its callback once, each unlinked
// from the others first, children before their parents.
HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* allocate);
// The frame of exactly that name: the frame itself, then its siblings' subtrees, then its children's.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name);
// Puts child (with any siblings it has) after the last of frame's children.
HRESULT D3DXFrameAppendChild(D3DXFRAME* frame, const D3DXFRAME* child);
// Registers the transformation matrix of every named frame of the tree as the output of that name.
HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* root, ID3DXAnimationController* controller);
UINT D3DXFrameNumNamedMatrices(const D3DXFRAME* root);

#pragma GCC visibility pop
