/*
 * Tests the parser that turns effect text into a File of parameters, techniques, passes and
 * states, without a device. One well-formed source is parsed and its tree checked piece by piece.
 * A table of malformed sources then checks that Parse throws a ParseError whose message gives the
 * file, the line and the problem.
 */
#include "d3dx/EffectSource.h"

#include <gtest/gtest.h>

using namespace EffectSource;

namespace
{
    const char* kFace = R"(
// parameters
shared float4x4 ViewProjection : VIEWPROJECTION;
float3 CameraPos : CAMERAPOS;
texture ColorMap : COLORMAP;
float4 Diffuse : DIFFUSE = {1, 0.5, 0.25f, 1};
int NumBones : NUMBONES = 2;
float4x3 Bones[4] : BONES;
/* block
   comment */
technique Fancy
{
    pass P0
    {
        ZEnable = true;
        CullMode = CCW;
        Texture[0] = ColorMap;
        MinFilter[0] = Linear;
        AlphaRef = 8;
        VertexShader = glsl { void main() { if (true) { gl_Position = vec4(0.0); } } }
        PixelShader = glsl {
            void main() {}
        }
    }
    pass { ZWriteEnable = false; }
}
technique Plain { pass P0 { FillMode = Solid; } }
)";
}

TEST(EffectSource, ParsesParametersTechniquesAndPasses)
{
    const File file = Parse(kFace, "face.fx");
    ASSERT_EQ(file.parameters.size(), 6u);
    EXPECT_TRUE(file.parameters[0].shared);
    EXPECT_EQ(file.parameters[0].semantic, "VIEWPROJECTION");
    EXPECT_EQ(file.parameters[0].cls, ParamClass::Matrix);
    EXPECT_EQ(file.parameters[2].cls, ParamClass::Texture);
    EXPECT_EQ(file.parameters[3].initial, (std::vector<float>{1.0f, 0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(file.parameters[4].base, ParamBase::Int);
    EXPECT_EQ(file.parameters[5].elements, 4);
    // Four elements of 4 x 3 values make 48.
    EXPECT_EQ(file.parameters[5].ValueCount(), 48);

    ASSERT_EQ(file.techniques.size(), 2u);
    const Technique& fancy = file.techniques[0];
    EXPECT_EQ(fancy.name, "Fancy");
    ASSERT_EQ(fancy.passes.size(), 2u);
    const auto& states = fancy.passes[0].states;
    ASSERT_EQ(states.size(), 7u);
    EXPECT_EQ(states[0].kind, ValueKind::Bool);
    // A boolean also fills number, so true reads as 1.
    EXPECT_EQ(states[0].number, 1.0);
    EXPECT_EQ(states[1].text, "CCW");
    EXPECT_EQ(states[2].index, 0);
    EXPECT_EQ(states[2].text, "ColorMap");
    EXPECT_EQ(states[4].kind, ValueKind::Number);
    EXPECT_EQ(states[4].number, 8.0);
    EXPECT_EQ(states[5].kind, ValueKind::Shader);
    // The shader text runs to the brace that matches its opening one. Stopping at the first
    // closing brace would cut it inside the if block.
    EXPECT_NE(states[5].text.find("gl_Position = vec4(0.0); } }"), std::string::npos);
    EXPECT_EQ(states[6].line, 21);
    // A pass may go without a name, which is then empty.
    EXPECT_TRUE(fancy.passes[1].name.empty());
}

TEST(EffectSource, MalformedTextNamesFileLineAndProblem)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"float4 x\ntechnique t { pass p { } }", "bad.fx(2): expected ';', found 'technique'"},
        {"vec9 x;\ntechnique t { pass { } }", "bad.fx(1): unknown parameter type 'vec9'"},
        {"float x;", "bad.fx(1): the effect declares no technique"},
        {"technique t\n{\n}", "bad.fx(1): technique 't' has no pass"},
        {"technique t { pass { VertexShader = glsl { void main() { ", "bad.fx(1): shader source not closed by '}'"},
        {"float2 v = {1, 2, 3};\ntechnique t { pass { } }", "bad.fx(1): parameter 'v' takes 2 initial values, not 3"},
        {"float a;\nfloat a;\ntechnique t { pass { } }", "bad.fx(2): parameter 'a' declared twice"},
        {"technique t { pass { ZEnable = ; } }", "bad.fx(1): expected a number, found ';'"},
        {"/* open\n\ntechnique t { pass { } }", "bad.fx(1): comment not closed"},
        {"texture t = 1;\ntechnique q { pass { } }", "bad.fx(1): texture 't' cannot have an initial value"},
        {"float4x4 m[4000000000];\ntechnique t { pass { } }", "bad.fx(1): number '4000000000' is too large"},
        {"float4 m[65537];\ntechnique t { pass { } }", "bad.fx(1): number '65537' is too large"},
        {"technique t { pass { Texture[99999999999999999999] = x; } }",
         "bad.fx(1): number '99999999999999999999' is too large"},
    };
    for (const Case& c : cases)
    {
        try
        {
            Parse(c.text, "bad.fx");
            // Reached only when Parse did not throw. The failure is recorded and the remaining
            // cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        }
        catch (const ParseError& e)
        {
            // The whole message is compared, so a change of wording in the parser has to be made
            // here too.
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}
