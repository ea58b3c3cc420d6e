// The OpenGL backend: vertex input from the streams and the draw calls.
#include "GLRenderer.h"

#include <algorithm>

namespace d3d9
{
    namespace
    {
        // The default covers triangle lists.
        GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
        {
            switch (type)
            {
            case D3DPT_POINTLIST: return GL_POINTS;
            case D3DPT_LINELIST: return GL_LINES;
            case D3DPT_LINESTRIP: return GL_LINE_STRIP;
            case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
            case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
            default: return GL_TRIANGLES;
            }
        }

        // Spells the attribute names that PointAttribute looks up in a linked program, so each
        // must match the name used in the shader source.
        const char* UsageName(BYTE usage)
        {
            switch (usage)
            {
            case D3DDECLUSAGE_POSITION: return "POSITION";
            case D3DDECLUSAGE_BLENDWEIGHT: return "BLENDWEIGHT";
            case D3DDECLUSAGE_BLENDINDICES: return "BLENDINDICES";
            case D3DDECLUSAGE_NORMAL: return "NORMAL";
            case D3DDECLUSAGE_PSIZE: return "PSIZE";
            case D3DDECLUSAGE_TEXCOORD: return "TEXCOORD";
            case D3DDECLUSAGE_TANGENT: return "TANGENT";
            case D3DDECLUSAGE_BINORMAL: return "BINORMAL";
            case D3DDECLUSAGE_POSITIONT: return "POSITIONT";
            case D3DDECLUSAGE_COLOR: return "COLOR";
            case D3DDECLUSAGE_FOG: return "FOG";
            default: return "UNUSED";
            }
        }

        struct AttributeFormat
        {
            // Either a component count from 1 to 4 or GL_BGRA, which only some pointer calls
            // accept; the others must turn it into 4.
            GLint size;
            GLenum type;
            GLboolean normalised;
        };

        // Types not listed are read as four normalised unsigned shorts. A D3DCOLOR lies in memory
        // as blue, green, red, alpha, hence GL_BGRA, which GL takes only with normalised unsigned
        // bytes.
        AttributeFormat FormatOf(BYTE type)
        {
            switch (type)
            {
            case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
            case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
            case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
            case D3DDECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
            case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
            case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
            case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
            case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
            case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
            case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
            case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
            case D3DDECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
            default: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
            }
        }
    }

    // Points GL at each element of the vertex declaration and collects in a set the arrays that
    // were used; SwitchArrays then enables exactly that set. Returns whether a buffer object was
    // bound on the way, so that Draw knows to unbind it. GL keeps a pointer into scratch, so the
    // caller must hold it until the draw call has been made.
    bool GLRenderer::BindArrays(const DrawCall& call, bool pretransformed, const State& state, const Program* program,
                                std::vector<float>& scratch)
    {
        GLuint bound = 0;   // nothing is bound between draws
        bool anyBound = false;
        GLArrays on;
        for (const D3DVERTEXELEMENT9& e : *call.elements)
        {
            // The result is an address for client memory or an offset into the bound buffer;
            // adding the element's offset is right for both.
            const uint8_t* base = Source(GL_ARRAY_BUFFER, call.sources[e.Stream], call.streams[e.Stream], bound) + e.Offset;
            // Accumulated, because a later stream in client memory sets bound back to 0.
            anyBound |= bound != 0;
            const GLsizei stride = GLsizei(call.strides[e.Stream]);
            if (program)
                PointAttribute(*program, e, base, stride, on);
            else if (e.Usage == D3DDECLUSAGE_POSITIONT)
                PointScreenPositions(call, e, scratch, bound, on);
            else if (e.Usage == D3DDECLUSAGE_TEXCOORD)
                PointTexCoords(state, e, base, stride, on);
            else
                PointFixedArray(e, base, stride, pretransformed, on);
        }
        SwitchArrays(on);
        return anyBound;
    }

