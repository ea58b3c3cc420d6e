// Time per draw of a game-like frame on the GL device, setting at each draw only the state groups
// that changed ("Tracked") or every group ("Full"), with the groups set and left per draw; and of
// meshes drawn from GL buffers or from memory.
#include "platform/d3d9.h"
#include "platform/d3d9test.h"

#include "SceneSequence.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

namespace
{
    // A GL device on a window of its own for one benchmark run.
    class BenchDevice
    {
    public:
        // A constructor cannot return a failure, so it reports one through run.SkipWithError and
        // leaves device null. Callers test device and return before they reach the timing loop.
        explicit BenchDevice(benchmark::State& run)
        {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            {
                run.SkipWithError("no display");
                return;
            }
            m_window = SDL_CreateWindow("bench", 0, 0, 800, 600, SDL_WINDOW_OPENGL);
            m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
            D3DPRESENT_PARAMETERS pp{};
            pp.BackBufferWidth = 800;
            pp.BackBufferHeight = 600;
            pp.BackBufferCount = 1;
            pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
            pp.Windowed = TRUE;
            pp.EnableAutoDepthStencil = TRUE;
            pp.AutoDepthStencilFormat = D3DFMT_D24S8;
            // Presenting without waiting for the vertical blank keeps the monitor's refresh rate
            // out of the measured time.
            pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
            if (!m_window || !m_d3d ||
                FAILED(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(m_window),
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)))
            {
                device = nullptr;
                run.SkipWithError("no GL device");
            }
        }
        // Releases run from the dependent object to what it stands on: the device, the Direct3D
        // object, then the window, and the video subsystem last. Objects made on the device must
        // be gone before this runs.
        ~BenchDevice()
        {
            if (device)
                device->Release();
            if (m_d3d)
                m_d3d->Release();
            if (m_window)
                SDL_DestroyWindow(m_window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }

        // Null after a failed setup. Callers borrow the pointer, and the destructor gives up the
        // reference.
        IDirect3DDevice9* device = nullptr;

    private:
        SDL_Window* m_window = nullptr;
        IDirect3D9* m_d3d = nullptr;
    };

