// The demo levels as the build made them, loaded from the program's Data folder with the effect
// installed beside the program: a room in view is collected and drawn, a room that the
// visibility sets hide is not.
#include "ResourceFixture.h"

#include "graphics/Effect.h"
#include "graphics/Texture.h"
#include "scene/BspSceneManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace Vandrel;

namespace
{
    class DemoLevel : public ResourceFixture
    {
    protected:
        void SetUp() override
        {
            if (!VANDREL_CONTENT_BUILT)
                GTEST_SKIP() << "this build makes no demo content";
            ResourceFixture::SetUp();
            m_oldErr = std::cerr.rdbuf(m_err.rdbuf());
            m_oldDir = std::filesystem::current_path();
            std::filesystem::current_path(VANDREL_BIN_DIR);
            g_FileSystem = nullptr;
            m_fileSystem = std::make_unique<FileSystem>();
            m_fileSystem->AddArchive("Data");
            m_fileSystem->AddArchive("Data/data.qjv");
            g_FileSystem = m_fileSystem.get();
            scene = std::make_unique<BspSceneManager>();
        }

        void TearDown() override
        {
            if (!VANDREL_CONTENT_BUILT)
                return;
            scene.reset();
            Cached<Texture>::Clear();
            Cached<Effect>::Clear();
            Effect::SetEffectPool(nullptr);
            Effect::SetStateManager(nullptr);
            std::filesystem::current_path(m_oldDir);
            std::cerr.rdbuf(m_oldErr);
            ResourceFixture::TearDown();
        }

        // The middle of a face's corners.
        D3DXVECTOR3 Centre(const BspFace* face) const
        {
            const BspLevel& level = scene->GetLevel();
            D3DXVECTOR3 sum(0, 0, 0);
            for (int i = face->firstEdge; i < face->firstEdge + face->numEdges; ++i)
            {
                const int32_t e = level.GetSurfEdges()[i];
                const BspVertex& v = level.GetVertices()[e >= 0 ? level.GetEdges()[e].v[0] : level.GetEdges()[-e].v[1]];
                sum += D3DXVECTOR3(v.x, v.y, v.z);
            }
            return sum / float(face->numEdges);
        }

        // How many of the frame's opaque faces lie in the box.
        int FacesIn(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi) const
        {
            int n = 0;
            for (int i = 0; i < scene->GetOpaqueFaceCount(); ++i)
            {
                const D3DXVECTOR3 c = Centre(scene->GetOpaqueFace(i));
                n += c.x >= lo.x && c.y >= lo.y && c.z >= lo.z && c.x <= hi.x && c.y <= hi.y && c.z <= hi.z;
            }
            return n;
        }

        void View(const D3DXVECTOR3& eye, const D3DXVECTOR3& at)
        {
            D3DXMATRIX view, projection;
            const D3DXVECTOR3 up(0, 0, 1);
            D3DXMatrixLookAtRH(&view, &eye, &at, &up);
            D3DXMatrixPerspectiveFovRH(&projection, 1.0471976f, 4.0f / 3.0f, 4.0f, 6000.0f);
            scene->Render(projection, view);
        }

        std::unique_ptr<BspSceneManager> scene;

    private:
        std::ostringstream m_err;
        std::streambuf* m_oldErr = nullptr;
        std::filesystem::path m_oldDir;
    };

TEST_F(DemoLevel, StartRoomIsDrawnAndTheHiddenTowerIsNot)
{
    scene->LoadLevel("technologymap");
    ASSERT_TRUE(scene->IsLoaded());
    const D3DXVECTOR3 startLo(0, 0, 0), startHi(640, 640, 400);
    // The top of the tower in the north, which no cluster of the start room sees.
    const D3DXVECTOR3 towerLo(0, 2300, 0), towerHi(2000, 3200, 1200);

    // In the start room looking at its far wall, the sky above it.
    View({200, 320, 64}, {640, 320, 200});
    EXPECT_GT(FacesIn(startLo, startHi), 3);
    EXPECT_EQ(FacesIn(towerLo, towerHi), 0);
    EXPECT_TRUE(scene->IsSkyVisible());
    EXPECT_EQ(scene->GetFacesDrawn(), scene->GetOpaqueFaceCount() + scene->GetTranslucentFaceCount());

    // From the tower the tower is drawn, and the start room is not.
    View({640, 2560, 700}, {640, 2780, 700});
    EXPECT_GT(FacesIn(towerLo, towerHi), 3);
    EXPECT_EQ(FacesIn(startLo, startHi), 0);
}

TEST_F(DemoLevel, EveryDemoLevelLoadsWithLightmapsAndBoxes)
{
    for (const char* name : {"newmap", "tutorial", "technologymap"})
    {
        scene->LoadLevel(name);
        ASSERT_TRUE(scene->IsLoaded()) << name;
        int lit = 0;
        for (int f = 0; f < scene->GetLightmapCount(); ++f)
            lit += scene->GetLightmap(f) != nullptr;
        EXPECT_GT(lit, scene->GetLightmapCount() / 2) << name;
        EXPECT_EQ(scene->GetNodeBoxCount(), scene->GetLevel().GetNodeCount()) << name;
    }
}
}  // namespace
