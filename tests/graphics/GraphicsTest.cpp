// The device owner on the recording backend: modes and validation, capabilities, gamma, pending
// settings, resets with their observers, the state cache, the effect state manager, and the main
// window's use of the device cursor.
#include "core/MainWindow.h"
#include "graphics/EffectStateManager.h"
#include "graphics/Graphics.h"

#include "Exception.h"
#include "core/Exceptions.h"
#include "platform/d3d9test.h"

#include "StreamCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

using namespace Vandrel;

namespace
{
    // Captures what goes to the output and error streams.
    struct Streams
    {
        // Declare this before calling Create, since creating the device already writes the
        // messages that the tests look for. A new object for each case keeps the text of one case
        // out of the next.
        TestSupport::StreamCapture out{std::cout}, err{std::cerr};
    };

    // Builds a windowed request that gives validation nothing to correct apart from what a test
    // chooses: gamma 1 and anisotropy 1 are within their limits, and all fields not named are
    // zero. The refresh rate comes before the bit depth here, whereas the messages print the depth
    // first, as in 800x600x16x60.
    DisplaySettings Settings(uint32_t w, uint32_t h, uint32_t rate, uint32_t bpp)
    {
        DisplaySettings s;
        std::memset(&s, 0, sizeof s);
        s.width = w, s.height = h, s.refreshRate = rate, s.bpp = bpp;
        s.gamma = 1.0f;
        s.anisotropy = 1;
        s.windowed = true;
        return s;
    }