    void GLRenderer::PointAttribute(const Program& program, const D3DVERTEXELEMENT9& e, const uint8_t* base,
                                    GLsizei stride, GLArrays& on)
    {
        // Usage in the high byte, index in the low one: TEXCOORD is 5, so its set 1 gives 5 * 256
        // + 1 = 1281.
        const unsigned key = unsigned(e.Usage) << 8 | e.UsageIndex;
        auto known = program.attributes.find(key);
        if (known == program.attributes.end())
        {
            std::string name = UsageName(e.Usage);
            // Texture coordinates and colours always carry their number, as in TEXCOORD0; other
            // usages only from index 1 on, so POSITION, then POSITION1.
            if (e.UsageIndex != 0 || e.Usage == D3DDECLUSAGE_TEXCOORD || e.Usage == D3DDECLUSAGE_COLOR)
                name += std::to_string(e.UsageIndex);
            // A location of -1 is remembered too, so GL is asked only once about an attribute the
            // program doesn't use.
            known = program.attributes.emplace(key, glGetAttribLocation(program.glName, name.c_str())).first;
        }
        const GLint location = known->second;
        // An element skipped here stays out of the set, and SwitchArrays turns its array off if an
        // earlier draw left it on.
        if (location < 0 || location >= m_maxAttributes)
            return;
        const AttributeFormat f = FormatOf(e.Type);
        glVertexAttribPointer(GLuint(location), f.size, f.type, f.normalised, stride, base);
        on.attributes |= 1u << location;
    }

    // Transformed vertices carry 1/w as their fourth value. Each position is multiplied by w,
    // which GL's own division takes out again: x = 100 with 1/w = 0.5 gives w = 2 and x = 200, and
    // 200 / 2 is back at 100.
    void GLRenderer::PointScreenPositions(const DrawCall& call, const D3DVERTEXELEMENT9& e, std::vector<float>& scratch,
                                          GLuint& bound, GLArrays& on)
    {
        // Screen positions scaled by w, so that texturing stays perspective-correct.
        const uint8_t* memory = call.streams[e.Stream] + e.Offset;
        const size_t stride = call.strides[e.Stream];
        scratch.resize(size_t(call.vertexCount) * 4);
        for (UINT i = 0; i < call.vertexCount; ++i)
        {
            const float* p = reinterpret_cast<const float*>(memory + size_t(i) * stride);
            // A stored 0 would divide by zero; such a vertex gets w = 1 and keeps its coordinates.
            const float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
            float* out = &scratch[size_t(i) * 4];
            out[0] = p[0] * w, out[1] = p[1] * w, out[2] = p[2] * w, out[3] = w;
        }
        // A null source binds buffer 0. With a buffer still bound, GL would take the address of
        // scratch for an offset into it.
        Source(GL_ARRAY_BUFFER, nullptr, nullptr, bound);
        on.client |= kVertexArray;
        glVertexPointer(4, GL_FLOAT, 0, scratch.data());
    }

    // Maps an element to its fixed-function array. Elements that match no branch are left out, and
    // their arrays go off in SwitchArrays.
    void GLRenderer::PointFixedArray(const D3DVERTEXELEMENT9& e, const uint8_t* base, GLsizei stride,
                                     bool pretransformed, GLArrays& on)
    {
        const AttributeFormat f = FormatOf(e.Type);
        // In a pretransformed draw the vertex array belongs to PointScreenPositions, and a plain
        // position must not overwrite it.
        if (e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0 && !pretransformed)
        {
            on.client |= kVertexArray;
            glVertexPointer(f.size == GL_BGRA ? 4 : f.size, f.type, stride, base);
        }
        else if (e.Usage == D3DDECLUSAGE_NORMAL && e.UsageIndex == 0 && e.Type == D3DDECLTYPE_FLOAT3)
        {
            on.client |= kNormalArray;
            glNormalPointer(GL_FLOAT, stride, base);
        }
        else if (e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 0)
        {
            on.client |= kColourArray;
            glColorPointer(f.size, f.type, stride, base);
        }
        else if (e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 1)
        {
            on.client |= kSecondaryColourArray;
            // The secondary colour takes three components or GL_BGRA, never four.
            glSecondaryColorPointer(f.size == GL_BGRA ? GL_BGRA : 3, f.type, stride, base);
        }
    }

