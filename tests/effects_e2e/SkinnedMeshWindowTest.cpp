// A skinned mesh loaded from a .x file, converted to an indexed blended mesh and drawn through an
// effect with a palette of 26 bone matrices and four weights per vertex, read back from the window.
#include "platform/d3d9.h"
#include "platform/d3dx9anim.h"
#include "platform/d3dx9effect.h"

#include "WindowDevice.h"
#include "XFileFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>

namespace
{
    // Checks matrix palette skinning from mesh text to pixels. A generated mesh of small squares
    // is loaded and split into subsets of at most 26 bones, and each subset is drawn with a
    // palette filled from the bone table. The same pose function feeds the palettes and the
    // expected positions, so a square that lands elsewhere points to a wrong index, weight or
    // matrix. Since 30 bones do not fit into one palette, more than one subset has to be drawn.
    const UINT kWidth = 400, kHeight = 400;
    const int kBones = 30;
    // Half the side of a square in clip units: a side of 0.1 covers 20 of the 400 pixels.
    const float kHalf = 0.05f;

    // A D3DCOLOR input arrives scaled to 0..1 with its first and third bytes swapped, so zyxw
    // restores the order and * 255 + 0.5 rounds back to whole indices before the truncation.
    // NumBones counts the weights that are stored; the last influence gets what remains of 1, so
    // stored weights of 0.4, 0.3 and 0.2 leave 0.1 for the fourth.
    const char* kSkinnedEffect = R"(
float4x4 Bones[26] : WORLDMATRIXARRAY;
int NumBones : NUMBONES;

technique Skinned
{
    pass P0
    {
        CullMode = None;
        ZEnable = false;
        VertexShader = glsl {
            #version 130
            in vec3 POSITION;
            in vec3 BLENDWEIGHT;
            in vec4 BLENDINDICES;
            uniform mat4 Bones[26];
            uniform int NumBones;
            void main()
            {
                ivec4 slot = ivec4(BLENDINDICES.zyxw * 255.0 + 0.5);
                float weights[4] = float[4](BLENDWEIGHT.x, BLENDWEIGHT.y, BLENDWEIGHT.z, 0.0);
                vec4 p = vec4(POSITION, 1.0);
                vec3 skinned = vec3(0.0);
                float last = 1.0;
                for (int i = 0; i < NumBones; ++i)
                {
                    skinned += (p * Bones[slot[i]]).xyz * weights[i];
                    last -= weights[i];
                }
                skinned += (p * Bones[slot[NumBones]]).xyz * last;
                gl_Position = vec4(skinned, 1.0);
            }
        }
        PixelShader = glsl {
            #version 130
            void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0); }
        }
    }
}
)";

    // Six squares to a row, 0.3 apart. Square 8 has column 2 and row 1, so its centre is (-0.15,
    // -0.3).
    D3DXVECTOR2 GridCentre(int b) { return D3DXVECTOR2(-0.75f + float(b % 6) * 0.3f, -0.6f + float(b / 6) * 0.3f); }
    const D3DXVECTOR2 kBlendCentre(0.0f, 0.85f);
    const float kBlendWeights[4] = {0.4f, 0.3f, 0.2f, 0.1f};

    // Bone b turns about the origin: odd bones one way, even bones the other.
    D3DXMATRIX Pose(int b)
    {
        D3DXMATRIX m;
        D3DXMatrixRotationZ(&m, (b % 2 ? 12.0f : -12.0f) * 3.14159265f / 180.0f);
        return m;
    }

    // 30 squares, square b on bone b alone, and one more square whose every vertex follows bones 0
    // to 3 with the weights 0.4, 0.3, 0.2, 0.1.
    std::string SkinnedSquares()
    {
        std::ostringstream out;
        out << "Frame Root {\n";
        for (int b = 0; b < kBones; ++b)
            out << " Frame Bone" << b << " { }\n";
        const int squares = kBones + 1;
        out << " Mesh Squares {\n " << squares * 4 << ";\n";
        for (int s = 0; s < squares; ++s)
        {
            const D3DXVECTOR2 c = s < kBones ? GridCentre(s) : kBlendCentre;
            // The list syntax wants a comma between entries and a second semicolon after the last
            // one; the faces, indices and weights below end their lists in the same way.
            out << c.x - kHalf << ";" << c.y - kHalf << ";0.5;," << c.x + kHalf << ";" << c.y - kHalf << ";0.5;,"
                << c.x + kHalf << ";" << c.y + kHalf << ";0.5;," << c.x - kHalf << ";" << c.y + kHalf << ";0.5;"
                << (s + 1 == squares ? ";" : ",") << "\n";
        }
        out << " " << squares << ";\n";
        for (int s = 0; s < squares; ++s)
            out << " 4;" << s * 4 << "," << s * 4 + 1 << "," << s * 4 + 2 << "," << s * 4 + 3 << ";"
                << (s + 1 == squares ? ";" : ",") << "\n";
        for (int b = 0; b < kBones; ++b)
        {
            // Bone 2, for example, lists vertices 8 to 11 with weight 1 and then 120 to 123, the
            // corners of the extra square, with weight 0.2. Bones from 4 on have their own four
            // entries only. The indices are written first, then the weights in the same order.
            std::vector<std::pair<int, float>> w;
            for (int k = 0; k < 4; ++k)
                w.push_back({b * 4 + k, 1.0f});
            if (b < 4)
                for (int k = 0; k < 4; ++k)
                    w.push_back({kBones * 4 + k, kBlendWeights[b]});
            out << " SkinWeights { \"Bone" << b << "\"; " << w.size() << "; ";
            for (size_t i = 0; i < w.size(); ++i)
                out << w[i].first << (i + 1 == w.size() ? ";" : ",");
            for (size_t i = 0; i < w.size(); ++i)
                out << w[i].second << (i + 1 == w.size() ? ";" : ",");
            // The bone's offset matrix. Turned applies the pose alone, so the expected positions
            // hold only while this adds no movement.
            out << " " << XFixtures::Translation(0, 0, 0) << " }\n";
        }
        out << " }\n}\n";
        return XFixtures::XFile(out.str());
    }

    class SkinnedMeshWindow : public TestSupport::WindowDeviceTest
    {
    protected:
        SkinnedMeshWindow() : WindowDeviceTest(kWidth, kHeight) {}

        // The last draw can leave its shaders, declaration and buffers bound, so they are unbound
        // before the base tears the device down. The device is null when there was none to set up.
        void TearDown() override
        {
            if (device)
            {
                device->SetVertexShader(nullptr);
                device->SetPixelShader(nullptr);
                device->SetVertexDeclaration(nullptr);
                device->SetStreamSource(0, nullptr, 0, 0);
                device->SetIndices(nullptr);
            }
            WindowDeviceTest::TearDown();
        }

        // Maps a clip position to a pixel, with y turned over: (0, 0.5) becomes column 200, row
        // 100. The point must lie inside the window, as nothing clamps it. Alpha is masked out of
        // the comparison with white.
        static bool Lit(const std::vector<DWORD>& pixels, D3DXVECTOR2 clip)
        {
            const int x = int((clip.x + 1.0f) * 0.5f * kWidth), y = int((1.0f - clip.y) * 0.5f * kHeight);
            return (pixels[size_t(y) * kWidth + size_t(x)] & 0x00FFFFFF) == 0x00FFFFFF;
        }
    };

    // The row vector times the rotation, as the shader computes it. Bone 0 takes (0, 0.85) to
    // about (0.177, 0.831), and bone 1 to the mirrored x.
    D3DXVECTOR2 Turned(D3DXVECTOR2 c, int bone)
    {
        const D3DXMATRIX m = Pose(bone);
        return D3DXVECTOR2(c.x * m._11 + c.y * m._21, c.x * m._12 + c.y * m._22);
    }
}

