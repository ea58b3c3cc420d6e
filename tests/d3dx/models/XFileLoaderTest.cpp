// The .x hierarchy loader: frame trees, meshes handed to the callbacks, custom data objects, and
// malformed files refused with their own messages.
#include "XFileFixtures.h"

#include "RecordingDevice.h"
#include "StreamCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace XFixtures;

namespace
{
    // Feeds small .x texts to the hierarchy loader and checks the frame tree, the data passed to
    // the callbacks and the way errors are reported. Most tests go through a Loaded, which runs
    // the load and exposes its result, root, controller and allocator records. RecordingUserData
    // copies each custom data object it is given and can answer with a failure to make the load
    // stop. The failure tests capture cerr, because the HRESULT alone does not tell one malformed
    // file from another.
    class XFileLoaderTest : public TestSupport::RecordingDeviceTest
    {
    };

    // With row vectors the translation is in the fourth row.
    D3DXVECTOR3 Origin(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

    // The combined matrix of the frame of that name: its matrix times its parents', to the root.
    bool Combined(const D3DXFRAME* frame, const D3DXMATRIX& parent, const char* name, D3DXMATRIX& out)
    {
        for (; frame; frame = frame->pFrameSibling)
        {
            D3DXMATRIX combined;
            // The frame's own matrix goes on the left so that it acts before its parent's.
            // Swapping the two would misplace Hand, whose parent is rotated.
            D3DXMatrixMultiply(&combined, &frame->TransformationMatrix, &parent);
            if (frame->Name && std::strcmp(frame->Name, name) == 0)
            {
                out = combined;
                return true;
            }
            if (Combined(frame->pFrameFirstChild, combined, name, out))
                return true;
        }
        return false;
    }

    // Arm turns x into y, so that a wrong multiplication order shows up in Hand's position. Leg
    // has no matrix, which tests the default.
    const char* kTree = R"(
Header { 1; 0; 1; }
Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }
  Frame Arm {
    FrameTransformMatrix { 0,1,0,0, -1,0,0,0, 0,0,1,0, 0,2,0,1;; }
    Frame Hand { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 3,0,0,1;; } }
  }
  Frame Leg { }
}
)";

    // A copy of one object as its callback saw it, kept so that the tests can look at it after the
    // load.
    struct Record
    {
        std::string where;   // "top", or the frame or mesh container name
        GUID type;
        std::string name;
        // As reported by GetName, with the terminating zero counted.
        DWORD nameLength;
        std::vector<uint8_t> data;
    };

    // All three callbacks end in Take, which stores a record and returns answer to the loader.
    // They differ only in the where label, so the order of records is the order of the calls
    // across all three kinds.
    class RecordingUserData : public ID3DXLoadUserData
    {
    public:
        HRESULT LoadTopLevelData(IDirectXFileData* data) override { return Take("top", data); }
        HRESULT LoadFrameChildData(D3DXFRAME* frame, IDirectXFileData* data) override
        {
            return Take(frame->Name ? frame->Name : "", data);
        }
        HRESULT LoadMeshChildData(D3DXMESHCONTAINER* c, IDirectXFileData* data) override
        {
            return Take(std::string("mesh ") + (c->Name ? c->Name : ""), data);
        }

        std::vector<Record> records;
        // Returned from each callback. The object is recorded even when this is a failure.
        HRESULT answer = S_OK;

    private:
        HRESULT Take(const std::string& where, IDirectXFileData* data)
        {
            Record r;
            r.where = where;
            const GUID* type = nullptr;
            EXPECT_EQ(data->GetType(&type), S_OK);
            r.type = *type;
            // A null buffer asks for the length only; the second call then fills a buffer of that
            // size.
            EXPECT_EQ(data->GetName(nullptr, &r.nameLength), S_OK);
            std::vector<char> name(r.nameLength);
            DWORD length = r.nameLength;
            EXPECT_EQ(data->GetName(name.data(), &length), S_OK);
            r.name = name.data();
            DWORD size = 0;
            void* bytes = nullptr;
            // A null member name asks for the data of the whole object instead of one field. The
            // bytes are copied into the record, so it does not depend on the data object staying
            // alive.
            EXPECT_EQ(data->GetData(nullptr, &size, &bytes), S_OK);
            r.data.assign(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
            records.push_back(r);
            return answer;
        }
    };

TEST_F(XFileLoaderTest, FrameTreeKeepsNamesOrderAndCombinesMatrices)
{
    Loaded x(device, XFile(kTree));
    ASSERT_EQ(x.result, D3D_OK);
    ASSERT_NE(x.root, nullptr);
    EXPECT_STREQ(x.root->Name, "Root");
    ASSERT_NE(x.root->pFrameFirstChild, nullptr);
    EXPECT_STREQ(x.root->pFrameFirstChild->Name, "Arm");
    ASSERT_NE(x.root->pFrameFirstChild->pFrameSibling, nullptr);
    EXPECT_STREQ(x.root->pFrameFirstChild->pFrameSibling->Name, "Leg");
    // Without an AnimationSet in the file there is nothing to control, so the controller stays
    // null.
    EXPECT_EQ(x.controller, nullptr);

    D3DXMATRIX identity, combined;
    D3DXMatrixIdentity(&identity);
    const struct
    {
        const char* frame;
        D3DXVECTOR3 origin;
    } cases[] = {{"Root", {1, 0, 0}}, {"Arm", {1, 2, 0}}, {"Hand", {1, 5, 0}}, {"Leg", {1, 0, 0}}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Combined(x.root, identity, c.frame, combined)) << c.frame;
        const D3DXVECTOR3 o = Origin(combined);
        EXPECT_NEAR(o.x, c.origin.x, 1e-5f) << c.frame;
        EXPECT_NEAR(o.y, c.origin.y, 1e-5f) << c.frame;
        EXPECT_NEAR(o.z, c.origin.z, 1e-5f) << c.frame;
    }
    // A frame without a matrix is the identity.
    EXPECT_EQ(x.Find("Leg")->TransformationMatrix, identity);
}