    // One set of coordinates may feed several units, so the loop goes on after a match and points
    // each of them.
    void GLRenderer::PointTexCoords(const State& state, const D3DVERTEXELEMENT9& e, const uint8_t* base,
                                    GLsizei stride, GLArrays& on)
    {
        // Every unit whose stage reads this set of coordinates.
        const AttributeFormat f = FormatOf(e.Type);
        GLBindings& b = m_appliedState.Bindings();
        for (DWORD unit = 0; unit < D3D9_STAGE_COUNT && unit < m_adapter.caps.MaxSimultaneousTextures; ++unit)
            if ((state.stageStates[unit][D3DTSS_TEXCOORDINDEX] & 0xffff) == e.UsageIndex)
            {
                // glTexCoordPointer acts on the client unit selected at that moment, so the
                // selection comes first.
                ClientActiveUnit(b, int(unit));
                glTexCoordPointer(f.size == GL_BGRA ? 4 : f.size, f.type, stride, base);
                on.texCoords |= 1u << unit;
            }
    }

    // The set with every array this context can have: 8 units give the mask 0xff, 16 attributes
    // 0xffff.
    GLArrays GLRenderer::AllArrays() const
    {
        const uint32_t units = (1u << std::min<DWORD>(D3D9_STAGE_COUNT, m_adapter.caps.MaxSimultaneousTextures)) - 1;
        // Shifting a 32-bit value by 32 is undefined, so the full mask is written out separately.
        const uint32_t locations = m_maxAttributes >= 32 ? ~0u : (1u << m_maxAttributes) - 1;
        return GLArrays{kAllClientArrays, units, locations};
    }

    // Sends GL only the differences from the previous draw. If units 0 and 1 were on (binary 011)
    // and 0 and 2 are wanted (101), the exclusive or gives 110: unit 1 goes off, unit 2 comes on
    // and unit 0 is left alone.
    void GLRenderer::SwitchArrays(const GLArrays& on)
    {
        GLBindings& b = m_appliedState.Bindings();
        // Used as it is when the current state isn't known: every array is then switched
        // explicitly, either off or on.
        GLArrays changed = AllArrays();
        if (b.arraysKnown)
            changed = {on.client ^ b.arrays.client, on.texCoords ^ b.arrays.texCoords, on.attributes ^ b.arrays.attributes};
        // Every array that goes off before any that comes on: a driver that takes generic
        // attributes for fixed-function arrays would otherwise lose one just switched on.
        Switch({changed.client & ~on.client, changed.texCoords & ~on.texCoords, changed.attributes & ~on.attributes},
               false);
        Switch({changed.client & on.client, changed.texCoords & on.texCoords, changed.attributes & on.attributes}, true);
        b.arraysKnown = true;
        b.arrays = on;
    }

