// A game library for the integration tests: it reports what the engine calls on the error
// stream (so into the log). Variants by STUB_VARIANT: 0 normal, 1 no export, 2 export returns
// null, 3 Init throws.
#include "interface/IEngine.h"
#include "interface/IGame.h"

#include <iostream>
#include <stdexcept>

namespace
{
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
extern "C" __attribute__((visibility("default"))) Vandrel::IGame* GetSomethingElse(Vandrel::IEngine*)
#else
extern "C" __attribute__((visibility("default"))) Vandrel::IGame* GetGameInterface(Vandrel::IEngine*)
#endif
{
#if STUB_VARIANT == 2
    return nullptr;
#else
    static StubGame game;
    return &game;
#endif
}
