// A D3DX effect by name, shared through the cache. Every effect uses the one effect pool and the
// one state manager, both set before the first effect is made.
#pragma once

#include "graphics/Cached.h"
#include "graphics/ComRef.h"
#include "graphics/Graphics.h"

#include "platform/d3dx9effect.h"

namespace Vandrel
{
    class Effect : public Graphics::Observer, public Cached<Effect>
    {
    public:
        // A name without extension is the file "data/shaders/" + name + ".fx" (an operating-system
        // path relative to the working directory). The first valid technique is chosen.
        explicit Effect(const char* name);
        ~Effect() override;
        Effect(const Effect&) = delete;
        Effect& operator=(const Effect&) = delete;

        void OnLostDevice() override;
        void OnResetDevice() override;

        ID3DXEffect* GetEffect() const { return m_effect.Get(); }

        // Each takes a reference to its argument and drops the one it held (null drops it: the
        // engine's shutdown does so before the device goes).
        static void SetEffectPool(ID3DXEffectPool* pool);
        static void SetStateManager(ID3DXEffectStateManager* manager);
        static ID3DXEffectPool* GetEffectPool() { return s_pool.Get(); }
        static ID3DXEffectStateManager* GetStateManager() { return s_stateManager.Get(); }

    private:
        ComRef<ID3DXEffect> m_effect;

        static ComRef<ID3DXEffectPool> s_pool;
        static ComRef<ID3DXEffectStateManager> s_stateManager;
    };
}
