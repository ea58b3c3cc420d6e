// The demo level technologymap for the benchmarks that draw it: an 800 x 600 window, the file
// system over the built content, the device owner on the GL device and the scene manager. Needs a
// display (e.g. scripts/xvfb.sh); Mesa's software renderer where there is no GPU.
#pragma once

#include "filesystem/FileSystem.h"
#include "graphics/Effect.h"
#include "graphics/Graphics.h"
#include "graphics/Texture.h"
#include "scene/BspSceneManager.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace BenchmarkSupport
{
    struct SceneStage
    {
        SDL_Window* window = nullptr;
        std::unique_ptr<Vandrel::FileSystem> fileSystem;
        std::unique_ptr<Vandrel::Graphics> graphics;
        std::unique_ptr<Vandrel::BspSceneManager> scene;

        // False without a display or the level.
        bool Open(const char* title)
        {
            using namespace Vandrel;
            if (!std::getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                return false;
            window = SDL_CreateWindow(title, 0, 0, 800, 600, SDL_WINDOW_OPENGL);
            if (!window)
                return false;
            std::filesystem::current_path(VANDREL_BIN_DIR);
            fileSystem = std::make_unique<FileSystem>();
            fileSystem->AddArchive("Data");
            fileSystem->AddArchive("Data/data.qjv");
            g_FileSystem = fileSystem.get();
            DisplaySettings settings;
            std::memset(&settings, 0, sizeof settings);
            settings.width = 800, settings.height = 600, settings.refreshRate = 60, settings.bpp = 32;
            settings.gamma = 1.0f, settings.windowed = true;
            graphics = std::make_unique<Graphics>(reinterpret_cast<HWND>(window), 0, &settings);
            g_Graphics = graphics.get();
            scene = std::make_unique<BspSceneManager>();
            scene->LoadLevel("technologymap");
            return scene->IsLoaded();
        }

        bool IsOpen() const { return scene && scene->IsLoaded(); }

        // The scene, the cached textures and effects, then the device and the window.
        void Close()
        {
            using namespace Vandrel;
            scene.reset();
            Cached<Texture>::Clear();
            Cached<Effect>::Clear();
            Effect::SetEffectPool(nullptr);
            Effect::SetStateManager(nullptr);
            graphics.reset();
            if (window)
                SDL_DestroyWindow(window);
            window = nullptr;
        }
    };
}
