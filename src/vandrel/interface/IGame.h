// The game library as the engine sees it. The engine binds the library, calls its export
// GetGameInterface once with its IEngine and drives the game through these operations.
#pragma once

#include "platform/String.h"
#include "platform/d3dx9math.h"

struct InputMessage;
struct InputEvent;

namespace Vandrel
{
    struct IEngine;

    struct IGame
    {
        virtual void OnLevelLoaded(const char* entities) = 0;
        virtual void Update(float dt) = 0;
        virtual void Render() = 0;
        virtual void HandleMessage(const InputMessage* message) = 0;
        virtual void HandleAction(const InputEvent* event) = 0;
        virtual void Init(int argc, wchar_t** argv) = 0;
        virtual void Shutdown() = 0;
        virtual void GetListener(D3DXVECTOR3* position, D3DXVECTOR3* velocity, D3DXVECTOR3* forward, D3DXVECTOR3* up) = 0;
        virtual void SetLevelName(String name) = 0;
        // Never called through the interface: the game's object lives until the process ends.
        virtual ~IGame() = default;
    };

    // The library's one export, looked up by this plain name.
    typedef IGame* (*GetGameInterfaceProc)(IEngine* engine);
}
