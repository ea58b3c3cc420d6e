// A game library for the integration tests: it reports what the engine calls on the error
// stream (so into the log). Variants by STUB_VARIANT: 0 normal, 1 no export, 2 export returns
// null, 3 Init throws, 4 Init adds lasting debug primitives through the engine, 5 a camera for
// the scene: it sets the projection and the view through the engine, offers the console commands
// "stub_view" (eye and target, "x,y,z,x,y,z") and "stub_tint" (a colour in hex), and runs the
// command line's console commands as the game does.
#include "ConsoleFunc1.h"
#include "interface/IEngine.h"
#include "interface/IGame.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <vector>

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

    // The scene camera of variant 5, right-handed as the game's: a 60 degree view, 4 : 3, from 4 to
    // 6000 units, z up.
    class SceneCamera
    {
    public:
        void Install()
        {
            D3DXMATRIX projection;
            D3DXMatrixPerspectiveFovRH(&projection, 1.0471976f, 4.0f / 3.0f, 4.0f, 6000.0f);
            g_engine->SetProjectionMatrix(&projection);
            View("200,320,64,640,320,64");
            g_engine->AddConsoleFunction("stub_view", Vandrel::CreateConsoleFunc(this, &SceneCamera::View));
            g_engine->AddConsoleFunction("stub_tint", Vandrel::CreateConsoleFunc(this, &SceneCamera::Tint));
        }
        String View(String text)
        {
            D3DXVECTOR3 eye, at;
            if (std::sscanf(text, "%f,%f,%f,%f,%f,%f", &eye.x, &eye.y, &eye.z, &at.x, &at.y, &at.z) != 6)
                return "stub_view needs x,y,z,x,y,z";
            const D3DXVECTOR3 up(0, 0, 1);
            D3DXMATRIX view;
            D3DXMatrixLookAtRH(&view, &eye, &at, &up);
            g_engine->SetViewMatrix(&view);
            std::cerr << "stub: view " << text << std::endl;
            return "";
        }
        String Tint(String text)
        {
            unsigned colour = 0;
            if (std::sscanf(text, "%x", &colour) != 1)
                return "stub_tint needs a colour";
            g_engine->SetScreenTint(colour);
            std::cerr << "stub: tint " << text << std::endl;
            return "";
        }
    };

    // The console commands of the command line: each argument from '/' to the next one.
    [[maybe_unused]] void RunCommandLine(int argc, wchar_t** argv)
    {
        std::vector<String> commands;
        for (int i = 1; i < argc; ++i)
        {
            const String argument(argv[i]);
            if (argument.GetLength() > 0 && argument[0] == '/')
                commands.push_back(argument.Mid(1));
            else if (!commands.empty())
                commands.back() += " " + argument;
        }
        for (const String& command : commands)
            g_engine->ExecuteCommand(command);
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
#elif STUB_VARIANT == 5
            m_camera.Install();
            RunCommandLine(argc, argv);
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
        [[maybe_unused]] SceneCamera m_camera;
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