TEST_F(SkinnedMeshWindow, EveryBoneOfTwoPalettesAndFourWeightBlendsLandWhereThePosePutsThem)
{
    XFixtures::Loaded x(device, SkinnedSquares());
    ASSERT_EQ(x.result, D3D_OK);
    ID3DXSkinInfo* skin = x.root->pMeshContainer->pSkinInfo;
    ASSERT_NE(skin, nullptr);
    ID3DXMesh* blended = nullptr;
    ID3DXBuffer* table = nullptr;
    DWORD maxInfluences = 0, combinations = 0;
    ASSERT_EQ(skin->ConvertToIndexedBlendedMesh(x.root->pMeshContainer->MeshData.pMesh,
                                                D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, 26,
                                                x.root->pMeshContainer->pAdjacency, nullptr, nullptr, nullptr,
                                                &maxInfluences, &combinations, &table, &blended),
              D3D_OK);
    // The extra square alone needs four influences; the two combinations come from spreading 30
    // bones over palettes of 26.
    EXPECT_EQ(maxInfluences, 4u);
    EXPECT_EQ(combinations, 2u);
    // The indices read as a D3DCOLOR, as the engine's skinned effect takes them.
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(blended->GetDeclaration(decl), D3D_OK);
    // The end marker of a declaration has stream 0xFF. Only the way the four index bytes are read
    // changes here, not the vertex data, and the zyxw in the shader matches this reading.
    for (int i = 0; decl[i].Stream != 0xFF; ++i)
        if (decl[i].Usage == D3DDECLUSAGE_BLENDINDICES)
            decl[i].Type = D3DDECLTYPE_D3DCOLOR;
    ASSERT_EQ(blended->UpdateSemantics(decl), D3D_OK);

    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCreateEffect(device, kSkinnedEffect, UINT(std::strlen(kSkinnedEffect)), nullptr, nullptr, 0, nullptr,
                               &effect, &errors),
              D3D_OK);
    ASSERT_EQ(effect->ValidateTechnique(effect->GetTechniqueByName("Skinned")), D3D_OK);
    effect->SetTechnique(effect->GetTechniqueByName("Skinned"));
    D3DXHANDLE palette = effect->GetParameterBySemantic(nullptr, "WORLDMATRIXARRAY");
    D3DXHANDLE numBones = effect->GetParameterBySemantic(nullptr, "NUMBONES");
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(numBones, nullptr);

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    const auto* combination = static_cast<const D3DXBONECOMBINATION*>(table->GetBufferPointer());
    std::vector<D3DXMATRIX> matrices(26);
    for (DWORD c = 0; c < combinations; ++c)
    {
        for (int slot = 0; slot < 26; ++slot)
        {
            const DWORD bone = combination[c].BoneId[slot];
            // UINT_MAX marks a slot without a bone, for which there is no offset matrix to ask.
            if (bone == UINT_MAX)
                continue;
            D3DXMATRIX pose = Pose(int(bone));
            // With row vectors the left matrix acts first: the offset into the bone's space, then
            // the pose.
            D3DXMatrixMultiply(&matrices[slot], skin->GetBoneOffsetMatrix(bone), &pose);
        }
        // Set before the pass begins, so no CommitChanges is needed. Each subset's indices refer
        // to its own palette, so the palette has to be replaced before every DrawSubset.
        effect->SetMatrixArray(palette, matrices.data(), 26);
        // Gives 3 here, as the shader works out the fourth weight itself.
        effect->SetInt(numBones, int(maxInfluences) - 1);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        ASSERT_EQ(effect->BeginPass(0), D3D_OK);
        EXPECT_EQ(blended->DrawSubset(c), D3D_OK);
        effect->EndPass();
        effect->End();
    }
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const std::vector<DWORD> pixels = ReadBack();

    for (int b = 0; b < kBones; ++b)
    {
        const D3DXVECTOR2 rest = GridCentre(b), posed = Turned(rest, b);
        EXPECT_TRUE(Lit(pixels, posed)) << "bone " << b;
        const D3DXVECTOR2 moved = posed - rest;
        // A square near the origin moves too little to leave its rest position: bone 8 shifts by
        // about 0.07. Beyond 0.1 the shift exceeds the half diagonal of 0.071, so the square no
        // longer covers its old centre.
        if (std::sqrt(moved.x * moved.x + moved.y * moved.y) > 2.0f * kHalf)
        {
            EXPECT_FALSE(Lit(pixels, rest)) << "bone " << b << " still at rest";
        }
    }
    // Bones 0 and 2 turn one way with 0.6 of the weight, 1 and 3 the other way with 0.4, so x is
    // 0.2 * 0.177, and the centre lands at about (0.035, 0.831).
    D3DXVECTOR2 blend(0, 0);
    for (int b = 0; b < 4; ++b)
        blend += Turned(kBlendCentre, b) * kBlendWeights[b];
    EXPECT_TRUE(Lit(pixels, blend));
    // Each bone alone would put the square elsewhere.
    EXPECT_FALSE(Lit(pixels, Turned(kBlendCentre, 0)));
    EXPECT_FALSE(Lit(pixels, Turned(kBlendCentre, 1)));

    blended->Release();
    table->Release();
    effect->Release();
}
