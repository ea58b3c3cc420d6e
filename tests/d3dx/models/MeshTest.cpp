// Meshes made by the loader: vertex layout, split vertices, polygons, attribute table and
// subsets, cloning to another declaration, tangents and declaration updates.
#include "XFileFixtures.h"

#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <set>

using namespace XFixtures;

namespace
{
    class MeshTest : public TestSupport::RecordingDeviceTest
    {
    };

    // Vertex of the engine's model layout.
    struct ModelVertex
    {
        // Eleven floats without padding, 44 bytes. The clone test checks that stride before it
        // casts the locked buffer to this type, so a changed field needs a matching change in
        // kModelLayout.
        float position[3], normal[3], uv[2], tangent[3];
    };

    // Widens the indices to DWORD, three for each face in face order. The options decide how the
    // buffer is read, since a wrong cast would join two 16-bit indices into one. Copying comes
    // before the unlock, which ends the life of the pointer.
    std::vector<DWORD> Indices(ID3DXMesh* mesh)
    {
        void* p = nullptr;
        EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
        std::vector<DWORD> out;
        for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i)
            out.push_back(mesh->GetOptions() & D3DXMESH_32BIT ? static_cast<DWORD*>(p)[i] : static_cast<WORD*>(p)[i]);
        mesh->UnlockIndexBuffer();
        return out;
    }

    // The position of vertex v of a mesh whose layout starts with one.
    D3DXVECTOR3 Position(ID3DXMesh* mesh, DWORD v)
    {
        void* p = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
        D3DXVECTOR3 out;
        // Steps by the mesh's own stride, so it works for any layout that begins with a position.
        // The cast widens v before the multiplication, and 12 bytes are the three floats.
        std::memcpy(&out, static_cast<uint8_t*>(p) + size_t(v) * mesh->GetNumBytesPerVertex(), 12);
        mesh->UnlockVertexBuffer();
        return out;
    }

    // The first call passes null to learn only the number of ranges, and the second fills a vector
    // of that size.
    std::vector<D3DXATTRIBUTERANGE> Table(ID3DXMesh* mesh)
    {
        DWORD count = 0;
        EXPECT_EQ(mesh->GetAttributeTable(nullptr, &count), D3D_OK);
        std::vector<D3DXATTRIBUTERANGE> table(count);
        EXPECT_EQ(mesh->GetAttributeTable(table.data(), &count), D3D_OK);
        return table;
    }

    const char* kMaterialX = "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }";

TEST_F(MeshTest, PolygonsAreFannedAndVerticesSplitWhereNormalsDiffer)
{
    // A pentagon (fanned into three triangles) and a triangle sharing vertex 0 with another normal.
    Loaded x(device, XFile(R"(Frame Root { Mesh Fan {
  6; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;, 0;0;-1;;
  2; 5;0,1,2,3,4;, 3;0,4,5;;
  MeshNormals { 2; 0;0;-1;, 1;0;0;; 2; 5;0,0,0,0,0;, 3;1,1,1;; }
  MeshTextureCoords { 6; 0;0;, 1;0;, 1;1;, 0;1;, 0;0;, 1;1;; }
} })"));
    ASSERT_EQ(x.result, D3D_OK);
    ID3DXMesh* mesh = x.Mesh("Root");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    // A polygon with n corners gives n - 2 triangles, so 3 from the pentagon and 1 from the
    // triangle.
    EXPECT_EQ(mesh->GetNumFaces(), 4u);
    // Vertices 0 and 4 are used with two normals each: eight in all.
    EXPECT_EQ(mesh->GetNumVertices(), 8u);
    const std::vector<DWORD> indices = Indices(mesh);
    // The fan turns about the first corner: 0,1,2, then 0,2,3, then 0,3,4. Positions are compared
    // rather than indices, so the numbering of the split vertices does not matter.
    const D3DXVECTOR3 expected[4][3] = {
        {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}},
        {{0, 0, 0}, {2, 1, 0}, {1, 2, 0}},
        {{0, 0, 0}, {1, 2, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    };
    for (int f = 0; f < 4; ++f)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Position(mesh, indices[f * 3 + k]), expected[f][k]) << f << " " << k;
    // Index 9 is the first corner of the fourth face, the separate triangle.
    EXPECT_NE(indices[9], indices[0]);   // split: the same position with the other normal
}

TEST_F(MeshTest, MeshWithoutNormalsOrCoordinatesHasTheirFlagsOff)
{
    Loaded x(device, XFile("Frame Root { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }"));
    ASSERT_EQ(x.result, D3D_OK);
    EXPECT_EQ(x.Mesh("Root")->GetFVF(), DWORD(D3DFVF_XYZ));
    // Without a material list the container reports no materials, yet the attribute table still
    // has one range for the face.
    EXPECT_EQ(x.allocator.containers[0].numMaterials, 0u);
    EXPECT_EQ(Table(x.Mesh("Root")).size(), 1u);
}

