// Effects compiled to GLSL programs and drawn in a real window, read back from the back buffer.
#include "platform/d3d9.h"
#include "platform/d3d9test.h"
#include "platform/d3dx9effect.h"

#include "WindowDevice.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    // Builds one effect with four techniques against a windowed device, draws clip-space quads
    // with it and compares single pixels with exact colours. The fixture creates the vertex
    // declaration and the effect before each test, and the tests share them through its members. A
    // typical test sets parameters, calls Begin, which clears the target and opens scene, effect
    // and pass, then draws, calls End to close them in reverse, and only then reads the pixels
    // back. A parameter changed while the pass is open needs CommitChanges before the next draw.
    const UINT kWidth = 800, kHeight = 600;

    // Twenty bytes with no padding: the position at offset 0 and the texture coordinates at offset
    // 12. The declaration made in SetUp and the stride in DrawQuad both depend on this layout.
    struct Vertex
    {
        float x, y, z;
        float u, v;
    };

    // Vertex inputs carry the names of Direct3D usages, and uniforms the names of effect
    // parameters. Flat multiplies the position from the left, as a row vector, so a translation in
    // the fourth row of World moves the quad. Textured puts its map on stage 1 rather than 0, so a
    // sampler left at the default unit would read the wrong stage. VertexOnly has no pixel shader
    // and passes its colour on through gl_FrontColor.
    const char* kEffect = R"(
float4x4 World : WORLD;
float4 Colour : DIFFUSE = {1, 1, 1, 1};
float4 Colours[2];
int Pick = 0;
texture Map : COLORMAP;

technique Flat
{
    pass P0
    {
        CullMode = None;
        ZEnable = false;
        VertexShader = glsl {
            #version 130
            in vec3 POSITION;
            uniform mat4 World;
            void main() { gl_Position = vec4(POSITION, 1.0) * World; }
        }
        PixelShader = glsl {
            #version 130
            uniform vec4 Colour;
            void main() { gl_FragColor = Colour; }
        }
    }
}

technique Picked
{
    pass P0
    {
        CullMode = None;
        ZEnable = false;
        VertexShader = glsl {
            #version 130
            in vec3 POSITION;
            void main() { gl_Position = vec4(POSITION, 1.0); }
        }
        PixelShader = glsl {
            #version 130
            uniform vec4 Colours[2];
            uniform int Pick;
            void main() { gl_FragColor = Colours[Pick]; }
        }
    }
}

technique Textured
{
    pass P0
    {
        CullMode = None;
        ZEnable = false;
        Texture[1] = Map;
        MinFilter[1] = Point;
        MagFilter[1] = Point;
        VertexShader = glsl {
            #version 130
            in vec3 POSITION;
            in vec2 TEXCOORD0;
            out vec2 uv;
            void main() { uv = TEXCOORD0; gl_Position = vec4(POSITION, 1.0); }
        }
        PixelShader = glsl {
            #version 130
            uniform sampler2D Map;
            in vec2 uv;
            void main() { gl_FragColor = texture(Map, uv); }
        }
    }
}

