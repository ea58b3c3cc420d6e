// Models in the level: brush models placed from the level's bounds, relinking into clusters, box
// traces through the live models, and what the scene draws of them (nearest first, lit by the
// lightmap below, brush models from the level, plain meshes by their attribute table).
#include "ModelFixture.h"

#include "graphics/AutoList.h"
#include "interface/TraceResult.h"
#include "particles/ParticleSystem.h"

#include <memory>

using namespace Vandrel;
using ModelTest::Material;
using ModelTest::QuadMesh;

namespace
{
    // The tests load a floor level, make models that enter AutoList<Model>, and then look at the
    // clusters, the trace results or the recorded device calls. The order is fixed: LoadFloor
    // first, then the models, then Relink after a move and before DrawFrame, because the scene
    // draws a mesh model only through the clusters it was last linked to.
    class ModelSceneTest : public ModelTest::ModelFixture
    {
    protected:
        void SetUp() override
        {
            ModelTest::ModelFixture::SetUp();
            WriteModel("models/statue.x", "Frame Root {\n" + QuadMesh("Body", -8, 0, 8, 40) + "}\n");
        }

        // A floor face from (-512, -512) to (512, 512), lit (0.25, 0.5, 0.75) everywhere, and a
        // second face that is brush model 1.
        void LoadFloor(SceneTest::FaceLevel level = {})
        {
            const int floor = level.AddTexInfo("base/floor");
            SceneTest::QuadFace lit{-512, -512, 512, 512, floor, 0};
            level.faces.push_back(lit);
            level.faces.push_back({600, 600, 664, 664, floor});
            // The lightmap has a sample every 16 units with both edges included: 1024 / 16 + 1 =
            // 65 along a side, 4225 in all, with three bytes for each. Fewer would leave part of
            // the floor without light data.
            const int samples = (1024 / 16 + 1) * (1024 / 16 + 1);
            for (int i = 0; i < samples; ++i)
                level.lighting.insert(level.lighting.end(), {0x40, 0x80, 0xC0});
            Load(level);
            ASSERT_TRUE(scene->IsLoaded());
        }

        // SetPosition does not touch the cluster lists, so this has to run after models are made
        // or moved for drawing to see the change.
        void Relink()
        {
            scene->GetLevel().LinkObjects(AutoList<Model>::Begin(), AutoList<Model>::End(), ParticleSystem::Begin(),
                                          ParticleSystem::End());
        }

        // Rendering sorts the list itself, so reading it after DrawFrame gives the order in which
        // the scene took the models.
        std::vector<Model*> Listed() const
        {
            std::vector<Model*> out;
            for (auto it = AutoList<Model>::Begin(); it != AutoList<Model>::End(); ++it)
                out.push_back(*it);
            return out;
        }

        // An id is ignored when it lies between the two bounds. The default range 1000 to 999 is
        // empty and ignores nobody, while 9 to 9 leaves out just the model with id 9.
        TraceResult Trace(D3DXVECTOR3 start, D3DXVECTOR3 move, unsigned ignoreFirst = 1000, unsigned ignoreLast = 999)
        {
            TraceResult result;
            const D3DXVECTOR3 extents(1, 1, 1);
            scene->GetLevel().Trace(&result, &start, &extents, &move, ignoreFirst, ignoreLast, AutoList<Model>::Begin(),
                                    AutoList<Model>::End());
            return result;
        }

