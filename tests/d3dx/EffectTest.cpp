// Effects on the recording device: building from source, parameters and the pool, passes and the
// states they set through a state manager, saving and restoring, commits between draws.
#include "platform/d3d9gl.h"
#include "platform/d3d9test.h"
#include "platform/d3dx9effect.h"

#include "RecordingDevice.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    // Logs every call; passes nothing on.
    class RecordingManager final : public ID3DXEffectStateManager
    {
    public:
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return ++refs; }
        // The count is kept but nothing is deleted when it falls, because the managers are local
        // variables of the tests.
        ULONG Release() override { return --refs; }
        HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX*) override { return Log("SetTransform", state); }
        HRESULT SetMaterial(const D3DMATERIAL9*) override { return Log("SetMaterial"); }
        HRESULT SetLight(DWORD index, const D3DLIGHT9*) override { return Log("SetLight", index); }
        HRESULT LightEnable(DWORD index, BOOL enable) override { return Log("LightEnable", index, DWORD(enable)); }
        HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override { return Log("RS", state, value); }
        HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override
        {
            // The pointer is kept for comparison only and takes no reference; the fixture's own
            // list keeps the textures alive.
            textures.push_back(texture);
            return Log("Texture", stage);
        }
        HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
        {
            return Log("TSS", stage, type, value);
        }
        HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
        {
            return Log("SS", sampler, type, value);
        }
        HRESULT SetNPatchMode(float) override { return Log("SetNPatchMode"); }
        HRESULT SetFVF(DWORD fvf) override { return Log("SetFVF", fvf); }
        // The log tells a shader from null but not which shader, as a pointer value would differ
        // between runs.
        HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override { return Log(shader ? "VS" : "VS(null)"); }
        HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override
        {
            // A register is four floats, so count registers are count * 4 values. They are copied
            // because the pointer is the caller's.
            constants.emplace_back(data, data + count * 4);
            return Log("VSConstF", start, count);
        }
        HRESULT SetVertexShaderConstantI(UINT start, const int*, UINT count) override { return Log("VSConstI", start, count); }
        HRESULT SetVertexShaderConstantB(UINT start, const BOOL*, UINT count) override { return Log("VSConstB", start, count); }
        HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override { return Log(shader ? "PS" : "PS(null)"); }
        HRESULT SetPixelShaderConstantF(UINT start, const float*, UINT count) override { return Log("PSConstF", start, count); }
        HRESULT SetPixelShaderConstantI(UINT start, const int*, UINT count) override { return Log("PSConstI", start, count); }
        HRESULT SetPixelShaderConstantB(UINT start, const BOOL*, UINT count) override { return Log("PSConstB", start, count); }

        // Builds one log line from a name and its arguments, so Log("SS", 1, 6, 2) gives "SS(1, 6,
        // 2)". The tests compare these lines as text, so the spacing matters. S_OK is returned to
        // let the effect carry on with its pass.
        template <typename... Args>
        HRESULT Log(const char* name, Args... args)
        {
            std::string line = name;
            // Without arguments the name stands alone, with no empty brackets. That is why the
            // tests expect "VS" and not "VS()".
            if constexpr (sizeof...(args) > 0)
            {
                line += '(';
                bool first = true;
                ((line += (first ? "" : ", ") + std::to_string(args), first = false), ...);
                line += ')';
            }
            calls.push_back(line);
            return S_OK;
        }

        // Starts at one for the test that owns the object. Setting the manager on an effect should
        // bring it to two, and taking it off should bring it back.
        ULONG refs = 1;
        std::vector<std::string> calls;
        // One entry for each vertex float call, in call order. The other constant setters log
        // their registers but not their values.
        std::vector<std::vector<float>> constants;
        // One entry for each SetTexture call, nulls included, in the order of the "Texture" lines
        // in calls.
        std::vector<IDirect3DBaseTexture9*> textures;
    };

    // The uniforms carry the names of the parameters that Source declares, and that ties them
    // together. Colour is read by the pixel shader alone, yet the tests below expect both World
    // and Colour in vertex constant registers.
    const char* kShaders = R"(
        VertexShader = glsl { in vec3 POSITION; uniform mat4 World; void main() { gl_Position = vec4(POSITION, 1.0) * World; } }
        PixelShader = glsl { uniform vec4 Colour; uniform sampler2D ColorMap; void main() { gl_FragColor = Colour; } }
)";

    // Parameters, then one technique "Main" with one pass of the given states and the shaders.
    std::string Source(const std::string& states, bool shaders = true)
    {
        return "float4x4 World : WORLD;\nfloat4 Colour : DIFFUSE = {1, 0, 0, 1};\ntexture ColorMap : COLORMAP;\n"
               "technique Main\n{\n    pass P0\n    {\n" +
               states + "\n" + (shaders ? kShaders : "") + "    }\n}\n";
    }

    // Takes over the caller's reference: the text is copied out first, then the buffer is
    // released, so the buffer must not be used afterwards. A null buffer, which means no message,
    // gives an empty string.
    std::string Text(ID3DXBuffer* buffer)
    {
        if (!buffer)
            return std::string();
        std::string text(static_cast<const char*>(buffer->GetBufferPointer()));
        buffer->Release();
        return text;
    }

    // Sixteen rising values in memory order, so Numbered(16) holds 16 to 31. As no two elements
    // are equal, a transposed or shifted matrix cannot pass for the right one.
    D3DXMATRIX Numbered(float first)
    {
        D3DXMATRIX m;
        for (int i = 0; i < 16; ++i)
            (&m._11)[i] = first + float(i);
        return m;
    }

    class EffectTest : public TestSupport::RecordingDeviceTest
    {
    protected:
        EffectTest() : RecordingDeviceTest(640, 480) {}

        void SetUp() override
        {
            RecordingDeviceTest::SetUp();
            // A failed ASSERT in the base SetUp returns from that function only. Without this test
            // the pool would be made on a device that may not exist.
            if (HasFatalFailure())
                return;
            ASSERT_EQ(D3DXCreateEffectPool(&m_pool), D3D_OK);
        }

        // The order matters: effects go first because they hold the pool and may hold textures.
        // The pool's count must then fall to zero, which shows that the effects gave back their
        // references. The base, which has the device, comes last.
        void TearDown() override
        {
            for (ID3DXEffect* e : m_effects)
                e->Release();
            for (IDirect3DTexture9* t : m_textures)
                t->Release();
            if (m_pool)
            {
                EXPECT_EQ(m_pool->Release(), 0u);
            }
            RecordingDeviceTest::TearDown();
        }

        // The effect of a source (null on failure), with the error text.
        ID3DXEffect* Make(const std::string& source, HRESULT* result = nullptr, std::string* errors = nullptr,
                          ID3DXEffectPool* pool = nullptr)
        {
            ID3DXEffect* effect = nullptr;
            ID3DXBuffer* buffer = nullptr;
            // The length is passed along with the text, so the source is read by size. The name
            // "memory" in the expected messages stands for such a source without a file.
            const HRESULT hr = D3DXCreateEffect(device, source.data(), UINT(source.size()), nullptr, nullptr, 0,
                                                pool, &effect, &buffer);
            if (result)
                *result = hr;
            // Called even when the test does not want the text, because it also releases the
            // buffer.
            const std::string text = Text(buffer);
            if (errors)
                *errors = text;
            // From here on the fixture owns the effect, so tests must not release what Make
            // returns.
            if (effect)
                m_effects.push_back(effect);
            return effect;
        }

        // Gives a small texture that TearDown releases; tests that use it hold a borrowed pointer.
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
        IDirect3DTexture9* MakeTexture()
        {
            IDirect3DTexture9* texture = nullptr;
            EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
            m_textures.push_back(texture);
            return texture;
        }

        // Stays null when SetUp stops early, which is why TearDown tests it.
        ID3DXEffectPool* m_pool = nullptr;
        std::vector<ID3DXEffect*> m_effects;
        std::vector<IDirect3DTexture9*> m_textures;
    };

    // One source and what building it should give. Result and error text are separate on purpose:
    // text that cannot be parsed or understood fails the build, while a shader that does not
    // compile still gives D3D_OK, with error text and an invalid technique. For a failed build
    // valid is empty, as there is no effect to ask.
    struct SourceCase
    {
        const char* what;
        std::string source;
        HRESULT result;
        const char* errorPart;         // "" when the error text must be empty
        std::vector<bool> valid;       // validity of each technique
    };