TEST_F(MeshTest, AttributeTableListsTheMaterialsThatHaveFacesAndSubsetsDrawThem)
{
    // Faces by material: 2, 0, 2, and the last index repeats for the fourth face; material 1 is unused.
    Loaded x(device, XFile(std::string(R"(Frame Root { Mesh Quads {
  8; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 5;0;0;, 6;0;0;, 6;1;0;, 5;1;0;;
  4; 3;0,1,2;, 3;4,5,6;, 3;0,2,3;, 3;4,6,7;;
  MeshMaterialList { 3; 3; 2,0,2;; )") + kMaterialX + kMaterialX + kMaterialX + "} } }"));
    ASSERT_EQ(x.result, D3D_OK);
    EXPECT_EQ(x.allocator.containers[0].numMaterials, 3u);
    ID3DXMesh* mesh = x.Mesh("Root");
    const std::vector<D3DXATTRIBUTERANGE> table = Table(mesh);
    // Faces are sorted by material, so 2, 0, 2, 2 becomes 0, 2, 2, 2. Material 0 gets one face
    // from 0 and material 2 three faces from 1, while the unused material 1 has no range although
    // it still counts among the materials.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].AttribId, 0u);
    EXPECT_EQ(table[0].FaceStart, 0u);
    EXPECT_EQ(table[0].FaceCount, 1u);
    EXPECT_EQ(table[1].AttribId, 2u);
    EXPECT_EQ(table[1].FaceStart, 1u);
    EXPECT_EQ(table[1].FaceCount, 3u);
    // Material 0's one face is the triangle at x = 5..6.
    const std::vector<DWORD> indices = Indices(mesh);
    for (int k = 0; k < 3; ++k)
        EXPECT_GE(Position(mesh, indices[k]).x, 5.0f);
    DWORD* attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), D3D_OK);
    // Holds one entry per face, in the sorted order.
    EXPECT_EQ(std::vector<DWORD>(attributes, attributes + 4), (std::vector<DWORD>{0, 2, 2, 2}));
    mesh->UnlockAttributeBuffer();

    // The recorded arguments are the primitive type (4 is a triangle list), base vertex, first
    // vertex, vertex count, start index and triangle count. Material 2 starts at face 1, hence
    // index 3. A subset without a range draws nothing and still succeeds.
    const struct
    {
        DWORD subset;
        std::vector<std::string> draws;
    } cases[] = {
        {0, {"DrawIndexedPrimitive(4, 0, " + std::to_string(table[0].VertexStart) + ", " +
             std::to_string(table[0].VertexCount) + ", 0, 1)"}},
        {1, {}},
        {2, {"DrawIndexedPrimitive(4, 0, " + std::to_string(table[1].VertexStart) + ", " +
             std::to_string(table[1].VertexCount) + ", 3, 3)"}},
    };
    for (const auto& c : cases)
    {
        // Clears the log so that each pass sees only the calls of its own subset.
        D3D9TestClearCalls(device);
        EXPECT_EQ(mesh->DrawSubset(c.subset), D3D_OK);
        std::vector<std::string> draws;
        for (const std::string& call : D3D9TestCalls(device))
            if (call.rfind("DrawIndexedPrimitive", 0) == 0)
                draws.push_back(call);
        EXPECT_EQ(draws, c.draws) << "subset " << c.subset;
    }
    // The device lets go of the mesh's buffers.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    device->SetVertexDeclaration(nullptr);
}