technique VertexOnly
{
    pass P0
    {
        CullMode = None;
        ZEnable = false;
        VertexShader = glsl {
            #version 130
            in vec3 POSITION;
            void main() { gl_FrontColor = vec4(0.0, 1.0, 0.0, 1.0); gl_Position = vec4(POSITION, 1.0); }
        }
    }
}
)";

    class EffectWindow : public TestSupport::WindowDeviceTest
    {
    protected:
        EffectWindow() : WindowDeviceTest(kWidth, kHeight) {}

        void SetUp() override
        {
            WindowDeviceTest::SetUp();
            // A skip or a fatal failure in the base only returns from the base's SetUp, so without
            // this test the code below would go on without a usable device.
            if (IsSkipped() || HasFatalFailure())
                return;
            const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                  {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                                  D3DDECL_END()};
            ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
            ID3DXBuffer* errors = nullptr;
            ASSERT_EQ(D3DXCreateEffect(device, kEffect, UINT(std::strlen(kEffect)), nullptr, nullptr, 0, nullptr,
                                       &effect, &errors),
                      D3D_OK);
            // The message is evaluated only when the comparison fails, that is when errors is not
            // null, so the dereference never meets a null pointer.
            EXPECT_EQ(errors, nullptr) << static_cast<const char*>(errors->GetBufferPointer());
        }

        // Runs after a skipped or failed SetUp too, hence the null checks. Passes are begun
        // without saving state, so their shaders and the stage 1 texture can still be bound; they
        // are unbound while the device exists, before the base tears it down.
        void TearDown() override
        {
            if (effect)
                effect->Release();
            if (device)
            {
                device->SetVertexShader(nullptr);
                device->SetPixelShader(nullptr);
                device->SetTexture(1, nullptr);
                device->SetVertexDeclaration(nullptr);
            }
            if (declaration)
                declaration->Release();
            WindowDeviceTest::TearDown();
        }

        // A quad in clip space from (x1, y1) to (x2, y2), texture coordinates 0 to 1.
        void DrawQuad(float x1, float y1, float x2, float y2)
        {
            // Strip order: the two corners at y1, then the two at y2. With y1 below y2, v is 1 at
            // the bottom and 0 at the top, so the first texel row shows at the top of the window.
            const Vertex quad[4] = {{x1, y1, 0.5f, 0, 1}, {x2, y1, 0.5f, 1, 1}, {x1, y2, 0.5f, 0, 0}, {x2, y2, 0.5f, 1, 0}};
            device->SetVertexDeclaration(declaration);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
        }

        // Leaves the scene, the effect and pass 0 open for DrawQuad; each call needs a matching
        // End. D3DXFX_DONOTSAVESTATE means that the states set by the pass stay on the device
        // afterwards.
        void Begin(const char* technique)
        {
            ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName(technique)), D3D_OK);
            ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
            ASSERT_EQ(device->BeginScene(), D3D_OK);
            UINT passes = 0;
            ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
            ASSERT_EQ(passes, 1u);
            ASSERT_EQ(effect->BeginPass(0), D3D_OK);
        }

        // Closes in the reverse order of opening. It also serves a test that opened the scene and
        // the pass by hand.
        void End()
        {
            ASSERT_EQ(effect->EndPass(), D3D_OK);
            ASSERT_EQ(effect->End(), D3D_OK);
            ASSERT_EQ(device->EndScene(), D3D_OK);
        }

        // Rows run from the top down without padding: (100, 300) is element 300 * 800 + 100 =
        // 240100.
        static DWORD At(const std::vector<DWORD>& pixels, UINT x, UINT y) { return pixels[size_t(y) * kWidth + x]; }

        // A 2 x 2 texture of these texels, top row first; null when it could not be made.
        IDirect3DTexture9* MakeTexture(const DWORD (&texels)[2][2])
        {
            IDirect3DTexture9* texture = nullptr;
            D3DLOCKED_RECT locked;
            if (device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK)
                return nullptr;
            if (texture->LockRect(0, &locked, nullptr, 0) != D3D_OK)
            {
                texture->Release();
                return nullptr;
            }
            // Copied row by row, because the pitch may be larger than the 8 bytes that two texels
            // take. The caller owns the reference returned.
            for (int y = 0; y < 2; ++y)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels[y], 8);
            texture->UnlockRect(0);
            return texture;
        }

        IDirect3DVertexDeclaration9* declaration = nullptr;
        ID3DXEffect* effect = nullptr;
    };

TEST_F(EffectWindow, ColourAndMatrixParametersReachTheDrawsTheyWereCommittedFor)
{
    D3DXHANDLE world = effect->GetParameterBySemantic(nullptr, "WORLD");
    D3DXHANDLE colour = effect->GetParameterBySemantic(nullptr, "DIFFUSE");
    D3DXMATRIX identity, shifted;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixTranslation(&shifted, 1.0f, 0.0f, 0.0f);
    const D3DXVECTOR4 red(1, 0, 0, 1), green(0, 1, 0, 1);

    effect->SetMatrix(world, &identity);
    effect->SetVector(colour, &red);
    Begin("Flat");
    // The left half, then the same quad moved right by the row-vector translation.
    DrawQuad(-1, -1, 0, 1);
    // These changes come while the pass is open; CommitChanges carries them to the second draw,
    // and the first quad must keep its red.
    effect->SetMatrix(world, &shifted);
    effect->SetVector(colour, &green);
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    DrawQuad(-1, -1, 0, 1);
    End();

    const auto pixels = ReadBack();
    EXPECT_EQ(At(pixels, 100, 300), 0xFFFF0000u);
    // Clip x = 0 falls between columns 399 and 400, so these two neighbours show that the red quad
    // ends and the shifted green one begins exactly there.
    EXPECT_EQ(At(pixels, 399, 10), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 400, 590), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 700, 300), 0xFF00FF00u);
}

TEST_F(EffectWindow, IntegersAndArraysReachTheirUniforms)
{
    // Two vectors in a row: element 0 is blue (0, 0, 1, 1) and element 1 yellow (1, 1, 0, 1). Pick
    // is 1 for the left quad, so that one is yellow, and 0 for the right one.
    const float colours[8] = {0, 0, 1, 1, 1, 1, 0, 1};
    ASSERT_EQ(effect->SetFloatArray(effect->GetParameterByName(nullptr, "Colours"), colours, 8), D3D_OK);
    D3DXHANDLE pick = effect->GetParameterByName(nullptr, "Pick");
    effect->SetInt(pick, 1);
    Begin("Picked");
    DrawQuad(-1, -1, 0, 1);
    effect->SetInt(pick, 0);
    effect->CommitChanges();
    DrawQuad(0, -1, 1, 1);
    End();
    const auto pixels = ReadBack();
    EXPECT_EQ(At(pixels, 200, 300), 0xFFFFFF00u);
    EXPECT_EQ(At(pixels, 600, 300), 0xFF0000FFu);
}

