// A device owner on the recording backend and a file system over a scratch folder, for tests of
// the resources that load through both and of what draws on the device owner.
#pragma once

#include "ScratchDir.h"
#include "filesystem/FileSystem.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/SpriteTexture.h"
#include "platform/d3d9test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

class ResourceFixture : public ::testing::Test
{
protected:
    explicit ResourceFixture(uint32_t width = 800, uint32_t height = 600)
    {
        std::memset(&m_settings, 0, sizeof m_settings);
        m_settings.width = width;
        m_settings.height = height;
        m_settings.refreshRate = 60;
        m_settings.bpp = 32;
        m_settings.gamma = 1.0f;
        m_settings.anisotropy = 1;
        m_settings.windowed = true;
    }

    void SetUp() override
    {
        D3D9TestUseRecording(true);
        D3D9TestResetAdapter();
        m_graphics = std::make_unique<Vandrel::Graphics>(nullptr, 0, &m_settings);
        Vandrel::g_Graphics = m_graphics.get();
        Mount();
    }

    // Mounts the scratch folder again, so that the files written since are listed.
    void Mount()
    {
        Vandrel::g_FileSystem = nullptr;
        m_fileSystem.reset();
        m_fileSystem = std::make_unique<Vandrel::FileSystem>();
        m_fileSystem->AddArchive(String(m_dir.Path().c_str()));
        Vandrel::g_FileSystem = m_fileSystem.get();
    }

    // Writes a fixture file and mounts the scratch folder again.
    void Write(const std::string& path, const std::string& bytes)
    {
        m_dir.Write(path, bytes);
        Mount();
    }

    void TearDown() override
    {
        // Cached fonts and pictures hold textures of the device.
        Vandrel::Cached<Vandrel::Font>::Clear();
        Vandrel::Cached<Vandrel::SpriteTexture>::Clear();
        Vandrel::g_FileSystem = nullptr;
        m_fileSystem.reset();
        Vandrel::g_Graphics = nullptr;
        m_graphics.reset();
        D3D9TestResetAdapter();
        D3D9TestUseRecording(false);
    }

    IDirect3DDevice9* Device() const { return m_graphics->GetDevice(); }

    ScratchDir m_dir;
    Vandrel::DisplaySettings m_settings;
    std::unique_ptr<Vandrel::Graphics> m_graphics;
    std::unique_ptr<Vandrel::FileSystem> m_fileSystem;
};