    // Each test sets up the adapter it wants, calls Create, and then examines the settings, the
    // captured streams or the list of device calls. No device exists until Create has run, so the
    // helpers that read calls must come after it.
    class GraphicsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Recording is switched on before any device is created, and TearDown switches it off
            // only after the device is gone.
            D3D9TestUseRecording(true);
            D3D9TestResetAdapter();
            D3D9TestAdapter& a = D3D9TestGetAdapter();
            // Six modes, of which 512x384 is too small to be used. 800x600 exists in both depths,
            // 85 Hz only in 32 bits, and 1024x768 only in 32 bits; the tests below depend on these
            // gaps.
            a.modes = {{512, 384, 60, D3DFMT_R5G6B5}, {640, 480, 60, D3DFMT_R5G6B5},  {800, 600, 60, D3DFMT_R5G6B5},
                       {800, 600, 60, D3DFMT_X8R8G8B8}, {800, 600, 85, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
            // The number is a count of quality levels, so the highest quality is one less: 1 for
            // the 16-bit format and 3 for the 32-bit one.
            a.fullscreenLevels = a.windowedLevels = {{D3DFMT_R5G6B5, 2}, {D3DFMT_X8R8G8B8, 4}};
        }

        // The device owner goes first, while the recording backend is still selected, and the
        // global pointer is cleared so that it does not refer to a destroyed object.
        void TearDown() override
        {
            graphics.reset();
            g_Graphics = nullptr;
            D3D9TestResetAdapter();
            D3D9TestUseRecording(false);
        }

        // Copies the request into a member because Graphics gets a pointer to it and writes the
        // accepted mode back. If the constructor throws, neither graphics nor g_Graphics is
        // changed.
        void Create(DisplaySettings settings)
        {
            requested = settings;
            graphics = std::make_unique<Graphics>(nullptr, 0, &requested);
            g_Graphics = graphics.get();
        }

        const std::vector<std::string>& Calls() { return D3D9TestCalls(graphics->GetDevice()); }
        void ClearCalls() { D3D9TestClearCalls(graphics->GetDevice()); }
        // Counts the recorded calls that start with prefix; rfind with position 0 can match only
        // at the beginning. "Reset" therefore counts resets of every size, and "Reset(1024x768)"
        // only those of that size.
        size_t Count(const std::string& prefix)
        {
            return size_t(std::count_if(Calls().begin(), Calls().end(),
                                        [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
        }

        // Declared before graphics, so it is destroyed after the object that was given its
        // address.
        DisplaySettings requested;
        std::unique_ptr<Graphics> graphics;
    };

    // One request together with the settings and messages it should lead to. The output text only
    // has to occur somewhere, while the error text must match in full, so an unexpected warning
    // fails the case.
    struct ValidationCase
    {
        const char* name;
        DisplaySettings requested;
        DisplayMode expectedMode;
        uint32_t expectedQuality, expectedAnisotropy;
        const char* out;   // expected on the output stream (each line contained)
        const char* err;   // expected on the error stream ("" for nothing)
    };

    // Works on its own copy of the settings, so a row of the table can adjust a request in place.
    DisplaySettings With(DisplaySettings s, uint32_t quality, uint32_t anisotropy)
    {
        s.aaQuality = quality, s.anisotropy = anisotropy;
        return s;
    }

TEST_F(GraphicsTest, ModeListTakesUsableModes16BitFirst)
{
    Streams streams;
    Create(Settings(800, 600, 60, 16));
    // The fixture lists six modes and the one below 640x480 is dropped. The two 16-bit modes take
    // indices 0 and 1, so index 2 is the first 32-bit one.
    ASSERT_EQ(graphics->GetNumModes(), 5u);
    EXPECT_EQ(graphics->GetMode(0), (DisplayMode{640, 480, 60, 16}));
    EXPECT_EQ(graphics->GetMode(1), (DisplayMode{800, 600, 60, 16}));
    EXPECT_EQ(graphics->GetMode(2), (DisplayMode{800, 600, 60, 32}));
    // The request is for a 16-bit mode, which the fixture gives 2 levels; the 4 expected here is
    // the count it sets for the 32-bit format.
    EXPECT_EQ(graphics->GetAALevels(), 4u);
    EXPECT_NE(streams.out.Text().find("Created graphics device with hardware vertex processing."), std::string::npos);
}

TEST_F(GraphicsTest, ValidationTable)
{
    // A mode that is not in the list is replaced by the first entry, 640x480x16x60, and not by the
    // nearest one: 800x600 at 75 Hz does not become 800x600 at 60 Hz. Quality 5 with 2 levels
    // becomes 1, quality 3 with 4 levels stays, and anisotropy 32 becomes 16.
    const ValidationCase cases[] = {
        {"listed mode", Settings(800, 600, 60, 16), {800, 600, 60, 16}, 0, 1, "Mode changed to 800x600x16x60\n", ""},
        {"unlisted refresh", Settings(800, 600, 75, 16), {640, 480, 60, 16}, 0, 1, "Mode changed to 640x480x16x60\n",
         "800x600x16x75 is not a valid display mode.\n"},
        {"never below 640x480", Settings(512, 384, 60, 16), {640, 480, 60, 16}, 0, 1, "Mode changed to 640x480x16x60\n",
         "512x384x16x60 is not a valid display mode.\n"},
        {"quality clamped", With(Settings(800, 600, 60, 16), 5, 1), {800, 600, 60, 16}, 1, 1,
         "Antialiasing quality clamped to 1\n", ""},
        {"quality kept", With(Settings(800, 600, 85, 32), 3, 1), {800, 600, 85, 32}, 3, 1, "Mode changed to 800x600x32x85\n", ""},
        {"anisotropy capped", With(Settings(1024, 768, 60, 32), 0, 32), {1024, 768, 60, 32}, 0, 16,
         "Anisotropic filtering level capped to 16\n", ""},
    };
    for (const ValidationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Streams streams;
        Create(c.requested);
        const DisplaySettings& s = graphics->GetSettings();
        EXPECT_EQ((DisplayMode{s.width, s.height, s.refreshRate, s.bpp}), c.expectedMode);
        EXPECT_EQ(requested.width, c.expectedMode.width);  // written back into the caller's record
        EXPECT_EQ(s.aaQuality, c.expectedQuality);
        EXPECT_EQ(s.anisotropy, c.expectedAnisotropy);
        EXPECT_NE(streams.out.Text().find(c.out), std::string::npos) << streams.out.Text();
        EXPECT_EQ(streams.err.Text(), c.err);
        // Destroys the device inside the loop, so that the next case does not create its own while
        // this one still exists and the captured streams are still in place.
        graphics.reset();
    }
}

TEST_F(GraphicsTest, ModeWithoutMultisamplingIsNoted)
{
    // Takes all multisampling from the 16-bit format used below and leaves it for the 32-bit one,
    // so the notice must depend on the mode in use.
    D3D9TestGetAdapter().windowedLevels = {{D3DFMT_R5G6B5, 0}, {D3DFMT_X8R8G8B8, 4}};
    Streams streams;
    Create(With(Settings(800, 600, 60, 16), 3, 1));
    EXPECT_NE(streams.out.Text().find("Device does not support antialiasing in this mode.\n"), std::string::npos);
    // Without any levels the quality is left as requested. With the fixture's usual 2 levels the
    // same request would be clamped to 1.
    EXPECT_EQ(graphics->GetSettings().aaQuality, 3u);
}

TEST_F(GraphicsTest, NoUsableModeRefusesToStart)
{
    // The only mode left is below the minimum size, so the list of usable modes is empty and there
    // is no first entry to fall back on.
    D3D9TestGetAdapter().modes = {{512, 384, 60, D3DFMT_R5G6B5}};
    Streams streams;
    EXPECT_THROW(Create(Settings(800, 600, 60, 16)), Exception);
}

// Takes away one capability at a time and expects creation to fail on exactly the check that
// covers it, recognised by the expression quoted in the exception's text.
TEST_F(GraphicsTest, EachMissingCapabilityFailsItsCheck)
{
    struct CapCase
    {
        // A pointer to member lets one loop clear bits in different fields of the capability
        // record.
        DWORD D3DCAPS9::*field;
        DWORD bit;
        // Must match the checked expression character for character, spaces included, so rewording
        // a check means changing its row here as well.
        const char* expression;
    };
    // The full mask in the last two rows clears the entire field to 0, which fails a minimum such
    // as 512 or 2. The others remove a single flag and leave the rest of the field alone.
    const CapCase cases[] = {
        {&D3DCAPS9::SrcBlendCaps, D3DPBLENDCAPS_SRCALPHA, "m_caps.SrcBlendCaps & D3DPBLENDCAPS_SRCALPHA"},
        {&D3DCAPS9::DestBlendCaps, D3DPBLENDCAPS_INVSRCALPHA, "m_caps.DestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA"},
        {&D3DCAPS9::TextureCaps, D3DPTEXTURECAPS_ALPHA, "m_caps.TextureCaps & D3DPTEXTURECAPS_ALPHA"},
        {&D3DCAPS9::TextureAddressCaps, D3DPTADDRESSCAPS_CLAMP, "m_caps.TextureAddressCaps & D3DPTADDRESSCAPS_CLAMP"},
        {&D3DCAPS9::TextureOpCaps, D3DTEXOPCAPS_DOTPRODUCT3, "m_caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3"},
        {&D3DCAPS9::MaxTextureHeight, 0xFFFFFFFF, "m_caps.MaxTextureWidth >= 512 && m_caps.MaxTextureHeight >= 512"},
        {&D3DCAPS9::MaxActiveLights, 0xFFFFFFFF, "m_caps.MaxActiveLights >= 2"},
    };
    for (const CapCase& c : cases)
    {
        SCOPED_TRACE(c.expression);
        // Restores what the case before removed. Otherwise the earlier check would fail again and
        // hide the one under test.
        D3D9TestResetAdapter();
        D3D9TestGetAdapter().caps.*c.field &= ~c.bit;
        Streams streams;
        try
        {
            Create(Settings(800, 600, 60, 32));
            // Reached only if Create returned normally, meaning that the missing capability went
            // unnoticed.
            ADD_FAILURE() << "no exception";
        }
        catch (const Exception& e)
        {
            EXPECT_NE(std::string(e.what()).find(std::string("Expression '") + c.expression + "' failed"),
                      std::string::npos)
                << e.what();
        }
    }
}

// Gamma is held between 0.5 and 3.5, and the ramp on the device has to follow the value that was
// accepted.
TEST_F(GraphicsTest, GammaIsClampedAndGivesTheRamp)
{
    Streams streams;
    Create(Settings(800, 600, 60, 16));
    D3DGAMMARAMP ramp;
    graphics->GetDevice()->GetGammaRamp(0, &ramp);
    // At gamma 1 the ramp is linear, with entry i at (i + 1) * 256: entry 0 is 256 and entry 127
    // is 32768. The last would be 65536, which does not fit in 16 bits, so it is held at 65535.
    EXPECT_EQ(ramp.red[0], 256);
    EXPECT_EQ(ramp.green[127], 32768);
    EXPECT_EQ(ramp.blue[255], 65535);
    graphics->SetGamma(0.2f);
    EXPECT_EQ(graphics->GetGamma(), 0.5f);
    graphics->SetGamma(4.0f);
    EXPECT_EQ(graphics->GetGamma(), 3.5f);
    // The full match also shows that creating the device with gamma 1 gave no warning.
    EXPECT_EQ(streams.err.Text(), "Gamma clamped to 0.5\nGamma clamped to 3.5\n");
    graphics->GetDevice()->GetGammaRamp(0, &ramp);
    EXPECT_GT(ramp.red[0], 256 * 10);  // a brighter curve
    EXPECT_EQ(ramp.red[255], 65535);
    graphics->SetGamma(2.0f);
    graphics->GetDevice()->GetGammaRamp(0, &ramp);
    // Entry 63 stands for 64/256 = 0.25. Gamma 2 takes the square root, 0.5, and half of 65536 is
    // 32768; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(ramp.red[63], 32768, 1);  // sqrt(0.25)
}

// The setters only note what is wanted; the getters go on reporting the settings in force until
// ApplyChanges has reset the device.
TEST_F(GraphicsTest, PendingSettingsTakeEffectAtTheNextReset)
{
    Streams streams;
    Create(Settings(800, 600, 60, 16));
    graphics->SetWidth(1024);
    graphics->SetHeight(768);
    // The depth has to change too, because the fixture offers 1024x768 only in 32 bits. The
    // refresh rate is not set and stays at 60, which gives a listed mode.
    graphics->SetBpp(32);
    EXPECT_EQ(graphics->GetWidth(), 800u);
    // Leaves only the calls made by ApplyChanges, so that exactly one reset can be counted.
    ClearCalls();
    graphics->ApplyChanges();
    EXPECT_EQ(graphics->GetWidth(), 1024u);
    EXPECT_EQ(graphics->GetBpp(), 32u);
    EXPECT_EQ(Count("Reset(1024x768)"), 1u);
    EXPECT_NE(streams.out.Text().find("Applying changes to the graphics device...\nMode changed to 1024x768x32x60\n"),
              std::string::npos);
    EXPECT_NE(streams.out.Text().find("Done.\n"), std::string::npos);
}

    // Notes each notification with the observer's name and whether the device had been reset by
    // then. The tests never register it by hand: constructing one is enough for it to be told.
    struct Recorder : Graphics::Observer
    {
        Recorder(const char* name_, std::vector<std::string>& log_, IDirect3DDevice9* device_)
            : name(name_), log(log_), device(device_)
        {
        }
        void OnLostDevice() override { Note("lost"); }
        void OnResetDevice() override { Note("reset"); }
        // Looks through the recorded calls for a reset, so a test must clear them first; a reset
        // from earlier would turn every entry into "after".
        void Note(const char* what)
        {
            const auto& calls = D3D9TestCalls(device);
            const bool afterReset = std::any_of(calls.begin(), calls.end(),
                                                [](const std::string& c) { return c.rfind("Reset", 0) == 0; });
            log.push_back(name + " " + what + (afterReset ? " after" : " before"));
        }
        std::string name;
        // Refers to the test's own log, which several observers share so that their relative order
        // shows. The log has to be declared before them in order to outlive them.
        std::vector<std::string>& log;
        IDirect3DDevice9* device;
    };

TEST_F(GraphicsTest, ObserversAreToldInOrderAroundAReset)
{
    Streams streams;
    Create(Settings(800, 600, 60, 16));
    std::vector<std::string> log;
    // A is constructed before B, and both notifications are expected in that order; the second
    // round is not reversed.
    Recorder a("A", log, graphics->GetDevice()), b("B", log, graphics->GetDevice());
    ClearCalls();
    // Tells the observers without touching the device, so even the reset notifications are marked
    // "before".
    graphics->ResetObservers();
    EXPECT_EQ(log, (std::vector<std::string>{"A lost before", "B lost before", "A reset before", "B reset before"}));
    log.clear();
    // Resets the device although no setting is pending. All observers hear of the loss before the
    // reset and of the return after it, which lets them release resources first and create them
    // again later.
    graphics->ApplyChanges();
    EXPECT_EQ(log, (std::vector<std::string>{"A lost before", "B lost before", "A reset after", "B reset after"}));
}

TEST_F(GraphicsTest, LostDeviceIsResetFromTheFrameWhenItCanBe)
{
    Streams streams;
    Create(Settings(800, 600, 60, 16));
    std::vector<std::string> log;
    Recorder a("A", log, graphics->GetDevice());
    // Lost and not yet ready to be reset. A frame in this state must neither try a reset nor
    // disturb the observers.
    D3D9TestLoseDevice(graphics->GetDevice(), false);
    ClearCalls();
    graphics->BeginScene();
    graphics->EndScene();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Count("Reset"), 0u);
    // Now the device can be reset, and one frame has to do it without a call to ApplyChanges. The
    // checks come after EndScene, so they do not depend on which of the two calls does the work.
    D3D9TestLoseDevice(graphics->GetDevice(), true);
    graphics->BeginScene();
    graphics->EndScene();
    EXPECT_EQ(Count("Reset"), 1u);
    // One notification of the loss and one of the reset, for the single observer.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(graphics->GetDevice()->TestCooperativeLevel(), D3D_OK);
}

TEST_F(GraphicsTest, FailedResetKeepsTheSettingsInForce)
{
    Streams streams;
    Create(Settings(800, 600, 60, 16));
    graphics->SetWidth(1024);
    graphics->SetHeight(768);
    graphics->SetBpp(32);
    // Makes the next two resets fail, so a second attempt within the same ApplyChanges would not
    // succeed either.
    D3D9TestFailResets(graphics->GetDevice(), 2);
    EXPECT_THROW(graphics->ApplyChanges(), DirectXException);
    // The new width must not be taken over before a reset has succeeded, or the settings would
    // describe a mode the device never entered.
    EXPECT_EQ(graphics->GetWidth(), 800u);
    // The device stays lost, so the next frame tries again.
    EXPECT_EQ(graphics->GetDevice()->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
}

TEST_F(GraphicsTest, CacheSkipsRepeatedValues)
{
    Streams streams;
    Create(Settings(800, 600, 60, 16));
    ClearCalls();
    // Both counters are read first and compared by difference, since creating the device may
    // already have added to them.
    const uint64_t requests = graphics->GetStateRequests(), changes = graphics->GetStateChanges();
    // This is the default value, so the cache already holds it and no call reaches the device.
    graphics->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    EXPECT_TRUE(Calls().empty());
    graphics->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    graphics->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The record shows numeric values: state 22 is the cull mode and 1 is no culling. The second,
    // equal request leaves no trace.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetRenderState(22, 1)"}));
    ClearCalls();
    // This and the next value are defaults as well, here for a texture stage and a sampler.
    graphics->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    graphics->SetSamplerState(3, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    EXPECT_TRUE(Calls().empty());
    graphics->SetSamplerState(3, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetSamplerState(3, 6, 2)"}));
    // Six values asked for, two of them passed on.
    EXPECT_EQ(graphics->GetStateRequests() - requests, 6u);
    EXPECT_EQ(graphics->GetStateChanges() - changes, 2u);

    // After a reset the device holds the defaults again, and so does the cache.
    graphics->ApplyChanges();
    ClearCalls();
    // The same two values as before the reset. They must be passed on again: a cache that still
    // held them would skip the calls and leave the device at its defaults.
    graphics->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    graphics->SetSamplerState(3, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetRenderState(22, 1)", "SetSamplerState(3, 6, 2)"}));
}

// Pins the values the cache starts from. If one differed from the device's real default, the cache
// would skip a request that was needed or pass on one that was not.
TEST_F(GraphicsTest, DefaultTableValues)
{
    Streams streams;
    Create(Settings(800, 600, 60, 16));
    // States with a floating-point meaning are given as the bits of the float, as Direct3D passes
    // them: 0x3F800000 is 1.0 and 0x42800000 is 64.0.
    const std::pair<D3DRENDERSTATETYPE, DWORD> render[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},         {D3DRS_ZWRITEENABLE, TRUE},           {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_FILLMODE, D3DFILL_SOLID},     {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_LIGHTING, TRUE},              {D3DRS_CLIPPING, TRUE},               {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},      {D3DRS_DESTBLEND, D3DBLEND_ZERO},     {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},   {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_COLORWRITEENABLE, 0xF},       {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},    {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF}, {D3DRS_BLENDFACTOR, 0xFFFFFFFF},      {D3DRS_POINTSIZE, 0x3F800000},
        {D3DRS_POINTSIZE_MAX, 0x42800000},   {D3DRS_FOGSTART, 0},                  {D3DRS_FOGEND, 0x3F800000},
        {D3DRS_FOGDENSITY, 0x3F800000},      {D3DRS_FOGENABLE, FALSE},             {D3DRS_POSITIONDEGREE, D3DDEGREE_LINEAR},
    };
    for (const auto& row : render)
        EXPECT_EQ(graphics->GetCachedRenderState(row.first), row.second) << "render state " << row.first;
    // Stage 0 is the exception, as it modulates by default while stages 1 to 7 are disabled; the
    // loop below therefore leaves it out of that check.
    EXPECT_EQ(graphics->GetCachedStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    for (DWORD stage = 0; stage < 8; ++stage)
    {
        EXPECT_EQ(graphics->GetCachedStageState(stage, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
        // Each stage uses the coordinate set with its own number by default, so this value depends
        // on the stage.
        EXPECT_EQ(graphics->GetCachedStageState(stage, D3DTSS_TEXCOORDINDEX), stage);
        EXPECT_EQ(graphics->GetCachedStageState(stage, D3DTSS_COLORARG1), DWORD(D3DTA_TEXTURE));
        if (stage > 0)
        {
            EXPECT_EQ(graphics->GetCachedStageState(stage, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
        }
        EXPECT_EQ(graphics->GetCachedSamplerState(stage, D3DSAMP_ADDRESSW), DWORD(D3DTADDRESS_WRAP));
        EXPECT_EQ(graphics->GetCachedSamplerState(stage, D3DSAMP_MAGFILTER), DWORD(D3DTEXF_POINT));
        EXPECT_EQ(graphics->GetCachedSamplerState(stage, D3DSAMP_MIPFILTER), DWORD(D3DTEXF_NONE));
        EXPECT_EQ(graphics->GetCachedSamplerState(stage, D3DSAMP_MAXANISOTROPY), 1u);
    }
}

TEST_F(GraphicsTest, EffectStateManagerCountsReferencesAndRoutesStates)
{
    Streams streams;
    Create(Settings(800, 600, 60, 16));
    IDirect3DDevice9* device = graphics->GetDevice();
    // The count before the manager exists, taken by adding a reference and giving it back. The
    // later comparisons rest on it.
    const ULONG deviceRefs = device->AddRef() - 1;
    device->Release();

    // Held by a plain pointer because the test follows the count by hand, starting from the one
    // reference that creation gives.
    ID3DXEffectStateManager* manager = new EffectStateManager(device);
    EXPECT_EQ(device->AddRef() - 1, deviceRefs + 1);
    device->Release();
    // Points at itself as a recognisable non-null value, so the check below can tell that a failed
    // query left the output alone.
    void* out = &out;
    EXPECT_EQ(manager->QueryInterface(IID{}, &out), E_FAIL);
    EXPECT_EQ(out, &out);

    ClearCalls();
    EXPECT_EQ(manager->SetRenderState(D3DRS_LIGHTING, FALSE), S_OK);
    // A repeat of the request above, answered with S_OK even though the cache does not pass it on.
    // The stage value that follows is a default and is skipped in the same way.
    EXPECT_EQ(manager->SetRenderState(D3DRS_LIGHTING, FALSE), S_OK);
    EXPECT_EQ(manager->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE), S_OK);
    EXPECT_EQ(manager->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), S_OK);
    D3DMATRIX m{};
    EXPECT_EQ(manager->SetTransform(D3DTS_VIEW, &m), D3D_OK);
    EXPECT_EQ(manager->SetFVF(D3DFVF_XYZ), D3D_OK);
    // Four registers of four floats each take the sixteen floats of the matrix.
    EXPECT_EQ(manager->SetVertexShaderConstantF(0, &m._11, 4), D3D_OK);
    EXPECT_EQ(manager->SetTransform(D3DTS_VIEW, nullptr), D3DERR_INVALIDCALL);  // the device's own result
    // Only the changed render state and sampler value arrive, since those kinds go through the
    // cache. Transforms, FVF and shader constants go straight to the device, so even the refused
    // transform is recorded.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetRenderState(137, 0)", "SetSamplerState(0, 1, 3)",
                                                 "SetTransform(2)", "SetFVF(2)", "SetVertexShaderConstantF(0, 4)",
                                                 "SetTransform(2)"}));
    // The value set through the manager is in the shared cache too, so later requests made through
    // Graphics are compared with it.
    EXPECT_EQ(graphics->GetCachedRenderState(D3DRS_LIGHTING), DWORD(FALSE));

    // The count goes 1, 2, 3 and back to 0. After the last Release the manager must not be used
    // again.
    EXPECT_EQ(manager->AddRef(), 2u);
    EXPECT_EQ(manager->AddRef(), 3u);
    EXPECT_EQ(manager->Release(), 2u);
    EXPECT_EQ(manager->Release(), 1u);
    EXPECT_EQ(manager->Release(), 0u);
    EXPECT_EQ(device->AddRef() - 1, deviceRefs);  // the manager let its device go
    device->Release();
}

TEST_F(GraphicsTest, MainWindowShowsTheDeviceCursorExactlyWhenFree)
{
    Streams streams;
    Create(Settings(800, 600, 60, 16));
    MainWindow window;  // never created: only the device's cursor is involved
    ClearCalls();
    window.SetCursorFree(false);
    window.SetCursorFree(true);
    // One call for each change, with 0 for hidden and 1 for shown, in the order of the requests.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ShowCursor(0)", "ShowCursor(1)"}));
    EXPECT_TRUE(window.IsCursorFree());
    // The first call finds the cursor visible, as the window left it, and hides it; the second
    // therefore reports it as hidden.
    EXPECT_EQ(graphics->GetDevice()->ShowCursor(FALSE), TRUE);   // reports the visibility before
    EXPECT_EQ(graphics->GetDevice()->ShowCursor(FALSE), FALSE);
}
}  // namespace
