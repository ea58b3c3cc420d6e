// Loading model files: names, the default model, bone boxes, the mesh checks and the shared
// textures of the materials.
#include "ModelFixture.h"

#include "core/Exceptions.h"
#include "graphics/Texture.h"
#include "models/MeshContainer.h"

using namespace Vandrel;
using ModelTest::Material;
using ModelTest::QuadMesh;

namespace
{
    // These tests write small .x files with WriteModel, ask the ModelData cache for them through
    // Data, and check the frame tree, the mesh containers, the collected error text or the
    // exception that comes back. The fixture adds nothing to ModelFixture but its own name for the
    // test group. The base TearDown clears the ModelData cache, so a test starts without models
    // loaded by the one before it.
    class ModelDataTest : public ModelTest::ModelFixture
    {
    };

    // The template stands once at the top because a data object can only be parsed after its
    // template is declared. Boxes(2) then adds Bone0 and Bone1, both from (-1, -2, -3) to (1, 2,
    // 3).
    std::string Boxes(int count, const std::string& prefix = "Bone")
    {
        std::string text = XFixtures::kBoneBoxTemplate;
        for (int i = 0; i < count; ++i)
            text += "BoneBox " + prefix + std::to_string(i) + " { 7; -1.0;-2.0;-3.0;; 1.0;2.0;3.0;; }\n";
        return text;
    }

