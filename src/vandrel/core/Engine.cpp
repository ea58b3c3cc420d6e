/*
 * Brings the global subsystems up and down around a game library and runs the message and frame
 * loop in between. The constructor reads the settings, builds the subsystems in the order of their
 * needs and loads the game after them, so the game finds them in place; an exception on the way
 * goes through the same Shutdown that the destructor uses. Run takes waiting window messages first
 * and otherwise makes one frame: input, fixed game steps, sound listener, drawing. The subsystems
 * are shared through global pointers that the frame methods mostly use untested, so frames may run
 * only between a completed constructor and Shutdown. A level load is a mark, load and purge pass
 * over the resource caches and the sound system.
 */
#include "Engine.h"

#include "Check.h"
#include "Resources.h"
#include "filesystem/FileSystem.h"
#include "input/Input.h"
#include "input/InputDispatch.h"
#include "models/Model.h"
#include "models/ModelData.h"
#include "interface/InputTypes.h"

#include "ConsoleCommand.h"
#include "console/Console.h"
#include "graphics/Effect.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/PrimitiveTool.h"
#include "graphics/SpriteTexture.h"
#include "graphics/Texture.h"
#include "particles/ParticleSystem.h"
#include "particles/Trail.h"
#include "scene/BspSceneManager.h"
#include "sound/Sound.h"

