// Placed models: their box, facing and world matrix, the four animation tracks, poses over time,
// bone lookups, attaching, and the models' share of the cache.
#include "ModelFixture.h"

#include "core/Exceptions.h"
#include "graphics/Texture.h"
#include "models/Frame.h"
#include "models/MeshContainer.h"
#include "models/ModelBasis.h"

#include <filesystem>
#include <memory>

using namespace Vandrel;
using ModelTest::QuadMesh;

namespace
{
    // Root holds a quad from (0, 0) to (2, 4); Bip01_Head stands 10 up the model's y axis.
    // "walk" moves the head 4 along y over 0.5 s and back by 1 s; "punch" 6 along x in 0.5 s.
    const char* kCharacter = R"(
Frame Root {
  Frame Bip01_Spine {
    Frame Bip01_Head { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,10,0,1;; } }
  }
)";
    // Key times are in ticks, 4800 to the second, so 2400 is 0.5 s. The keys hold whole positions
    // and not offsets: 0,14,0 is the head's 10 plus the 4 of the walk. The sets are kept apart
    // from the frames so that the same character can be written without them.
    const char* kAnimations = R"(
AnimationSet walk {
  Animation { { Bip01_Head } AnimationKey { 2; 3; 0; 3; 0,10,0;;, 2400; 3; 0,14,0;;, 4800; 3; 0,10,0;;; } }
}
AnimationSet punch {
  Animation { { Bip01_Head } AnimationKey { 2; 2; 0; 3; 0,10,0;;, 2400; 3; 6,10,0;;; } }
}
)";

    // The fixture writes one character twice, as walker with two animation sets and as statue
    // without any, so a difference between the two models comes from the animation controller
    // alone. The tests place a model, call SetTime to bring its frames up to date and then read
    // bones, boxes or recorded draws. Positions follow the world axes, where the model's +y has
    // become +z.
    class ModelInstanceTest : public ModelTest::ModelFixture
    {
    protected:
        void SetUp() override
        {
            ModelTest::ModelFixture::SetUp();
            // kCharacter leaves the Root frame open. The quad is put inside it, and the brace
            // added here closes it.
            const std::string body = std::string(kCharacter) + QuadMesh("Body", 0, 0, 2, 4) + "}\n";
            WriteModel("models/walker.x", body + kAnimations);
            WriteModel("models/statue.x", body);
        }

        // D3DX matrices work on row vectors, so the translation is in the fourth row.
        static D3DXVECTOR3 Translation(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }
        // D3DXVec3TransformNormal leaves the translation out, which makes the result a direction
        // whatever the model's position.
        static D3DXVECTOR3 Turn(const D3DXMATRIX& m, D3DXVECTOR3 v)
        {
            D3DXVECTOR3 out;
            D3DXVec3TransformNormal(&out, &v, &m);
            return out;
        }
        // The matrices carry rounding from sines, cosines and products, so vectors are compared
        // within 1e-4, and the label tells which check failed.
        static void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const char* what)
        {
            EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
            EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
            EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
        }
    };

