// The engine's graphics for the targets that load levels and models: a device owner on the
// recording backend, a file system over a folder of this process's own (the installed effects, a
// default texture, and the file under test written into it) and the kept effects, made once per
// process. What an input loads goes with it (Purge), so that an input that keeps memory is a leak.
#pragma once

#include "BmpWriter.h"

#include "filesystem/FileSystem.h"
#include "graphics/Effect.h"
#include "graphics/Graphics.h"
#include "graphics/Texture.h"
#include "models/ModelData.h"
#include "platform/d3d9test.h"
#include "scene/BspSceneManager.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace VandrelFuzz
{
    class EngineScene
    {
    public:
        static EngineScene& Get()
        {
            static EngineScene scene;
            return scene;
        }

        // Writes the file under test at its path inside the mounted folder.
        void WriteFile(const std::string& path, const uint8_t* data, size_t size)
        {
            std::ofstream out(m_dir / path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        }

        Vandrel::Graphics& Graphics() { return *m_graphics; }

        // Drops the model data and textures nothing holds any more.
        static void Purge()
        {
            Vandrel::Cached<Vandrel::ModelData>::MarkUnused();
            Vandrel::Cached<Vandrel::ModelData>::PurgeMarked();
            Vandrel::Cached<Vandrel::Texture>::MarkUnused();
            Vandrel::Cached<Vandrel::Texture>::PurgeMarked();
        }

    private:
        EngineScene() : m_dir(std::filesystem::temp_directory_path() / ("vandrel-fuzz-" + std::to_string(getpid())))
        {
            namespace fs = std::filesystem;
            // The caches exist before this object, so that they are still there when it goes.
            Vandrel::Cached<Vandrel::Texture>::Count();
            Vandrel::Cached<Vandrel::Effect>::Count();
            Vandrel::Cached<Vandrel::ModelData>::Count();
            fs::remove_all(m_dir);
            for (const char* folder : {"data/shaders", "textures", "maps", "models"})
                fs::create_directories(m_dir / folder);
            for (const char* effect : {"face", "mesh", "skinnedmesh"})
                fs::copy_file(fs::path(VANDREL_SOURCE_DIR) / "content/shaders" / (std::string(effect) + ".fx"),
                              m_dir / "data/shaders" / (std::string(effect) + ".fx"));
            const auto bmp = TestSupport::MakeBmp(8, 8, [](int x, int y) { return (x ^ y) & 1 ? 0x808080u : 0x404040u; });
            WriteFile("textures/default.bmp", bmp.data(), bmp.size());
            // The files under test, there from the start so that the folder's listing names them.
            WriteFile("maps/fuzz.bsp", nullptr, 0);
            WriteFile("models/fuzz.x", nullptr, 0);

            std::memset(&m_settings, 0, sizeof m_settings);
            m_settings.width = 320;
            m_settings.height = 240;
            m_settings.refreshRate = 60;
            m_settings.bpp = 32;
            m_settings.gamma = 1.0f;
            m_settings.anisotropy = 1;
            m_settings.windowed = true;
            D3D9TestUseRecording(true);
            m_graphics = std::make_unique<Vandrel::Graphics>(nullptr, 0, &m_settings);
            Vandrel::g_Graphics = m_graphics.get();
            m_fileSystem = std::make_unique<Vandrel::FileSystem>();
            m_fileSystem->AddArchive(String(m_dir.c_str()));
            Vandrel::g_FileSystem = m_fileSystem.get();

            // The effects are read by their paths from the working folder, once: kept in their
            // cache, made with the effect pool of the first scene manager, as in the engine.
            const fs::path previous = fs::current_path();
            fs::current_path(m_dir);
            {
                const Vandrel::BspSceneManager first;
                for (const char* effect : {"mesh", "skinnedmesh"})
                    Vandrel::Cached<Vandrel::Effect>::Get(effect, true);
            }
            fs::current_path(previous);
            Purge();
        }

        ~EngineScene()
        {
            Vandrel::Cached<Vandrel::ModelData>::Clear();
            Vandrel::Cached<Vandrel::Texture>::Clear();
            Vandrel::Cached<Vandrel::Effect>::Clear();
            Vandrel::g_FileSystem = nullptr;
            m_fileSystem.reset();
            Vandrel::g_Graphics = nullptr;
            m_graphics.reset();
            std::error_code ignored;
            std::filesystem::remove_all(m_dir, ignored);
        }

        std::filesystem::path m_dir;
        Vandrel::DisplaySettings m_settings;
        std::unique_ptr<Vandrel::Graphics> m_graphics;
        std::unique_ptr<Vandrel::FileSystem> m_fileSystem;
    };
}
