// Per fixed step (Update) and per frame (Render and Present) for one tractor-beam spiral of 10,000
// particles and for 16 small combat bursts, on the GL device in a window.
#include "graphics/Graphics.h"
#include "particles/ParticleSystem.h"

#include "platform/crt.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace Vandrel;

namespace
{
    // Times the particle systems' update and their drawing separately, under two loads. Run builds
    // a Setup, which opens the window and device, publishes the device owner in g_Graphics,
    // creates the systems from Beam or Burst parameters and steps them 100 times. The timed loop
    // then calls only Step or only Frame, as its flag asks. Setup's destructor releases the
    // systems, device owner and window, so the next run builds its own.
    ParticleParams Beam()
    {
        ParticleParams p{};
        p.mode = ParticleParams::MODE_SPIRAL;
        p.maxParticles = 10000;
        p.emitCount = 200;
        p.interval = 0.01f;
        p.lifetime = 60.0f;
        p.pointSize = 4.0f;
        p.spread = 20.0f;
        p.radius1 = 8.0f;
        p.radius2 = 24.0f;
        p.spiralFactor = 48.0f;
        p.loopFlag = 1;
        p.fadeFlag = 1;
        p.colour = D3DXCOLOR(0.3f, 0.6f, 1.0f, 1.0f);
        p.axis = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        p.bounds = ParticleBounds{D3DXVECTOR3(0.0f, 0.0f, 0.0f), -1.0f};
        return p;
    }

    // The index picks the variant and the place: even bursts use mode 0, odd ones the ring, on a 4
    // x 4 grid 20 units apart. Burst 6 has mode 0 and sits at (40, 20, 0).
    ParticleParams Burst(int i)
    {
        ParticleParams p{};
        p.mode = i % 2 ? ParticleParams::MODE_RING : 0;
        p.maxParticles = 64;
        p.emitCount = 16;
        p.interval = 0.02f;
        p.lifetime = 0.5f;
        p.pointSize = 3.0f;
        p.spread = 60.0f;
        p.loopFlag = 1;
        p.fadeFlag = 1;
        p.windFlag = 1;
        p.colour = D3DXCOLOR(1.0f, 0.8f, 0.3f, 1.0f);
        p.position = D3DXVECTOR3(float(i % 4) * 20.0f, float(i / 4) * 20.0f, 0.0f);
        p.acceleration = D3DXVECTOR3(0.0f, 0.0f, -200.0f);
        p.axis = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        p.bounds = ParticleBounds{D3DXVECTOR3(0.0f, 0.0f, 0.0f), -1.0f};
        return p;
    }

    struct Setup
    {
        SDL_Window* window = nullptr;
        DisplaySettings settings{};
        std::unique_ptr<Graphics> graphics;
        std::vector<std::unique_ptr<ParticleSystem>> systems;

        explicit Setup(bool beam)
        {
            // Failing here leaves graphics null, which is what Run tests, and leaves the
            // destructor no window to destroy.
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                return;
            window = SDL_CreateWindow("bench", 0, 0, 800, 600, SDL_WINDOW_OPENGL);
            settings.width = 800;
            settings.height = 600;
            settings.refreshRate = 60;
            settings.bpp = 32;
            settings.gamma = 1.0f;
            settings.anisotropy = 1;
            settings.windowed = true;
            // The SDL window pointer itself travels through the HWND parameter; it is not a native
            // window handle.
            graphics = std::make_unique<Graphics>(reinterpret_cast<HWND>(window), 0, &settings);
            g_Graphics = graphics.get();
            // Reseeded in each Setup, so whatever draws on rand() gets the same sequence in every
            // run.
            srand(3);
            const int count = beam ? 1 : 16;
            for (int i = 0; i < count; ++i)
            {
                systems.push_back(std::make_unique<ParticleSystem>());
                systems.back()->SetParams(beam ? Beam() : Burst(i));
            }
            // 100 steps of 1/60 s cover about 1.67 s: over three of a burst's 0.5 s lifetimes, but
            // a small part of the beam's 60 s.
            for (int step = 0; step < 100; ++step)   // filled to the steady state
                Step();
            D3DXMATRIX view, projection;
            const D3DXVECTOR3 eye(0, -150, 40), at(0, 0, 20), up(0, 0, 1);
            D3DXMatrixLookAtLH(&view, &eye, &at, &up);
            D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 800.0f / 600.0f, 1.0f, 2000.0f);
            // Set once here; Frame relies on both transforms and does not set them again.
            graphics->GetDevice()->SetTransform(D3DTS_VIEW, &view);
            graphics->GetDevice()->SetTransform(D3DTS_PROJECTION, &projection);
        }

        // The order is explicit because members are destroyed only after this body: without the
        // first three lines the window would go while the systems and device owner still lived.
        ~Setup()
        {
            systems.clear();
            g_Graphics = nullptr;
            graphics.reset();
            if (window)
                SDL_DestroyWindow(window);
        }

        void Step()
        {
            for (auto& system : systems)
                system->Update(1.0f / 60.0f);
        }

        // Calls no Update, so the timed frames keep drawing the particles the warm-up left.
        void Frame()
        {
            IDirect3DDevice9* device = graphics->GetDevice();
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            device->BeginScene();
            for (auto& system : systems)
                system->Render(device);
            device->EndScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }

        unsigned Alive() const
        {
            unsigned n = 0;
            for (const auto& system : systems)
                n += system->CountAlive();
            return n;
        }
    };

    // The library may call this several times while it settles on an iteration count, and each
    // call pays for a new Setup. That cost stays outside the timed loop.
    void Run(benchmark::State& run, bool beam, bool draw)
    {
        Setup setup(beam);
        if (!setup.graphics)
        {
            run.SkipWithError("no display");
            return;
        }
        for (auto _ : run)
        {
            if (draw)
                setup.Frame();
            else
                setup.Step();
        }
        // Read after the loop: a step run reports the count once its timed steps are done, a frame
        // run the count from the warm-up.
        run.counters["particles"] = double(setup.Alive());
    }

    void BeamStep(benchmark::State& run) { Run(run, true, false); }
    void BeamFrame(benchmark::State& run) { Run(run, true, true); }
    void CombatStep(benchmark::State& run) { Run(run, false, false); }
    void CombatFrame(benchmark::State& run) { Run(run, false, true); }
}

BENCHMARK(BeamStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BeamFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(CombatStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(CombatFrame)->Unit(benchmark::kMicrosecond);