TEST_F(ModelInstanceTest, AFreshMeshModelStandsInItsDefaultBoxFacingX)
{
    Model model("statue", 7);
    // These are half sizes. The quad is only 2 by 4, which shows that the box does not follow the
    // mesh until FitExtentsToMesh is called.
    EXPECT_EQ(*model.GetExtents(), D3DXVECTOR3(8, 8, 32));
    EXPECT_EQ(*model.GetForward(), D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(*model.GetLeft(), D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(*model.GetUp(), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(model.GetAlpha(), 255);
    EXPECT_EQ(model.GetCollisionType(), 0);
    EXPECT_EQ(model.GetId(), 7);
    EXPECT_FALSE(model.IsBrush());
    EXPECT_EQ(model.GetBrushModel(), -1);
    ASSERT_NE(model.GetRoot(), nullptr);
    EXPECT_TRUE(model.GetRoot()->IsRoot());
    // The model's -z looks along world +x and its +y points up.
    ExpectNear(Turn(*model.GetWorldMatrix(), D3DXVECTOR3(0, 0, -1)), D3DXVECTOR3(1, 0, 0), "-z");
    ExpectNear(Turn(*model.GetWorldMatrix(), D3DXVECTOR3(0, 1, 0)), D3DXVECTOR3(0, 0, 1), "+y");
    EXPECT_EQ(Translation(*model.GetWorldMatrix()), D3DXVECTOR3(0, 0, 0));
}

TEST_F(ModelInstanceTest, SetForwardTurnsTheFacingFrameAndTheWorldMatrix)
{
    // The directions are not of unit length, so the facing vector has to be normalised: (0, 3, 0)
    // becomes (0, 1, 0). Left is the vertical crossed with forward, here (0, 0, 1) x (0, 1, 0) =
    // (-1, 0, 0).
    const struct
    {
        D3DXVECTOR3 direction, forward, left, up;
    } cases[] = {
        {{0, 3, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {{-2, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        // Straight up: the cross product with the vertical vanishes, and so do left and up.
        {{0, 0, 5}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}},
    };
    Model model("statue", 0);
    // The position is not the origin, so a turn that rebuilt the matrix without its translation
    // would be noticed.
    model.SetPosition(D3DXVECTOR3(1, 2, 3));
    for (const auto& c : cases)
    {
        model.SetForward(c.direction);
        ExpectNear(*model.GetForward(), c.forward, "forward");
        ExpectNear(*model.GetLeft(), c.left, "left");
        ExpectNear(*model.GetUp(), c.up, "up");
        // Facing straight up leaves no left or up vector to build a rotation from, so the turned
        // direction is compared only for the other cases.
        if (c.left.x != 0 || c.left.y != 0)
            ExpectNear(Turn(*model.GetWorldMatrix(), D3DXVECTOR3(0, 0, -1)), c.forward, "-z along forward");
        EXPECT_EQ(Translation(*model.GetWorldMatrix()), D3DXVECTOR3(1, 2, 3)) << "the translation stays";
    }
}

TEST_F(ModelInstanceTest, AnAnimatedModelStandsOnTheBottomOfItsBoxUntilFitted)
{
    // Both models have the same frames and mesh and get the same position; only walker has an
    // animation controller.
    Model walker("walker", 0), statue("statue", 0);
    ASSERT_NE(walker.GetAnimController(), nullptr);
    ASSERT_EQ(statue.GetAnimController(), nullptr);
    walker.SetPosition(D3DXVECTOR3(0, 0, 40));
    statue.SetPosition(D3DXVECTOR3(0, 0, 40));
    // An animated model is lowered by its half height, 40 - 32 = 8, which puts its origin at the
    // bottom of the box. The statue's origin stays at the centre.
    EXPECT_EQ(Translation(*walker.GetWorldMatrix()), D3DXVECTOR3(0, 0, 8));
    EXPECT_EQ(Translation(*statue.GetWorldMatrix()), D3DXVECTOR3(0, 0, 40));
    // The box itself is not lowered: 40 - 32 = 8 and 40 + 32 = 72 are measured from the position.
    EXPECT_EQ(*walker.GetBoxMin(), D3DXVECTOR3(-8, -8, 8));
    EXPECT_EQ(*walker.GetBoxMax(), D3DXVECTOR3(8, 8, 72));

    // The quad (0..2, 0..4) of the model's x and y lies along world -y and +z.
    walker.FitExtentsToMesh();
    // Along world y the quad covers -2 to 0, so the centre is -1 and the half size 1. Along z it
    // covers 0 to 4, giving 2 and 2, and along x it is flat.
    ExpectNear(*walker.GetCentreOffset(), D3DXVECTOR3(0, -1, 2), "centre offset");
    ExpectNear(*walker.GetExtents(), D3DXVECTOR3(0, 1, 2), "extents");
    // Once fitted, the matrix holds the position less the centre offset: (0, 0, 40) - (0, -1, 2) =
    // (0, 1, 38).
    ExpectNear(Translation(*walker.GetWorldMatrix()), D3DXVECTOR3(0, 1, 38), "no lowering once fitted");
    // The lower corner is the position less the new half size: (0, 0, 40) - (0, 1, 2).
    ExpectNear(*walker.GetBoxMin(), D3DXVECTOR3(0, -1, 38), "box min");
}

TEST_F(ModelInstanceTest, AnimationNamesAreMatchedExactlyOnEachOfFourTracks)
{
    Model model("walker", 0);
    EXPECT_EQ(model.GetTrackAnimation(1), "");
    // Case counts for animation names, unlike bone names. A wrong name is reported and leaves the
    // track as it was.
    model.SetTrackAnimation(1, "Walk");
    EXPECT_NE(Errors().find("Walk is not an animation name.\n"), std::string::npos) << Errors();
    EXPECT_EQ(model.GetTrackAnimation(1), "");
    for (UINT track = 0; track < Model::NUM_TRACKS; ++track)
    {
        // Even tracks walk and odd ones punch, so one animation runs on two tracks that must still
        // keep their own settings.
        model.SetTrackAnimation(track, track % 2 ? "punch" : "walk");
        EXPECT_EQ(model.GetTrackAnimation(track), track % 2 ? "punch" : "walk") << track;
        EXPECT_DOUBLE_EQ(model.GetTrackLength(track), track % 2 ? 0.5 : 1.0) << track;
        // The settings depend on the track number, so a value written to the wrong track shows up
        // as a wrong number.
        EXPECT_EQ(model.SetTrackSpeed(track, 0.5f + float(track)), D3D_OK);
        EXPECT_EQ(model.SetTrackWeight(track, 0.25f * float(track)), D3D_OK);
        EXPECT_EQ(model.SetTrackPosition(track, 0.125 * track), D3D_OK);
        EXPECT_EQ(model.SetTrackEnable(track, track != 2), D3D_OK);
    }
    // The values are read back only after all tracks are set; checking inside the first loop would
    // miss a setter that changes an earlier track.
    for (UINT track = 0; track < Model::NUM_TRACKS; ++track)
    {
        EXPECT_FLOAT_EQ(model.GetTrackSpeed(track), 0.5f + float(track)) << track;
        EXPECT_FLOAT_EQ(model.GetTrackWeight(track), 0.25f * float(track)) << track;
        EXPECT_DOUBLE_EQ(model.GetTrackPosition(track), 0.125 * track) << track;
        EXPECT_EQ(model.GetTrackEnable(track), track != 2) << track;
    }
    // There is no fifth track.
    EXPECT_THROW(model.GetTrackAnimation(4), DirectXException);
    EXPECT_THROW(model.GetTrackLength(4), DirectXException);
    // A track out of range is answered in different ways: the name and length queries above throw,
    // these two return zero and false, and the setter below returns an error code.
    EXPECT_EQ(model.GetTrackSpeed(4), 0.0f);
    EXPECT_FALSE(model.GetTrackEnable(4));
    EXPECT_NE(model.SetTrackSpeed(4, 1.0f), D3D_OK);
}

TEST_F(ModelInstanceTest, EveryTrackStartsDisabledAndTimeMovesThePoseForwardOnly)
{
    Model model("walker", 0);
    for (UINT track = 0; track < Model::NUM_TRACKS; ++track)
    {
        EXPECT_FALSE(model.GetTrackEnable(track)) << track;
        EXPECT_EQ(model.GetTrackWeight(track), 0.0f) << track;
    }
    // SetTime also recomputes the frames from the world matrix, so it has to run before a bone
    // position is read, even at time 0.
    model.SetTime(0.0);
    // SetPosition has not been called yet, so the matrix has no lowering in it and the head stands
    // at 0 + 10.
    const D3DXVECTOR3 rest = *model.GetBonePosition("Head");
    // Model +y is world +z: the head stands 10 up.
    ExpectNear(rest, D3DXVECTOR3(0, 0, 10), "rest");

    // A track needs all four settings to move a bone: an animation, a weight above 0, a speed and
    // being enabled. It starts with weight 0 and disabled.
    model.SetTrackAnimation(0, "walk");
    model.SetTrackWeight(0, 1.0f);
    model.SetTrackSpeed(0, 1.0f);
    model.SetTrackEnable(0, true);
    // A quarter second is half the way to the key at 0.5 s, so the head has risen 2 of its 4
    // units: 10 + 2 = 12.
    model.SetTime(0.25);
    EXPECT_DOUBLE_EQ(model.GetTime(), 0.25);
    ExpectNear(*model.GetBonePosition("Head"), D3DXVECTOR3(0, 0, 12), "a quarter into the walk");

    // A step back is refused by the controller; the frames only follow the moved model.
    model.SetPosition(D3DXVECTOR3(0, 0, 32));
    model.SetTime(0.1);
    // The refused step leaves the model's time at 0.25 as well, so time and pose still belong
    // together.
    EXPECT_DOUBLE_EQ(model.GetTime(), 0.25);
    ExpectNear(*model.GetBonePosition("Head"), D3DXVECTOR3(0, 0, 12), "still a quarter in, box bottom at 0");
    model.SetTime(0.5);
    // At 0.5 s the middle key applies exactly: 10 + 4 = 14, with the origin at 32 - 32 = 0.
    ExpectNear(*model.GetBonePosition("Head"), D3DXVECTOR3(0, 0, 14), "half way");
    EXPECT_EQ(model.ResetTime(), D3D_OK);
    EXPECT_DOUBLE_EQ(model.GetTime(), 0.0);
}

TEST_F(ModelInstanceTest, KeyedEventsRunAndCanBeRemovedOnce)
{
    Model model("walker", 0);
    // The arguments are track, new speed, start time, duration and transition. The returned handle
    // is the only way to take the event back, and 0 would mean that none was made.
    const D3DXEVENTHANDLE speed = model.KeyTrackSpeed(0, 2.0f, 0.5, 0.0, D3DXTRANSITION_LINEAR);
    const D3DXEVENTHANDLE enable = model.KeyTrackEnable(1, true, 0.25);
    EXPECT_NE(speed, 0u);
    EXPECT_NE(enable, 0u);
    EXPECT_NE(model.KeyTrackWeight(0, 1.0f, 0.0, 1.0, D3DXTRANSITION_LINEAR), 0u);
    EXPECT_NE(model.KeyTrackPosition(0, 0.5, 0.0), 0u);
    EXPECT_EQ(model.UnkeyEvent(speed), D3D_OK);
    EXPECT_NE(model.UnkeyEvent(speed), D3D_OK) << "already removed";
    // Time 0.3 lies past the enable event at 0.25, so that event has run and is finished.
    model.SetTime(0.3);
    EXPECT_TRUE(model.GetTrackEnable(1)) << "the kept event ran";
    EXPECT_NE(model.UnkeyEvent(enable), D3D_OK) << "finished events cannot be removed";
    EXPECT_EQ(model.GetTrackSpeed(0), 0.0f) << "the removed event never ran";
}

TEST_F(ModelInstanceTest, AModelWithoutAnimationAnswersZeroAndChangesNothing)
{
    Model model("statue", 0);
    EXPECT_EQ(model.GetTrackAnimation(0), "");
    EXPECT_EQ(model.GetTrackLength(0), 0.0);
    EXPECT_EQ(model.GetTrackSpeed(0), 0.0f);
    EXPECT_EQ(model.GetTrackWeight(0), 0.0f);
    EXPECT_EQ(model.GetTrackPosition(0), 0.0);
    EXPECT_FALSE(model.GetTrackEnable(0));
    // Without a controller the setters report success and do nothing, so a caller need not ask
    // first whether the model is animated.
    EXPECT_EQ(model.SetTrackSpeed(0, 1.0f), S_OK);
    EXPECT_EQ(model.ResetTime(), S_OK);
    EXPECT_EQ(model.UnkeyEvent(3), S_OK);
    // The zero handle says that no event was made, and UnkeyEvent above accepts a handle that
    // belongs to nothing.
    EXPECT_EQ(model.KeyTrackEnable(0, true, 0.0), 0u);
    // The walker would report an unknown name, but here there is no list of animations to compare
    // with, so no warning is written.
    model.SetTrackAnimation(0, "walk");
    EXPECT_EQ(Errors(), "");
    model.SetTime(1.0);
    // The time stays at 0 because the controller is what keeps it, yet the frames are still
    // updated, as the head position shows.
    EXPECT_EQ(model.GetTime(), 0.0);
    ExpectNear(*model.GetBonePosition("Head"), D3DXVECTOR3(0, 0, 10), "the frames follow the world matrix");
}

TEST_F(ModelInstanceTest, BonesAreFoundByTheEndOfTheirNames)
{
    // The box goes in front of the frames, and the brace at the end closes the Root that
    // kCharacter leaves open. This model has no mesh, which the bone lookups do not need.
    Write("models/boxed.x", XFixtures::XFile(std::string(XFixtures::kBoneBoxTemplate) +
                                             "BoneBox Head { 0; -1.0;-1.0;-1.0;; 1.0;1.0;1.0;; }\n" + kCharacter + "}\n"));
    Model model("boxed", 0);
    model.SetPosition(D3DXVECTOR3(100, 0, 0));
    model.SetTime(0.0);
    // The short name is enough because the frame's name ends with it. The place is the model's x
    // of 100 plus the head's 10, up the world z axis.
    ExpectNear(*model.GetBonePosition("Head"), D3DXVECTOR3(100, 0, 10), "head");
    ExpectNear(*model.GetBonePosition("BIP01_head"), D3DXVECTOR3(100, 0, 10), "head in capitals");
    // The box is symmetric, from -1 to 1, so its centre falls on the bone itself.
    ExpectNear(model.GetBoneBox("Head")->centre, D3DXVECTOR3(100, 0, 10), "head box");
    // The frame's full name comes back, not the ending that was used for the search.
    EXPECT_EQ(model.FindBoneTouching(*model.GetBoneBox("Head")), "Bip01_Head");

    // An unknown bone gives a zero vector and a box without size instead of a null pointer, so the
    // caller can use the result directly; the miss is only written to the errors.
    EXPECT_EQ(*model.GetBonePosition("Tail"), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(model.GetBoneBox("Tail")->extents, D3DXVECTOR3(0, 0, 0));
    EXPECT_NE(Errors().find("Tail is not a bone name.\n"), std::string::npos) << Errors();
}

TEST_F(ModelInstanceTest, ClonesShareTheLoadedMeshesAndLeaveThemWhenDeleted)
{
    // Two meshes in one frame become a chain of containers joined by GetNext, so the clone has to
    // copy the chain and not only its head.
    WriteModel("models/pair.x", "Frame Root {\n" + QuadMesh("First", 0, 0, 1, 1) + QuadMesh("Second", 0, 0, 2, 2) + "}\n");
    ModelData* data = Data("pair");
    MeshContainer* loaded = data->GetRoot()->GetMeshContainer();
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetNext(), nullptr);
    {
        // The block ends the first instance, so the checks after it see what its destruction left
        // of the shared meshes.
        Model a("pair", 1);
        MeshContainer* clone = a.GetRoot()->GetMeshContainer();
        ASSERT_NE(clone, nullptr);
        ASSERT_NE(clone->GetNext(), nullptr);
        EXPECT_EQ(clone->GetNext()->GetNext(), nullptr);
        EXPECT_NE(clone, loaded);
        // Meshes and materials are the same pointers in the clone and the loaded data. Only the
        // owner may free them; a clone that did so would leave the cached model with dangling
        // pointers.
        EXPECT_FALSE(clone->IsOwner());
        EXPECT_FALSE(clone->GetNext()->IsOwner());
        EXPECT_EQ(clone->GetRestMesh(), loaded->GetRestMesh());
        EXPECT_EQ(clone->GetNext()->GetRestMesh(), loaded->GetNext()->GetRestMesh());
        EXPECT_EQ(clone->pMaterials, loaded->pMaterials);
    }
    EXPECT_TRUE(loaded->IsOwner());
    // Reading the face count touches the shared mesh after the clone is gone; a quad is two
    // triangles.
    EXPECT_EQ(loaded->GetNext()->GetRestMesh()->GetNumFaces(), 2u);
    Model b("pair", 2);
    b.FitExtentsToMesh();
    // The two quads together cover 0 to 2 on both of their axes, so the half sizes are 1 and 1,
    // and 0 across the flat side.
    ExpectNear(*b.GetExtents(), D3DXVECTOR3(0, 1, 1), "the second quad's size through the shared mesh");
}

TEST_F(ModelInstanceTest, AModelHungUnderABoneFollowsItUntilDetached)
{
    Model walker("walker", 0), statue("statue", 1);
    walker.AttachModel("Bip01_Head", &statue);
    // The statue is not moved itself. The walker's SetTime carries its new place down to the
    // frames hung under the head.
    walker.SetPosition(D3DXVECTOR3(50, 0, 32));
    walker.SetTime(0.0);
    // The statue's head hangs 10 above the walker's head.
    ExpectNear(*statue.GetBonePosition("Head"), D3DXVECTOR3(50, 0, 20), "attached");
    walker.DetachModel(&statue);
    walker.SetPosition(D3DXVECTOR3(-50, 0, 32));
    walker.SetTime(0.0);
    // Detaching does not reset the frames. The statue's head keeps the last place the walker gave
    // it, 10 + 10 = 20 up, until the statue is updated on its own.
    ExpectNear(*statue.GetBonePosition("Head"), D3DXVECTOR3(50, 0, 20), "detached, left where it was");
    // The walker is lowered by 32 from z = 32 to 0, and its head is 10 above that.
    ExpectNear(*walker.GetBonePosition("Head"), D3DXVECTOR3(-50, 0, 10), "the walker moved on");
}

TEST_F(ModelInstanceTest, ModelsMadeDuringALevelLoadKeepTheirDataAndTexturesThroughThePurge)
{
    m_dir.Write("models/skin.bmp", SceneTest::Picture(8, 8, 0x808080));
    WriteModel("models/skinned.x", "Frame Root {\n" + QuadMesh("Body", 0, 0, 1, 1, "MeshMaterialList { 1; 2; 0,0;; " +
                                                                                     ModelTest::Material("skin.bmp") + " }") +
                                       "}\n");
    // This instance exists before the marking and lives past the purge, but it does not ask for
    // anything again itself.
    auto keep = std::make_unique<Model>("skinned", 0);
    // The statue is only put into the cache here and no model uses it, so the purge has an entry
    // to remove.
    Data("statue");

    // The order is that of a level load: mark everything, let the new models ask for what they
    // need, then drop what is still marked. Marking after the request would throw out the new
    // model's data too.
    Cached<ModelData>::MarkUnused();
    Cached<Texture>::MarkUnused();
    // Making the model fetches its data and textures through the caches, which turns their entries
    // back to used.
    Model again("skinned", 1);
    Cached<ModelData>::PurgeMarked();
    Cached<Texture>::PurgeMarked();

    EXPECT_EQ(Cached<ModelData>::Count(), 1u) << "the statue nobody asked for again is gone";
    EXPECT_EQ(Cached<ModelData>::Get("skinned", false)->GetCacheState(), Cached<ModelData>::Used);
    EXPECT_EQ(Cached<Texture>::Get("models/skin.bmp", false)->GetCacheState(), Cached<Texture>::Used);
    // The new instance must draw with the very texture that stayed in the cache, not with a second
    // copy of it.
    EXPECT_EQ(again.GetRoot()->GetMeshContainer()->GetColourMap(0),
              Cached<Texture>::Get("models/skin.bmp", false)->GetTexture());
}

TEST_F(ModelInstanceTest, AModelKeptAcrossALevelLoadAsksAgainForItsDataAndTextures)
{
    m_dir.Write("models/skin.bmp", SceneTest::Picture(8, 8, 0x808080));
    m_dir.Write("models/skin_local.bmp", SceneTest::Picture(8, 8, 0x404040));
    WriteModel("models/skinned.x", "Frame Root {\n" + QuadMesh("Body", 0, 0, 1, 1, "MeshMaterialList { 1; 2; 0,0;; " +
                                                                                     ModelTest::Material("skin.bmp") + " }") +
                                       "}\n");
    Model kept("skinned", 0);
    // A brush model has no ModelData, so its request below has nothing to ask for and must simply
    // return.
    Model brush("*1", 1);
    ModelData* data = Data("skinned");
    Data("statue");

    Cached<ModelData>::MarkUnused();
    Cached<Texture>::MarkUnused();
    // No model is made between marking and purging, so this call alone has to keep the data, the
    // colour map and the height map.
    kept.RequestResources();
    brush.RequestResources();
    Cached<ModelData>::PurgeMarked();
    Cached<Texture>::PurgeMarked();

    EXPECT_EQ(Cached<ModelData>::Count(), 1u) << "only the kept model's data stays";
    // The same pointer shows that the entry was kept through the purge and not loaded a second
    // time.
    EXPECT_EQ(Data("skinned"), data);
    EXPECT_EQ(Cached<Texture>::Count(), 2u) << "its colour map and normal map";
    EXPECT_EQ(kept.GetRoot()->GetMeshContainer()->GetColourMap(0),
              Cached<Texture>::Get("models/skin.bmp", false)->GetTexture());
    // The normal map belongs to the height map's Texture, so that entry has to be requested again
    // although no material names the file.
    EXPECT_EQ(kept.GetRoot()->GetMeshContainer()->GetNormalMap(0),
              Cached<Texture>::Get("models/skin_local.bmp", false)->GetNormalMap());
}

TEST_F(ModelInstanceTest, ModelsDetachedFromOneBoneKeepNoLinkToEachOther)
{
    Model walker("walker", 0);
    // The models are held by pointer so that the second can be destroyed while the first is still
    // in use.
    auto first = std::make_unique<Model>("statue", 1);
    auto second = std::make_unique<Model>("statue", 2);
    // Two models on one bone become siblings in its child list, which is the link that detaching
    // has to cut.
    walker.AttachModel("Bip01_Head", first.get());
    walker.AttachModel("Bip01_Head", second.get());
    walker.DetachModel(first.get());
    EXPECT_EQ(first->GetRoot()->GetSibling(), nullptr) << "a detached model has no sibling";
    walker.DetachModel(second.get());
    // After both are detached the bone's child list is empty again, so the walker no longer
    // reaches either tree.
    EXPECT_EQ(walker.GetRoot()->Find("Bip01_Head")->GetFirstChild(), nullptr);
    second.reset();

    // The first one's tree is its own: updating it reaches nothing of the deleted one.
    first->SetPosition(D3DXVECTOR3(0, 0, 32));
    first->SetTime(0.0);
    // The statue has no animation and is not lowered, so its head is at 32 + 10 = 42.
    ExpectNear(*first->GetBonePosition("Head"), D3DXVECTOR3(0, 0, 42), "the detached model stands alone");
}

TEST_F(ModelInstanceTest, AModelWhoseTexturesCannotBeFetchedIsRefusedAndLeavesItsDataWhole)
{
    m_dir.Write("models/skin.bmp", SceneTest::Picture(8, 8, 0x808080));
    m_dir.Write("models/skin_local.bmp", SceneTest::Picture(8, 8, 0x404040));
    const std::string painted = QuadMesh("Body", 0, 0, 1, 1, "MeshMaterialList { 1; 2; 0,0;; " +
                                                                  ModelTest::Material("skin.bmp") + " }");
    // The mesh hangs below two siblings, so the clone fails with part of the tree made.
    WriteModel("models/painted.x", "Frame Root {\n Frame Left {}\n Frame Right {\n" + painted + " }\n}\n");
    // The data is loaded while the pictures still exist, so the failure further down comes from
    // making the instance and not from the load.
    ModelData* data = Data("painted");

    // The pictures and the default texture go: making an instance fetches them again and fails.
    for (const char* file : {"models/skin.bmp", "models/skin_local.bmp", "textures/default.bmp"})
        std::filesystem::remove(m_dir / file);
    // Mounting again makes the file system notice the removed files, and clearing the texture
    // cache stops the instance from being served from memory. The ModelData entry stays.
    Mount();
    Cached<Texture>::Clear();
    // The exception leaves the constructor, so no destructor runs for the model itself; the frames
    // cloned up to then have to be cleaned up on the way out.
    EXPECT_THROW({ Model refused("painted", 0); }, Exception);
    // The cached tree must be the same object with its frames in their old order, since later
    // instances are cloned from it.
    EXPECT_EQ(Data("painted"), data);
    EXPECT_EQ(data->GetRoot()->GetName(), "Root");
    EXPECT_EQ(data->GetRoot()->GetFirstChild()->GetName(), "Left");
    EXPECT_EQ(data->GetRoot()->GetFirstChild()->GetSibling()->GetName(), "Right");

    // With the pictures back an instance is made from the same data.
    m_dir.Write("textures/default.bmp", SceneTest::Picture(8, 8, 0x808080));
    // The height map is not put back; with the default texture present again the instance is made
    // without it.
    m_dir.Write("models/skin.bmp", SceneTest::Picture(8, 8, 0x808080));
    Mount();
    Model model("painted", 1);
    EXPECT_EQ(Data("painted"), data);
    EXPECT_EQ(model.GetRoot()->GetName(), "Root");
    const Frame* right = model.GetRoot()->Find("Right");
    ASSERT_NE(right, nullptr);
    ASSERT_NE(right->GetMeshContainer(), nullptr);
    EXPECT_EQ(right->GetMeshContainer()->GetColourMap(0), Cached<Texture>::Get("models/skin.bmp", false)->GetTexture());
}

TEST_F(ModelInstanceTest, DrawingBlendsByTheModelsAlphaThroughTheBlendFactor)
{
    for (const BYTE alpha : {BYTE(255), BYTE(128), BYTE(0)})
    {
        // The three values are both ends of the range and one between them.
        Model model("statue", 0);
        model.SetAlpha(alpha);
        model.SetTime(0.0);
        // Calls made while loading are dropped, so the draw counted below belongs to Render.
        D3D9TestClearCalls(Device());
        model.Render();
        // The factor is alpha / 255 in all four channels, and the result is source * factor +
        // target * (1 - factor). At 255 the model covers the target, at 128 about half of each is
        // mixed, and at 0 the target stays. Blending is switched on even for an opaque model.
        const struct
        {
            D3DRENDERSTATETYPE state;
            DWORD value;
        } expected[] = {
            {D3DRS_ALPHABLENDENABLE, TRUE},
            {D3DRS_SRCBLEND, D3DBLEND_BLENDFACTOR},
            {D3DRS_DESTBLEND, D3DBLEND_INVBLENDFACTOR},
            {D3DRS_BLENDFACTOR, D3DCOLOR_ARGB(alpha, alpha, alpha, alpha)},
        };
        for (const auto& e : expected)
        {
            DWORD value = 0;
            ASSERT_EQ(Device()->GetRenderState(e.state, &value), D3D_OK);
            EXPECT_EQ(value, e.value) << "state " << e.state << " alpha " << int(alpha);
        }
        // A model with alpha 0 is still drawn, so the count is 1 for all three values.
        int draws = 0;
        for (const std::string& call : D3D9TestCalls(Device()))
            draws += call.rfind("DrawIndexedPrimitive", 0) == 0;
        EXPECT_EQ(draws, 1) << "the quad, alpha " << int(alpha);
    }
}

TEST_F(ModelInstanceTest, ASkinnedDrawHandsEachGroupItsBonesPaletteAndInfluenceCount)
{
    // Ten bones fit into one palette of 26, while forty need at least two groups.
    const struct
    {
        int bones;
        int groups;   // at least
    } cases[] = {{10, 1}, {40, 2}};
    for (const auto& c : cases)
    {
        const std::string name = "models/strip" + std::to_string(c.bones) + ".x";
        WriteModel(name, XFixtures::SkinnedStrip(c.bones));
        Model model(name.c_str(), 0);
        // The position is away from the origin, so the root's matrix cannot be mistaken for an
        // identity left in the palette.
        model.SetPosition(D3DXVECTOR3(40, -20, 32));
        model.SetTime(0.0);
        // Bone b sits b along x under the root and its offset takes it back: at rest every palette
        // entry is the root's matrix. The last bone is lifted 5 along y, so its entry is too.
        const int lifted = c.bones - 1;
        Frame* bone = model.GetRoot()->Find(("Bone" + std::to_string(lifted)).c_str());
        ASSERT_NE(bone, nullptr);
        D3DXMatrixTranslation(&bone->TransformationMatrix, float(lifted), 5, 0);
        // The combined matrices still hold the old pose after the bone's own matrix is changed;
        // this second update carries the change into them.
        model.SetTime(0.0);
        D3DXMATRIX liftedMatrix, up;
        D3DXMatrixTranslation(&up, 0, 5, 0);
        // Row vectors apply the left matrix first. The offset moves the bone back by b and its own
        // matrix forward by (b, 5, 0), which leaves a lift of 5, and the root's matrix follows.
        D3DXMatrixMultiply(&liftedMatrix, &up, model.GetRoot()->GetCombined());

        MeshContainer* mesh = nullptr;
        // The walk goes to the next sibling when there is one and otherwise down to the first
        // child, stopping at the first frame with a mesh.
        for (Frame* f = model.GetRoot(); f && !mesh; f = f->GetSibling() ? f->GetSibling() : f->GetFirstChild())
            mesh = f->GetMeshContainer();
        ASSERT_NE(mesh, nullptr);
        ASSERT_TRUE(mesh->IsSkinned());
        ID3DXEffect* effect = mesh->GetEffect();
        D3D9TestClearCalls(Device());
        model.Render();

        int draws = 0;
        for (const std::string& call : D3D9TestCalls(Device()))
            draws += call.rfind("DrawIndexedPrimitive", 0) == 0;
        EXPECT_EQ(DWORD(draws), mesh->GetNumGroups()) << c.bones;
        EXPECT_GE(draws, c.groups) << c.bones;
        INT numBones = -1;
        ASSERT_EQ(effect->GetInt(effect->GetParameterBySemantic(nullptr, "NUMBONES"), &numBones), D3D_OK);
        // Two influences need one stored weight, because the weights add up to 1 and the last one
        // can be worked out from the others.
        EXPECT_EQ(numBones, INT(mesh->GetMaxInfluences()) - 1) << "the stored weights: one less than the influences";
        EXPECT_EQ(numBones, 1);

        // The last group's palette: each slot its bone's offset times the bone's combined matrix.
        std::vector<D3DXMATRIX> palette(mesh->GetPaletteSize());
        // The effect still holds the array from the last group drawn, so it is read after Render.
        // The size is in bytes and covers all slots of the palette.
        ASSERT_EQ(effect->GetValue(effect->GetParameterBySemantic(nullptr, "WORLDMATRIXARRAY"), palette.data(),
                                   UINT(palette.size() * sizeof(D3DXMATRIX))),
                  D3D_OK);
        int atRest = 0, raised = 0;
        // Products of several matrices are compared element by element within 1e-3, with i / 4 as
        // the row and i % 4 as the column.
        const auto same = [](const D3DXMATRIX& a, const D3DXMATRIX& b) {
            for (int i = 0; i < 16; ++i)
                if (std::fabs(a.m[i / 4][i % 4] - b.m[i / 4][i % 4]) > 1e-3f)
                    return false;
            return true;
        };
        for (const D3DXMATRIX& entry : palette)
        {
            // A match adds 1. The two target matrices differ by the lift of 5, so one slot cannot
            // count for both.
            atRest += same(entry, *model.GetRoot()->GetCombined());
            raised += same(entry, liftedMatrix);
        }
        EXPECT_EQ(raised, 1) << "the lifted bone is in the last group, " << c.bones;
        // The two counts together must fill the palette; a slot with any other matrix, such as a
        // wrong offset or an unset entry, makes the sum too small.
        EXPECT_EQ(atRest + raised, int(palette.size())) << "every other slot holds a bone at rest, " << c.bones;
    }
}
}  // namespace
