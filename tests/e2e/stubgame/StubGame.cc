// A game library for the integration tests: it reports what the engine calls on the error
// stream (so into the log). Variants by STUB_VARIANT: 0 normal, 1 no export, 2 export returns
// null, 3 Init throws, 4 Init adds lasting debug primitives through the engine, 5 a camera for
// the scene: it sets the projection and the view through the engine, offers the console commands
// "stub_view" (eye and target, "x,y,z,x,y,z") and "stub_tint" (a colour in hex), and runs the
// command line's console commands as the game does; 6 the same camera and the world objects: a
// model posed by an animation and stepped on, a tractor beam's spiral and a sweeping trail, made
// by the console commands "stub_model", "stub_advance", "stub_spiral" and "stub_trail"; and
// "stub_forget", which leaves the model and the spiral undeleted.
#include "ConsoleFunc1.h"
#include "interface/IEngine.h"
#include "interface/IGame.h"
#include "interface/IModel.h"
#include "interface/IParticleSystem.h"
#include "interface/ITrail.h"

#include <algorithm>
#include <cmath>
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

    // Variant 6: one object of each kind the game makes through the engine, stepped in the game's
    // updates and deleted at shutdown.
    class WorldObjects
    {
    public:
        void Install()
        {
            g_engine->AddConsoleFunction("stub_model", Vandrel::CreateConsoleFunc(this, &WorldObjects::MakeModel));
            g_engine->AddConsoleFunction("stub_advance", Vandrel::CreateConsoleFunc(this, &WorldObjects::Advance));
            g_engine->AddConsoleFunction("stub_spiral", Vandrel::CreateConsoleFunc(this, &WorldObjects::MakeSpiral));
            g_engine->AddConsoleFunction("stub_trail", Vandrel::CreateConsoleFunc(this, &WorldObjects::MakeTrail));
            g_engine->AddConsoleFunction("stub_forget", Vandrel::CreateConsoleFunc(this, &WorldObjects::Forget));
        }

        // "name,x,y,z,fx,fy,animation": the model with its box centred at x, y, z, facing (fx, fy),
        // held in the first pose of the animation until "stub_advance".
        String MakeModel(String text)
        {
            char name[64] = {}, animation[64] = {};
            D3DXVECTOR3 at, facing(0, 0, 0);
            if (std::sscanf(text, "%63[^,],%f,%f,%f,%f,%f,%63s", name, &at.x, &at.y, &at.z, &facing.x, &facing.y,
                            animation) != 7)
                return "stub_model needs name,x,y,z,fx,fy,animation";
            delete m_model;
            m_model = g_engine->CreateModel(name, 1);
            m_model->SetPosition(at);
            m_model->SetForward(facing);
            m_model->SetTrackAnimation(0, animation);
            m_model->SetTrackPosition(0, 0.0);
            m_model->SetTrackSpeed(0, 1.0f);
            m_model->SetTrackWeight(0, 1.0f);
            m_model->SetTrackEnable(0, true);
            m_model->SetTime(0.0);
            m_advance = 0.0;
            std::cerr << "stub: model " << text << std::endl;
            return "";
        }

        // The model's clock moves on by that many seconds over the next steps.
        String Advance(String text)
        {
            double seconds = 0;
            if (std::sscanf(text, "%lf", &seconds) != 1 || seconds < 0)
                return "stub_advance needs seconds";
            m_advance += seconds;
            std::cerr << "stub: advance " << text << std::endl;
            return "";
        }

        // "x,y,z": the spiral of a tractor beam 48 units wide and 128 high standing on x, y, z.
        String MakeSpiral(String text)
        {
            D3DXVECTOR3 base;
            if (std::sscanf(text, "%f,%f,%f", &base.x, &base.y, &base.z) != 3)
                return "stub_spiral needs x,y,z";
            const float halfWidth = 24.0f, halfHeight = 64.0f;
            Vandrel::ParticleParams p{};
            p.mode = Vandrel::ParticleParams::MODE_SPIRAL;
            p.maxParticles = 10000;
            p.emitCount = 1;
            p.interval = 0.01f;
            p.lifetime = 60.0f;
            p.pointSize = 32.0f;
            p.spread = 25.0f;
            p.radius1 = p.radius2 = halfWidth;
            p.spiralFactor = 2.0f * halfHeight;
            p.windFlag = 0;
            p.loopFlag = 1;
            p.fadeFlag = 1;
            p.colour = D3DXCOLOR(0.7f, 0.7f, 0.2f, 1.0f);
            p.position = base + D3DXVECTOR3(0, 0, 5);
            p.velocity = D3DXVECTOR3(0, 0, 50);
            p.acceleration = D3DXVECTOR3(0, 0, 200);
            p.axis = D3DXVECTOR3(0, 0, 1);
            p.texture = "oparticle";
            p.bounds.centre = p.position;
            p.bounds.radius = 2.0f * halfHeight;
            delete m_spiral;
            m_spiral = g_engine->CreateParticleSystem();
            m_spiral->SetParams(p);
            std::cerr << "stub: spiral " << text << std::endl;
            return "";
        }

        // "x,y,z,colour": a ribbon 40 units high standing 30 units from x, y on height z, swept
        // through a quarter turn from +x towards +y in 40 steps, then held.
        String MakeTrail(String text)
        {
            unsigned colour = 0;
            if (std::sscanf(text, "%f,%f,%f,%x", &m_trailCentre.x, &m_trailCentre.y, &m_trailCentre.z, &colour) != 4)
                return "stub_trail needs x,y,z,colour";
            delete m_trail;
            m_trail = g_engine->CreateTrail();
            m_trail->SetColour(colour);
            m_trail->SetAlpha(BYTE(colour >> 24));
            m_trailRows = 0;
            std::cerr << "stub: trail " << text << std::endl;
            return "";
        }

        // The model and the spiral are left to the engine: the game never deletes them.
        String Forget(String)
        {
            m_model = nullptr;
            m_spiral = nullptr;
            std::cerr << "stub: forget" << std::endl;
            return "";
        }

        void Update(float dt)
        {
            if (m_model)
            {
                const double step = std::min<double>(dt, m_advance);
                m_advance -= step;
                m_model->SetTime(m_model->GetTime() + step);
            }
            if (m_spiral)
                m_spiral->Update(dt);
            if (m_trail)
            {
                if (m_trailRows < kTrailRows)
                {
                    const float angle = float(m_trailRows++) / float(kTrailRows - 1) * 1.5707963f;
                    const D3DXVECTOR3 foot = m_trailCentre + D3DXVECTOR3(std::cos(angle), std::sin(angle), 0) * 30.0f;
                    const D3DXVECTOR3 row[2] = {foot, foot + D3DXVECTOR3(0, 0, 40)};
                    m_trail->Update(dt, row, 2);
                }
                else
                    m_trail->Update(dt, nullptr, 0);
            }
        }

        void Delete()
        {
            delete m_model;
            delete m_spiral;
            delete m_trail;
            m_model = nullptr;
            m_spiral = nullptr;
            m_trail = nullptr;
        }

    private:
        static constexpr unsigned kTrailRows = 40;
        Vandrel::IModel* m_model = nullptr;
        Vandrel::IParticleSystem* m_spiral = nullptr;
        Vandrel::ITrail* m_trail = nullptr;
        double m_advance = 0.0;
        D3DXVECTOR3 m_trailCentre{0, 0, 0};
        unsigned m_trailRows = 0;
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
#if STUB_VARIANT == 6
            m_objects.Update(dt);
#endif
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
#elif STUB_VARIANT == 6
            m_camera.Install();
            m_objects.Install();
            RunCommandLine(argc, argv);
#endif
        }
        void Shutdown() override
        {
            m_objects.Delete();
            std::cerr << "stub: shutdown after " << m_updates << " updates" << std::endl;
        }
        void GetListener(D3DXVECTOR3* p, D3DXVECTOR3* v, D3DXVECTOR3* f, D3DXVECTOR3* u) override
        {
            *p = *v = *f = *u = D3DXVECTOR3(0, 0, 0);
        }
        void SetLevelName(String) override {}

    private:
        unsigned m_updates = 0;
        [[maybe_unused]] SceneCamera m_camera;
        WorldObjects m_objects;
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
