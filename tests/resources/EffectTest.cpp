// The engine's effects by name: the file they come from, the technique they choose, the pool and
// the state manager they share, and their part in device resets.
#include "graphics/Effect.h"

#include "StreamCapture.h"
#include "ResourceFixture.h"
#include "core/Exceptions.h"
#include "graphics/EffectStateManager.h"

#include <unistd.h>

#include <string>

using Vandrel::Effect;

namespace
{
    // The text parses as a technique, but the #error stops its shader from compiling, so it loads
    // and then fails validation.
    const char* kInvalidTechnique = "technique Broken\n{\n pass { VertexShader = glsl {\n#error no compiler here\n} }\n}\n";

    class EffectCacheTest : public ResourceFixture
    {
    protected:
        // The base fixture comes first because the state manager needs its device. Effects are
        // looked up relative to the working directory, hence the chdir. The local references to
        // the pool and the manager are released once handed over, so from then on both live by the
        // references that Effect holds.
        void SetUp() override
        {
            ResourceFixture::SetUp();
            // With a null buffer getcwd allocates the string itself, so it is copied and then
            // freed here.
            char* cwd = getcwd(nullptr, 0);
            m_cwd = cwd;
            free(cwd);
            ASSERT_EQ(chdir(m_dir.Path().c_str()), 0);
            ID3DXEffectPool* pool = nullptr;
            ASSERT_EQ(D3DXCreateEffectPool(&pool), D3D_OK);
            Effect::SetEffectPool(pool);
            pool->Release();
            auto* manager = new Vandrel::EffectStateManager(Device());
            Effect::SetStateManager(manager);
            manager->Release();
        }

        // Cached effects go first, while the pool and state manager they were made with are still
        // set. The working directory is process-wide, so it is put back for the tests that follow.
        void TearDown() override
        {
            Effect::Clear();
            Effect::SetEffectPool(nullptr);
            Effect::SetStateManager(nullptr);
            EXPECT_EQ(chdir(m_cwd.c_str()), 0);
            ResourceFixture::TearDown();
        }

        // The folder is written as Data/Shaders while the loader's messages say data/shaders, so
        // these tests also rely on file lookup ignoring case.
        void WriteEffect(const std::string& name, const std::string& text) { m_dir.Write("Data/Shaders/" + name + ".fx", text); }

        std::string m_cwd;
    };

    struct FailureCase
    {
        const char* name;
        const char* text;      // null: no file
        const char* message;   // part of the exception's text
    };

TEST_F(EffectCacheTest, TheFirstValidTechniqueIsChosen)
{
    WriteEffect("first", "technique A { pass { ZEnable = true; } }\ntechnique B { pass { ZEnable = false; } }");
    // Broken has index 0 and Fixed index 1, so the choice must skip to the second. In "first" both
    // techniques are valid and index 0 wins.
    WriteEffect("second", std::string(kInvalidTechnique) + "technique Fixed { pass { CullMode = None; } }");
    for (const char* name : {"first", "second"})
    {
        SCOPED_TRACE(name);
        TestSupport::CerrCapture cerr;
        Effect* effect = Effect::Get(name, true);
        ASSERT_NE(effect, nullptr);
        ID3DXEffect* fx = effect->GetEffect();
        const bool second = std::string(name) == "second";
        EXPECT_EQ(fx->GetCurrentTechnique(), fx->GetTechnique(second ? 1 : 0));
        // The compiler log says why the first technique was passed over.
        EXPECT_EQ(cerr.Text().find("#error no compiler here") != std::string::npos, second) << cerr.Text();
        // GetStateManager and GetPool each add a reference to what they return, so both results
        // are released after the comparison.
        ID3DXEffectStateManager* manager = nullptr;
        ASSERT_EQ(fx->GetStateManager(&manager), D3D_OK);
        EXPECT_EQ(manager, Effect::GetStateManager());
        manager->Release();
        ID3DXEffectPool* pool = nullptr;
        ASSERT_EQ(fx->GetPool(&pool), D3D_OK);
        EXPECT_EQ(pool, Effect::GetEffectPool());
        pool->Release();
    }
    // The keep flag is not part of the key: asking with either value finds the same object.
    EXPECT_EQ(Effect::Get("first", false), Effect::Get("first", true));
}

TEST_F(EffectCacheTest, FailuresRaiseDirectXExceptionsAndCacheNothing)
{
    const std::string none = std::string(kInvalidTechnique) + kInvalidTechnique;
    // The number in brackets is the line of the error within the effect text. Both bad texts have
    // one line break before the mistake, which gives (2). In "none" every technique parses but
    // none validates, so that error comes from the choice of technique and not from the parser.
    const FailureCase cases[] = {
        {"none", none.c_str(), "Effect none has no valid techniques!!!"},
        {"missing", nullptr, "data/shaders/missing.fx: cannot open the effect file"},
        {"syntax", "technique T {\n pass { ZEnable = ; } }", "data/shaders/syntax.fx(2): expected a number"},
        {"state", "technique T { pass {\n Wobble = 1; } }", "data/shaders/state.fx(2): unknown state 'Wobble'"},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.text)
            WriteEffect(c.name, c.text);
        TestSupport::CerrCapture cerr;
        try
        {
            Effect::Get(c.name, true);
            ADD_FAILURE() << "no exception";
        }
        catch (const Vandrel::DirectXException& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("DirectX method failed in "), std::string::npos) << e.what();
            EXPECT_TRUE(FAILED(e.GetResult()));
        }
        // Checked after each case, so an entry or a construction guard left behind is reported
        // under the name that caused it.
        EXPECT_EQ(Effect::Count(), 0u);
        EXPECT_FALSE(Effect::IsConstructing());
    }
}

