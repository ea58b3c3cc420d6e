// State blocks on the recording backend: each kind of state recorded, applied, captured and
// applied again; what a block leaves alone; the references it holds.
#include "platform/com_ref.h"
#include "platform/d3d9.h"
#include "platform/d3d9gl.h"

#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{
    // Two objects of each kind a state names, so that a case can set one value and then the other.
    struct Objects
    {
        // A case reads element variant - 1, so value 1 binds element 0 and value 2 binds element
        // 1. The four arrays must therefore keep at least two entries each.
        ComRef<IDirect3DTexture9> textures[2];
        ComRef<IDirect3DVertexDeclaration9> declarations[2];
        ComRef<IDirect3DVertexShader9> vertexShaders[2];
        ComRef<IDirect3DPixelShader9> pixelShaders[2];
    };

    // Turns a value into its raw bytes, so that states of different types can share one read
    // signature and be compared as strings. The comparison covers the whole object representation,
    // which suits plain structs without padding; a type with padding could differ in bytes that
    // mean nothing.
    template <typename T>
    std::string Bytes(const T& value)
    {
        return std::string(reinterpret_cast<const char*>(&value), sizeof value);
    }

    // Identifies an object by its pointer value, not by its contents. The Get calls hand out a
    // counted reference, which held gives back on return, so reading a state leaves the object's
    // count as it was. A null pointer also has bytes, so "nothing bound" compares as a value of
    // its own.
    template <typename T>
    std::string Object(T* object)
    {
        ComRef<T> held(object);   // the reference the Get call took
        return Bytes(object);
    }

    // Gives an identity matrix with an x translation that depends on the variant: 10 for variant 1
    // and 20 for variant 2. Neither is the identity, so both can be told from an untouched
    // transform.
    D3DMATRIX Matrix(int variant)
    {
        D3DMATRIX m{};
        m._11 = m._22 = m._33 = m._44 = 1.0f;
        m._41 = float(variant * 10);
        return m;
    }

    // Varies both the green part of the diffuse colour and the x position: variant 1 gives 0.25
    // and 1, variant 2 gives 0.5 and 2. The fields not named stay zero, which keeps the byte
    // comparison in Bytes repeatable.
    D3DLIGHT9 PointLight(int variant)
    {
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_POINT;
        light.Diffuse = D3DCOLORVALUE{0.5f, 0.25f * float(variant), 1, 1};
        light.Position = D3DVECTOR{float(variant), 2, 3};
        light.Range = 100;
        return light;
    }

    // One row of the table the parameterized tests run over. The members are plain function
    // pointers, so the lambdas in the table can capture nothing; whatever they need comes in as
    // the device, the objects and the variant.
    struct StateCase
    {
        const char* name;
        // Sets the state to its value number variant (1 or 2).
        void (*set)(IDirect3DDevice9* device, const Objects& objects, int variant);
        // Gives the current value as comparable bytes. It has to leave the device unchanged, since
        // the tests call it between steps whose effect they measure.
        std::string (*read)(IDirect3DDevice9* device);
    };

    // GoogleTest finds this by argument-dependent lookup when it reports a parameter. Without it a
    // failing case would be shown as the raw bytes of the struct.
    void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

    // To add a state, add a row whose two values differ from each other and from what a new device
    // reports; ValueOf fails a case that breaks this. A state that names an object also needs
    // unbinding in TearDown.
    const StateCase kStateCases[] = {
        {"RenderState", [](IDirect3DDevice9* d, const Objects&, int v) { d->SetRenderState(D3DRS_FOGCOLOR, DWORD(v)); },
         [](IDirect3DDevice9* d) {
             DWORD value = 0;
             d->GetRenderState(D3DRS_FOGCOLOR, &value);
             return Bytes(value);
         }},
        {"StageState",
         [](IDirect3DDevice9* d, const Objects&, int v) {
             // Stage 2 is disabled by default, so both operations differ from the starting value
             // as well as from each other.
             d->SetTextureStageState(2, D3DTSS_COLOROP, v == 1 ? D3DTOP_ADD : D3DTOP_SUBTRACT);
         },
         [](IDirect3DDevice9* d) {
             DWORD value = 0;
             d->GetTextureStageState(2, D3DTSS_COLOROP, &value);
             return Bytes(value);
         }},
        {"SamplerState",
         [](IDirect3DDevice9* d, const Objects&, int v) {
             // Wrap is the default address mode, which is why the two values are clamp and mirror.
             d->SetSamplerState(5, D3DSAMP_ADDRESSU, v == 1 ? D3DTADDRESS_CLAMP : D3DTADDRESS_MIRROR);
         },
         [](IDirect3DDevice9* d) {
             DWORD value = 0;
             d->GetSamplerState(5, D3DSAMP_ADDRESSU, &value);
             return Bytes(value);
         }},
        {"WorldTransform",
         [](IDirect3DDevice9* d, const Objects&, int v) {
             const D3DMATRIX m = Matrix(v);
             d->SetTransform(D3DTS_WORLD, &m);
         },
         [](IDirect3DDevice9* d) {
             D3DMATRIX m;
             d->GetTransform(D3DTS_WORLD, &m);
             return Bytes(m);
         }},
        {"TextureTransform",
         [](IDirect3DDevice9* d, const Objects&, int v) {
             const D3DMATRIX m = Matrix(v);
             // The last of the eight texture matrices, so the case reaches the end of that range.
             d->SetTransform(D3DTS_TEXTURE7, &m);
         },
         [](IDirect3DDevice9* d) {
             D3DMATRIX m;
             d->GetTransform(D3DTS_TEXTURE7, &m);
             return Bytes(m);
         }},
        {"Texture",
         [](IDirect3DDevice9* d, const Objects& o, int v) { d->SetTexture(3, o.textures[v - 1].Get()); },
         [](IDirect3DDevice9* d) {
             // Starts as null so that the result is defined even if the call stores nothing.
             IDirect3DBaseTexture9* texture = nullptr;
             d->GetTexture(3, &texture);
             return Object(texture);
         }},
        {"Declaration",
         [](IDirect3DDevice9* d, const Objects& o, int v) { d->SetVertexDeclaration(o.declarations[v - 1].Get()); },
         [](IDirect3DDevice9* d) {
             IDirect3DVertexDeclaration9* declaration = nullptr;
             d->GetVertexDeclaration(&declaration);
             return Object(declaration);
         }},
        {"Fvf", [](IDirect3DDevice9* d, const Objects&, int v) { d->SetFVF(v == 1 ? D3DFVF_XYZ : D3DFVF_XYZRHW); },
         [](IDirect3DDevice9* d) {
             DWORD fvf = 0;
             d->GetFVF(&fvf);
             return Bytes(fvf);
         }},
        {"VertexShader",
         [](IDirect3DDevice9* d, const Objects& o, int v) { d->SetVertexShader(o.vertexShaders[v - 1].Get()); },
         [](IDirect3DDevice9* d) {
             IDirect3DVertexShader9* shader = nullptr;
             d->GetVertexShader(&shader);
             return Object(shader);
         }},
        {"PixelShader",
         [](IDirect3DDevice9* d, const Objects& o, int v) { d->SetPixelShader(o.pixelShaders[v - 1].Get()); },
         [](IDirect3DDevice9* d) {
             IDirect3DPixelShader9* shader = nullptr;
             d->GetPixelShader(&shader);
             return Object(shader);
         }},
        {"Material",
         [](IDirect3DDevice9* d, const Objects&, int v) {
             // Variant 1 gives red 1 and power 4, variant 2 gives red 2 and power 8. The rest is
             // zeroed first so that the bytes compare equal when the material is read back.
             D3DMATERIAL9 material{};
             material.Diffuse = D3DCOLORVALUE{float(v), 0, 0, 1};
             material.Power = 4.0f * float(v);
             d->SetMaterial(&material);
         },
         [](IDirect3DDevice9* d) {
             D3DMATERIAL9 material;
             d->GetMaterial(&material);
             return Bytes(material);
         }},
        {"Viewport",
         [](IDirect3DDevice9* d, const Objects&, int v) {
             // Variant 1 is 300x100 at (10, 20) and variant 2 is 300x200 at (20, 20), so position
             // and size both have to be carried by the block.
             const D3DVIEWPORT9 viewport{DWORD(10 * v), 20, 300, DWORD(100 * v), 0.0f, 1.0f};
             d->SetViewport(&viewport);
         },
         [](IDirect3DDevice9* d) {
             D3DVIEWPORT9 viewport;
             d->GetViewport(&viewport);
             return Bytes(viewport);
         }},
        {"Light",
         [](IDirect3DDevice9* d, const Objects&, int v) {
             const D3DLIGHT9 light = PointLight(v);
             d->SetLight(4, &light);
         },
         [](IDirect3DDevice9* d) {
             // Zeroed so that a read has a defined result even if light 4 has not been set and the
             // call fails without writing.
             D3DLIGHT9 light{};
             d->GetLight(4, &light);
             return Bytes(light);
         }},
        {"LightEnable", [](IDirect3DDevice9* d, const Objects&, int v) { d->LightEnable(6, v == 1 ? TRUE : FALSE); },
         [](IDirect3DDevice9* d) {
             // Starts at a value that is neither TRUE nor FALSE. If the call writes nothing for a
             // light that has not been defined, the read gives 7, and setting variant 2, FALSE,
             // still counts as a change in ValueOf. Starting from FALSE would make the two look
             // equal.
             BOOL enabled = 7;
             d->GetLightEnable(6, &enabled);
             return Bytes(enabled);
         }},
    };

    // Supplies the objects and the two helpers to both the parameterized tests and the single ones
    // below.
    class StateBlockRules : public TestSupport::RecordingDeviceTest
    {
    protected:
        // The base class goes first because everything here is created on its device. The ASSERT
        // macros leave this function at the first failure, so a test body does not run with half
        // of its objects.
        void SetUp() override
        {
            RecordingDeviceTest::SetUp();
            const D3DVERTEXELEMENT9 positions[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                   D3DDECL_END()};
            const D3DVERTEXELEMENT9 colours[] = {{0, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                                 D3DDECL_END()};
            // The two declarations describe different layouts, one a position and the other a
            // colour.
            const D3DVERTEXELEMENT9* elements[] = {positions, colours};
            for (int i = 0; i < 2; ++i)
            {
                ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                objects.textures[i].Out(), nullptr),
                          D3D_OK);
                ASSERT_EQ(device->CreateVertexDeclaration(elements[i], objects.declarations[i].Out()), D3D_OK);
                std::string log;
                // Each call yields a vertex and a pixel shader together. Both rounds use the same
                // source, which is enough because Object tells shaders apart by address.
                ASSERT_EQ(D3D9GLCreateProgram(device, "void main() {}", "void main() {}", nullptr, 0, nullptr, 0,
                                              objects.vertexShaders[i].Out(), objects.pixelShaders[i].Out(), &log),
                          D3D_OK);
            }
        }

        // Undoes the bindings the table's cases can leave behind, then drops the fixture's own
        // references, and only then lets the base class finish. A new case that binds an object
        // elsewhere needs a matching line here.
        void TearDown() override
        {
            // A bound object holds its device: unbound, each goes with its last reference.
            device->SetTexture(3, nullptr);
            device->SetVertexDeclaration(nullptr);
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            // The member itself lives until the fixture is destroyed, which is after TearDown, so
            // its references are dropped explicitly while the device is still there.
            objects = Objects();
            RecordingDeviceTest::TearDown();
        }

        // Runs set between BeginStateBlock and EndStateBlock, so the value goes into the returned
        // block and not into the device. EXPECT is used because the ASSERT macros cannot be used
        // in a function that returns a value; callers that need the block check it or its calls
        // themselves.
        ComRef<IDirect3DStateBlock9> Record(void (*set)(IDirect3DDevice9*, const Objects&, int), int variant)
        {
            ComRef<IDirect3DStateBlock9> block;
            EXPECT_EQ(device->BeginStateBlock(), D3D_OK);
            set(device, objects, variant);
            EXPECT_EQ(device->EndStateBlock(block.Out()), D3D_OK);
            return block;
        }

        // Sets the state directly and returns what the device then reports, which the tests use as
        // the expected value. It leaves the state set to that variant, and callers build on this.
        // The inequality check keeps a test from passing merely because nothing changed.
        std::string ValueOf(void (*set)(IDirect3DDevice9*, const Objects&, int), std::string (*read)(IDirect3DDevice9*),
                            int variant)
        {
            const std::string before = read(device);
            set(device, objects, variant);
            const std::string value = read(device);
            EXPECT_NE(value, before) << "value " << variant << " equals the state before it";
            return value;
        }

        Objects objects;
    };

    class StateBlock : public StateBlockRules, public ::testing::WithParamInterface<StateCase>
    {
    };

    // Takes one state through a full round: record value 1, apply it over value 2, capture value
    // 2, and apply that over value 1. Before each Apply the device holds the other value, so an
    // Apply that did nothing would be noticed.
    TEST_P(StateBlock, RecordsAppliesAndCaptures)
    {
        const StateCase& c = GetParam();
        const std::string initial = c.read(device);
        const ComRef<IDirect3DStateBlock9> block = Record(c.set, 1);
        ASSERT_TRUE(block);
        EXPECT_EQ(c.read(device), initial) << "recording set the state";

        // The order matters: the device is left at value 2, and the Apply below has to bring it
        // back to value 1.
        const std::string first = ValueOf(c.set, c.read, 1);
        const std::string second = ValueOf(c.set, c.read, 2);
        ASSERT_EQ(block->Apply(), D3D_OK);
        EXPECT_EQ(c.read(device), first) << "apply gives the recorded value";

        c.set(device, objects, 2);
        // Capture replaces the value stored in the block with the device's current one, here value
        // 2. Setting value 1 afterwards makes the next Apply visible.
        ASSERT_EQ(block->Capture(), D3D_OK);
        c.set(device, objects, 1);
        ASSERT_EQ(block->Apply(), D3D_OK);
        EXPECT_EQ(c.read(device), second) << "apply gives the captured value";
    }

    // The block records only the ambient colour, which no row of the table uses. Neither Capture
    // nor Apply may then widen to the state under test, which keeps value 2 throughout.
    TEST_P(StateBlock, LeavesWhatItDidNotRecordAlone)
    {
        const StateCase& c = GetParam();
        // The render state row sets the fog colour, so even that case differs from what is
        // recorded here.
        const ComRef<IDirect3DStateBlock9> block = Record(
            [](IDirect3DDevice9* d, const Objects&, int) { d->SetRenderState(D3DRS_AMBIENT, 0x123456); }, 1);
        const std::string value = ValueOf(c.set, c.read, 2);
        ASSERT_EQ(block->Capture(), D3D_OK);
        ASSERT_EQ(block->Apply(), D3D_OK);
        EXPECT_EQ(c.read(device), value);
    }

    // Applying a block while another is being recorded counts as setting its states: the inner
    // block's value must go into the outer one and leave the device alone.
    TEST_P(StateBlock, ApplyInsideAnOpenBlockIsRecordedByIt)
    {
        const StateCase& c = GetParam();
        const std::string initial = c.read(device);
        const ComRef<IDirect3DStateBlock9> inner = Record(c.set, 1);
        ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
        ASSERT_EQ(inner->Apply(), D3D_OK);
        ComRef<IDirect3DStateBlock9> outer;
        ASSERT_EQ(device->EndStateBlock(outer.Out()), D3D_OK);
        // Checked before the outer block is applied, as this is the only point where a leak from
        // the inner Apply to the device would show.
        EXPECT_EQ(c.read(device), initial);
        ASSERT_EQ(outer->Apply(), D3D_OK);
        const std::string applied = c.read(device);
        EXPECT_NE(applied, initial);
        // The expected value is produced only now, after applied was read, so that the direct call
        // cannot hide an outer block that recorded nothing.
        c.set(device, objects, 1);
        EXPECT_EQ(applied, c.read(device));
    }

    // The row's name becomes part of the test name, so it must be unique and made of letters and
    // digits only.
    INSTANTIATE_TEST_SUITE_P(States, StateBlock, ::testing::ValuesIn(kStateCases),
                             [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

    // A block that records only the enabling of a light must not bring a light definition with it.
    // Light 4 is defined outside the block, and after Apply it has to be enabled and byte for byte
    // the same.
    TEST_F(StateBlockRules, EnablingALightDoesNotReplaceIt)
    {
        const D3DLIGHT9 light = PointLight(1);
        ASSERT_EQ(device->SetLight(4, &light), D3D_OK);
        const ComRef<IDirect3DStateBlock9> block =
            Record([](IDirect3DDevice9* d, const Objects&, int) { d->LightEnable(4, TRUE); }, 1);
        ASSERT_EQ(block->Apply(), D3D_OK);
        D3DLIGHT9 applied{};
        BOOL enabled = FALSE;
        ASSERT_EQ(device->GetLight(4, &applied), D3D_OK);
        ASSERT_EQ(device->GetLightEnable(4, &enabled), D3D_OK);
        EXPECT_EQ(Bytes(applied), Bytes(light));
        EXPECT_EQ(enabled, TRUE);
    }

    // A declaration and an FVF code are two ways to state the vertex layout, and setting one
    // replaces the other. A block has to keep the order of the calls: a fixed order on Apply would
    // get one of the two cases wrong.
    TEST_F(StateBlockRules, TheLaterOfDeclarationAndFvfHolds)
    {
        struct Order
        {
            bool declarationLast;
            // Whether a declaration is expected to be bound after Apply; the next field is the FVF
            // code expected with it.
            bool declarationSet;
            DWORD fvf;
        };
        // With the declaration last, it is bound and the FVF reads 0. With the FVF last, the
        // declaration reads null and the code is the recorded one.
        for (const Order order : {Order{true, true, 0}, Order{false, false, D3DFVF_XYZRHW}})
        {
            ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
            if (order.declarationLast)
            {
                device->SetFVF(D3DFVF_XYZRHW);
                device->SetVertexDeclaration(objects.declarations[0].Get());
            }
            else
            {
                device->SetVertexDeclaration(objects.declarations[0].Get());
                device->SetFVF(D3DFVF_XYZRHW);
            }
            ComRef<IDirect3DStateBlock9> block;
            ASSERT_EQ(device->EndStateBlock(block.Out()), D3D_OK);
            // Puts a third layout in force that matches neither expected result, so that the Apply
            // has to do the work.
            device->SetFVF(D3DFVF_XYZ);
            ASSERT_EQ(block->Apply(), D3D_OK);
            ComRef<IDirect3DVertexDeclaration9> declaration;
            // Starts at a value that neither case expects, so a call that wrote nothing would fail
            // the check.
            DWORD fvf = 1;
            device->GetVertexDeclaration(declaration.Out());
            device->GetFVF(&fvf);
            EXPECT_EQ(declaration.Get() != nullptr, order.declarationSet) << order.declarationLast;
            EXPECT_EQ(fvf, order.fvf) << order.declarationLast;
        }
    }

    // Follows the references by count: the block alone keeps the texture alive, and releasing the
    // block frees the texture and, through it, the texture's hold on the device.
    TEST_F(StateBlockRules, HoldsWhatItRecordedUntilReleased)
    {
        // AddRef returns the count after adding, so one less is the count before. The extra
        // reference is given back at once, and the same pair is used for the comparison at the
        // end.
        const ULONG deviceRefs = device->AddRef() - 1;
        device->Release();
        ComRef<IDirect3DTexture9> texture;
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Out(), nullptr), D3D_OK);
        // An address without a reference of its own. It stays usable after texture is reset only
        // because the block holds the object, and must not be used once the block is gone.
        IDirect3DTexture9* const raw = texture.Get();
        ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
        device->SetTexture(0, raw);
        ComRef<IDirect3DStateBlock9> block;
        ASSERT_EQ(device->EndStateBlock(block.Out()), D3D_OK);
        texture.Reset();
        raw->AddRef();
        // The AddRef above makes the count 2 and this Release brings it to 1, the block's own
        // reference. The pair reads the count without changing it.
        EXPECT_EQ(raw->Release(), 1u) << "the block holds the texture";
        block.Reset();
        // The texture went with the block, and its reference to the device with it.
        EXPECT_EQ(device->AddRef() - 1, deviceRefs);
        device->Release();
    }
}