TEST_F(EffectTest, SourcesBuildOrFailWithWhereAndWhat)
{
    const std::string invalidPass = "pass { VertexShader = glsl {\n#error broken\nvoid main() {} } }";
    const SourceCase cases[] = {
        {"valid", Source("ZEnable = true;\nCullMode = CCW;\nTexture[0] = ColorMap;\nMinFilter[0] = Linear;"), D3D_OK,
         "", {true}},
        {"fixed function only", Source("Lighting = false;", false), D3D_OK, "", {true}},
        {"syntax error", "float4 Colour\ntechnique T { pass { } }", D3DXERR_INVALIDDATA, "memory(2): expected", {}},
        {"unknown state", Source("ZEnable = true;\nBanana = 1;"), D3DXERR_INVALIDDATA,
         "memory(9): unknown state 'Banana'", {}},
        {"bad value", Source("CullMode = Sideways;"), D3DXERR_INVALIDDATA,
         "memory(8): 'Sideways' is not a value of CullMode", {}},
        {"render state with an index", Source("CullMode[1] = CW;"), D3DXERR_INVALIDDATA, "takes no index", {}},
        {"stage out of range", Source("Texture[8] = ColorMap;"), D3DXERR_INVALIDDATA, "needs an index from 0 to 7", {}},
        {"texture state with a number", Source("Texture[0] = Colour;"), D3DXERR_INVALIDDATA,
         "'Colour' is not a texture parameter", {}},
        {"shader state with a number", Source("VertexShader = 3;", false), D3DXERR_INVALIDDATA,
         "takes a glsl block or NULL", {}},
        {"fraction for a whole number", Source("AlphaRef = 0.5;"), D3DXERR_INVALIDDATA, "takes a whole number", {}},
        {"shader that does not compile", "technique T\n{\n" + invalidPass + "\n}", D3D_OK,
         "memory(3): technique 'T', pass '' does not compile:\nvertex shader: 0:2: error: #error broken", {false}},
        {"first invalid, second valid",
         "technique A {\n" + invalidPass + "\n}\ntechnique B { pass { ZEnable = false; } }", D3D_OK, "#error broken",
         {false, true}},
        {"none valid", "technique A {\n" + invalidPass + "\n}\ntechnique B {\n" + invalidPass + "\n}", D3D_OK,
         "#error broken", {false, false}},
    };
    for (const SourceCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        HRESULT hr = S_OK;
        std::string errors;
        ID3DXEffect* effect = Make(c.source, &hr, &errors);
        EXPECT_EQ(hr, c.result);
        // An empty errorPart asks for no text whatsoever; otherwise finding the part somewhere in
        // the message is enough.
        if (*c.errorPart)
            EXPECT_NE(errors.find(c.errorPart), std::string::npos) << errors;
        else
            EXPECT_EQ(errors, "");
        if (FAILED(c.result))
        {
            EXPECT_EQ(effect, nullptr);
            // No effect exists, so the technique checks below have nothing to work on.
            continue;
        }
        ASSERT_NE(effect, nullptr);
        // A new effect starts on its first technique even if that one is not valid, as in the case
        // whose second technique alone compiles. Picking a usable one is left to the caller.
        EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechnique(0));
        D3DXHANDLE firstValid = nullptr;
        for (size_t i = 0; i < c.valid.size(); ++i)
        {
            D3DXHANDLE t = effect->GetTechnique(UINT(i));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(SUCCEEDED(effect->ValidateTechnique(t)), c.valid[i]) << "technique " << i;
            if (c.valid[i] && !firstValid)
                firstValid = t;
        }
        // One past the last index gives null, so a caller can count techniques by asking until
        // then.
        EXPECT_EQ(effect->GetTechnique(UINT(c.valid.size())), nullptr);
        // The next valid technique after the first: none gives S_FALSE and null.
        D3DXHANDLE next = reinterpret_cast<D3DXHANDLE>(&hr);
        // The handle was preset to a non-null address, so a null afterwards must have been written
        // by the call.
        const HRESULT found = effect->FindNextValidTechnique(effect->GetTechnique(0), &next);
        // Skipping the first entry needs at least one, which holds because failed builds have left
        // the loop by now.
        const bool laterValid = std::find(c.valid.begin() + 1, c.valid.end(), true) != c.valid.end();
        EXPECT_EQ(found, laterValid ? D3D_OK : S_FALSE);
        // Using firstValid works as long as the first technique is invalid whenever a later one is
        // valid. With {false, true} it is technique 1, the one the search should find.
        EXPECT_EQ(next, laterValid ? firstValid : nullptr);
    }
}

