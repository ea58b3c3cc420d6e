// Skin information from .x files and its conversion to indexed blended meshes with a bone palette.
#include "XFileFixtures.h"

#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

using namespace XFixtures;

namespace
{
    // Loads skinned strips from .x text and checks that converting them to an indexed blended mesh
    // keeps the motion of their vertices. Convert runs the conversion and hands its outputs to a
    // Converted, which owns them. CheckStrip then blends each face corner twice on the CPU under
    // the same Pose matrices, once with weights worked out from the strip's shape and once with
    // the weights and palette slots stored in the converted mesh. Other tests read the skin info
    // directly, or expect a conversion to be refused.
    class SkinTest : public TestSupport::RecordingDeviceTest
    {
    };

    // A pose for bone b: a turn about z and a lift, different for every bone.
    D3DXMATRIX Pose(DWORD b)
    {
        // With row vectors the left matrix acts first, so the turn happens about the bone's own
        // origin and the lift follows. Bone 3 turns by 0.3 radians and then moves by (0, 3, 0.5).
        D3DXMATRIX r, t, m;
        D3DXMatrixRotationZ(&r, 0.1f * float(b));
        D3DXMatrixTranslation(&t, 0.0f, float(b), 0.5f);
        D3DXMatrixMultiply(&m, &r, &t);
        return m;
    }

    // Owns the mesh and the bone table and releases both when it goes out of scope, so an ASSERT
    // that returns early leaks neither. Pass it by reference, since a copy would release the same
    // pointers again.
    struct Converted
    {
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* table = nullptr;
        DWORD maxInfluences = 0, combinations = 0;
        // Starts as a failure, so a result that was never filled in cannot pass for success.
        HRESULT result = E_FAIL;
        ~Converted()
        {
            if (mesh)
                mesh->Release();
            if (table)
                table->Release();
        }
        // The buffer is a plain array of combinations. The table must be non-null and i below
        // combinations, as neither is checked here.
        const D3DXBONECOMBINATION* Combination(DWORD i) const
        {
            return static_cast<const D3DXBONECOMBINATION*>(table->GetBufferPointer()) + i;
        }
    };

    void Convert(ID3DXSkinInfo* skin, ID3DXMesh* rest, DWORD palette, Converted& out)
    {
        // The four null arguments are the adjacency going in, the adjacency coming out, the face
        // remap and the vertex remap, none of which the tests use.
        out.result = skin->ConvertToIndexedBlendedMesh(rest, D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, palette,
                                                       nullptr, nullptr, nullptr, nullptr, &out.maxInfluences,
                                                       &out.combinations, &out.table, &out.mesh);
    }