    // Runs one scene under the chosen tracking mode and reports differences between two readings
    // of the device's state group counters. The scene is declared after the bench device, so it is
    // destroyed first, while the device still exists.
    void DrawFrames(benchmark::State& run, bool tracking)
    {
        BenchDevice bench(run);
        IDirect3DDevice9* device = bench.device;
        if (!device)
            return;
        // The mode is set before the scene is built, so the warm-up frame already runs in the mode
        // being measured.
        D3D9TestTrackStateChanges(device, tracking);
        TestSupport::SceneSequence scene(device);
        int draws = 0;
        scene.Frame(draws);   // textures uploaded before timing
        // Zeroed again so that the warm-up frame's draws do not enter the per-draw figures.
        draws = 0;
        uint64_t applied0 = 0, skipped0 = 0, applied = 0, skipped = 0;
        // Taken after the warm-up frame, as a baseline: the groups counted up to here are
        // subtracted below.
        D3D9TestStateGroupCounts(device, &applied0, &skipped0);
        for (auto _ : run)
        {
            scene.Frame(draws);
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        D3D9TestStateGroupCounts(device, &applied, &skipped);
        // A rate that is then inverted gives seconds per draw, not draws per second: 2,000 draws
        // in 0.1 s are 20,000 a second, shown as 50 microseconds.
        run.counters["draws"] = benchmark::Counter(double(draws), benchmark::Counter::kIsRate |
                                                                       benchmark::Counter::kInvert);
        // If the counter goes from 500 to 3,500 over 1,000 draws, this gives 3 groups set per
        // draw.
        run.counters["groups_set_per_draw"] = double(applied - applied0) / draws;
        run.counters["groups_left_per_draw"] = double(skipped - skipped0) / draws;
    }

    void Tracked(benchmark::State& run) { DrawFrames(run, true); }
    void Full(benchmark::State& run) { DrawFrames(run, false); }

    // A lit, indexed mesh the size of a character (a 64 x 32 grid, 4,096 triangles) drawn 40 times
    // a frame from a managed buffer pair, or from dynamic ones, which are drawn from memory.
    void DrawMeshes(benchmark::State& run, DWORD usage)
    {
        BenchDevice bench(run);
        IDirect3DDevice9* device = bench.device;
        if (!device)
            return;
        struct Vertex
        {
            float x, y, z, nx, ny, nz, u, v;
        };
        // One more vertex than cells each way: 65 * 33 = 2,145 vertices, which fit 16-bit indices,
        // and 64 * 32 * 2 = 4,096 triangles.
        const int columns = 64, rows = 32, vertices = (columns + 1) * (rows + 1), triangles = columns * rows * 2;
        const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
        IDirect3DVertexBuffer9* vb = nullptr;
        IDirect3DIndexBuffer9* ib = nullptr;
        // Direct3D 9 does not allow dynamic usage in the managed pool, so the pool has to follow
        // the usage flag.
        const D3DPOOL pool = usage & D3DUSAGE_DYNAMIC ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
        device->CreateVertexBuffer(vertices * sizeof(Vertex), usage, fvf, pool, &vb, nullptr);
        // Three indices per triangle at two bytes each: 4,096 * 3 * 2 = 24,576 bytes.
        device->CreateIndexBuffer(triangles * 3 * 2, usage, D3DFMT_INDEX16, pool, &ib, nullptr);
        Vertex* v = nullptr;
        // A size of 0 locks the whole buffer. The loop moves v along, so afterwards it points past
        // the last vertex.
        vb->Lock(0, 0, reinterpret_cast<void**>(&v), 0);
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= columns; ++c)
                *v++ = Vertex{c / float(columns) - 0.5f, r / float(rows) - 0.5f, 0, 0, 0, -1, c / float(columns),
                              r / float(rows)};
        vb->Unlock();
        WORD* i = nullptr;
        ib->Lock(0, 0, reinterpret_cast<void**>(&i), 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
            {
                // a is a cell's corner and b the one a row further, 65 vertices on. Cell (0, 0)
                // gives the triangles 0, 65, 1 and 1, 65, 66, both clockwise with y up, which the
                // default cull mode keeps.
                const WORD a = WORD(r * (columns + 1) + c), b = WORD(a + columns + 1);
                for (WORD index : {a, b, WORD(a + 1), WORD(a + 1), b, WORD(b + 1)})
                    *i++ = index;
            }
        ib->Unlock();
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        // The light shines along +z, against the vertex normals of (0, 0, -1), so the grid's front
        // is lit.
        light.Direction = {0, 0, 1};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        D3DMATERIAL9 material{};
        material.Diffuse = {0.8f, 0.6f, 0.4f, 1};
        device->SetMaterial(&material);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetFVF(fvf);
        device->SetStreamSource(0, vb, 0, sizeof(Vertex));
        device->SetIndices(ib);
        int draws = 0;
        for (auto _ : run)
        {
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff202020, 1.0f, 0);
            device->BeginScene();
            for (int k = 0; k < 40; ++k, ++draws)
            {
                D3DMATRIX world{};
                world.m[0][0] = world.m[1][1] = world.m[2][2] = 0.15f;
                // Eight columns and five rows, with x from -0.875 to 0.875 and y from -0.8 to 0.8.
                // No view or projection is set here, so these are clip-space positions under the
                // default identity matrices. At a scale of 0.15 the meshes do not overlap.
                world.m[3][0] = (k % 8) * 0.25f - 0.875f;
                world.m[3][1] = (k / 8) * 0.4f - 0.8f;
                world.m[3][2] = 0.5f;
                world.m[3][3] = 1;
                device->SetTransform(D3DTS_WORLD, &world);
                device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices, 0, triangles);
            }
            device->EndScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        run.counters["draws"] = benchmark::Counter(double(draws), benchmark::Counter::kIsRate |
                                                                       benchmark::Counter::kInvert);
        // The device holds references to bound buffers, so they are unbound before this function
        // releases its own.
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        ib->Release();
        vb->Release();
    }

    void MeshesFromBuffers(benchmark::State& run) { DrawMeshes(run, D3DUSAGE_WRITEONLY); }
    void MeshesFromMemory(benchmark::State& run) { DrawMeshes(run, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC); }
}

BENCHMARK(Tracked)->Unit(benchmark::kMicrosecond);
BENCHMARK(Full)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeshesFromBuffers)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeshesFromMemory)->Unit(benchmark::kMicrosecond);
