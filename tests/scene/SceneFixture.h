// The scene manager on the recording device over a scratch folder that holds the pictures, the
// level under test and, as the working directory, the installed "face" effect; and a builder of
// small levels whose faces are quads in the plane z = 0 (texture axes along x and y, so a
// vertex's texture coordinates in texels are its x and y).
#pragma once

#include "BmpWriter.h"
#include "BspWriter.h"
#include "ResourceFixture.h"

#include "graphics/Effect.h"
#include "graphics/Texture.h"
#include "scene/BspSceneManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace SceneTest
{
    struct QuadFace
    {
        float x0, y0, x1, y1;
        int texInfo = 0;
        int32_t lightOffset = -1;
        uint8_t styles[4] = {0, 255, 255, 255};
    };

    // One node on the plane z = 0: above it an empty leaf (cluster 0) holding every face, below
    // it a solid leaf (cluster -1). Model 0 is the world, model 1 a brush model of the last face.
    struct FaceLevel
    {
        std::string entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        std::vector<TestBsp::TexInfo> texInfos;
        std::vector<QuadFace> faces;
        std::vector<uint8_t> lighting;
        bool withVisibility = false;
        // The bounds the level gives brush model 1.
        TestBsp::Model brushModel{{-4096, -4096, -4096}, {4096, 4096, 4096}, {0, 0, 0}, 0, 0, 1};

        int AddTexInfo(const std::string& texture, int32_t flags = 0)
        {
            TestBsp::TexInfo t{{1, 0, 0, 0}, {0, 1, 0, 0}, flags, 0, texture, -1};
            texInfos.push_back(t);
            return int(texInfos.size()) - 1;
        }

        std::vector<uint8_t> Bytes() const
        {
            TestBsp::Writer w;
            w.entities = entities;
            w.planes.push_back({{0, 0, 1}, 0, 2});
            w.texInfos = texInfos;
            w.lighting = lighting;
            for (const QuadFace& q : faces)
            {
                TestBsp::Face f{0, 0, int32_t(w.surfEdges.size()), 4, int16_t(q.texInfo), {}, q.lightOffset};
                std::copy(q.styles, q.styles + 4, f.styles);
                const TestBsp::Vec3 corners[4] = {{q.x0, q.y0, 0}, {q.x0, q.y1, 0}, {q.x1, q.y1, 0}, {q.x1, q.y0, 0}};
                for (const TestBsp::Vec3& c : corners)
                {
                    const uint16_t v = uint16_t(w.vertices.size());
                    w.vertices.push_back(c);
                    w.edges.push_back({v, v});
                    w.surfEdges.push_back(int32_t(w.edges.size()) - 1);
                }
                w.faces.push_back(f);
            }
            const uint16_t n = uint16_t(faces.size());
            w.nodes.push_back({0, {-2, -1}, {-4096, -4096, -4096}, {4096, 4096, 4096}, 0, n});
            w.leaves.push_back({1, -1, 0, {-4096, -4096, -4096}, {4096, 4096, 0}, 0, 0, 0, 0});
            w.leaves.push_back({0, 0, 0, {-4096, -4096, 0}, {4096, 4096, 4096}, 0, n, 0, 0});
            for (uint16_t i = 0; i < n; ++i)
                w.leafFaces.push_back(i);
            w.models.push_back({{-4096, -4096, -4096}, {4096, 4096, 4096}, {0, 0, 0}, 0, 0, n});
            if (n > 0)
            {
                TestBsp::Model brush = brushModel;
                brush.firstFace = n - 1;
                brush.numFaces = 1;
                w.models.push_back(brush);
            }
            if (withVisibility)
                w.visibility = TestBsp::CodeVisibility({{true}}, {{true}});
            return w.Write();
        }
    };

    inline std::string Picture(int width, int height, uint32_t colour)
    {
        const auto bmp = TestSupport::MakeBmp(width, height, [colour](int, int) { return colour; });
        return std::string(bmp.begin(), bmp.end());
    }

    class SceneFixture : public ResourceFixture
    {
    protected:
        void SetUp() override
        {
            ResourceFixture::SetUp();
            m_oldErr = std::cerr.rdbuf(m_err.rdbuf());
            m_oldDir = std::filesystem::current_path();
            std::ifstream effect(std::string(VANDREL_SOURCE_DIR) + "/content/shaders/face.fx", std::ios::binary);
            std::ostringstream text;
            text << effect.rdbuf();
            ASSERT_FALSE(text.str().empty());
            m_dir.Write("data/shaders/face.fx", text.str());
            std::filesystem::current_path(m_dir.Path());
            m_dir.Write("textures/default.bmp", Picture(8, 8, 0x808080));
            m_dir.Write("textures/base/wall.bmp", Picture(64, 32, 0xC04020));
            m_dir.Write("textures/base/wall_local.bmp", Picture(64, 32, 0x808080));
            m_dir.Write("textures/base/floor.bmp", Picture(32, 32, 0x406080));
            Mount();
            scene = std::make_unique<Vandrel::BspSceneManager>();
        }

        void TearDown() override
        {
            scene.reset();
            Vandrel::Cached<Vandrel::Texture>::Clear();
            Vandrel::Cached<Vandrel::Effect>::Clear();
            Vandrel::Effect::SetEffectPool(nullptr);
            Vandrel::Effect::SetStateManager(nullptr);
            std::filesystem::current_path(m_oldDir);
            std::cerr.rdbuf(m_oldErr);
            ResourceFixture::TearDown();
        }

        void Load(const FaceLevel& level, const char* name = "test")
        {
            const auto bytes = level.Bytes();
            Write(std::string("maps/") + name + ".bsp", std::string(bytes.begin(), bytes.end()));
            scene->LoadLevel(name);
        }

        // The vertices the load wrote, read back from the vertex buffer.
        std::vector<Vandrel::FaceVertex> Vertices() const
        {
            IDirect3DVertexBuffer9* vb = scene->GetVertexBuffer();
            D3DVERTEXBUFFER_DESC desc;
            vb->GetDesc(&desc);
            std::vector<Vandrel::FaceVertex> out(desc.Size / sizeof(Vandrel::FaceVertex));
            void* data = nullptr;
            if (SUCCEEDED(vb->Lock(0, 0, &data, D3DLOCK_READONLY)))
            {
                std::memcpy(out.data(), data, out.size() * sizeof(Vandrel::FaceVertex));
                vb->Unlock();
            }
            return out;
        }

        // Texel (x, y) of level 0 of a texture as 0xAARRGGBB.
        static uint32_t Texel(IDirect3DTexture9* texture, int x, int y)
        {
            D3DLOCKED_RECT locked;
            uint32_t value = 0;
            if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
            {
                std::memcpy(&value, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
                texture->UnlockRect(0);
            }
            return value;
        }

        // The calls the device saw since the last Calls or Clear.
        std::vector<std::string> TakeCalls()
        {
            std::vector<std::string> calls = D3D9TestCalls(Device());
            D3D9TestClearCalls(Device());
            return calls;
        }

        static int CountPrefix(const std::vector<std::string>& calls, const std::string& prefix)
        {
            return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
        }

        std::string Errors() const { return m_err.str(); }
        void ClearErrors() { m_err.str(""); }

        std::unique_ptr<Vandrel::BspSceneManager> scene;

    private:
        std::ostringstream m_err;
        std::streambuf* m_oldErr = nullptr;
        std::filesystem::path m_oldDir;
    };

    // A view from eye towards at, z up, with a 90 degree right-handed projection.
    struct Camera
    {
        D3DXMATRIX view, projection;
        Camera(D3DXVECTOR3 eye, D3DXVECTOR3 at, D3DXVECTOR3 up = D3DXVECTOR3(0, 0, 1))
        {
            D3DXMatrixLookAtRH(&view, &eye, &at, &up);
            D3DXMatrixPerspectiveFovRH(&projection, 1.5707964f, 1.0f, 4.0f, 6000.0f);
        }
    };
}
