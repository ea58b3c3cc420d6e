#include "FakeEngine.h"
#include "ResourceFixture.h"

#include "models/Model.h"
#include "models/ModelData.h"
#include "graphics/Effect.h"
#include "graphics/Texture.h"
#include "scene/BspSceneManager.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    class RealModelEngine : public FakeEngine
    {
    public:
        Vandrel::IModel* CreateModel(String name, int id) override
        {
            Record("CreateModel " + name.ToStd() + " " + std::to_string(id));
            return new Vandrel::Model(name, id);
        }
    };

    class RealModels : public ResourceFixture
    {
    protected:
        void SetUp() override
        {
            if (!VANDREL_CONTENT_BUILT)
                GTEST_SKIP() << "this build does not generate the content";
            ResourceFixture::SetUp();
            Vandrel::g_FileSystem = nullptr;
            m_fileSystem = std::make_unique<Vandrel::FileSystem>();
            const std::string data = std::string(VANDREL_BIN_DIR) + "/Data";
            m_fileSystem->AddArchive(String(data.c_str()));
            m_fileSystem->AddArchive(String((data + "/data.qjv").c_str()));
            Vandrel::g_FileSystem = m_fileSystem.get();
            // The effects are plain files beside the program.
            m_oldDir = std::filesystem::current_path();
            std::filesystem::current_path(VANDREL_BIN_DIR);
            scene = std::make_unique<Vandrel::BspSceneManager>();
            engine.Install();
        }
        void TearDown() override
        {
            if (!VANDREL_CONTENT_BUILT)
                return;
            scene.reset();
            Vandrel::Cached<Vandrel::ModelData>::Clear();
            Vandrel::Cached<Vandrel::Texture>::Clear();
            Vandrel::Cached<Vandrel::Effect>::Clear();
            Vandrel::Effect::SetEffectPool(nullptr);
            Vandrel::Effect::SetStateManager(nullptr);
            std::filesystem::current_path(m_oldDir);
            ResourceFixture::TearDown();
        }
        std::filesystem::path m_oldDir;
        std::unique_ptr<Vandrel::BspSceneManager> scene;
        RealModelEngine engine;
    };
}

TEST_F(RealModels, Loads)
{
    std::unique_ptr<Vandrel::IModel> model(engine.CreateModel("mainfem", 5));
    model->SetTime(0.0);
    const Vandrel::OrientedBox* box = model->GetBoneBox("l_hand");
    EXPECT_GT(box->extents.x, 0.0f);
}