TEST_F(XFileLoaderTest, FrameFindIsExactAndSearchesSelfSiblingsThenChildren)
{
    Loaded x(device, XFile(kTree));
    ASSERT_EQ(x.result, D3D_OK);
    // The match is on the whole name and on its case, so neither "hand" nor the prefix "Han" finds
    // this frame.
    EXPECT_EQ(D3DXFrameFind(x.root, "Hand"), x.root->pFrameFirstChild->pFrameFirstChild);
    EXPECT_EQ(D3DXFrameFind(x.root, "hand"), nullptr);
    EXPECT_EQ(D3DXFrameFind(x.root, "Han"), nullptr);
    // The search starts at Arm, and Leg is its sibling and not its child, so siblings of the
    // starting frame are searched too.
    EXPECT_EQ(D3DXFrameFind(x.root->pFrameFirstChild, "Leg"), x.root->pFrameFirstChild->pFrameSibling);

    D3DXFRAME extra{};
    extra.Name = const_cast<char*>("Extra");
    D3DXFRAME* arm = x.Find("Arm");
    // The new child goes to the end of the list, behind Hand.
    ASSERT_EQ(D3DXFrameAppendChild(arm, &extra), D3D_OK);
    EXPECT_EQ(arm->pFrameFirstChild->pFrameSibling, &extra);
    EXPECT_EQ(D3DXFrameFind(x.root, "Extra"), &extra);
    // Root, Arm, Hand and Leg, plus the frame just added.
    EXPECT_EQ(D3DXFrameNumNamedMatrices(x.root), 5u);
    // The extra frame lives on the stack. It must be unlinked before x is destroyed, or tearing
    // down the tree would reach a frame that the allocator did not create.
    arm->pFrameFirstChild->pFrameSibling = nullptr;
}

TEST_F(XFileLoaderTest, SeveralTopLevelFramesAndALooseMeshBecomeSiblings)
{
    Loaded x(device, XFile("Frame A { } Mesh Loose { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } Frame B { }"));
    ASSERT_EQ(x.result, D3D_OK);
    EXPECT_STREQ(x.root->Name, "A");
    ASSERT_NE(x.root->pFrameSibling, nullptr);
    // The loose mesh is given a frame of its own. That frame has no name, since Loose is the name
    // of the mesh container, and it keeps its place in the file between A and B.
    EXPECT_EQ(x.root->pFrameSibling->Name, nullptr);
    ASSERT_NE(x.root->pFrameSibling->pMeshContainer, nullptr);
    EXPECT_STREQ(x.root->pFrameSibling->pMeshContainer->Name, "Loose");
    ASSERT_NE(x.root->pFrameSibling->pFrameSibling, nullptr);
    EXPECT_STREQ(x.root->pFrameSibling->pFrameSibling->Name, "B");
}