TEST_F(EffectWindow, TexturesAreSampledOnTheirStage)
{
    // Top row: magenta, cyan; bottom row: white, black.
    IDirect3DTexture9* texture = MakeTexture({{0xFFFF00FF, 0xFF00FFFF}, {0xFFFFFFFF, 0xFF000000}});
    ASSERT_NE(texture, nullptr);
    effect->SetTexture(effect->GetParameterBySemantic(nullptr, "COLORMAP"), texture);
    // The draw below relies on the reference that the effect took in SetTexture.
    texture->Release();

    Begin("Textured");
    DrawQuad(-1, -1, 1, 1);
    End();
    const auto pixels = ReadBack();
    // Pixel (200, 150) has texture coordinates of about (0.25, 0.25), the middle of the top left
    // texel. The four points each hit a texel's middle, so point sampling gives its exact colour.
    EXPECT_EQ(At(pixels, 200, 150), 0xFFFF00FFu);
    EXPECT_EQ(At(pixels, 600, 150), 0xFF00FFFFu);
    EXPECT_EQ(At(pixels, 200, 450), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 600, 450), 0xFF000000u);
}

// The red texture stays on stage 0 during the second draw. Were it still modulated in, green times
// red would give black instead of the green expected on the right.
TEST_F(EffectWindow, APassWithAVertexShaderOnlySamplesNoTextureAFixedFunctionDrawLeftOn)
{
    IDirect3DTexture9* red = MakeTexture({{0xFFFF0000, 0xFFFF0000}, {0xFFFF0000, 0xFFFF0000}});
    ASSERT_NE(red, nullptr);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The left half without shaders: stage 0 modulates the texture with white.
    device->SetTexture(0, red);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawQuad(-1, -1, 0, 1);
    // The right half by the pass: the vertex shader's colour alone.
    ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("VertexOnly")), D3D_OK);
    UINT passes = 0;
    // Begun by hand, because the Begin helper would clear the left half and open a second scene.
    ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    DrawQuad(0, -1, 1, 1);
    End();
    // TearDown unbinds stage 1 only, so stage 0 is emptied here before the texture is released.
    device->SetTexture(0, nullptr);
    red->Release();
    const auto pixels = ReadBack();
    EXPECT_EQ(At(pixels, 200, 300), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 600, 300), 0xFF00FF00u);
}

// A shader error does not fail the creation: the effect is returned together with a log, and only
// the technique concerned becomes invalid.
TEST_F(EffectWindow, ShadersThatDoNotCompileInvalidateTheirTechniqueWithTheCompilerLog)
{
    const std::string source = "technique Broken { pass {\n"
                               "PixelShader = glsl {\n#version 130\nvoid main() { gl_FragColor = undefined_name; }\n}\n"
                               "} }\ntechnique Fine { pass { ZEnable = true; } }";
    ID3DXEffect* broken = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCreateEffect(device, source.data(), UINT(source.size()), nullptr, nullptr, 0, nullptr, &broken,
                               &errors),
              D3D_OK);
    ASSERT_NE(errors, nullptr);
    const std::string log = static_cast<const char*>(errors->GetBufferPointer());
    errors->Release();
    EXPECT_NE(log.find("memory(1): technique 'Broken', pass '' does not compile:\npixel shader: "), std::string::npos)
        << log;
    EXPECT_NE(log.find("undefined_name"), std::string::npos) << log;
    EXPECT_EQ(broken->ValidateTechnique(broken->GetTechnique(0)), E_FAIL);
    D3DXHANDLE next = nullptr;
    // The search starts at the first technique when given null, so it has to pass over Broken at
    // index 0 and stop at Fine, index 1.
    EXPECT_EQ(broken->FindNextValidTechnique(nullptr, &next), D3D_OK);
    EXPECT_EQ(next, broken->GetTechnique(1));
    broken->Release();
}

TEST_F(EffectWindow, ProgramsSurviveAReset)
{
    // The order matters: the effect is told of the loss before Reset, and told of the return only
    // after Reset has succeeded. The draw that follows shows that the compiled programs still
    // work.
    D3D9TestLoseDevice(device);
    ASSERT_EQ(effect->OnLostDevice(), D3D_OK);
    D3DPRESENT_PARAMETERS pp = TestSupport::WindowedParams(kWidth, kHeight);
    ASSERT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    ASSERT_EQ(effect->OnResetDevice(), D3D_OK);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DXVECTOR4 blue(0, 0, 1, 1);
    effect->SetMatrix(effect->GetParameterBySemantic(nullptr, "WORLD"), &identity);
    effect->SetVector(effect->GetParameterBySemantic(nullptr, "DIFFUSE"), &blue);
    Begin("Flat");
    DrawQuad(-1, -1, 1, 1);
    End();
    EXPECT_EQ(At(ReadBack(), 400, 300), 0xFF0000FFu);
}
}  // namespace