#include "platform/win32_system.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace Vandrel
{
    // Null until LoadGame binds the game. Shutdown tests it because startup can fail earlier; the
    // frame methods do not, since they run on a fully constructed engine.
    IGame* g_Game = nullptr;

    namespace
    {
        // Sound volumes run from 0 to 255; the file may say anything.
        int InVolumeRange(int volume) { return std::clamp(volume, 0, 255); }
    }

    // The steps follow what each one needs: sound, graphics and input take the window's handle,
    // the font's textures belong to the device, and the console commands bind to objects made
    // before them. argv is kept as a pointer, not copied, so the array must stay valid for as long
    // as the game may read it.
    Engine::Engine(HINSTANCE instance, int argc, wchar_t** argv)
        : m_gameLib(nullptr), m_hInstance(instance), m_ini("vandrel.ini"), m_wnd(), m_timer(kFixedStep),
          m_fpsCounter(), m_fpsFont(nullptr), m_showFps(false), m_argc(argc), m_argv(argv),
          m_listenerPosition(0, 0, 0), m_listenerVelocity(0, 0, 0), m_listenerForward(0, 0, 0),
          m_listenerUp(0, 0, 0)
    {
        // The identity until the game sets its camera, so that a level shown before then is drawn
        // from a defined view.
        D3DXMatrixIdentity(&m_projection);
        D3DXMatrixIdentity(&m_view);
        try
        {
            CheckWindowsVersion();

            // The memory probe: one block of 64 MB, released at once.
            char* volatile probe = new char[67108864];
            // The pointer itself is volatile, so the compiler has to keep the allocation instead
            // of dropping the unused pair. A failed new throws here, before any subsystem exists.
            delete[] probe;

            // A local: the addresses of its parts handed to Graphics and Console below are valid
            // only until the end of this block.
            EngineSettings settings;
            LoadSettings(settings);

            // Loose files in "Data" win over their packed copies in "Data/data.qjv".
            g_FileSystem = new FileSystem();
            g_FileSystem->AddArchive("Data");
            g_FileSystem->AddArchive("Data/data.qjv");

            m_wnd.Create(m_hInstance);
            VCHECK_WIN32(m_wnd.m_hWnd);

            // Effects first, music second. Both were already brought into 0 to 255 by
            // LoadSettings.
            const int volumes[2] = {settings.sound.sfxVolume, settings.sound.musicVolume};
            g_Sound = new Sound(m_wnd.m_hWnd, settings.sound.device, volumes);

            g_Graphics = new Graphics(m_wnd.m_hWnd, settings.adapter, &settings.display);
            g_Graphics->ResetObservers();

            // Kept, so that a level loaded before the game asks for it cannot purge it.
            m_fpsFont = Cached<Font>::Get("cgmono", true);

            g_Input = new Input(m_hInstance, m_wnd.m_hWnd);

            g_Console = new Console(&settings.console);

            g_SceneManager = new BspSceneManager();
            // The sound system hears through the scene manager's level.
            g_Sound->SetHearingLevel(&g_SceneManager->GetLevel());

            g_PrimitiveTool = new PrimitiveTool();

            RegisterCommands();

            // Comes after every subsystem and command, because the game's Init receives control
            // here and may call back through IEngine.
            LoadGame("game");

            std::cerr << "game loaded" << std::endl;

            ShowWindow(m_wnd.m_hWnd, SW_SHOW);
        }
        catch (...)
        {
            // The destructor does not run for an object whose constructor throws, so the
            // subsystems made so far are released here. Shutdown copes with any stage of startup,
            // and the rethrow passes the same exception to the caller.
            Shutdown();
            throw;
        }
    }

    Engine::~Engine()
    {
        // Must come before Shutdown, which deletes the graphics and sound objects the values are
        // read from; afterwards SaveSettings would return without writing. A failed constructor
        // calls Shutdown alone, so a broken start does not reach SaveSettings.
        SaveSettings();
        Shutdown();
    }

    void Engine::Shutdown()
    {
        // The game goes first, while every subsystem it may call is still there, and gets the
        // chance to delete its own objects. The loops below deal only with what it left behind.
        if (g_Game)
            g_Game->Shutdown();

        // Models the game never deleted.
        while (AutoList<Model>::Begin() != AutoList<Model>::End())
        {
            // Begin is asked again on each turn, because an iterator kept across the delete would
            // point at a dead entry. The loop relies on the model leaving the list when it is
            // deleted; otherwise it would not end.
            delete *AutoList<Model>::Begin();
            std::cerr << "WARNING: Model instance was never deleted!!!" << std::endl;
        }

        while (ParticleSystem::Begin() != ParticleSystem::End())
        {
            delete *ParticleSystem::Begin();
            std::cerr << "WARNING: Particle system was never deleted!!!" << std::endl;
        }

        // Then, each only when it exists, in this order: g_PrimitiveTool, g_SceneManager, g_Console,
        // g_Input, g_Graphics, g_Sound, g_FileSystem.
        delete g_PrimitiveTool;
        g_PrimitiveTool = nullptr;
        // The sound system was given the address of the scene manager's level in the constructor,
        // so it must let go before that level is deleted. It is null when startup stopped before
        // sound was created.
        if (g_Sound)
            g_Sound->SetHearingLevel(nullptr);
        delete g_SceneManager;
        g_SceneManager = nullptr;
        delete g_Console;
        g_Console = nullptr;
        delete g_Input;
        g_Input = nullptr;
        // Fonts and pictures hold textures of the device.
        m_fpsFont = nullptr;
        // The caches are emptied only after the leftover models and particle systems are gone,
        // since those still use cached entries.
        Cached<ModelData>::Clear();
        Cached<Texture>::Clear();
        Cached<SpriteTexture>::Clear();
        Cached<Font>::Clear();
        // Effects, their pool and the state manager hold the device and its programs.
        Cached<Effect>::Clear();
        Effect::SetEffectPool(nullptr);
        Effect::SetStateManager(nullptr);
        delete g_Graphics;
        g_Graphics = nullptr;
        // The sound library reads through the file system, so sound goes first.
        delete g_Sound;
        g_Sound = nullptr;

        // Cleared as well, so that a later engine in the same process never deletes it twice.
        delete g_FileSystem;
        g_FileSystem = nullptr;
    }

    void Engine::CheckWindowsVersion()
    {
        // Zeroed, so that a failed query leaves platform 0, which is below VER_PLATFORM_WIN32_NT
        // (2) and is refused by the check.
        OSVERSIONINFOA version = {};
        // GetVersionExA requires the size to be set before the call and fails without it.
        version.dwOSVersionInfoSize = sizeof version;
        GetVersionExA(&version);
        // Windows NT platform, version 5.0 or later: each number tested on its own.
        const DWORD found[3] = {version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion};
        // Separate tests work because the needed minor number is 0: version 6.0 passes as 6 >= 5
        // and 0 >= 0. With 5.1 as the minimum, 6.0 would be refused, since 0 < 1; that would need
        // a comparison of major and minor together.
        const DWORD needed[3] = {VER_PLATFORM_WIN32_NT, 5, 0};
        bool ok = true;
        for (int i = 0; i < 3; ++i)
            ok = ok && found[i] >= needed[i];
        VCHECK(ok) << "This application requires Windows 2000/XP or higher.";
    }

    // SetSection chooses where the following reads look, so each group must stay under its own
    // section. The last argument of a read is the value for a missing key. SaveSettings uses the
    // same section and key names, and a key renamed in one must be renamed in the other.
    void Engine::LoadSettings(EngineSettings& settings)
    {
        m_ini.SetSection("Startup");
        m_ini.Read(m_showFps, "ShowFPS", false);

        m_ini.SetSection("Graphics");
        m_ini.Read(settings.adapter, "Device", 0u);
        DisplaySettings& display = settings.display;
        m_ini.Read(display.width, "Width", 800u);
        m_ini.Read(display.height, "Height", 600u);
        m_ini.Read(display.refreshRate, "RefreshRate", 60u);
        m_ini.Read(display.bpp, "Bpp", 16u);
        // Read fills its target by reference, so these two go through unsigned long variables and
        // are then converted to the fields' own type.
        unsigned long aaQuality = 0, anisotropy = 0;
        m_ini.Read(aaQuality, "AAQuality", 0ul);
        display.aaQuality = static_cast<uint32_t>(aaQuality);
        m_ini.Read(display.windowed, "Windowed", false);
        m_ini.Read(display.vsync, "VSync", false);
        m_ini.Read(anisotropy, "Anisotropy", 0ul);
        display.anisotropy = static_cast<uint32_t>(anisotropy);
        m_ini.Read(display.gamma, "Gamma", 1.0f);

        m_ini.SetSection("Sound");
        m_ini.Read(settings.sound.device, "SoundDevice", 0u);
        m_ini.Read(settings.sound.sfxVolume, "SfxVolume", 255);
        m_ini.Read(settings.sound.musicVolume, "MusicVolume", 255);
        // A volume of 300 in the file becomes 255, and -5 becomes 0.
        settings.sound.sfxVolume = InVolumeRange(settings.sound.sfxVolume);
        settings.sound.musicVolume = InVolumeRange(settings.sound.musicVolume);

        // The console's values are fixed here and do not come from the file.
        settings.console.heightFraction = 0.5f;
        settings.console.lines = 300;
        settings.console.prompt = "}";
        settings.console.background = "pics/conback.bmp";
        settings.console.font = "fonts/cgmono.qjvfont";
        settings.console.textColour = D3DCOLOR_ARGB(255, 255, 255, 255);

#ifdef _DEBUG
        // Placed after the reads, so that it wins over the file's Windowed value.
        display.windowed = true;
#endif
    }

    // Writes back what the device and the sound system use now, not what LoadSettings read, so
    // changes made during the session through the console or the game are kept.
    void Engine::SaveSettings()
    {
        // Only while both the device owner and the sound system exist: they hold the values in force.
        if (!g_Graphics || !g_Sound)
            return;
        const DisplaySettings& display = g_Graphics->GetSettings();

        m_ini.SetSection("Startup");
        m_ini.Write(m_showFps, "ShowFPS");

        m_ini.SetSection("Graphics");
        m_ini.Write(static_cast<unsigned>(display.width), "Width");
        m_ini.Write(static_cast<unsigned>(display.height), "Height");
        m_ini.Write(static_cast<unsigned>(display.refreshRate), "RefreshRate");
        m_ini.Write(static_cast<unsigned>(display.bpp), "Bpp");
        m_ini.Write(static_cast<unsigned long>(display.aaQuality), "AAQuality");
        m_ini.Write(display.windowed, "Windowed");
        m_ini.Write(display.vsync, "VSync");
        m_ini.Write(static_cast<unsigned long>(display.anisotropy), "Anisotropy");
        m_ini.Write(display.gamma, "Gamma");

        m_ini.SetSection("Sound");
        m_ini.Write(InVolumeRange(g_Sound->GetVolume(Sound::VOLUME_EFFECTS)), "SfxVolume");
        m_ini.Write(InVolumeRange(g_Sound->GetVolume(Sound::VOLUME_MUSIC)), "MusicVolume");
    }

    void Engine::LoadGame(String name)
    {
#ifdef _DEBUG
        // The debug configuration loads its own library: "game" becomes "gamed", to which
        // LoadLibraryA adds the .dll extension.
        name += 'd';
#endif
        m_gameLib = LoadLibraryA(name);
        VCHECK(m_gameLib);
        const GetGameInterfaceProc GetGameInterface =
            reinterpret_cast<GetGameInterfaceProc>(GetProcAddress(m_gameLib, "GetGameInterface"));
        VCHECK(GetGameInterface);
        // Stored before Init is called, so that if Init throws, the Shutdown in the constructor's
        // catch block still reaches the game.
        g_Game = GetGameInterface(this);
        VCHECK(g_Game);
        g_Game->Init(m_argc, m_argv);
    }

    // The bindings hold the object addresses of this moment, so graphics, scene manager and
    // console must exist already, and replacing one of those objects later would require
    // registering again.
    void Engine::RegisterCommands()
    {
        g_Console->AddFunction("quit", CreateConsoleFunc(this, &Engine::Quit));
        g_Console->AddFunction("fps", CreateConsoleFunc(this, &Engine::ToggleFps));
        g_Console->AddFunction("map", CreateConsoleFunc(this, &Engine::LoadLevel));
        Graphics* g = g_Graphics;
        g_Console->AddFunction("g_reset", CreateConsoleFunc(g, &Graphics::ApplyChanges));
        g_Console->AddVariable("g_width", CreateConsoleVar(g, &Graphics::GetWidth, &Graphics::SetWidth));
        g_Console->AddVariable("g_height", CreateConsoleVar(g, &Graphics::GetHeight, &Graphics::SetHeight));
        g_Console->AddVariable("g_bpp", CreateConsoleVar(g, &Graphics::GetBpp, &Graphics::SetBpp));
        g_Console->AddVariable("g_refresh", CreateConsoleVar(g, &Graphics::GetRefreshRate, &Graphics::SetRefreshRate));
        g_Console->AddVariable("g_windowed", CreateConsoleVar(g, &Graphics::GetWindowed, &Graphics::SetWindowed));
        g_Console->AddVariable("g_vsync", CreateConsoleVar(g, &Graphics::GetVSync, &Graphics::SetVSync));
        g_Console->AddVariable("g_aaquality", CreateConsoleVar(g, &Graphics::GetAAQuality, &Graphics::SetAAQuality));
        // No setter, as the value can only be asked for. The template arguments are written out
        // because nullptr gives the compiler no type to deduce them from.
        g_Console->AddVariable("g_aalevels", CreateConsoleVar<Graphics, unsigned>(g, &Graphics::GetAALevels, nullptr));
        g_Console->AddVariable("g_aniso", CreateConsoleVar(g, &Graphics::GetAnisotropy, &Graphics::SetAnisotropy));
        g_Console->AddVariable("g_maxaniso",
                               CreateConsoleVar<Graphics, unsigned>(g, &Graphics::GetMaxAnisotropy, nullptr));
        g_Console->AddVariable("g_gamma", CreateConsoleVar(g, &Graphics::GetGamma, &Graphics::SetGamma));
        g_Console->AddFunction("g_modelist", CreateConsoleFunc(this, &Engine::PrintModeList));
        g_Console->AddVariable("drawbbox", CreateConsoleVar(g_SceneManager, &BspSceneManager::GetDrawBBox,
                                                             &BspSceneManager::SetDrawBBox));
        g_Console->AddVariable("c_frac",
                               CreateConsoleVar(g_Console, &Console::GetHeightFraction, &Console::SetHeightFraction));
    }

    void Engine::Quit()
    {
        // Posted rather than sent, so the call returns at once and the current frame is finished;
        // Run takes the message from the queue on a later pass.
        PostMessageA(m_wnd.m_hWnd, WM_CLOSE, 0, 0);
    }

    void Engine::ToggleFps()
    {
        m_showFps = !m_showFps;
    }

    // Each pass does one of three things: handle one message, sleep while the window is inactive,
    // or make one frame. Only WM_QUIT ends the loop.
    void Engine::Run()
    {
        HACCEL accelerators = LoadAcceleratorsA(m_hInstance, MAKEINTRESOURCEA(IDR_ACCELERATOR));
        MSG msg;
        for (;;)
        {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                if (msg.message == WM_QUIT)
                    break;
                // A message used up by an accelerator must not be dispatched as well, or the key
                // press would act twice.
                if (!TranslateAcceleratorA(m_wnd.m_hWnd, accelerators, &msg))
                {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
                // Back to the queue, so that all waiting messages are handled before the next
                // frame is made.
                continue;
            }
            if (!m_wnd.IsActive())
            {
                // The timer is stopped for the time spent inactive and started again on the first
                // frame afterwards. WaitMessage sleeps until a new message arrives, so an inactive
                // window uses no processor time for frames.
                m_timer.Stop();
                WaitMessage();
                continue;
            }
            if (m_timer.IsStopped())
                m_timer.Start();
            // The measured time of the frame. The counter, the console, debug drawing and sound
            // run on it, while the game runs on fixed steps.
            const float dt = m_timer.Tick();
            m_fpsCounter.Update(dt);
            m_frameTimes.BeginFrame();
            DispatchInput();
            Update(dt);
            UpdateListener(dt);
            Render();
            m_frameTimes.EndFrame();
        }
    }

    void Engine::DispatchInput()
    {
        // Input is brought up to date before it is handed out, and both happen before Update, so
        // this frame's game steps already act on it.
        g_Input->Update();
        DispatchInOrder(*g_Input, *g_Console, *g_Game);
    }

    // Turns one frame of variable length into a whole number of equal game steps. With a count of
    // 0 the game does not advance, yet the frame is still drawn.
    void Engine::Update(float dt)
    {
        g_PrimitiveTool->Update(dt);
        g_Console->Update(dt);
        const unsigned steps = FixedStepCount(dt, m_timer.GetSteps());
        m_frameTimes.BeginSteps();
        for (unsigned i = 0; i < steps; ++i)
            FixedStep();
        m_frameTimes.EndSteps(steps);
    }

    // The game is given kFixedStep and not the frame time, so its simulation advances by the same
    // amount per step at any frame rate.
    void Engine::FixedStep()
    {
        // Every model and particle system is relinked into the level clusters it touches.
        if (g_SceneManager)
            g_SceneManager->GetLevel().LinkObjects(AutoList<Model>::Begin(), AutoList<Model>::End(),
                                                   ParticleSystem::Begin(), ParticleSystem::End());
        g_Game->Update(kFixedStep);
    }

    void Engine::UpdateListener(float dt)
    {
        // Asked after the game steps, so the sound follows the listener's newest position. The
        // game fills the members, which then go to the sound system in the same order.
        g_Game->GetListener(&m_listenerPosition, &m_listenerVelocity, &m_listenerForward, &m_listenerUp);
        g_Sound->Update(dt, &m_listenerPosition, &m_listenerVelocity, &m_listenerForward, &m_listenerUp);
    }

    // Later layers cover earlier ones: level, trails, debug primitives, the game's own drawing
    // with the frame rate, and the console on top. All of it has to lie between BeginScene and
    // EndScene.
    void Engine::Render()
    {
        g_Graphics->BeginScene();
        g_SceneManager->Render(m_projection, m_view);
        for (auto it = Trail::Begin(); it != Trail::End(); ++it)
            (*it)->Render(g_Graphics->GetDevice());
        g_PrimitiveTool->Draw();
        // Begin saves the device state and End restores it, so blending switched on here is still
        // on when the console is drawn after End. The second call sets it for the drawing inside
        // the pair.
        g_Graphics->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        ID3DXSprite* sprite = g_Graphics->GetSprite();
        sprite->Begin(D3DXSPRITE_ALPHABLEND);
        g_Graphics->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        g_Game->Render();
        DrawFps();
        sprite->End();
        g_Console->Render();
        g_Graphics->EndScene();
    }

    void Engine::PrintModeList()
    {
        std::cout << "   W     H    R   B " << std::endl;
        std::cout << "-------------------" << std::endl;
        char line[64];
        for (unsigned i = 0; i < g_Graphics->GetNumModes(); ++i)
        {
            const DisplayMode& mode = g_Graphics->GetMode(i);
            // A mode of 800 by 600 at 60 Hz and 16 bits prints as " 800   600   60  16". Even four
            // ten-digit numbers with their six spaces make 46 characters, which fits the buffer.
            std::snprintf(line, sizeof line, "%4u  %4u  %3u  %2u", mode.width, mode.height, mode.refreshRate, mode.bpp);
            std::cout << line << std::endl;
        }
        std::cout << "-------------------" << std::endl;
        std::cout << g_Graphics->GetNumModes() << " modes." << std::endl;
    }

    void Engine::DrawFps()
    {
        if (!m_showFps || !m_fpsFont)
            return;
        char text[32];
        std::snprintf(text, sizeof text, "%4.0f fps", m_fpsCounter.GetFps());
        SIZE size;
        m_fpsFont->Measure(&size, text);
        // Right-aligned: a width of 800 and a text of 72 pixels give x = 728. The width is made an
        // int first, so a text wider than the screen gives a negative x instead of wrapping to a
        // huge unsigned number.
        m_fpsFont->Draw(float(int(g_Graphics->GetWidth()) - size.cx), 0.0f, 0xFFFFFFFF, text);
    }

    // Serves both the "map" command and the game's own call. Everything is marked first, then the
    // level and the game ask for what they need, and only then is the rest purged; purging earlier
    // would throw away resources the new level shares with the old one.
    void Engine::LoadLevel(String name)
    {
        MarkResourcesUnused();
        g_SceneManager->LoadLevel(name);
        // Held in a local String while the game builds its objects from it.
        const String entities = g_SceneManager->GetLevel().GetEntities();
        g_Game->OnLevelLoaded(entities);
        g_Game->SetLevelName(name);
        PurgeUnusedResources();
    }

    // Only marks and frees nothing. The list must match the one in PurgeUnusedResources, or a
    // cache would be marked without being purged.
    void Engine::MarkResourcesUnused()
    {
        Cached<ModelData>::MarkUnused();
        Cached<Texture>::MarkUnused();
        Cached<SpriteTexture>::MarkUnused();
        Cached<Font>::MarkUnused();
        Cached<Effect>::MarkUnused();
        g_Sound->MarkUnused();
    }

    // The requests must come before the purges: a surviving object asks again for its resources,
    // and whatever is still marked after that is dropped.
    void Engine::PurgeUnusedResources()
    {
        // Models and particle systems that live on across the level load keep what they use.
        for (auto it = AutoList<Model>::Begin(); it != AutoList<Model>::End(); ++it)
            (*it)->RequestResources();
        for (auto it = ParticleSystem::Begin(); it != ParticleSystem::End(); ++it)
            (*it)->RequestResources();
        Cached<ModelData>::PurgeMarked();
        Cached<Texture>::PurgeMarked();
        Cached<SpriteTexture>::PurgeMarked();
        Cached<Font>::PurgeMarked();
        Cached<Effect>::PurgeMarked();
        g_Sound->PurgeUnused();
    }
}