TEST_F(EffectCacheTest, SharedParametersReachEveryEffectOfThePool)
{
    const char* text = "shared float4 LightDir : LIGHTDIR;\ntechnique T { pass { } }";
    WriteEffect("mesh", text);
    WriteEffect("skinnedmesh", text);
    ID3DXEffect* mesh = Effect::Get("mesh", true)->GetEffect();
    ID3DXEffect* skinned = Effect::Get("skinnedmesh", true)->GetEffect();
    // The value is set through one effect and read through the other. Each looks up its own handle
    // by semantic, so a match shows that the storage behind the two handles is shared.
    const D3DXVECTOR4 direction(0, 0, -1, 0);
    ASSERT_EQ(mesh->SetVector(mesh->GetParameterBySemantic(nullptr, "LIGHTDIR"), &direction), D3D_OK);
    D3DXVECTOR4 seen;
    ASSERT_EQ(skinned->GetVector(skinned->GetParameterBySemantic(nullptr, "LIGHTDIR"), &seen), D3D_OK);
    EXPECT_EQ(seen, direction);
}

TEST_F(EffectCacheTest, PassStatesGoThroughTheRenderStateCacheAndResetsReachTheEffect)
{
    WriteEffect("face", "technique T { pass { CullMode = None; ZWriteEnable = false; } }");
    Effect* effect = Effect::Get("face", true);
    ID3DXEffect* fx = effect->GetEffect();
    // Begin and BeginPass are left open on purpose, so that the reset below has something to end.
    ASSERT_EQ(fx->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(fx->BeginPass(0), D3D_OK);
    EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(m_graphics->GetCachedRenderState(D3DRS_ZWRITEENABLE), DWORD(FALSE));

    // A reset tells the effect, which ends what was begun.
    m_graphics->ApplyChanges();
    // EndPass is refused because no pass is active any more. The Begin after it succeeds, which
    // shows that the effect is usable again after the reset.
    EXPECT_EQ(fx->EndPass(), D3DERR_INVALIDCALL);
    ASSERT_EQ(fx->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
    EXPECT_EQ(fx->End(), D3D_OK);
}

TEST_F(EffectCacheTest, ExplicitPathsAreUsedAsGiven)
{
    // The name holds a folder and an extension, so it is not looked up under Data/Shaders as the
    // bare names are. The file on disk differs from it in case.
    m_dir.Write("Other/Plain.FX", "technique T { pass { } }");
    Effect* effect = Effect::Get("other/plain.fx", false);
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(effect->GetEffect(), nullptr);
}
}  // namespace