TEST_F(EffectTest, ParametersByNameAndSemanticKeepTheirValues)
{
    ID3DXEffect* effect = Make(Source("ZEnable = true;"));
    ASSERT_NE(effect, nullptr);
    D3DXHANDLE world = effect->GetParameterBySemantic(nullptr, "WORLD");
    D3DXHANDLE colour = effect->GetParameterByName(nullptr, "Colour");
    // The source says COLORMAP: semantics are matched without regard to case, unlike the names
    // checked below.
    D3DXHANDLE map = effect->GetParameterBySemantic(nullptr, "colormap");
    ASSERT_NE(world, nullptr);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(map, nullptr);
    // Both ways of looking up lead to the same handle, so callers may mix them.
    EXPECT_EQ(effect->GetParameterByName(nullptr, "World"), world);
    EXPECT_EQ(effect->GetParameterByName(nullptr, "world"), nullptr);   // names keep their case
    EXPECT_EQ(effect->GetParameterByName(world, "World"), nullptr);     // no nested parameters
    EXPECT_EQ(effect->GetTechniqueByName("Main"), effect->GetTechnique(0));

    const D3DXVECTOR4 kQuarters(0.25f, 0.5f, 0.75f, 1);
    D3DXVECTOR4 v;
    ASSERT_EQ(effect->GetVector(colour, &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(1, 0, 0, 1));   // the initial value
    ASSERT_EQ(effect->SetVector(colour, &kQuarters), D3D_OK);
    ASSERT_EQ(effect->GetVector(colour, &v), D3D_OK);
    EXPECT_EQ(v, kQuarters);

    // The matrix is not symmetric, so storing it transposed and reading it back unchanged would
    // fail the comparison.
    const D3DXMATRIX m = Numbered(1);
    ASSERT_EQ(effect->SetMatrix(world, &m), D3D_OK);
    D3DXMATRIX back;
    ASSERT_EQ(effect->GetMatrix(world, &back), D3D_OK);
    EXPECT_EQ(back, m);

    IDirect3DTexture9* texture = MakeTexture();
    ASSERT_EQ(effect->SetTexture(map, texture), D3D_OK);
    IDirect3DBaseTexture9* got = nullptr;
    ASSERT_EQ(effect->GetTexture(map, &got), D3D_OK);
    EXPECT_EQ(got, texture);
    // GetTexture adds a reference for the caller. Left in place, it would keep the texture alive
    // past TearDown.
    got->Release();
}

TEST_F(EffectTest, WrongTypesSizesAndForeignHandlesAreRefused)
{
    // The sizes behind the refusals: Colour holds 4 floats or 16 bytes, Bones 2 matrices or 32
    // floats, Count one integer, Map a texture.
    ID3DXEffect* effect = Make("float4 Colour; float4x4 Bones[2]; int Count; texture Map;\n"
                               "technique T { pass { ZEnable = true; } }");
    ID3DXEffect* other = Make("float4 Colour; technique T { pass { } }");
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(other, nullptr);
    D3DXHANDLE colour = effect->GetParameterByName(nullptr, "Colour");
    D3DXHANDLE bones = effect->GetParameterByName(nullptr, "Bones");
    D3DXHANDLE count = effect->GetParameterByName(nullptr, "Count");
    D3DXHANDLE map = effect->GetParameterByName(nullptr, "Map");
    // It has the same name and type as colour, so the effect can refuse it only by knowing its own
    // handles.
    D3DXHANDLE foreign = other->GetParameterByName(nullptr, "Colour");
    D3DXHANDLE technique = effect->GetTechnique(0);
    const D3DXMATRIX matrices[3] = {Numbered(0), Numbered(16), Numbered(32)};
    const float floats[33] = {};
    const D3DXVECTOR4 kVector(1, 2, 3, 4);
    IDirect3DTexture9* texture = MakeTexture();

    struct Refused
    {
        const char* what;
        HRESULT result;
    };
    // The calls run while the table is filled, before the first check. The limits are passed by
    // the smallest step: 3 matrices for 2, 33 floats for 32, and 20 bytes for a value of 16.
    const Refused cases[] = {
        {"matrix into a vector", effect->SetMatrix(colour, &matrices[0])},
        {"texture into a matrix", effect->SetTexture(bones, texture)},
        {"float into a texture", effect->SetFloat(map, 1.0f)},
        {"vector into a matrix array", effect->SetVector(bones, &kVector)},
        {"matrices past the array", effect->SetMatrixArray(bones, matrices, 3)},
        {"floats past the array", effect->SetFloatArray(bones, floats, 33)},
        {"bytes past the value", effect->SetValue(colour, floats, 20)},
        {"another effect's handle", effect->SetVector(foreign, &kVector)},
        {"a technique as a parameter", effect->SetFloat(technique, 1.0f)},
        {"a parameter as a technique", effect->SetTechnique(colour)},
        {"a null handle", effect->SetInt(nullptr, 1)},
        {"a null value", effect->SetMatrix(bones, nullptr)},
    };
    for (const Refused& c : cases)
        EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.what;

    // What was refused left the values as they were; what fits is taken.
    D3DXMATRIX back;
    EXPECT_EQ(effect->GetMatrix(bones, &back), D3D_OK);
    // Without an initial value a parameter starts as zeros, and none of the refused calls may have
    // written part of its data before failing.
    EXPECT_EQ(back, D3DXMATRIX(floats));
    EXPECT_EQ(effect->SetMatrixArray(bones, matrices, 2), D3D_OK);
    float all[32];
    ASSERT_EQ(effect->GetFloatArray(bones, all, 32), D3D_OK);
    // Index 16 is the first value of the second matrix, Numbered(16), and index 31 its last.
    // Together they show that the array is packed without gaps.
    EXPECT_EQ(all[16], 16.0f);
    EXPECT_EQ(all[31], 31.0f);
    // Numbers are converted between float and int on the way in. The fraction is dropped, not
    // rounded, so 2.75 reads back as 2.
    EXPECT_EQ(effect->SetFloat(count, 2.75f), D3D_OK);
    INT n = 0;
    EXPECT_EQ(effect->GetInt(count, &n), D3D_OK);
    EXPECT_EQ(n, 2);
}

TEST_F(EffectTest, SharedParametersAreOneValueInThePool)
{
    // The two sources declare their parameters in opposite order, so a shared value found by
    // position instead of by name would show up.
    const std::string a = "shared float4x4 ViewProjection : VIEWPROJECTION; float4 Own;\ntechnique T { pass { } }";
    const std::string b = "float4 Own; shared float4x4 ViewProjection : VIEWPROJECTION;\ntechnique T { pass { } }";
    ID3DXEffect* first = Make(a, nullptr, nullptr, m_pool);
    ID3DXEffect* second = Make(b, nullptr, nullptr, m_pool);
    // Built without a pool, its shared parameter has nothing to be shared with.
    ID3DXEffect* alone = Make(a);
    ASSERT_TRUE(first && second && alone);

    const D3DXVECTOR4 kOnes(1, 1, 1, 1);
    const float kZeros[16] = {};
    D3DXHANDLE vpFirst = first->GetParameterBySemantic(nullptr, "VIEWPROJECTION");
    D3DXHANDLE vpSecond = second->GetParameterBySemantic(nullptr, "VIEWPROJECTION");
    const D3DXMATRIX m = Numbered(3);
    // Set through one effect and read through the other, with no copy in between.
    ASSERT_EQ(first->SetMatrix(vpFirst, &m), D3D_OK);
    D3DXMATRIX back;
    ASSERT_EQ(second->GetMatrix(vpSecond, &back), D3D_OK);
    EXPECT_EQ(back, m);
    // A handle of one effect reaches the shared value through the other.
    const D3DXMATRIX n = Numbered(7);
    ASSERT_EQ(second->SetMatrix(vpFirst, &n), D3D_OK);
    ASSERT_EQ(first->GetMatrix(vpFirst, &back), D3D_OK);
    EXPECT_EQ(back, n);
    // Parameters not marked shared, and effects outside the pool, keep their own values.
    EXPECT_EQ(second->SetVector(first->GetParameterByName(nullptr, "Own"), &kOnes),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(first->SetVector(first->GetParameterByName(nullptr, "Own"), &kOnes), D3D_OK);
    D3DXVECTOR4 own;
    // Setting the first effect's Own must not reach the second, which still has its zero start.
    // Being in one pool shares only what is marked so.
    ASSERT_EQ(second->GetVector(second->GetParameterByName(nullptr, "Own"), &own), D3D_OK);
    EXPECT_EQ(own, D3DXVECTOR4(0, 0, 0, 0));
    ASSERT_EQ(alone->GetMatrix(alone->GetParameterByName(nullptr, "ViewProjection"), &back), D3D_OK);
    EXPECT_EQ(back, D3DXMATRIX(kZeros));

    // The same name with another type in the pool is refused.
    HRESULT hr = S_OK;
    std::string errors;
    // The name is already in the pool as a float4x4. A float4 under that name would give two
    // effects different ideas of one value, so the build fails and names the parameter.
    EXPECT_EQ(Make("shared float4 ViewProjection;\ntechnique T { pass { } }", &hr, &errors, m_pool), nullptr);
    EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
    EXPECT_NE(errors.find("memory(1): shared parameter 'ViewProjection' has another type"), std::string::npos) << errors;
}

TEST_F(EffectTest, PassStatesReachTheStateManagerInOrder)
{
    ID3DXEffect* effect = Make(Source("ZEnable = false;\nCullMode = None;\nTexture[1] = ColorMap;\n"
                                      "MinFilter[1] = Linear;\nColorOp[0] = SelectArg1;"));
    ASSERT_NE(effect, nullptr);
    IDirect3DTexture9* texture = MakeTexture();
    // The texture is set before Begin, so BeginPass already finds it when it carries out
    // Texture[1] = ColorMap.
    effect->SetTexture(effect->GetParameterByName(nullptr, "ColorMap"), texture);
    RecordingManager manager;
    // The effect takes a reference to the manager, seen as the count going from 1 to 2.
    ASSERT_EQ(effect->SetStateManager(&manager), D3D_OK);
    EXPECT_EQ(manager.refs, 2u);
    // Building the effect may have logged calls. They are cleared so that the empty log below
    // speaks for the pass alone.
    D3D9TestClearCalls(device);

    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // This is where the states are sent. With no changes in between, EndPass and End add nothing
    // to the manager's log.
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);

    // World takes registers 0 to 3, Colour register 4.
    const std::vector<std::string> expected = {
        "RS(7, 0)", "RS(22, 1)", "Texture(1)", "SS(1, 6, 2)", "TSS(0, 1, 2)", "VS", "PS", "VSConstF(0, 4)",
        "VSConstF(4, 1)"};
    // The order is part of the check: states as they stand in the source, then the two shaders,
    // then the constants. RS(7, 0) comes from ZEnable = false, RS(22, 1) from CullMode = None,
    // SS(1, 6, 2) from MinFilter[1] = Linear and TSS(0, 1, 2) from ColorOp[0] = SelectArg1.
    EXPECT_EQ(manager.calls, expected);
    ASSERT_EQ(manager.textures.size(), 1u);
    EXPECT_EQ(manager.textures[0], texture);
    ASSERT_EQ(manager.constants.size(), 2u);
    // The second constant call carries Colour, which still has the initial value from its
    // declaration.
    EXPECT_EQ(manager.constants[1], (std::vector<float>{1, 0, 0, 1}));
    // Nothing went to the device itself.
    EXPECT_TRUE(D3D9TestCalls(device).empty());
    // The manager is a local variable, so the effect has to let go of it before the test returns.
    ASSERT_EQ(effect->SetStateManager(nullptr), D3D_OK);
    EXPECT_EQ(manager.refs, 1u);
}

TEST_F(EffectTest, EndGivesBackWhatThePassesChangedUnlessToldNotTo)
{
    // Both passes set CullMode, so a restore has to go back to the value from before the first
    // pass, not the one before the second. Texture 2 is touched by the first pass only, blending
    // and the shader by the second only.
    const std::string source = "texture Map;\ntechnique T {\n pass { CullMode = None; Texture[2] = Map; }\n"
                               " pass { CullMode = CW; AlphaBlendEnable = true; VertexShader = glsl { void main() {} } }\n}";
    ID3DXEffect* effect = Make(source);
    ASSERT_NE(effect, nullptr);
    IDirect3DTexture9* before = MakeTexture();
    IDirect3DTexture9* map = MakeTexture();
    effect->SetTexture(effect->GetParameterByName(nullptr, "Map"), map);
    // The same passes run twice, first with the effect saving state, then with the flag that tells
    // it not to.
    for (DWORD flags : {DWORD(0), DWORD(D3DXFX_DONOTSAVESTATE)})
    {
        SCOPED_TRACE(flags);
        // The starting state is set anew in each round, so that one round's leftovers cannot
        // decide the next.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetTexture(2, before);
        device->SetVertexShader(nullptr);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, flags), D3D_OK);
        ASSERT_EQ(passes, 2u);
        for (UINT p = 0; p < passes; ++p)
        {
            ASSERT_EQ(effect->BeginPass(p), D3D_OK);
            ASSERT_EQ(effect->EndPass(), D3D_OK);
        }
        DWORD cull = 0, blend = 0;
        device->GetRenderState(D3DRS_CULLMODE, &cull);
        // EndPass gives nothing back: after both passes the device still has the last pass's
        // value, and restoring waits for End.
        EXPECT_EQ(cull, DWORD(D3DCULL_CW));
        ASSERT_EQ(effect->End(), D3D_OK);

        const bool restored = flags == 0;
        IDirect3DBaseTexture9* stage = nullptr;
        IDirect3DVertexShader9* shader = nullptr;
        device->GetRenderState(D3DRS_CULLMODE, &cull);
        device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
        device->GetTexture(2, &stage);
        device->GetVertexShader(&shader);
        EXPECT_EQ(cull, DWORD(restored ? D3DCULL_CCW : D3DCULL_CW));
        EXPECT_EQ(blend, DWORD(restored ? FALSE : TRUE));
        EXPECT_EQ(stage, restored ? static_cast<IDirect3DBaseTexture9*>(before) : map);
        EXPECT_EQ(shader == nullptr, restored);
        // The getters add a reference, given back here so that the textures and the shader can be
        // freed later.
        if (stage)
            stage->Release();
        if (shader)
            shader->Release();
    }
    // The round without restoring leaves the effect's shader and texture on the device. They are
    // taken off before TearDown releases their owners.
    device->SetVertexShader(nullptr);
    device->SetTexture(2, nullptr);
}