    // Checks every vertex of every combination of a converted strip: its palette slots name bones
    // of the combination, and the blended palette matrices put it where the strip's own weights
    // put it.
    void CheckStrip(IDirect3DDevice9* device, int bones, DWORD palette, DWORD expectedCombinations)
    {
        Loaded x(device, XFile(SkinnedStrip(bones)));
        ASSERT_EQ(x.result, D3D_OK);
        D3DXMESHCONTAINER* container = x.root->pMeshContainer;
        ASSERT_NE(container, nullptr);
        ID3DXSkinInfo* skin = container->pSkinInfo;
        ASSERT_NE(skin, nullptr);
        ASSERT_EQ(skin->GetNumBones(), DWORD(bones));
        ID3DXMesh* rest = nullptr;
        // The clone has the layout kModelLayout. The conversion makes a mesh of its own, so the
        // clone can be released straight after it.
        ASSERT_EQ(container->MeshData.pMesh->CloneMesh(D3DXMESH_MANAGED, kModelLayout, device, &rest), D3D_OK);
        Converted c;
        Convert(skin, rest, palette, c);
        rest->Release();
        ASSERT_EQ(c.result, D3D_OK);
        // The inner corners on the right of a quad follow two bones and no corner follows more.
        // This is what fixes the single stored weight and the two-pass blend loop below.
        EXPECT_EQ(c.maxInfluences, 2u);
        EXPECT_EQ(c.combinations, expectedCombinations);
        DWORD count = 0;
        // A null table asks only for the number of entries. Each combination is expected to have
        // an attribute range of its own.
        c.mesh->GetAttributeTable(nullptr, &count);
        EXPECT_EQ(count, c.combinations);

        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(c.mesh->GetDeclaration(decl), D3D_OK);
        const D3DVERTEXELEMENT9* weights = nullptr;
        const D3DVERTEXELEMENT9* indices = nullptr;
        // Stream 0xFF marks the end of a declaration. The pointers kept here point into decl, so
        // they are valid only as long as it is.
        for (int i = 0; decl[i].Stream != 0xFF; ++i)
        {
            if (decl[i].Usage == D3DDECLUSAGE_BLENDWEIGHT)
                weights = &decl[i];
            if (decl[i].Usage == D3DDECLUSAGE_BLENDINDICES)
                indices = &decl[i];
        }
        ASSERT_NE(weights, nullptr);
        ASSERT_NE(indices, nullptr);
        // With two influences one float is enough, because the second weight is 1 minus the first.
        // The slots are four bytes whatever the number of influences.
        EXPECT_EQ(weights->Type, D3DDECLTYPE_FLOAT1);
        EXPECT_EQ(indices->Type, D3DDECLTYPE_UBYTE4);

        void* vb = nullptr;
        void* ib = nullptr;
        ASSERT_EQ(c.mesh->LockVertexBuffer(D3DLOCK_READONLY, &vb), D3D_OK);
        ASSERT_EQ(c.mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib), D3D_OK);
        const UINT stride = c.mesh->GetNumBytesPerVertex();
        DWORD faces = 0;
        for (DWORD i = 0; i < c.combinations; ++i)
        {
            const D3DXBONECOMBINATION& combination = *c.Combination(i);
            EXPECT_EQ(combination.AttribId, 0u);
            // Each combination must start where the previous one stopped. Together with the total
            // checked after the loop, this shows that the ranges cover the mesh without gaps or
            // overlaps.
            EXPECT_EQ(combination.FaceStart, faces);
            faces += combination.FaceCount;
            std::set<DWORD> used;
            bool unusedAfter = false;
            for (DWORD slot = 0; slot < palette; ++slot)
            {
                // UINT_MAX marks an empty slot. Once one has been seen no bone may follow it, and
                // the set rejects a bone that takes two slots.
                if (combination.BoneId[slot] == UINT_MAX)
                    unusedAfter = true;
                else
                {
                    EXPECT_FALSE(unusedAfter) << "slots are filled from the first";
                    EXPECT_LT(combination.BoneId[slot], DWORD(bones));
                    EXPECT_TRUE(used.insert(combination.BoneId[slot]).second);
                }
            }
            for (DWORD f = combination.FaceStart; f < combination.FaceStart + combination.FaceCount; ++f)
            {
                // Optimizing may reorder the faces, so f does not tell which quad a face came
                // from. Quad q spans x from q to q + 1 and each of its triangles touches the left
                // edge, so the smallest x of the corners is q.
                float minX = 1e9f;
                for (int k = 0; k < 3; ++k)
                {
                    // The conversion does not ask for 32-bit indices, so each index is a WORD.
                    const DWORD v = static_cast<const WORD*>(ib)[f * 3 + k];
                    minX = std::min(minX, reinterpret_cast<const float*>(static_cast<const uint8_t*>(vb) + v * stride)[0]);
                }
                const int quad = int(std::lround(minX));
                for (int k = 0; k < 3; ++k)
                {
                    const DWORD v = static_cast<const WORD*>(ib)[f * 3 + k];
                    EXPECT_GE(v, combination.VertexStart);
                    EXPECT_LT(v, combination.VertexStart + combination.VertexCount);
                    const uint8_t* vertex = static_cast<const uint8_t*>(vb) + v * stride;
                    D3DXVECTOR3 p;
                    std::memcpy(&p, vertex, 12);
                    // Where the strip's weights put the vertex.
                    std::vector<std::pair<DWORD, float>> influences;
                    // In a strip of 10 bones, a corner of quad 5 at x = 5 follows bone 5 alone,
                    // and one at x = 6 follows bones 5 and 6 by half each. The right edge of quad
                    // 9 has no bone 10 to share with, so it stays wholly on bone 9.
                    if (std::lround(p.x) == quad)
                        influences = {{DWORD(quad), 1.0f}};
                    else if (quad + 1 == bones)
                        influences = {{DWORD(quad), 1.0f}};
                    else
                        influences = {{DWORD(quad), 0.5f}, {DWORD(quad + 1), 0.5f}};
                    D3DXVECTOR3 expected(0, 0, 0);
                    for (auto [bone, w] : influences)
                    {
                        D3DXMATRIX m, pose = Pose(bone);
                        // The offset matrix comes first, taking the vertex from mesh space into
                        // the bone's space, and only then does the pose apply.
                        D3DXMatrixMultiply(&m, skin->GetBoneOffsetMatrix(bone), &pose);
                        D3DXVECTOR3 q;
                        D3DXVec3TransformCoord(&q, &p, &m);
                        expected += q * w;
                    }
                    // Where the blended mesh's weights and palette put it.
                    float w0;
                    std::memcpy(&w0, vertex + weights->Offset, 4);
                    const uint8_t* slot = vertex + indices->Offset;
                    D3DXVECTOR3 blended(0, 0, 0);
                    // The last weight is not stored in the vertex; it is whatever the first leaves
                    // of 1.
                    const float w[2] = {w0, 1.0f - w0};
                    for (int j = 0; j < 2; ++j)
                    {
                        // Checked before the zero-weight skip, so even a slot that contributes
                        // nothing must lie inside the palette. Such a slot may still name no bone,
                        // which is why the UINT_MAX check waits until after the skip.
                        ASSERT_LT(slot[j], palette);
                        const DWORD bone = combination.BoneId[slot[j]];
                        if (w[j] == 0.0f)
                            continue;
                        ASSERT_NE(bone, UINT_MAX);
                        D3DXMATRIX m, pose = Pose(bone);
                        D3DXMatrixMultiply(&m, skin->GetBoneOffsetMatrix(bone), &pose);
                        D3DXVECTOR3 q;
                        D3DXVec3TransformCoord(&q, &p, &m);
                        blended += q * w[j];
                    }
                    EXPECT_NEAR(blended.x, expected.x, 1e-4f) << "face " << f;
                    EXPECT_NEAR(blended.y, expected.y, 1e-4f) << "face " << f;
                    EXPECT_NEAR(blended.z, expected.z, 1e-4f) << "face " << f;
                }
            }
        }
        EXPECT_EQ(faces, c.mesh->GetNumFaces());
        c.mesh->UnlockIndexBuffer();
        c.mesh->UnlockVertexBuffer();
    }