TEST_F(MeshTest, CloneToTheModelLayoutCopiesMatchingElementsAndTangentsFollowTheTextureU)
{
    // Two quads in the xy plane: one with u along +x, one with u along -y.
    Loaded x(device, XFile(R"(Frame Root { Mesh {
  8; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 3;0;0;, 4;0;0;, 4;1;0;, 3;1;0;;
  4; 3;0,1,2;, 3;0,2,3;, 3;4,5,6;, 3;4,6,7;;
  MeshNormals { 1; 0;0;-1;; 4; 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;; }
  MeshTextureCoords { 8; 0;1;, 1;1;, 1;0;, 0;0;, 1;0;, 1;1;, 0;1;, 0;0;; }
} })"));
    ASSERT_EQ(x.result, D3D_OK);
    ID3DXMesh* clone = nullptr;
    // The source has position, normal and texture coordinates but no tangent, which
    // D3DXComputeTangent fills in below.
    ASSERT_EQ(x.Mesh("Root")->CloneMesh(D3DXMESH_MANAGED, kModelLayout, device, &clone), D3D_OK);
    // Must hold before the cast to ModelVertex, which would otherwise read at wrong offsets.
    ASSERT_EQ(clone->GetNumBytesPerVertex(), 44u);
    ASSERT_EQ(clone->GetNumVertices(), 8u);
    EXPECT_EQ(Table(clone).size(), 1u);
    EXPECT_EQ(Indices(clone), Indices(x.Mesh("Root")));
    // The adjacency of the source fits the clone because cloning kept the faces and their order,
    // as the index comparison shows. The zeros pick the first texture coordinates and the first
    // tangent, with wrapping off.
    ASSERT_EQ(D3DXComputeTangent(clone, 0, 0, 0, 0, x.root->pMeshContainer->pAdjacency), D3D_OK);

    void* p = nullptr;
    ASSERT_EQ(clone->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    const auto* v = static_cast<const ModelVertex*>(p);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(v[i].normal[2], -1.0f) << i;
        // The first quad spans x from 0 to 1 and the second from 3 to 4, so 2 separates them. In
        // the second u falls from 1 to 0 as y rises, which turns its tangent to -y.
        const bool first = v[i].position[0] < 2.0f;
        EXPECT_NEAR(v[i].tangent[0], first ? 1.0f : 0.0f, 1e-5f) << i;
        EXPECT_NEAR(v[i].tangent[1], first ? 0.0f : -1.0f, 1e-5f) << i;
        EXPECT_NEAR(v[i].tangent[2], 0.0f, 1e-5f) << i;
    }
    EXPECT_EQ(v[1].uv[0], 1.0f);
    EXPECT_EQ(v[1].uv[1], 1.0f);
    clone->UnlockVertexBuffer();
    clone->Release();
}

TEST_F(MeshTest, UpdateSemanticsRelabelsTheBytesAndRefusesALargerVertex)
{
    Loaded x(device, XFile("Frame Root { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }"));
    ASSERT_EQ(x.result, D3D_OK);
    ID3DXMesh* mesh = x.Mesh("Root");
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(mesh->GetDeclaration(decl), D3D_OK);
    EXPECT_EQ(decl[0].Usage, D3DDECLUSAGE_POSITION);
    // Stream 0xFF marks the end of a declaration, so the position is the only element.
    EXPECT_EQ(decl[1].Stream, 0xFF);
    decl[0].Usage = D3DDECLUSAGE_TEXCOORD;
    ASSERT_EQ(mesh->UpdateSemantics(decl), D3D_OK);
    D3DVERTEXELEMENT9 after[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(mesh->GetDeclaration(after), D3D_OK);
    EXPECT_EQ(after[0].Usage, D3DDECLUSAGE_TEXCOORD);
    // The bytes have not moved: only their label changed, so the helper still finds the position
    // at the start of the vertex.
    EXPECT_EQ(Position(mesh, 1), D3DXVECTOR3(1, 0, 0));
    // Four floats take 16 bytes where the vertex has 12, so the new declaration does not fit.
    decl[0].Type = D3DDECLTYPE_FLOAT4;
    EXPECT_EQ(mesh->UpdateSemantics(decl), D3DERR_INVALIDCALL);
}

TEST_F(MeshTest, GeneratedAdjacencyJoinsTrianglesAcrossSplitVertices)
{
    // The two triangles of the quad have different normals, so they share no vertex index.
    Loaded x(device, XFile(R"(Frame Root { Mesh {
  4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;;
  MeshNormals { 2; 0;0;-1;, 0;0;1;; 2; 3;0,0,0;, 3;1,1,1;; } } })"));
    ASSERT_EQ(x.result, D3D_OK);
    ID3DXMesh* mesh = x.Mesh("Root");
    EXPECT_EQ(mesh->GetNumVertices(), 6u);
    // Three entries per face, for the edges between corners 0-1, 1-2 and 2-0, with 0xFFFFFFFF
    // where no face adjoins. The diagonal is the third edge of face 0 and the first of face 1,
    // hence the 1 at entry 2 and the 0 at entry 3.
    const std::vector<DWORD> expected = {0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 0xFFFFFFFF, 0xFFFFFFFF};
    EXPECT_EQ(x.allocator.containers[0].adjacency, expected);
    std::vector<DWORD> generated(6);
    // Works from positions rather than indices, and a tolerance of 0 joins only vertices that
    // coincide exactly.
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, generated.data()), D3D_OK);
    EXPECT_EQ(generated, expected);
}
}  // namespace