    // Enables or disables each array in the set without looking at its present state. The record
    // in the bindings is left to the caller.
    void GLRenderer::Switch(const GLArrays& arrays, bool on)
    {
        const std::pair<uint32_t, GLenum> kClient[] = {{kVertexArray, GL_VERTEX_ARRAY},
                                                       {kNormalArray, GL_NORMAL_ARRAY},
                                                       {kColourArray, GL_COLOR_ARRAY},
                                                       {kSecondaryColourArray, GL_SECONDARY_COLOR_ARRAY}};
        for (const auto& a : kClient)
            if (arrays.client & a.first)
                on ? glEnableClientState(a.second) : glDisableClientState(a.second);
        GLBindings& b = m_appliedState.Bindings();
        // Takes the lowest set bit each time and then clears it: 1010 gives unit 1, leaves 1000,
        // gives unit 3 and ends at 0. The loop stops at 0, for which __builtin_ctz is undefined.
        for (uint32_t units = arrays.texCoords; units; units &= units - 1)
        {
            ClientActiveUnit(b, __builtin_ctz(units));
            on ? glEnableClientState(GL_TEXTURE_COORD_ARRAY) : glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        for (uint32_t locations = arrays.attributes; locations; locations &= locations - 1)
        {
            const GLuint location = GLuint(__builtin_ctz(locations));
            on ? glEnableVertexAttribArray(location) : glDisableVertexAttribArray(location);
        }
    }

    // Skips the call when the unit is already selected. After ForgetBindings the record is -1,
    // which equals no unit, so the next selection does reach GL.
    void GLRenderer::ClientActiveUnit(GLBindings& b, int unit)
    {
        if (b.clientActiveUnit != unit)
            glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
        b.clientActiveUnit = unit;
    }

    // The same for the server-side selector, which GL keeps apart from the client one; selecting a
    // unit in one doesn't move the other.
    void GLRenderer::ActiveUnit(int unit)
    {
        GLBindings& b = m_appliedState.Bindings();
        if (b.activeUnit != unit)
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        b.activeUnit = unit;
    }

    void GLRenderer::ForgetBindings()
    {
        // Nothing is taken as set, so the next draw sets all it uses and turns off the rest.
        GLBindings& b = m_appliedState.Bindings();
        b.stale = false;
        b.arraysKnown = false;
        b.clientActiveUnit = b.activeUnit = -1;
        // Filled with ~0u and not 0, because 0 is a real state, that of no texture bound.
        std::fill(std::begin(b.textures), std::end(b.textures), ~0u);
    }

    // Turns off every array whatever the record says, for GL code that sets up its own input. The
    // stale mark makes the next Draw forget everything again, because such code may bind more in
    // between.
    void GLRenderer::DisableVertexInputs()
    {
        ForgetBindings();
        Switch(AllArrays(), false);
        // What else GL has bound stays unknown.
        m_appliedState.Bindings().stale = true;
    }

    // Gives the pointer GL should use for bytes at p. Dynamic or sourceless data is read straight
    // from client memory with buffer 0 bound; other data goes into a buffer object, made at first
    // use and filled again when marked dirty. bound holds what this draw has bound to the target,
    // so repeated binds are skipped.
    const uint8_t* GLRenderer::Source(GLenum target, BufferBytes* source, const uint8_t* p, GLuint& bound)
    {
        const auto bind = [&](GLuint name) {
            if (name != bound)
                glBindBuffer(target, name);
            bound = name;
        };
        if (!source || source->dynamic)
        {
            bind(0);
            return p;
        }
        if (!source->glName)
        {
            GLuint name = 0;
            glGenBuffers(1, &name);
            source->glName = name;
            // A new buffer object is empty, so the upload below has to run even if the data hasn't
            // changed.
            source->dirty = true;
        }
        // Before the upload, since glBufferData writes to whatever is bound to the target.
        bind(source->glName);
        if (source->dirty)
        {
            glBufferData(target, GLsizeiptr(source->data.size()), source->data.data(), GL_STATIC_DRAW);
            source->dirty = false;
        }
        // With a buffer bound, GL reads the pointer as a byte offset: p lying 48 bytes into the
        // data becomes 48. This requires p to point into source->data.
        return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(p - source->data.data()));
    }

    void GLRenderer::DeleteBuffer(unsigned name)
    {
        // Without a current context nothing can be deleted by name; the buffer then goes with the
        // context.
        if (!MakeCurrent())
            return;
        GLuint n = name;
        glDeleteBuffers(1, &n);
    }

