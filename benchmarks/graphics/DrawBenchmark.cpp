// Time per draw of a game-like frame on the GL device, setting at each draw only the state groups
// that changed ("Tracked") or every group ("Full"), with the groups set and left per draw.
#include "platform/d3d9.h"
#include "platform/d3d9test.h"

#include "SceneSequence.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

namespace
{
    void DrawFrames(benchmark::State& run, bool tracking)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            run.SkipWithError("no display");
            return;
        }
        SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 800, 600, SDL_WINDOW_OPENGL);
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 800;
        pp.BackBufferHeight = 600;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        IDirect3DDevice9* device = nullptr;
        if (!window || !d3d ||
            FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(window),
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)))
        {
            run.SkipWithError("no GL device");
            return;
        }
        D3D9TestTrackStateChanges(device, tracking);
        {
            TestSupport::SceneSequence scene(device);
            int draws = 0;
            scene.Frame(draws);   // textures uploaded before timing
            draws = 0;
            uint64_t applied0 = 0, skipped0 = 0, applied = 0, skipped = 0;
            D3D9TestStateGroupCounts(device, &applied0, &skipped0);
            for (auto _ : run)
            {
                scene.Frame(draws);
                device->Present(nullptr, nullptr, nullptr, nullptr);
            }
            D3D9TestStateGroupCounts(device, &applied, &skipped);
            run.counters["draws"] = benchmark::Counter(double(draws), benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
            run.counters["groups_set_per_draw"] = double(applied - applied0) / draws;
            run.counters["groups_left_per_draw"] = double(skipped - skipped0) / draws;
        }
        device->Release();
        d3d->Release();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void Tracked(benchmark::State& run) { DrawFrames(run, true); }
    void Full(benchmark::State& run) { DrawFrames(run, false); }
}

BENCHMARK(Tracked)->Unit(benchmark::kMicrosecond);
BENCHMARK(Full)->Unit(benchmark::kMicrosecond);
