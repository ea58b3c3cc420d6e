// Between two draws the GL backend switches off every vertex array the next draw does not read
// before it switches on one it does: a driver that takes some generic attributes for the
// fixed-function arrays would otherwise lose an array just switched on. The calls are read from
// GL's own entry points, each wrapped in place of the one the backend calls.
#include "platform/d3d9.h"
#include "platform/d3d9gl.h"

#include "WindowDevice.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
    // An array switch or a draw, as GL was sent it; at a draw, which arrays GL had on.
    struct GLCall
    {
        enum Kind
        {
            kOn,
            kOff,
            kDraw
        } kind;
        std::string array;              // switched: a fixed-function array or "attribute <index>"
        std::set<std::string> arraysOn; // at a draw
    };

    std::vector<GLCall> g_calls;

    // A fixed-function array's name; the texture coordinates' with the unit they are for.
    std::string ClientArray(GLenum array)
    {
        switch (array)
        {
        case GL_VERTEX_ARRAY: return "position";
        case GL_NORMAL_ARRAY: return "normal";
        case GL_COLOR_ARRAY: return "colour";
        case GL_SECONDARY_COLOR_ARRAY: return "specular";
        case GL_TEXTURE_COORD_ARRAY:
        {
            GLint unit = GL_TEXTURE0;
            glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &unit);
            return "coordinates " + std::to_string(unit - GL_TEXTURE0);
        }
        default: return "client " + std::to_string(array);
        }
    }

    bool Generic(const std::string& array) { return array.compare(0, 10, "attribute ") == 0; }

    // What GL has switched on now: the fixed-function arrays (texture coordinates per unit) and the
    // generic attributes.
    std::set<std::string> ArraysOn()
    {
        std::set<std::string> on;
        for (GLenum a : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY})
            if (glIsEnabled(a))
                on.insert(ClientArray(a));
        GLint active = 0, units = 0, attributes = 0;
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &active);
        glGetIntegerv(GL_MAX_TEXTURE_COORDS, &units);
        for (GLint unit = 0; unit < units; ++unit)
        {
            glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
            if (glIsEnabled(GL_TEXTURE_COORD_ARRAY))
                on.insert(ClientArray(GL_TEXTURE_COORD_ARRAY));
        }
        glClientActiveTexture(GLenum(active));
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
        for (GLint i = 0; i < attributes; ++i)
        {
            GLint enabled = 0;
            glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            if (enabled)
                on.insert("attribute " + std::to_string(i));
        }
        return on;
    }

    // The entry point each wrapper stands in for.
    PFNGLENABLECLIENTSTATEPROC g_enableClientState;
    PFNGLDISABLECLIENTSTATEPROC g_disableClientState;
    PFNGLENABLEVERTEXATTRIBARRAYPROC g_enableAttribute;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC g_disableAttribute;
    PFNGLDRAWARRAYSPROC g_drawArrays;
    PFNGLDRAWELEMENTSPROC g_drawElements;

    void GLAPIENTRY EnableClientState(GLenum a)
    {
        g_calls.push_back({GLCall::kOn, ClientArray(a), {}});
        g_enableClientState(a);
    }
    void GLAPIENTRY DisableClientState(GLenum a)
    {
        g_calls.push_back({GLCall::kOff, ClientArray(a), {}});
        g_disableClientState(a);
    }
    void GLAPIENTRY EnableAttribute(GLuint i)
    {
        g_calls.push_back({GLCall::kOn, "attribute " + std::to_string(i), {}});
        g_enableAttribute(i);
    }
    void GLAPIENTRY DisableAttribute(GLuint i)
    {
        g_calls.push_back({GLCall::kOff, "attribute " + std::to_string(i), {}});
        g_disableAttribute(i);
    }
    void GLAPIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count)
    {
        g_calls.push_back({GLCall::kDraw, {}, ArraysOn()});
        g_drawArrays(mode, first, count);
    }
    void GLAPIENTRY DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
    {
        g_calls.push_back({GLCall::kDraw, {}, ArraysOn()});
        g_drawElements(mode, count, type, indices);
    }

    // Puts the wrapper in the entry point's place, the entry point first looked up by calling it
    // once (to no effect: on and off again, a draw of nothing).
    template <typename F, typename... Args>
    void Wrap(F& entry, F& original, F wrapper, Args... noEffect)
    {
        entry(noEffect...);
        original = entry;
        entry = wrapper;
    }

    struct QuadVertex
    {
        float x, y, z;
        D3DCOLOR colour;
        float u, v;
    };

    struct ScreenQuadVertex
    {
        float x, y, z, rhw;
        D3DCOLOR colour;
    };

    const char* kVertexSource = R"(
        #version 130
        in vec3 POSITION;
        in vec4 COLOR0;
        in vec2 TEXCOORD0;
        out vec4 colour;
        void main() { colour = COLOR0 * vec4(TEXCOORD0, 1.0, 1.0); gl_Position = vec4(POSITION, 1.0); }
    )";
    const char* kPixelSource = R"(
        #version 130
        in vec4 colour;
        void main() { gl_FragColor = colour; }
    )";

    class VertexArrayOrder : public TestSupport::WindowDeviceTest
    {
    protected:
        void SetUp() override
        {
            WindowDeviceTest::SetUp();
            if (IsSkipped() || HasFatalFailure())
                return;
            const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                  {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                                  {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                                  D3DDECL_END()};
            ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
            std::string log;
            ASSERT_EQ(D3D9GLCreateProgram(device, kVertexSource, kPixelSource, nullptr, 0, nullptr, 0, &vertexShader,
                                          &pixelShader, &log),
                      D3D_OK)
                << log;
            // The device's context is current since its creation.
            Wrap(epoxy_glEnableClientState, g_enableClientState, EnableClientState, GLenum(GL_VERTEX_ARRAY));
            Wrap(epoxy_glDisableClientState, g_disableClientState, DisableClientState, GLenum(GL_VERTEX_ARRAY));
            Wrap(epoxy_glEnableVertexAttribArray, g_enableAttribute, EnableAttribute, GLuint(0));
            Wrap(epoxy_glDisableVertexAttribArray, g_disableAttribute, DisableAttribute, GLuint(0));
            Wrap(epoxy_glDrawArrays, g_drawArrays, DrawArrays, GLenum(GL_POINTS), GLint(0), GLsizei(0));
            Wrap(epoxy_glDrawElements, g_drawElements, DrawElements, GLenum(GL_POINTS), GLsizei(0),
                 GLenum(GL_UNSIGNED_SHORT), static_cast<const void*>(nullptr));
            g_calls.clear();
        }

        void TearDown() override
        {
            if (g_drawArrays)
            {
                epoxy_glEnableClientState = g_enableClientState;
                epoxy_glDisableClientState = g_disableClientState;
                epoxy_glEnableVertexAttribArray = g_enableAttribute;
                epoxy_glDisableVertexAttribArray = g_disableAttribute;
                epoxy_glDrawArrays = g_drawArrays;
                epoxy_glDrawElements = g_drawElements;
                g_drawArrays = nullptr;
            }
            if (device)
            {
                device->SetVertexShader(nullptr);
                device->SetPixelShader(nullptr);
                device->SetVertexDeclaration(nullptr);
                device->SetStreamSource(0, nullptr, 0, 0);
                device->SetIndices(nullptr);
            }
            for (IUnknown* u : std::initializer_list<IUnknown*>{vertexShader, pixelShader, declaration, buffer, indices})
                if (u)
                    u->Release();
            WindowDeviceTest::TearDown();
        }

        IDirect3DVertexShader9* vertexShader = nullptr;
        IDirect3DPixelShader9* pixelShader = nullptr;
        IDirect3DVertexDeclaration9* declaration = nullptr;
        IDirect3DVertexBuffer9* buffer = nullptr;
        IDirect3DIndexBuffer9* indices = nullptr;
    };

TEST_F(VertexArrayOrder, NoArrayIsSwitchedOffAfterOneWasSwitchedOnForADraw)
{
    // A quad of position, colour and coordinates, from a vertex buffer with indices and from memory.
    const QuadVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 0xff00ff00, 0, 0}, {0.5f, -0.5f, 0.5f, 0xff00ff00, 1, 0},
                            {-0.5f, 0.5f, 0.5f, 0xff00ff00, 0, 1}, {0.5f, 0.5f, 0.5f, 0xff00ff00, 1, 1}};
    const WORD quadIndices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(sizeof quadIndices, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                        &indices, nullptr),
              D3D_OK);
    void* p = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, quad, sizeof quad);
    buffer->Unlock();
    ASSERT_EQ(indices->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, quadIndices, sizeof quadIndices);
    indices->Unlock();
    const ScreenQuadVertex screen[4] = {{10, 10, 0.5f, 1, 0xffff0000}, {60, 10, 0.5f, 1, 0xffff0000},
                                    {10, 60, 0.5f, 1, 0xffff0000}, {60, 60, 0.5f, 1, 0xffff0000}};

    enum Kind
    {
        kProgram,            // a program reading position, colour and coordinates from the buffer
        kModel,              // the same arrays without a program: position, colour, unit 0's coordinates
        kModelFromMemory,    // the same from memory
        kScreen,             // screen positions and colour (the position array a copy of its own)
        kPositionAndColour,  // a model's declaration without coordinates
    };
    const auto draw = [&](Kind kind) {
        device->SetVertexShader(kind == kProgram ? vertexShader : nullptr);
        device->SetPixelShader(kind == kProgram ? pixelShader : nullptr);
        if (kind == kScreen)
        {
            device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, screen, sizeof(ScreenQuadVertex)), D3D_OK);
            return;
        }
        if (kind == kPositionAndColour)
            device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        else
            device->SetVertexDeclaration(declaration);
        if (kind == kModelFromMemory)
        {
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex)), D3D_OK);
            return;
        }
        device->SetStreamSource(0, buffer, 0, sizeof(QuadVertex));
        device->SetIndices(indices);
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    };
    const std::set<std::string> model{"position", "colour", "coordinates 0"}, positionAndColour{"position", "colour"};
    const std::set<std::string> expected[] = {{}, model, model, positionAndColour, positionAndColour};

    // Each kind after each other, in two frames: after a present as well as within a frame.
    const Kind sequence[] = {kProgram, kModel, kProgram, kModelFromMemory, kScreen, kProgram, kPositionAndColour,
                             kModel, kScreen, kModelFromMemory, kPositionAndColour, kProgram};
    for (int frame = 0; frame < 2; ++frame)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        for (Kind kind : sequence)
            draw(kind);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    size_t draws = 0;
    bool switchedOn = false, offAfterOn = false;   // since the last draw
    std::string switches;
    for (const GLCall& c : g_calls)
    {
        if (c.kind != GLCall::kDraw)
        {
            switches += (c.kind == GLCall::kOn ? " on " : " off ") + c.array + ",";
            offAfterOn |= c.kind == GLCall::kOff && switchedOn;
            switchedOn |= c.kind == GLCall::kOn;
            continue;
        }
        EXPECT_FALSE(offAfterOn) << "before draw " << draws << ":" << switches;
        // The program reads three generic attributes and no fixed-function array; the others
        // only the fixed-function arrays of their vertices.
        const Kind kind = sequence[draws % std::size(sequence)];
        std::set<std::string> fixed;
        size_t generic = 0;
        for (const std::string& a : c.arraysOn)
            Generic(a) ? void(++generic) : void(fixed.insert(a));
        EXPECT_EQ(generic, kind == kProgram ? 3u : 0u) << "draw " << draws;
        EXPECT_EQ(fixed, expected[kind]) << "draw " << draws;
        ++draws;
        switchedOn = offAfterOn = false;
        switches.clear();
    }
    EXPECT_EQ(draws, 2 * std::size(sequence));
}
}  // namespace