TEST_F(EffectTest, TheOlderPassCallMovesFromPassToPass)
{
    ID3DXEffect* effect = Make("technique T {\n pass { CullMode = None; }\n pass { CullMode = CW; }\n}");
    ASSERT_NE(effect, nullptr);
    // Pass works only between Begin and End, like BeginPass.
    EXPECT_EQ(effect->Pass(0), D3DERR_INVALIDCALL);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    // One Pass call closes the pass that is open and starts the one asked for, in either
    // direction. The last step asks for index 2 of two passes: it is refused, and the cull mode
    // stays as the step before left it.
    const struct
    {
        UINT pass;
        HRESULT result;
        DWORD cull;
    } steps[] = {{0, D3D_OK, D3DCULL_NONE}, {1, D3D_OK, D3DCULL_CW}, {0, D3D_OK, D3DCULL_NONE}, {2, D3DERR_INVALIDCALL, D3DCULL_NONE}};
    for (const auto& step : steps)
    {
        EXPECT_EQ(effect->Pass(step.pass), step.result) << step.pass;
        DWORD cull = 0;
        device->GetRenderState(D3DRS_CULLMODE, &cull);
        EXPECT_EQ(cull, step.cull) << step.pass;
    }
    EXPECT_EQ(effect->End(), D3D_OK);
}