TEST_F(SkinTest, SkinInfoHoldsBoneNamesOffsetsAndInfluences)
{
    Loaded x(device, XFile(SkinnedStrip(10)));
    ASSERT_EQ(x.result, D3D_OK);
    ASSERT_TRUE(x.allocator.containers[0].skinned);
    ID3DXSkinInfo* skin = x.root->pMeshContainer->pSkinInfo;
    ASSERT_EQ(skin->GetNumBones(), 10u);
    EXPECT_STREQ(skin->GetBoneName(3), "Bone3");
    // Bones are numbered 0 to 9, so 10 is the first index out of range and yields null.
    EXPECT_EQ(skin->GetBoneName(10), nullptr);
    // Bone 3 rests at x = 3, so its offset matrix moves vertices back by 3.
    EXPECT_EQ(skin->GetBoneOffsetMatrix(3)->_41, -3.0f);
    // Each quad has four vertices of its own. Bone 0 affects just those, while bone 5 also affects
    // the two right-hand vertices of quad 4.
    EXPECT_EQ(skin->GetNumBoneInfluences(0), 4u);
    EXPECT_EQ(skin->GetNumBoneInfluences(5), 6u);
    std::vector<DWORD> vertices(6);
    std::vector<float> weights(6);
    ASSERT_EQ(skin->GetBoneInfluence(5, vertices.data(), weights.data()), D3D_OK);
    // The two ones are the left edge of quad 5. The four halves are its right edge and that of
    // quad 4.
    EXPECT_EQ(weights, (std::vector<float>{1, 1, 0.5f, 0.5f, 0.5f, 0.5f}));
    DWORD most = 0;
    ASSERT_EQ(skin->GetMaxVertexInfluences(&most), D3D_OK);
    EXPECT_EQ(most, 2u);
}

TEST_F(SkinTest, WeightsFollowVerticesSplitByNormals)
{
    // Both triangles use file vertices 0 and 2 but with opposite normals, so those vertices have
    // to be split. The file gives vertex 0 one weight of 0.75, and both copies must receive it.
    Loaded x(device, XFile(R"(Frame Root { Frame B { } Mesh {
  4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;;
  MeshNormals { 2; 0;0;-1;, 0;0;1;; 2; 3;0,0,0;, 3;1,1,1;; }
  SkinWeights { "B"; 1; 0; 0.75; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } } })"));
    ASSERT_EQ(x.result, D3D_OK);
    ID3DXSkinInfo* skin = x.root->pMeshContainer->pSkinInfo;
    ASSERT_EQ(skin->GetNumBoneInfluences(0), 2u);
    DWORD vertices[2];
    float weights[2];
    ASSERT_EQ(skin->GetBoneInfluence(0, vertices, weights), D3D_OK);
    EXPECT_NE(vertices[0], vertices[1]);
    ID3DXMesh* mesh = x.root->pMeshContainer->MeshData.pMesh;
    void* p = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &p);
    for (DWORD v : vertices)
        EXPECT_EQ(static_cast<const float*>(p)[v * 6], 0.0f);   // both at the file's vertex 0
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(weights[0], 0.75f);
    EXPECT_EQ(weights[1], 0.75f);
}

TEST_F(SkinTest, FortyBonesSplitIntoPalettesOfTwentySix)
{
    // Quad q needs bones q and q + 1, so quads 0 to 24 fill a palette with bones 0 to 25. Quads 25
    // to 39 need bones 25 to 39, which fit a second one, with bone 25 in both.
    CheckStrip(device, 40, 26, 2);
}

TEST_F(SkinTest, TenBonesFitOnePaletteOfTen)
{
    // The boundary case: ten bones exactly fill ten slots, so nothing may be split and no slot is
    // left empty.
    CheckStrip(device, 10, 10, 1);
}

TEST_F(SkinTest, AFaceWithMoreBonesThanThePaletteIsRefused)
{
    Loaded x(device, XFile(SkinnedStrip(4)));
    ASSERT_EQ(x.result, D3D_OK);
    Converted c;
    // Each triangle of the first three quads has a corner shared by two bones, so a palette of one
    // slot cannot hold even a single such face. Both output pointers must stay null.
    Convert(x.root->pMeshContainer->pSkinInfo, x.root->pMeshContainer->MeshData.pMesh, 1, c);
    EXPECT_EQ(c.result, D3DXERR_TOOMANYINFLUENCES);
    EXPECT_EQ(c.mesh, nullptr);
    EXPECT_EQ(c.table, nullptr);
}
}  // namespace