        // Draws a frame looking from x = 500 down -x at the height of 40.
        std::vector<std::string> DrawFrame()
        {
            SceneTest::Camera camera(D3DXVECTOR3(500, 0, 40), D3DXVECTOR3(0, 0, 40));
            // The record is emptied first, so the returned calls belong to this one frame.
            TakeCalls();
            scene->Render(camera.projection, camera.view);
            return TakeCalls();
        }
    };

TEST_F(ModelSceneTest, BrushModelsArePlacedAtTheCentreOfTheirLevelBounds)
{
    SceneTest::FaceLevel level;
    // The bounds run from (10, 20, 30) to (50, 40, 90). The centre is (30, 30, 60) and half the
    // size is (20, 10, 30), the numbers expected below.
    level.brushModel = {{10, 20, 30}, {50, 40, 90}, {0, 0, 0}, 0, 0, 1};
    LoadFloor(level);

    Model door("*1", 5);
    EXPECT_TRUE(door.IsBrush());
    door.PlaceBrush(scene->GetLevel());
    EXPECT_EQ(door.GetBrushModel(), 1);
    EXPECT_EQ(*door.GetPosition(), D3DXVECTOR3(30, 30, 60));
    EXPECT_EQ(*door.GetCentreOffset(), D3DXVECTOR3(30, 30, 60));
    EXPECT_EQ(*door.GetExtents(), D3DXVECTOR3(20, 10, 30));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Brush geometry is already in level coordinates, so the matrix holds the position less the
    // centre offset: (30, 30, 60) - (30, 30, 60) leaves no translation.
    EXPECT_EQ(*door.GetWorldMatrix(), identity);
    EXPECT_EQ(door.GetRoot(), nullptr);
    EXPECT_EQ(Cached<ModelData>::Count(), 0u) << "no file is read for a brush model";

    // Moved by d, the brush geometry is translated by d; the facing frame leaves the matrix alone.
    door.SetPosition(D3DXVECTOR3(30, 30, 60) + D3DXVECTOR3(0, 0, 16));
    door.SetForward(D3DXVECTOR3(0, 1, 0));
    // The fourth row holds the translation: (30, 30, 76) less the centre offset (30, 30, 60) is
    // (0, 0, 16).
    EXPECT_EQ(D3DXVECTOR3(door.GetWorldMatrix()->_41, door.GetWorldMatrix()->_42, door.GetWorldMatrix()->_43),
              D3DXVECTOR3(0, 0, 16));
    EXPECT_EQ(door.GetWorldMatrix()->_11, 1.0f);
    // Frame walks and tracks do nothing without a tree.
    door.SetTime(1.0);
    door.FitExtentsToMesh();
    EXPECT_EQ(*door.GetExtents(), D3DXVECTOR3(20, 10, 30));
    // Without a tree GetBoneBox still returns a box that can be dereferenced, and the search for a
    // touching bone comes back with an empty name.
    EXPECT_EQ(door.FindBoneTouching(*door.GetBoneBox("Head")), "");
}

TEST_F(ModelSceneTest, BrushNumbersOutsideTheLevelAreRefusedWithAWarning)
{
    LoadFloor();
    // The level has models 0 and 1, so 2 is the first number outside. A star without digits counts
    // as 0, and a refused number becomes -1.
    const struct
    {
        const char* name;
        int brush;
        bool refused;
    } cases[] = {{"*", 0, false}, {"*1", 1, false}, {"*2", -1, true}, {"*99", -1, true}, {"*-1", -1, true}};
    for (const auto& c : cases)
    {
        Model model(c.name, 0);
        // The constructor has no level to compare with; the number is checked here, and a refused
        // model still counts as a brush.
        model.PlaceBrush(scene->GetLevel());
        EXPECT_TRUE(model.IsBrush()) << c.name;
        EXPECT_EQ(model.GetBrushModel(), c.brush) << c.name;
        // This compares two truths: the warning must be there for a refused name and must be
        // missing for an accepted one.
        EXPECT_EQ(Errors().find(std::string(c.name) + " is not a brush model of this level.\n") != std::string::npos, c.refused) << c.name;
        // Drawn by the level or not at all, never as a mesh.
        Relink();
        model.SetPosition(D3DXVECTOR3(100, 0, 40));
        Relink();
        // Meshes are drawn with indexed calls, so a single one would mean that a brush model went
        // down the mesh path.
        const auto calls = DrawFrame();
        EXPECT_EQ(CountPrefix(calls, "DrawIndexedPrimitive"), 0) << c.name;
    }
}

TEST_F(ModelSceneTest, RelinkingPutsEachModelInTheClustersItTouches)
{
    LoadFloor();
    Model above("statue", 0), below("statue", 1);
    above.SetPosition(D3DXVECTOR3(0, 0, 100));
    below.SetPosition(D3DXVECTOR3(0, 0, -100));
    // The cluster list ends at the first -1, so -1 in the first place means that the model is in
    // no cluster.
    EXPECT_EQ(above.GetClusters()[0], -1) << "not linked before the first step";
    Relink();
    EXPECT_EQ(above.GetClusters()[0], 0);
    EXPECT_EQ(above.GetClusters()[1], -1);
    EXPECT_EQ(below.GetClusters()[0], -1) << "inside the solid";
    // This model was linked to cluster 0 before, so relinking has to drop old entries as well as
    // add new ones.
    above.SetPosition(D3DXVECTOR3(0, 0, -200));
    Relink();
    EXPECT_EQ(above.GetClusters()[0], -1);
}

TEST_F(ModelSceneTest, ModelsBlockAndTriggerTracesByTheirCollisionType)
{
    LoadFloor();
    Model model("statue", 9);
    model.SetPosition(D3DXVECTOR3(100, 0, 100));
    const D3DXVECTOR3 start(0, 0, 100), move(200, 0, 0);

    TraceResult blocked = Trace(start, move);
    // The model's half width of 8 and the moving box's 1 are taken off the distance of 100: 91 of
    // 200 units, a fraction of 0.455.
    EXPECT_NEAR(blocked.fraction, (100.0f - 8.0f - 1.0f) / 200.0f, 0.01f);
    EXPECT_EQ(blocked.hits[0], &model);

    EXPECT_EQ(Trace(start, move, 9, 9).fraction, 1.0f) << "ignored by id";
    // Moving along y, the box stays within x from -1 to 1, while the model begins at x = 92.
    EXPECT_EQ(Trace(start, D3DXVECTOR3(0, 200, 0)).fraction, 1.0f) << "missed";

    // Type 1 reports the touch without stopping the move: the fraction stays 1 though the model is
    // listed.
    model.SetCollisionType(1);
    const TraceResult triggered = Trace(start, move);
    EXPECT_EQ(triggered.fraction, 1.0f);
    EXPECT_EQ(triggered.hits[0], &model) << "no blocker: the triggers come first";
    EXPECT_EQ(triggered.hits[1], nullptr);

    // Type 2 takes the model out of the trace, so it neither stops the move nor appears among the
    // hits.
    model.SetCollisionType(2);
    const TraceResult untested = Trace(start, move);
    EXPECT_EQ(untested.fraction, 1.0f);
    EXPECT_EQ(untested.hits[0], nullptr);
    EXPECT_EQ(untested.hits[1], nullptr);
}

TEST_F(ModelSceneTest, TheSceneDrawsModelsInViewByDepthWithTheLightBelowThem)
{
    LoadFloor();
    auto far = std::make_unique<Model>("statue", 0);
    auto middle = std::make_unique<Model>("statue", 1);
    auto nearest = std::make_unique<Model>("statue", 2);
    auto behind = std::make_unique<Model>("statue", 3);
    far->SetPosition(D3DXVECTOR3(100, 0, 40));
    middle->SetPosition(D3DXVECTOR3(200, 0, 40));
    nearest->SetPosition(D3DXVECTOR3(300, 0, 40));
    behind->SetPosition(D3DXVECTOR3(700, 0, 40));
    Relink();

    // With the camera at x = 500, view-space z is x - 500: -400, -300 and -200 for the three in
    // front and +200 for the one behind.
    const auto calls = DrawFrame();
    // Ordered by view-space z, smallest first: the right-handed camera looks down its -z.
    EXPECT_EQ(Listed(), (std::vector<Model*>{far.get(), middle.get(), nearest.get(), behind.get()}));
    EXPECT_EQ(CountPrefix(calls, "DrawIndexedPrimitive"), 3) << "the one behind the camera is not drawn";

    // The effect keeps the last values it was given, so the light is read back after the frame.
    // All the drawn models stand over the same evenly lit floor, so it does not matter which came
    // last.
    ID3DXEffect* effect = scene->GetEffect();
    D3DXVECTOR4 light;
    ASSERT_EQ(effect->GetVector(effect->GetParameterBySemantic(nullptr, "DIFFUSE"), &light), D3D_OK);
    EXPECT_NEAR(light.x, 0x40 / 255.0f, 1e-3f);
    EXPECT_NEAR(light.y, 0x80 / 255.0f, 1e-3f);
    EXPECT_NEAR(light.z, 0xC0 / 255.0f, 1e-3f);

    // Out of every visible cluster (inside the floor) a model in view is not drawn either.
    far->SetPosition(D3DXVECTOR3(100, 0, -300));
    // At z = -300 the model is inside the solid, so linking leaves it without a cluster even
    // though the camera still faces it.
    Relink();
    EXPECT_EQ(CountPrefix(DrawFrame(), "DrawIndexedPrimitive"), 2);
}

TEST_F(ModelSceneTest, BrushModelsAreDrawnFromTheLevelAndBoxesOnlyWithDrawBBox)
{
    LoadFloor();
    // The bracket in the prefix keeps DrawPrimitiveUP calls out of this count.
    const int without = CountPrefix(DrawFrame(), "DrawPrimitive(");
    Model door("*1", 0);
    door.PlaceBrush(scene->GetLevel());
    Relink();
    const auto calls = DrawFrame();
    EXPECT_EQ(CountPrefix(calls, "DrawPrimitive("), without + 1) << "the brush model's one face";
    // Other parts of the frame may use the same call, so the boxes are counted as a difference
    // from this number.
    const int boxesOff = CountPrefix(calls, "DrawPrimitiveUP");

    Model statue("statue", 1);
    statue.SetPosition(D3DXVECTOR3(100, 0, 40));
    Relink();
    scene->SetDrawBBox(true);
    const int boxesOn = CountPrefix(DrawFrame(), "DrawPrimitiveUP");
    EXPECT_EQ(boxesOn, boxesOff + 2) << "one box for each model, none for bones without boxes";
}

TEST_F(ModelSceneTest, APlainMeshDrawsEachAttributeWithItsOwnMaps)
{
    LoadFloor();
    m_dir.Write("models/skin.bmp", SceneTest::Picture(8, 8, 0x808080));
    // Three materials; the middle one has no faces.
    const std::string materials = "MeshMaterialList { 3; 2; 0,2;; " + Material() + " " + Material() + " " +
                                  Material("skin.bmp") + " }";
    WriteModel("models/gap.x", "Frame Root {\n" + QuadMesh("Gap", -8, 0, 8, 40, materials) + "}\n");
    Model model("gap", 0);
    model.SetPosition(D3DXVECTOR3(100, 0, 40));
    Relink();
    // Only draws and changes of texture stage 0 are kept. The entry just before a draw is then the
    // last texture set for it, if one was set since the previous draw.
    std::vector<std::string> draws;
    for (const std::string& call : DrawFrame())
        if (call.rfind("DrawIndexedPrimitive", 0) == 0 || call.rfind("SetTexture(0,", 0) == 0)
            draws.push_back(call);
    std::vector<std::string> meshDraws;
    for (size_t i = 0; i < draws.size(); ++i)
        if (draws[i].rfind("DrawIndexedPrimitive", 0) == 0)
        {
            const std::string texture = i > 0 ? draws[i - 1] : "";
            // The text is cut at the second comma, which drops the primitive type and the base
            // vertex. What remains ends with the start index and the number of triangles.
            meshDraws.push_back(texture + " " + draws[i].substr(draws[i].find(',', draws[i].find(',') + 1)));
        }
    // Three materials give two draws, because the one without faces has nothing to draw.
    ASSERT_EQ(meshDraws.size(), 2u);
    EXPECT_NE(meshDraws[0].find("SetTexture(0, null)"), std::string::npos) << meshDraws[0];
    EXPECT_NE(meshDraws[1].find("SetTexture(0, object)"), std::string::npos) << meshDraws[1];
    // The end of the call reads start index, then triangle count. The first face starts at index
    // 0, the second at 3, since a triangle takes three indices.
    EXPECT_NE(meshDraws[0].find(", 0, 1)"), std::string::npos) << "the first face: " << meshDraws[0];
    EXPECT_NE(meshDraws[1].find(", 3, 1)"), std::string::npos) << "the second face: " << meshDraws[1];
}
}  // namespace
