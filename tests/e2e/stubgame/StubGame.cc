// A game library for the integration tests: it reports what the engine calls on the error
// stream (so into the log). Variants by STUB_VARIANT: 0 normal, 1 no export, 2 export returns
// null, 3 Init throws, 4 Init adds lasting debug primitives through the engine.
#include "interface/IEngine.h"
#include "interface/IGame.h"

#include <iostream>
#include <stdexcept>

namespace
{
    Vandrel::IEngine* g_engine = nullptr;

    // Clip coordinates (the engine's view and projection are the identity until a level shows):
    // a red line across the lower half, a blue point at the upper right, and at the upper left a
    // box whose second axis leans right, so that its top and bottom edges are horizontal only
    // when the nine numbers are read as three axes one after the other. All lie at depth 0, the
    // nearest, so that they pass the depth test whatever the depth buffer holds: nothing clears
    // it before a level shows.
    [[maybe_unused]] void AddDebugPrimitives()
    {
        const D3DXVECTOR3 from(-0.5f, -0.5f, 0.0f), to(0.5f, -0.5f, 0.0f), point(0.5f, 0.5f, 0.0f);
        g_engine->AddDebugLine(&from, &to, 0xFFFF0000, 1e6f);
        g_engine->AddDebugPoint(&point, 0xFF0000FF, 1e6f);
        const D3DXVECTOR3 centre(-0.5f, 0.5f, 0.0f), extents(0.2f, 0.2f, 0.0f);
        const float axes[9] = {1, 0, 0, 0.5f, 1, 0, 0, 0, 1};
        g_engine->AddDebugBox(&centre, axes, &extents, 0xFF00FF00, 1e6f);
    }

    class StubGame : public Vandrel::IGame
    {
    public:
        void OnLevelLoaded(const char*) override { std::cerr << "stub: level loaded" << std::endl; }
        void Update(float dt) override
        {
            ++m_updates;
            if (m_updates == 1 || m_updates % 100 == 0)
                std::cerr << "stub: update " << m_updates << " dt " << dt << std::endl;
        }
        void Render() override {}
        void HandleMessage(const InputMessage*) override {}
        void HandleAction(const InputEvent*) override {}
        void Init(int argc, wchar_t** argv) override
        {
            std::cerr << "stub: init argc " << argc << std::endl;
            for (int i = 1; i < argc; ++i)
                std::cerr << "stub: argument " << String(argv[i]) << std::endl;
#if STUB_VARIANT == 3
            throw std::runtime_error("stub: init failed");
#elif STUB_VARIANT == 4
            AddDebugPrimitives();
#endif
        }
        void Shutdown() override { std::cerr << "stub: shutdown after " << m_updates << " updates" << std::endl; }
        void GetListener(D3DXVECTOR3* p, D3DXVECTOR3* v, D3DXVECTOR3* f, D3DXVECTOR3* u) override
        {
            *p = *v = *f = *u = D3DXVECTOR3(0, 0, 0);
        }
        void SetLevelName(String) override {}

    private:
        unsigned m_updates = 0;
    };
}

#if STUB_VARIANT == 1
extern "C" __attribute__((visibility("default"))) Vandrel::IGame* GetSomethingElse(Vandrel::IEngine* engine)
#else
extern "C" __attribute__((visibility("default"))) Vandrel::IGame* GetGameInterface(Vandrel::IEngine* engine)
#endif
{
    g_engine = engine;
#if STUB_VARIANT == 2
    return nullptr;
#else
    static StubGame game;
    return &game;
#endif
}
