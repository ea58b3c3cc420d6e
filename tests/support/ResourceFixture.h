// A device owner on the recording backend and a file system over a scratch folder, for tests of
// the resources that load through both.
#pragma once

#include "ScratchDir.h"
#include "filesystem/FileSystem.h"
#include "graphics/Graphics.h"
#include "platform/d3d9test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

class ResourceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        D3D9TestUseRecording(true);
        D3D9TestResetAdapter();
        Vandrel::DisplaySettings settings;
        std::memset(&settings, 0, sizeof settings);
        settings.width = 800;
        settings.height = 600;
        settings.refreshRate = 60;
        settings.bpp = 32;
        settings.gamma = 1.0f;
        settings.windowed = true;
        m_graphics = std::make_unique<Vandrel::Graphics>(nullptr, 0, &settings);
        Vandrel::g_Graphics = m_graphics.get();
    }

    // Mounts the scratch folder; call after writing the files the test needs.
    void Mount()
    {
        m_fileSystem = std::make_unique<Vandrel::FileSystem>();
        m_fileSystem->AddArchive(String(m_dir.Path().c_str()));
        Vandrel::g_FileSystem = m_fileSystem.get();
    }

    void TearDown() override
    {
        Vandrel::g_FileSystem = nullptr;
        m_fileSystem.reset();
        Vandrel::g_Graphics = nullptr;
        m_graphics.reset();
        D3D9TestResetAdapter();
        D3D9TestUseRecording(false);
    }

    IDirect3DDevice9* Device() const { return m_graphics->GetDevice(); }

    ScratchDir m_dir;
    std::unique_ptr<Vandrel::Graphics> m_graphics;
    std::unique_ptr<Vandrel::FileSystem> m_fileSystem;
};