    // One draw from start to end: program and state first, then the vertex arrays, the indices,
    // the draw call and the unbinding. Does nothing if the context can't be made current.
    void GLRenderer::Draw(const State& state, const DrawCall& call, const Program* program)
    {
        if (!MakeCurrent())
            return;
        // A single POSITIONT element makes the whole draw pretransformed. It has to be known
        // before ApplyState and BindArrays, which both depend on it.
        bool pretransformed = false;
        for (const D3DVERTEXELEMENT9& e : *call.elements)
            pretransformed |= e.Usage == D3DDECLUSAGE_POSITIONT;
        // Off, tracking forgets what the last draw bound: this one sets every binding.
        if (m_appliedState.Bindings().stale || !m_appliedState.Tracking())
            ForgetBindings();
        const GLuint name = program ? program->glName : 0;
        // A program without a GL name is treated like none, so the draw takes the fixed-function
        // path throughout.
        if (!name)
            program = nullptr;
        GLGroupInputs in;
        in.Add(uint32_t(name));
        if (m_appliedState.Needs(GLGroup::Program, in))
            glUseProgram(name);
        ApplyState(state, call, pretransformed, program);
        if (program)
        {
            // Each program keeps the version of the constants it was last given, so switching
            // between programs uploads again only when the constants have changed since.
            if (program->uploadedConstants != state.vsConstantsVersion)
            {
                UploadUniforms(state, *program);
                program->uploadedConstants = state.vsConstantsVersion;
            }
            // Pixel centres on whole coordinates, as for fixed-function geometry.
            if (m_viewportIndexed)
            {
                const D3DVIEWPORT9& v = state.viewport;
                const float H = float(m_params.BackBufferHeight);
                // Direct3D measures y from the top and GL from the bottom. With a back buffer 600
                // high, a viewport at y = 100 and 200 high starts at 600 - 300 = 300, less the
                // half pixel 299.5, before kTieShift is added.
                glViewportIndexedf(0, float(v.X) + 0.5f, H - float(v.Y + v.Height) - 0.5f + kTieShift,
                                   float(v.Width), float(v.Height));
            }
        }
        // Declared here so that converted positions live until the draw call below has read them.
        std::vector<float> scratch;
        DrawCall local = call;
        // Without indices only the first count vertices are read: for 6 of 1000,
        // PointScreenPositions then converts 6. Indexed draws may reach any vertex and keep the
        // full number.
        if (!call.indices)
            local.vertexCount = std::min(call.vertexCount, call.count);
        const bool buffersBound = BindArrays(local, pretransformed, state, program, scratch);
        // Indices of a buffer that is not dynamic come from its GL buffer object, like its vertices.
        GLuint boundIndices = 0;
        // An index type of 0 marks a draw without indices and selects glDrawArrays below.
        GLDrawRecord draw{PrimitiveMode(call.type), GLsizei(call.count), nullptr, 0, GLsizei(local.vertexCount),
                          int(std::min<DWORD>(D3D9_STAGE_COUNT, m_adapter.caps.MaxSimultaneousTextures))};
        if (call.indices)
        {
            draw.indexType = call.indexFormat == D3DFMT_INDEX16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
            draw.indices = Source(GL_ELEMENT_ARRAY_BUFFER, call.indexSource, static_cast<const uint8_t*>(call.indices),
                                  boundIndices);
        }
        m_recorder->Drawing(draw);
        if (draw.indexType)
            glDrawElements(draw.mode, draw.count, draw.indexType, draw.indices);
        else
            glDrawArrays(draw.mode, 0, draw.count);
        // Unbound again because each draw starts by assuming that buffer 0 is bound to both
        // targets; otherwise Source would skip a bind it needs.
        if (boundIndices)
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // The arrays stay as they are for the next draw, which points them again or turns them off.
        if (buffersBound)
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        // A rasteriser on the CPU starts on what it was sent only when GL is flushed: sent the
        // frame in pieces, its threads draw the first ones while the rest is still being sent.
        if (m_drawsPerFlush > 0 && ++m_drawsSinceFlush >= m_drawsPerFlush)
        {
            glFlush();
            m_drawsSinceFlush = 0;
            ++m_midFrameFlushes;
            m_recorder->Flushed();
        }
    }
}