TEST_F(EffectTest, CommitChangesPushesWhatChangedBetweenDraws)
{
    ID3DXEffect* effect = Make(Source("Texture[0] = ColorMap;"));
    ASSERT_NE(effect, nullptr);
    RecordingManager manager;
    // Set before Begin, so the whole pass goes to the manager and the log holds what the effect
    // sends.
    effect->SetStateManager(&manager);
    D3DXHANDLE world = effect->GetParameterBySemantic(nullptr, "WORLD");
    D3DXHANDLE map = effect->GetParameterBySemantic(nullptr, "COLORMAP");
    IDirect3DTexture9* first = MakeTexture();
    IDirect3DTexture9* second = MakeTexture();
    effect->SetTexture(map, first);

    // The pass count is optional: a caller that does not need it may hand in null.
    ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // BeginPass has just sent every state and constant. The logs are emptied so that only the
    // effect of later changes remains.
    manager.calls.clear();
    manager.constants.clear();
    manager.textures.clear();

    // Changes wait for the commit; a commit with nothing changed sends nothing.
    const D3DXMATRIX m = Numbered(10);
    effect->SetMatrix(world, &m);
    effect->SetTexture(map, second);
    EXPECT_TRUE(manager.calls.empty());
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    // Only what was changed goes out again. Colour, in register 4, and the shaders were left alone
    // and are not repeated.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"Texture(0)", "VSConstF(0, 4)"}));
    ASSERT_EQ(manager.textures.size(), 1u);
    EXPECT_EQ(manager.textures[0], second);
    // World's 16 floats arrive in the matrix's own memory order, without a transpose.
    EXPECT_EQ(manager.constants[0], std::vector<float>(&m._11, &m._11 + 16));
    manager.calls.clear();
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    EXPECT_TRUE(manager.calls.empty());

    ASSERT_EQ(effect->EndPass(), D3D_OK);
    // Still between Begin and End, but with no pass open there is nothing to commit to.
    EXPECT_EQ(effect->CommitChanges(), D3DERR_INVALIDCALL);
    ASSERT_EQ(effect->End(), D3D_OK);
    effect->SetStateManager(nullptr);
}