TEST_F(XFileLoaderTest, CustomDataObjectsReachTheirCallbacksWithGuidNameAndFileSize)
{
    const std::string text = XFile(std::string(kBoneBoxTemplate) + R"(
template Tag { <11111111-2222-3333-4444-555555555555> WORD value; }
BoneBox Head { 7; -1.0;-2.0;-3.0;; 1.0;2.0;3.5;; }
BoneBox Foot { 9; 1.0; 2.0; }
Frame Root {
  Tag OnFrame { 5; }
  Mesh Body { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; Tag OnMesh { 6; } }
}
)");
    RecordingUserData user;
    Loaded x(device, text, &user);
    ASSERT_EQ(x.result, D3D_OK);
    // Two top-level objects, one inside a frame and one inside a mesh, recorded in file order.
    ASSERT_EQ(user.records.size(), 4u);

    const Record& head = user.records[0];
    EXPECT_EQ(head.where, "top");
    EXPECT_EQ(head.type, kBoneBoxGuid);
    EXPECT_EQ(head.name, "Head");
    // Four letters and the terminating zero.
    EXPECT_EQ(head.nameLength, 5u);
    // A 4-byte id followed by six 4-byte floats. The separators of the text leave no trace in the
    // data.
    ASSERT_EQ(head.data.size(), 28u);
    uint32_t id;
    float corners[6];
    std::memcpy(&id, head.data.data(), 4);
    std::memcpy(corners, head.data.data() + 4, 24);
    EXPECT_EQ(id, 7u);
    const float expected[6] = {-1, -2, -3, 1, 2, 3.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(corners[i], expected[i]) << i;

    // A short object is handed over with the size it has in the file.
    EXPECT_EQ(user.records[1].name, "Foot");
    // Foot gives an id and only two floats, so 4 + 2 * 4 = 12 bytes arrive, not the 28 of a full
    // object. A callback must check the size before reading further fields.
    EXPECT_EQ(user.records[1].data.size(), 12u);

    const GUID tag = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
    EXPECT_EQ(user.records[2].where, "Root");
    EXPECT_EQ(user.records[2].type, tag);
    // A WORD takes two bytes, low byte first, with no padding after it.
    EXPECT_EQ(user.records[2].data, (std::vector<uint8_t>{5, 0}));
    EXPECT_EQ(user.records[3].where, "mesh Body");
    EXPECT_EQ(user.records[3].name, "OnMesh");
    EXPECT_EQ(user.records[3].data, (std::vector<uint8_t>{6, 0}));
}

TEST_F(XFileLoaderTest, AFailingCallbackFailsTheLoadAndDestroysEverything)
{
    // The custom object stands after the frames, so both frames already exist when its callback
    // fails and the loader has something to undo.
    const std::string text = XFile(std::string(kBoneBoxTemplate) + "Frame Root { Frame Child { } }\n BoneBox Late { 1; 0;0;0;; 1;1;1;; }");
    {
        RecordingUserData user;
        user.answer = E_FAIL;
        TestSupport::CerrCapture cerr;
        Loaded x(device, text, &user);
        EXPECT_EQ(x.result, E_FAIL);
        EXPECT_EQ(x.root, nullptr);
        EXPECT_EQ(x.allocator.framesMade, 2);
        EXPECT_EQ(x.allocator.framesDestroyed, 2);
    }
    {
        TestSupport::CerrCapture cerr;
        Loaded x(device, XFile("Frame Root { Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }"));
        // The first load succeeds so that its allocator can be reused. Only after that is it told
        // to refuse containers, and the loader is called directly because a new Loaded would bring
        // its own allocator.
        x.allocator.failContainer = true;
        const std::string again = XFile("Frame Root { Frame Kid { } Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }");
        // A non-null value that is never dereferenced. It shows that the failing call itself sets
        // root to null and does not merely leave it alone.
        D3DXFRAME* root = reinterpret_cast<D3DXFRAME*>(1);
        EXPECT_EQ(D3DXLoadMeshHierarchyFromXInMemory(again.data(), DWORD(again.size()), D3DXMESH_MANAGED, device,
                                                     &x.allocator, nullptr, &root, nullptr),
                  E_FAIL);
        EXPECT_EQ(root, nullptr);
        EXPECT_NE(cerr.Text().find("CreateMeshContainer failed"), std::string::npos);
    }
}

TEST_F(XFileLoaderTest, MalformedFilesFailWithTheirOwnMessages)
{
    // Three complete vertices, so only indices 0 to 2 are valid. Cases built on it fail in what
    // comes after the vertices.
    const std::string tri = "3; 0;0;0;, 1;0;0;, 0;1;0;;";
    // Each case pairs a text with a fragment of the message it must produce. The fragment includes
    // the offending value or name where there is one, so a failure for another reason does not
    // pass.
    const struct
    {
        std::string file;
        std::string message;
    } cases[] = {
        {"xof 0303bin 0032 binary", "binary and compressed .x files are not supported"},
        {"xof 0303tzip0032 packed", "binary and compressed .x files are not supported"},
        {"Frame Root { }", "not a .x file"},
        {XFile("Frame Root { Mesh { " + tri + " 1; 3;0,1,5;; } }"), "face 0 uses vertex 5 of 3"},
        {XFile("Frame Root { Mesh { 10; 0;0;0;; 1; 3;0,1,2;; } }"), "the vertex count is 10 but the data holds fewer"},
        {XFile("Frame Root { Mesh { 3; 0;0;0;, \"one\";0;0;, 0;1;0;; 1; 3;0,1,2;; } }"), "a vertex is not a number: one"},
        {XFile("Frame Root { Mesh { -3; 0;0;0;; 1; 3;0,1,2;; } }"), "the vertex count is not a count or index: -3"},
        {XFile("Frame Root { Mesh { 3; 0;0;0;, 1.2.3;0;0;, 0;1;0;; 1; 3;0,1,2;; } }"),
         "'.3' follows a value without ',' or ';' between them"},
        {XFile("Frame Root { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; @ } }"), "unexpected '@' in Mesh"},
        {XFile("Frame Root { Mesh { " + tri + " 1; 2;0,1;; } }"), "face 0 has fewer than 3 vertices"},
        {XFile("Frame Root { Mesh { " + tri + " 1; 3;0,1,2;; MeshMaterialList { 1; 1; 2;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } } }"),
         "face 0 uses material 2 of 1"},
        {XFile("Frame Root { Mesh { " + tri + " 1; 3;0,1,2;; MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } } }"),
         "names 2 materials but holds 1"},
        {XFile("Frame Root { Mesh { " + tri + " 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Nowhere } } } }"),
         "reference to unknown material Nowhere"},
        {XFile("Frame Root { Mesh { " + tri + " 1; 3;0,1,2;; SkinWeights { \"Bone\"; 1; 9; 1.0; " + Translation(0, 0, 0) + " } } }"),
         "weights vertex 9 of 3"},
        {XFile("Frame Root { Mesh { " + tri + " 2; 3;0,1,2;, 3;0,2,1;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } } }"),
         "has 1 faces, the mesh 2"},
        {XFile("Frame Root { Mesh { " + tri + " 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,4;; } } }"),
         "face 0 uses normal 4 of 1"},
        {XFile("Blob Thing { 1; }"), "unknown template Blob"},
        {XFile(std::string(70, 'F').replace(0, 70, "") + [] {
             // Seventy frames are opened and none is closed. The expected message is about depth,
             // so the loader must give up at its nesting limit before it reaches the end of the
             // text and finds the braces missing.
             std::string s;
             for (int i = 0; i < 70; ++i)
                 s += "Frame { ";
             return s;
         }()),
         "data objects nested too deeply"},
        {XFile("Frame Root { Frame Child { }"), "Frame 'Root' is not closed"},
        {XFile("Frame Root { \"open }"), "unterminated quoted string"},
        {XFile("Frame Root { } AnimationSet Walk { Animation { { Root } AnimationKey { 2; 50; 0; 3; 0;0;0;;; } } }"),
         "the key count is 50 but the data holds fewer"},
        {XFile("Frame Root { } AnimationSet Walk { Animation { { Root } AnimationKey { 0; 1; 0; 3; 0,0,0;;; } } }"),
         "key 0 has 3 values, its type 4"},
        {XFile("Frame Root { } AnimationSet Walk { Animation { { Root } AnimationKey { 7; 1; 0; 3; 0,0,0;;; } } }"),
         "has unknown key type 7"},
        // A bad set after a good one: the good one is not left behind.
        {XFile("Frame Root { } AnimationSet Idle { Animation { { Root } AnimationKey { 2; 1; 0; 3; 0,0,0;;; } } }"
               " AnimationSet Walk { Animation { { Root } AnimationKey { 7; 1; 0; 3; 0,0,0;;; } } }"),
         "has unknown key type 7"},
        {XFile("Frame Root { } AnimationSet Walk { Animation { AnimationKey { 2; 1; 0; 3; 0,0,0;;; } } }"),
         "names no frame"},
        {XFile("Frame Root { } AnimationSet Walk { Animation { { Root } AnimationKey { 2; 2; 10; 3; 0,0,0;;, 5; 3; 0,0,0;;; } } }"),
         "key 1 comes before the key ahead of it"},
        {XFile("Header { 1; 0; 1; }"), "the file holds no frame and no mesh"},
        {XFile("template Broken { <1234> DWORD x; }"), "template Broken has no valid GUID"},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case, so a message left from an earlier one cannot satisfy this
        // one.
        TestSupport::CerrCapture cerr;
        Loaded x(device, c.file);
        EXPECT_EQ(x.result, D3DXERR_INVALIDDATA) << c.message;
        // Root and controller must both be null, including in the cases where the frames are valid
        // and the error comes later, in an animation set.
        EXPECT_EQ(x.root, nullptr) << c.message;
        EXPECT_EQ(x.controller, nullptr) << c.message;
        EXPECT_NE(cerr.Text().find(c.message), std::string::npos) << "expected: " << c.message << "\ngot: " << cerr.Text();
        // Besides its own text, each message must say on which line the problem was found.
        EXPECT_NE(cerr.Text().find("line "), std::string::npos) << cerr.Text();
    }
}

TEST_F(XFileLoaderTest, MaterialsWithTexturesReachTheContainer)
{
    // Face 0 uses material 1 and face 1 uses material 0, so sorting by material swaps the
    // triangles. One material is a reference to a top-level object and the other is written in
    // place, which covers both ways of naming one.
    Loaded x(device, XFile(R"(
Material Shared { 0.5;0.25;1;1;; 8; 1;1;1;; 0;0;0;; TextureFilename { "skin.tga"; } }
Frame Root {
  Mesh Body {
    4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
    2; 3;0,1,2;, 3;0,2,3;;
    MeshMaterialList { 2; 2; 1,0;; { Shared } Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; } }
  }
}
)"));
    ASSERT_EQ(x.result, D3D_OK);
    ASSERT_EQ(x.allocator.containers.size(), 1u);
    const ContainerRecord& c = x.allocator.containers[0];
    EXPECT_EQ(c.name, "Body");
    ASSERT_EQ(c.numMaterials, 2u);
    // The texture name comes along with the referenced material. A material without a texture
    // gives an empty string, which keeps the two lists parallel.
    EXPECT_EQ(c.textures, (std::vector<std::string>{"skin.tga", ""}));
    // The materials stay in the order of the list, with Shared first; only the faces are sorted.
    EXPECT_EQ(c.materials[0].Diffuse.g, 0.25f);
    EXPECT_EQ(c.materials[0].Power, 8.0f);
    EXPECT_EQ(c.materials[1].Diffuse.r, 1.0f);
    EXPECT_FALSE(c.skinned);
    // Sorted by material the triangles are (0, 2, 3) and (0, 1, 2); they share the edge 0-2.
    EXPECT_EQ(c.adjacency, (std::vector<DWORD>{1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0}));
}
}  // namespace