    // The frames nest, so Chain(2) is Root > Bip01_Bone0 > Bip01_Bone1. The number ends the name,
    // which keeps the match by name ending unique: "Bone1" is not the end of "Bip01_Bone11".
    std::string Chain(int count)
    {
        std::string text = "Frame Root {\n";
        for (int i = 0; i < count; ++i)
            text += "Frame Bip01_Bone" + std::to_string(i) + " {\n";
        // One brace closes each bone and the last one closes Root; with a brace too few or too
        // many the text would not parse.
        text += std::string(size_t(count), '}') + "\n}\n";
        return text;
    }

TEST_F(ModelDataTest, NamesWithoutExtensionGoToTheModelsFolder)
{
    // Both files are called hero.x, and only the name of the root frame tells which of them was
    // read.
    WriteModel("models/hero.x", "Frame FromModels { }");
    WriteModel("other/hero.x", "Frame FromOther { }");
    // A bare name gets the folder and the extension added, while a name that has its extension is
    // taken as a path from the mounted folder.
    const struct
    {
        const char* name;
        const char* root;
    } cases[] = {{"hero", "FromModels"}, {"models/hero.x", "FromModels"}, {"other/hero.x", "FromOther"}};
    for (const auto& c : cases)
    {
        ModelData* data = Data(c.name);
        ASSERT_NE(data->GetRoot(), nullptr) << c.name;
        EXPECT_EQ(data->GetRoot()->GetName(), c.root) << c.name;
    }
    // A name that was not found would have left a message here, so the empty text shows that no
    // case missed its file.
    EXPECT_EQ(Errors(), "");
}

TEST_F(ModelDataTest, AMissingFileFallsBackToTheDefaultModel)
{
    // The fallback looks for this very path, so the file has to exist for the load of an unknown
    // name to succeed.
    WriteModel("models/dawn.x", "Frame Dawn { }");
    ModelData* data = Data("nobody");
    ASSERT_NE(data->GetRoot(), nullptr);
    EXPECT_EQ(data->GetRoot()->GetName(), "Dawn");
    // The message names the completed path, not the "nobody" that was asked for. The load itself
    // goes on with the default model.
    EXPECT_NE(Errors().find("models/nobody.x model not found.\n"), std::string::npos) << Errors();
}

TEST_F(ModelDataTest, AMissingDefaultModelFailsAndCachesNothing)
{
    // Two parts of the exception's text are checked, which EXPECT_THROW could not do. No model
    // file is written in this test, so the name and the fallback both miss.
    try
    {
        Data("nobody");
        FAIL() << "no exception";
    }
    catch (const Exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("models/dawn.x default model not found."), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Expression 'fileIdx != -1' failed"), std::string::npos) << e.what();
    }
    // A failed load must not leave its entry behind, or a later request for the name would find a
    // model without content.
    EXPECT_EQ(Cached<ModelData>::Count(), 0u);
}

TEST_F(ModelDataTest, TwentyBoneBoxesLoadAndATwentyFirstFailsTheLoad)
{
    // Both counts run in one test on purpose: the model with 20 boxes is still cached when the one
    // with 21 fails.
    for (int count : {20, 21})
    {
        const std::string name = "models/boxes" + std::to_string(count) + ".x";
        // Chain supplies a bone for every box, so the number of boxes alone decides between
        // success and failure.
        WriteModel(name, Boxes(count) + Chain(count));
        if (count == 20)
        {
            ModelData* data = Data(name.c_str());
            for (int i = 0; i < count; ++i)
            {
                // Find goes by the end of the name, so "Bone7" reaches the frame Bip01_Bone7.
                Frame* bone = data->GetRoot()->Find(("Bone" + std::to_string(i)).c_str());
                ASSERT_NE(bone, nullptr) << i;
                EXPECT_TRUE(bone->HasBox()) << i;
            }
            // "Root" ends with none of the names Bone0 to Bone19, so it must stay without a box.
            EXPECT_FALSE(data->GetRoot()->HasBox());
        }
        else
        {
            EXPECT_THROW(Data(name.c_str()), DirectXException);
            // The one entry left is the model with 20 boxes from the first pass; the failed load
            // added none.
            EXPECT_EQ(Cached<ModelData>::Count(), 1u);
        }
    }
}

TEST_F(ModelDataTest, ABoneBoxShorterThanItsRecordFailsTheLoad)
{
    // This record has a number and a single vector, 4 + 12 = 16 bytes, where the boxes of the
    // other tests carry two corners and take 28. Reading the second corner would run past the end
    // of the data.
    WriteModel("models/short.x", std::string("template ShortBox {\n <8BB1B2DB-493D-4606-BDA8-1D376A4C5457>\n DWORD id;\n"
                                             " Vector min;\n}\nShortBox Root { 1; 0.0;0.0;0.0;; }\nFrame Root { }\n"));
    EXPECT_THROW(Data("short"), DirectXException);
}

TEST_F(ModelDataTest, BoneBoxesGoToTheFirstFrameWhoseNameEndsWithTheirs)
{
    // Head fits two frames, the box without a name fits all of them and Tail fits none. The outer
    // head frame is in capitals, so the match has to ignore case.
    WriteModel("models/boxed.x", std::string(XFixtures::kBoneBoxTemplate) + R"(
BoneBox Head { 0; -1.0;-1.0;-1.0;; 3.0;1.0;1.0;; }
BoneBox { 0; -5.0;-5.0;-5.0;; 5.0;5.0;5.0;; }
BoneBox Tail { 0; 0.0;0.0;0.0;; 2.0;2.0;2.0;; }
Frame Root {
  Frame BIP01_HEAD { Frame Bip01_Head { } }
  Frame Spine { }
}
)");
    Frame* root = Data("boxed")->GetRoot();
    // With the identity as the parent matrix the updated boxes keep the numbers of the file.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    root->UpdateMatrices(&identity);

    Frame* head = root->GetFirstChild();
    ASSERT_EQ(head->GetName(), "BIP01_HEAD");
    EXPECT_TRUE(head->HasBox());
    // The file stores two corners and the frame keeps centre and half size: x from -1 to 3 gives
    // centre 1 and extent 2, y and z from -1 to 1 give 0 and 1.
    EXPECT_EQ(head->GetBox()->centre, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(head->GetBox()->extents, D3DXVECTOR3(2, 1, 1));
    EXPECT_FALSE(head->GetFirstChild()->HasBox()) << "only the first match takes the box";
    // The empty name matches every frame, so the root takes that box.
    EXPECT_TRUE(root->HasBox());
    EXPECT_EQ(root->GetBox()->extents, D3DXVECTOR3(5, 5, 5));
    // The sibling is Spine. The empty name would fit it too, but that box already went to the
    // root.
    EXPECT_FALSE(head->GetSibling()->HasBox());
    EXPECT_EQ(Errors(), "") << "a box whose bone is missing is dropped silently";
}

TEST_F(ModelDataTest, AMeshWithoutNormalsFailsTheLoadWithTheCheckText)
{
    // The last argument leaves the MeshNormals block out, so the vertex format lacks the normal
    // flag that the load checks.
    WriteModel("models/flat.x", "Frame Root {\n" + QuadMesh("Flat", 0, 0, 1, 1, "", false) + "}\n");
    EXPECT_THROW(Data("flat"), DirectXException);
    EXPECT_NE(Errors().find("Expression 'mesh->GetFVF() & D3DFVF_NORMAL' failed"), std::string::npos) << Errors();
}

TEST_F(ModelDataTest, TwoMaterialsOnOneTextureShareItAndItsNormalMapIsMadeOnce)
{
    // The height map belonging to a picture is found by adding "_local" to its name; no material
    // mentions it.
    m_dir.Write("models/skin.bmp", SceneTest::Picture(8, 8, 0x3050A0));
    m_dir.Write("models/skin_local.bmp", SceneTest::Picture(8, 8, 0x000000));
    // The list reads: two materials, two faces, face 0 with material 0 and face 1 with material 1.
    // Both materials are therefore in use, though they name one file.
    const std::string materials = "MeshMaterialList { 2; 2; 0,1;; " + Material("skin.bmp") + " " + Material("skin.bmp") + " }";
    WriteModel("models/twins.x", "Frame Root {\n" + QuadMesh("Twins", 0, 0, 1, 1, materials) + "}\n");
    // Textures cached before the load are subtracted, so the check does not depend on what the
    // fixture has fetched.
    const size_t texturesBefore = Cached<Texture>::Count();

    MeshContainer* mesh = Data("twins")->GetRoot()->GetMeshContainer();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Cached<Texture>::Count(), texturesBefore + 2) << "one colour map and one height map";
    Texture* heights = Cached<Texture>::Get("models/skin_local.bmp", false);
    // The load made the normal map: asking for it makes no texture.
    TakeCalls();
    ASSERT_NE(heights->GetNormalMap(), nullptr);
    EXPECT_EQ(CountPrefix(TakeCalls(), "CreateTexture"), 0);
    EXPECT_EQ(mesh->GetColourMap(0), mesh->GetColourMap(1));
    EXPECT_EQ(mesh->GetNormalMap(0), mesh->GetNormalMap(1));
    EXPECT_EQ(mesh->GetNormalMap(0), heights->GetNormalMap());
    EXPECT_EQ(mesh->GetColourMap(0), Cached<Texture>::Get("models/skin.bmp", false)->GetTexture());
    // A flat height map gives the normal straight out of the surface: (0.5, 0.5, 1) in colour.
    const uint32_t normal = SceneTest::SceneFixture::Texel(heights->GetNormalMap(), 3, 3);
    // A component n is stored as (n + 1) / 2 * 255, so 0 becomes 127.5 and may round either way,
    // while 1 becomes exactly 255. Red sits in bits 16 to 23 and blue in the lowest byte.
    EXPECT_NEAR(int((normal >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(int((normal >> 8) & 0xFF), 128, 2);
    EXPECT_EQ(int(normal & 0xFF), 255);
}

TEST_F(ModelDataTest, AMeshWithoutMaterialsHasOneDefaultMaterialWithoutMaps)
{
    WriteModel("models/bare.x", "Frame Root {\n" + QuadMesh("Bare", 0, 0, 1, 1) + "}\n");
    MeshContainer* mesh = Data("bare")->GetRoot()->GetMeshContainer();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->NumMaterials, 1u);
    EXPECT_EQ(mesh->pMaterials[0].MatD3D.Diffuse.r, 0.8f);
    EXPECT_EQ(mesh->pMaterials[0].pTextureFilename, nullptr);
    EXPECT_EQ(mesh->GetColourMap(0), nullptr);
    EXPECT_EQ(mesh->GetNormalMap(0), nullptr);
    EXPECT_EQ(mesh->GetNumGroups(), 1u);
    EXPECT_FALSE(mesh->IsSkinned());
    EXPECT_EQ(mesh->GetEffect(), Cached<Effect>::Get("mesh", true)->GetEffect());
    // Position, normal and texture coordinates from the file take 12 + 12 + 8 = 32 bytes, so the
    // load has widened the vertex by 12.
    EXPECT_EQ(mesh->GetRestMesh()->GetNumBytesPerVertex(), 44u);
}

TEST_F(ModelDataTest, SkinnedMeshesGetAPaletteOfAtMostTwentySixBones)
{
    // One case lies below the limit of 26 and one above: 10 bones keep a palette of 10, 40 are cut
    // to 26.
    const struct
    {
        int bones;
        DWORD palette;
    } cases[] = {{10, 10}, {40, 26}};
    for (const auto& c : cases)
    {
        const std::string name = "models/strip" + std::to_string(c.bones) + ".x";
        WriteModel(name, XFixtures::SkinnedStrip(c.bones));
        MeshContainer* mesh = nullptr;
        // The mesh need not hang on the root, so the walk goes down the first children until it
        // meets one.
        for (Frame* f = Data(name.c_str())->GetRoot(); f && !mesh; f = f->GetFirstChild())
            mesh = f->GetMeshContainer();
        ASSERT_NE(mesh, nullptr) << c.bones;
        EXPECT_TRUE(mesh->IsSkinned());
        EXPECT_EQ(mesh->GetPaletteSize(), c.palette) << c.bones;
        EXPECT_EQ(mesh->GetMaxInfluences(), 2u) << c.bones;
        // This is division rounded up: (10 + 25) / 26 = 1 and (40 + 25) / 26 = 2. It is a lower
        // bound only, because triangles that share bones may force more groups.
        EXPECT_GE(mesh->GetNumGroups(), DWORD((c.bones + 25) / 26)) << c.bones;
        EXPECT_EQ(mesh->GetEffect(), Cached<Effect>::Get("skinnedmesh", true)->GetEffect());
        D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(mesh->GetDrawnMesh()->GetDeclaration(declaration), D3D_OK);
        int indices = 0;
        // The declaration ends with an element whose stream is 0xFF, which is not a real element
        // and must not be counted.
        for (const D3DVERTEXELEMENT9* e = declaration; e->Stream != 0xFF; ++e)
            if (e->Usage == D3DDECLUSAGE_BLENDINDICES)
            {
                EXPECT_EQ(e->Type, D3DDECLTYPE_D3DCOLOR);
                ++indices;
            }
        EXPECT_EQ(indices, 1);
    }
}

TEST_F(ModelDataTest, APictureDrawnAsItIsKeepsItWhenAnotherModelMakesItsNormalMap)
{
    m_dir.Write("models/rock.bmp", SceneTest::Picture(8, 8, 0x3050A0));
    m_dir.Write("models/rock_local.bmp", SceneTest::Picture(8, 8, 0x404040));
    // The first model draws the height map itself as its colour; the second names the picture
    // whose height map it is.
    const auto painted = [](const char* texture) {
        // The list gives one material to both faces, so index 0 is the only one the checks need.
        return "Frame Root {\n" + QuadMesh("Body", 0, 0, 1, 1, "MeshMaterialList { 1; 2; 0,0;; " + Material(texture) + " }") +
               "}\n";
    };
    WriteModel("models/heights.x", painted("rock_local.bmp"));
    WriteModel("models/rock.x", painted("rock.bmp"));
    // The order matters: the height map enters the cache as a plain picture first, and only the
    // second load asks the same Texture for its normal map.
    MeshContainer* first = Data("heights")->GetRoot()->GetMeshContainer();
    MeshContainer* second = Data("rock")->GetRoot()->GetMeshContainer();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    Texture* heights = Cached<Texture>::Get("models/rock_local.bmp", false);
    EXPECT_EQ(first->GetColourMap(0), heights->GetTexture()) << "the picture as it is";
    EXPECT_EQ(second->GetNormalMap(0), heights->GetNormalMap());
    EXPECT_NE(first->GetColourMap(0), second->GetNormalMap(0));
    // The mask drops the alpha byte, so only the colour is compared with the picture as written.
    EXPECT_EQ(SceneTest::SceneFixture::Texel(first->GetColourMap(0), 3, 3) & 0xFFFFFF, 0x404040u);
    const uint32_t normal = SceneTest::SceneFixture::Texel(second->GetNormalMap(0), 3, 3);
    EXPECT_NEAR(int((normal >> 16) & 0xFF), 128, 2);
    EXPECT_EQ(int(normal & 0xFF), 255);

    // The meshes hold their maps: with the cache emptied they still read.
    Cached<Texture>::Clear();
    EXPECT_EQ(SceneTest::SceneFixture::Texel(first->GetColourMap(0), 3, 3) & 0xFFFFFF, 0x404040u);
    EXPECT_EQ(SceneTest::SceneFixture::Texel(second->GetColourMap(0), 3, 3) & 0xFFFFFF, 0x3050A0u);
    EXPECT_EQ(int(SceneTest::SceneFixture::Texel(second->GetNormalMap(0), 3, 3) & 0xFF), 255);
}

TEST_F(ModelDataTest, LongChainsOfSiblingFramesLoadAndMakeInstances)
{
    // A walk that called itself once for each sibling would go 200000 calls deep and could exhaust
    // the stack, so loading, cloning, updating and drawing all have to step along siblings in a
    // loop.
    constexpr int kFrames = 200000;
    WriteModel("models/tip.x", "Frame Tip {}\n");
    // As children of one frame and as top-level frames.
    for (const bool topLevel : {false, true})
    {
        std::string text = topLevel ? "" : "Frame Root {\n";
        for (int i = 0; i < kFrames; ++i)
            text += "Frame F" + std::to_string(i) + " {}\n";
        text += topLevel ? "" : "}\n";
        // The chain under one frame is animated: its last frame moves 6 along x in 0.5 s.
        const std::string lastName = "F" + std::to_string(kFrames - 1);
        // Both keys are positions, at ticks 0 and 2400; with 4800 ticks to the second the later
        // one is at 0.5 s.
        if (!topLevel)
            text += "AnimationSet slide {\n Animation { { " + lastName +
                    " } AnimationKey { 2; 2; 0; 3; 0,0,0;;, 2400; 3; 6,0,0;;; } }\n}\n";
        const std::string name = topLevel ? "models/wide.x" : "models/long.x";
        WriteModel(name, text);

        ModelData* data = Data(name.c_str());
        ASSERT_NE(data->GetRoot(), nullptr);
        int count = 0;
        Frame* last = nullptr;
        // Top-level frames are chained as siblings starting with the root itself; in the other
        // file the chain starts at the root's first child.
        for (Frame* f = topLevel ? data->GetRoot() : data->GetRoot()->GetFirstChild(); f; f = f->GetSibling())
            ++count, last = f;
        EXPECT_EQ(count, kFrames) << name;
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->GetName(), "F" + std::to_string(kFrames - 1)) << "in file order";

        EXPECT_EQ(data->GetAnimController() != nullptr, !topLevel) << name;

        {
            // The instances live in a block of their own, so they are gone before the cache is
            // cleared at the end of the pass.
            Model model(name.c_str(), 0);
            model.SetPosition(D3DXVECTOR3(5, 0, 32));
            model.SetTime(0.0);
            // No frame has a transform of its own, so at rest the last one stands exactly where
            // the first one does.
            EXPECT_EQ(*model.GetBonePosition(lastName.c_str()), *model.GetBonePosition("F0")) << name;
            // Hung under the last frame, another model follows it.
            Model tip("tip", 1);
            model.AttachModel(lastName.c_str(), &tip);
            model.SetPosition(D3DXVECTOR3(5, 7, 32));
            model.SetTime(0.0);
            EXPECT_EQ(*tip.GetBonePosition("Tip"), *model.GetBonePosition(lastName.c_str())) << name;
            // tip was made after model and is destroyed before it, so it has to leave the tree
            // while both still exist.
            model.DetachModel(&tip);
            if (!topLevel)
            {
                model.SetTrackAnimation(0, "slide");
                model.SetTrackWeight(0, 1.0f);
                model.SetTrackSpeed(0, 1.0f);
                model.SetTrackEnable(0, true);
                // A quarter second is half of the 0.5 s slide, so 3 of the 6 units are covered.
                model.SetTime(0.25);
                // Half way; facing +x, the model's +x is the world's +y.
                const D3DXVECTOR3 moved = *model.GetBonePosition(lastName.c_str()) - *model.GetBonePosition("F0");
                EXPECT_NEAR(moved.y, 3.0f, 1e-4f) << "the animation reaches the last frame";
            }
            EXPECT_EQ(model.FindBoneTouching(OrientedBox{}), "") << "no frame has a box";
            // There is no mesh to measure or draw; these two calls only have to get through the
            // whole chain.
            model.FitExtentsToMesh();
            model.Render();
        }
        // Clearing here instead of in TearDown keeps the two long trees from being in the cache
        // together.
        Cached<ModelData>::Clear();
    }
}
}  // namespace