TEST_F(EffectTest, ConstantsReachTheDeviceWithoutAStateManager)
{
    // The pass has shaders but no states of its own, which keeps the expected log down to shaders
    // and constants.
    ID3DXEffect* effect = Make(Source(""));
    ASSERT_NE(effect, nullptr);
    D3D9TestClearCalls(device);
    ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    effect->EndPass();
    effect->End();
    const std::vector<std::string> expected = {"SetVertexShader(object)", "SetPixelShader(object)",
                                               "SetVertexShaderConstantF(0, 4)", "SetVertexShaderConstantF(4, 1)"};
    // The whole log is compared, so an additional call fails the test too. The order is the same
    // as through a manager: shaders first, then World in registers 0 to 3 and Colour in register
    // 4.
    EXPECT_EQ(D3D9TestCalls(device), expected);
    // Without saved state End leaves both shaders set, so they are cleared by hand before the
    // effect goes.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
}

TEST_F(EffectTest, BeginAndPassesRefuseMisuse)
{
    ID3DXEffect* effect = Make(Source("ZEnable = true;"));
    // Its only technique does not compile. The effect is still made, as a failed shader does not
    // fail the build, but Begin has no usable technique to start.
    ID3DXEffect* broken = Make("technique T { pass { PixelShader = glsl {\n#error no\n} } }");
    ASSERT_TRUE(effect && broken);
    // Nothing has begun yet, so the three calls that need a Begin are refused instead of ignored.
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->EndPass(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(broken->Begin(nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
    // Begin does not nest. A second one would overwrite the state saved by the first.
    EXPECT_EQ(effect->Begin(nullptr, 0), D3DERR_INVALIDCALL);
    // The technique is fixed from Begin to End, even when the one asked for is already current.
    EXPECT_EQ(effect->SetTechnique(effect->GetTechnique(0)), D3DERR_INVALIDCALL);
    // The refused index must leave no pass open, otherwise the valid BeginPass below would fail as
    // a second one.
    EXPECT_EQ(effect->BeginPass(1), D3DERR_INVALIDCALL);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    ASSERT_EQ(effect->End(), D3D_OK);   // ends the pass too
    EXPECT_EQ(effect->EndPass(), D3DERR_INVALIDCALL);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
}

TEST_F(EffectTest, ALostDeviceEndsTheEffectAndAResetKeepsItsPrograms)
{
    ID3DXEffect* effect = Make(Source(""));
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // The device is lost with a pass still open, the hardest moment for the effect to clean up.
    D3D9TestLoseDevice(device);
    // The calls have a fixed order: OnLostDevice, then the device's Reset, then OnResetDevice. The
    // effect drops its open pass and Begin in the first of these.
    ASSERT_EQ(effect->OnLostDevice(), D3D_OK);
    // The device now reports that it can be reset, which is the precondition for Reset below.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 800;
    pp.BackBufferHeight = 600;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    ASSERT_EQ(effect->OnResetDevice(), D3D_OK);
    // Begun again from the start: every constant goes to the device once more.
    D3D9TestClearCalls(device);
    // Success shows that OnLostDevice closed the earlier Begin, because a second Begin without an
    // End is refused. It also shows that the programs outlived the reset, as the effect is not
    // built again.
    ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    const auto& calls = D3D9TestCalls(device);
    // Colour has not changed since the first pass, so seeing register 4 again proves that values
    // sent before the loss are not taken as still present.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetVertexShaderConstantF(4, 1)"), calls.end());
    effect->End();
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
}

TEST_F(EffectTest, FilesAreFoundWithoutRegardToCase)
{
    ScratchDir dir;
    // The file is stored with capitals and opened below by an all-lower-case path, so directories
    // and file name both have to be matched loosely.
    dir.Write("Data/Shaders/Plain.fx", Source("ZEnable = true;"));
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const std::string path = dir / "data/shaders/plain.fx";
    ASSERT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, m_pool, &effect, &errors), D3D_OK);
    // Success gives no buffer, so callers can test the pointer to see whether there is a message.
    EXPECT_EQ(errors, nullptr);
    ASSERT_NE(effect, nullptr);
    ID3DXEffectPool* pool = nullptr;
    ASSERT_EQ(effect->GetPool(&pool), D3D_OK);
    EXPECT_EQ(pool, m_pool);
    // GetPool added a reference, and TearDown expects the pool's count to reach zero.
    pool->Release();
    // This effect was not made through Make, so the fixture does not know it and the test has to
    // release it.
    effect->Release();

    const std::string missing = dir / "data/shaders/none.fx";
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, missing.c_str(), nullptr, nullptr, 0, m_pool, &effect, &errors),
              D3DERR_NOTFOUND);
    // A missing file has no line to name, so the message is the path and the reason. Text also
    // releases the buffer, which leaves errors free for the next call.
    EXPECT_EQ(Text(errors), missing + ": cannot open the effect file\n");

    // A parse error names the file as given.
    dir.Write("Data/Shaders/Bad.fx", "technique T {\n pass { Nothing = 1; } }");
    const std::string bad = dir / "data/shaders/bad.fx";
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, bad.c_str(), nullptr, nullptr, 0, m_pool, &effect, &errors),
              D3DXERR_INVALIDDATA);
    // The path appears as the caller wrote it, not as stored on disk, followed by the line of the
    // bad state within the file.
    EXPECT_EQ(Text(errors), bad + "(2): unknown state 'Nothing'\n");
}

