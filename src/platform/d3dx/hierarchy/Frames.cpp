// Walks over D3DX frame trees.
#include "platform/d3dx9anim.h"

#include <cstring>
#include <vector>

namespace
{
    // Recurses into children but loops along siblings, so stack use grows with the depth of the
    // tree and not with its width.
    void DestroyTree(D3DXFRAME* frame, ID3DXAllocateHierarchy* allocate)
    {
        while (frame)
        {
            // The links are read before the callbacks run, since DestroyFrame and
            // DestroyMeshContainer may free the memory that holds them.
            D3DXFRAME* sibling = frame->pFrameSibling;
            DestroyTree(frame->pFrameFirstChild, allocate);
            D3DXMESHCONTAINER* container = frame->pMeshContainer;
            while (container)
            {
                D3DXMESHCONTAINER* next = container->pNextMeshContainer;
                // Each container goes to the callback unlinked, so a callback that follows the
                // chain cannot destroy the next one twice.
                container->pNextMeshContainer = nullptr;
                allocate->DestroyMeshContainer(container);
                container = next;
            }
            frame->pMeshContainer = nullptr;
            frame->pFrameFirstChild = nullptr;
            frame->pFrameSibling = nullptr;
            allocate->DestroyFrame(frame);
            frame = sibling;
        }
    }
}

HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* allocate)
{
    if (!root || !allocate)
        return D3DERR_INVALIDCALL;
    DestroyTree(root, allocate);
    return D3D_OK;
}

D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name)
{
    if (!root || !name)
        return nullptr;
    // The frame, then its sibling's subtree, then its child's; without recursion, so a long
    // chain of siblings needs no stack.
    std::vector<const D3DXFRAME*> pending{root};
    while (!pending.empty())
    {
        const D3DXFRAME* frame = pending.back();
        pending.pop_back();
        if (frame->Name && std::strcmp(frame->Name, name) == 0)
            return const_cast<D3DXFRAME*>(frame);
        // The stack pops the last entry first, so the child is pushed before the sibling to have
        // the sibling's subtree searched first.
        if (frame->pFrameFirstChild)
            pending.push_back(frame->pFrameFirstChild);
        if (frame->pFrameSibling)
            pending.push_back(frame->pFrameSibling);
    }
    return nullptr;
}

// The child keeps its own sibling links, so a whole chain can be appended at once. The child must
// not already be in this list, or the chain would loop.
HRESULT D3DXFrameAppendChild(D3DXFRAME* frame, const D3DXFRAME* child)
{
    if (!frame || !child)
        return D3DERR_INVALIDCALL;
    D3DXFRAME** slot = &frame->pFrameFirstChild;
    while (*slot)
        slot = &(*slot)->pFrameSibling;
    *slot = const_cast<D3DXFRAME*>(child);
    return D3D_OK;
}

// A null root succeeds and ends the recursion. Unnamed frames are skipped but their children are
// still visited. The first failure stops the walk and leaves earlier registrations in place.
HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* root, ID3DXAnimationController* controller)
{
    if (!controller)
        return D3DERR_INVALIDCALL;
    for (D3DXFRAME* frame = root; frame; frame = frame->pFrameSibling)
    {
        if (frame->Name && frame->Name[0])
        {
            const HRESULT hr =
                controller->RegisterAnimationOutput(frame->Name, &frame->TransformationMatrix, nullptr, nullptr, nullptr);
            if (FAILED(hr))
                return hr;
        }
        const HRESULT hr = D3DXFrameRegisterNamedMatrices(frame->pFrameFirstChild, controller);
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

// Counts by the same name test as the registration above, so it can size a controller. Frames that
// share a name are each counted.
UINT D3DXFrameNumNamedMatrices(const D3DXFRAME* root)
{
    UINT count = 0;
    for (const D3DXFRAME* frame = root; frame; frame = frame->pFrameSibling)
        count += (frame->Name && frame->Name[0] ? 1 : 0) + D3DXFrameNumNamedMatrices(frame->pFrameFirstChild);
    return count;
}