TEST_F(EffectTest, ProgramsBelongToTheirDeviceAndStateBlocksKeepThem)
{
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    std::string log;
    // A vertex source alone is enough. Both shader objects come back even so, and both are used
    // below.
    ASSERT_EQ(D3D9GLCreateProgram(device, "void main() {}", nullptr, nullptr, 0, nullptr, 0, &vs, &ps, &log), D3D_OK);
    // With neither source there is nothing to build. The call is given the live pointers, and vs
    // and ps are used further on, so a refusal has to leave them as they were.
    ASSERT_EQ(D3D9GLCreateProgram(device, nullptr, nullptr, nullptr, 0, nullptr, 0, &vs, &ps, &log),
              D3DERR_INVALIDCALL);
    // Eight registers from 250 on would end at 257, past the last register, so the mapping is
    // refused even though the shader itself would compile.
    const D3D9GLRegisters tooFar{"World", 250, 8};
    IDirect3DVertexShader9* unused = nullptr;
    IDirect3DPixelShader9* unusedPs = nullptr;
    EXPECT_EQ(D3D9GLCreateProgram(device, "void main() {}", nullptr, &tooFar, 1, nullptr, 0, &unused, &unusedPs, &log),
              D3DERR_INVALIDCALL);

    // A second device refuses the first one's program.
    IDirect3DDevice9* other = nullptr;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 320;
    pp.BackBufferHeight = 240;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // Made from the same Direct3D object, so the refusals below rest on the device alone and not
    // on a different adapter or interface.
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &other), D3D_OK);
    EXPECT_EQ(other->SetVertexShader(vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(other->SetPixelShader(ps), D3DERR_INVALIDCALL);
    other->Release();

    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    // Between BeginStateBlock and EndStateBlock a call is recorded and not carried out, which is
    // why the current shader is still null after the block ends.
    ASSERT_EQ(device->SetVertexShader(vs), D3D_OK);
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    IDirect3DVertexShader9* current = nullptr;
    device->GetVertexShader(&current);
    EXPECT_EQ(current, nullptr);
    // Applying the block replays the recorded call, and the very same shader object becomes
    // current.
    ASSERT_EQ(block->Apply(), D3D_OK);
    device->GetVertexShader(&current);
    EXPECT_EQ(current, vs);
    // Gives back the reference that GetVertexShader added; the test's own reference in vs is
    // separate.
    current->Release();
    // The shader is taken off the device, then the block that recorded it goes, and the test's own
    // references are released last.
    device->SetVertexShader(nullptr);
    block->Release();
    vs->Release();
    ps->Release();
}
}  // namespace
