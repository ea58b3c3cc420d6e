// The OpenGL backend: one frame written as drawn, for a plain GL program to draw again.
#include "GLFrameCapture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace d3d9
{
    namespace
    {
        // Starts from zero so that a query GL refuses still gives a defined word.
        uint32_t GetInt(GLenum e)
        {
            GLint v = 0;
            glGetIntegerv(e, &v);
            return uint32_t(v);
        }

        // Keeps the float's bit pattern in a word, so 1.0 is stored as 0x3F800000 and not as 1.
        uint32_t GetFloat(GLenum e)
        {
            GLfloat v = 0;
            glGetFloatv(e, &v);
            uint32_t w;
            std::memcpy(&w, &v, 4);
            return w;
        }

        // The raster state of a draw (CaptureState), one function per kind.
        void BlendState(uint32_t* state)
        {
            state[kBlend] = glIsEnabled(GL_BLEND);
            state[kBlendSrcRgb] = GetInt(GL_BLEND_SRC_RGB);
            state[kBlendDstRgb] = GetInt(GL_BLEND_DST_RGB);
            state[kBlendSrcAlpha] = GetInt(GL_BLEND_SRC_ALPHA);
            state[kBlendDstAlpha] = GetInt(GL_BLEND_DST_ALPHA);
            state[kBlendEqRgb] = GetInt(GL_BLEND_EQUATION_RGB);
            state[kBlendEqAlpha] = GetInt(GL_BLEND_EQUATION_ALPHA);
            GLfloat blendColour[4] = {};
            glGetFloatv(GL_BLEND_COLOR, blendColour);
            // All four components are copied in one go, which needs the green, blue and alpha
            // entries to follow kBlendColourR directly.
            std::memcpy(&state[kBlendColourR], blendColour, sizeof blendColour);
        }

        // Depth, faces, colour writes and the depth bias.
        void RasterState(uint32_t* state)
        {
            state[kDepthTest] = glIsEnabled(GL_DEPTH_TEST);
            state[kDepthFunc] = GetInt(GL_DEPTH_FUNC);
            state[kDepthMask] = GetInt(GL_DEPTH_WRITEMASK);
            state[kCull] = glIsEnabled(GL_CULL_FACE);
            state[kCullMode] = GetInt(GL_CULL_FACE_MODE);
            state[kFrontFace] = GetInt(GL_FRONT_FACE);
            GLboolean mask[4] = {};
            glGetBooleanv(GL_COLOR_WRITEMASK, mask);
            // The same rule holds for the write mask: its four entries must be consecutive, in the
            // order red, green, blue, alpha.
            for (int i = 0; i < 4; ++i)
                state[kColourMaskR + i] = mask[i];
            state[kPolygonOffset] = glIsEnabled(GL_POLYGON_OFFSET_FILL);
            state[kPolygonOffsetFactor] = GetFloat(GL_POLYGON_OFFSET_FACTOR);
            state[kPolygonOffsetUnits] = GetFloat(GL_POLYGON_OFFSET_UNITS);
        }

        void AlphaAndStencilState(uint32_t* state)
        {
            state[kAlphaTest] = glIsEnabled(GL_ALPHA_TEST);
            state[kAlphaFunc] = GetInt(GL_ALPHA_TEST_FUNC);
            state[kAlphaRef] = GetFloat(GL_ALPHA_TEST_REF);
            state[kStencilTest] = glIsEnabled(GL_STENCIL_TEST);
            state[kStencilFunc] = GetInt(GL_STENCIL_FUNC);
            state[kStencilRef] = GetInt(GL_STENCIL_REF);
            state[kStencilValueMask] = GetInt(GL_STENCIL_VALUE_MASK);
            state[kStencilFail] = GetInt(GL_STENCIL_FAIL);
            state[kStencilZFail] = GetInt(GL_STENCIL_PASS_DEPTH_FAIL);
            state[kStencilZPass] = GetInt(GL_STENCIL_PASS_DEPTH_PASS);
            state[kStencilWriteMask] = GetInt(GL_STENCIL_WRITEMASK);
        }

        void ViewportState(uint32_t* state)
        {
            GLfloat viewport[4] = {}, range[2] = {};
            glGetFloatv(GL_VIEWPORT, viewport);
            glGetFloatv(GL_DEPTH_RANGE, range);
            // The viewport is fetched as floats, so these words hold float bits, unlike the
            // integer ones around them. x, y, width and height must be neighbours in the layout,
            // as must the near and far depth below.
            std::memcpy(&state[kViewportX], viewport, sizeof viewport);
            std::memcpy(&state[kDepthNear], range, sizeof range);
        }

        void PointState(uint32_t* state, uint32_t coordReplace)
        {
            state[kPointSize] = GetFloat(GL_POINT_SIZE);
            state[kPointSizeMin] = GetFloat(GL_POINT_SIZE_MIN);
            state[kPointSizeMax] = GetFloat(GL_POINT_SIZE_MAX);
            GLfloat attenuation[3] = {1, 0, 0};
            glGetFloatv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
            std::memcpy(&state[kPointAttenuationA], attenuation, sizeof attenuation);
            state[kPointSprite] = glIsEnabled(GL_POINT_SPRITE);
            state[kPointSpriteOrigin] = GetInt(GL_POINT_SPRITE_COORD_ORIGIN);
            state[kProgramPointSize] = glIsEnabled(GL_PROGRAM_POINT_SIZE);
            // This comes from the caller because coordinate replacement is set per texture unit;
            // Textures collects it as one bit per unit.
            state[kPointCoordReplace] = coordReplace;
        }
    }

    // A non-empty path in the variable gives a recorder that can capture, with that path as the
    // base of its file names. Unset or empty gives the plain GLFrameRecorder.
    std::unique_ptr<GLFrameRecorder> GLFrameRecorder::FromEnvironment()
    {
        const char* path = std::getenv("VANDREL_CAPTURE_FRAME");
        if (path && *path)
            return std::make_unique<GLFrameCapture>(path);
        return std::make_unique<GLFrameRecorder>();
    }

    void GLFrameCapture::Float(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        Word(w);
    }

    // Writes the length in bytes and then the data, padded with zeros to whole words. Five bytes
    // become the word 5 and two data words. A size of zero writes the length alone, and data may
    // then be null.
    void GLFrameCapture::Bytes(const void* data, size_t size)
    {
        Word(uint32_t(size));
        // The position is noted before the vector grows, and data() is asked for after it, since
        // growing can move the storage.
        const size_t at = m_out->size();
        m_out->resize(at + (size + 3) / 4, 0);
        if (size)
            std::memcpy(m_out->data() + at, data, size);
    }

    // The length in front takes the place of a terminator, so a reader has to use it.
    void GLFrameCapture::Text(const std::string& text) { Bytes(text.data(), text.size()); }

    // Frames are bounded by calls to this function. One call finds the request file and starts the
    // capture, the draws and clears that follow are recorded, and the next call writes the file
    // and stops.
    void GLFrameCapture::Presenting(int width, int height, const uint8_t* ramp)
    {
        if (m_capturing)
        {
            m_capturing = false;
            if (ramp)
            {
                // The ramp goes after the frame's last draw, as 256 entries of four bytes.
                m_out = &m_draws;
                Word(kCaptureRamp);
                Bytes(ramp, 256 * 4);
            }
            // The picture first (a multisampled back buffer cannot be read back as it is): the
            // frame's file is what a reader waits for.
            GLint samples = 0;
            glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
            if (!samples)
                WritePicture(m_path + ".ppm", width, height);
            // The data goes to a temporary name first and is renamed once complete, so a reader
            // waiting for the real name cannot open a half-written file.
            const std::string partial = m_path + ".part";
            bool written = false;
            if (FILE* f = std::fopen(partial.c_str(), "wb"))
            {
                // The order in the file is magic, resources, draws, end. With all resources in
                // front, an id is defined before the draw that refers to it.
                const uint32_t magic = kCaptureMagic, end = kCaptureEnd;
                // The writes are chained, so the first one that falls short skips the others and
                // marks the file as not written.
                written = std::fwrite(&magic, 4, 1, f) == 1 &&
                          std::fwrite(m_resources.data(), 4, m_resources.size(), f) == m_resources.size() &&
                          std::fwrite(m_draws.data(), 4, m_draws.size(), f) == m_draws.size() &&
                          std::fwrite(&end, 4, 1, f) == 1;
                // fclose stands on the left so that it runs even after a failed write. Its result
                // matters too, because buffered data may reach the disk only here.
                written = std::fclose(f) == 0 && written;
            }
            // Whole or not at all.
            if (written && std::rename(partial.c_str(), m_path.c_str()) == 0)
                std::remove((m_path + ".request").c_str());
            else
                std::remove(partial.c_str());
            // The ids known so far go with the frame: by the next capture a GL name may hold other
            // contents or belong to a new object. m_nextId is not reset and simply counts on.
            m_resources.clear();
            m_draws.clear();
            m_buffers.clear();
            m_textures.clear();
            m_programs.clear();
            // The request file is not looked at in this call. If writing failed it is still there,
            // so the next call starts another capture.
            return;
        }
        // The existence of the file is the whole request; its contents are not read.
        if (access((m_path + ".request").c_str(), F_OK) == 0)
            m_capturing = true;
    }

    // Keeps the place of a flush among the draws and clears, since all of them append to m_draws
    // in the order they happen.
    void GLFrameCapture::Flushed()
    {
        if (!m_capturing)
            return;
        m_out = &m_draws;
        Word(kCaptureFlush);
    }

    // Stores the mask with the values it uses. A clear is limited by the scissor box, so the box
    // and whether the test is on are recorded too, even if the test is off, which keeps the
    // record's length fixed.
    void GLFrameCapture::Cleared(GLbitfield mask)
    {
        if (!m_capturing)
            return;
        m_out = &m_draws;
        Word(kCaptureClear);
        Word(mask);
        GLfloat colour[4] = {}, depth = 1;
        GLint stencil = 0, box[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
        glGetIntegerv(GL_SCISSOR_BOX, box);
        for (float c : colour)
            Float(c);
        Float(depth);
        Word(uint32_t(stencil));
        Word(glIsEnabled(GL_SCISSOR_TEST));
        for (GLint b : box)
            Word(uint32_t(b));
    }

    // The buffer must already be bound to GL_COPY_READ_BUFFER: the name serves only as the key,
    // and the contents are read from that binding. They are stored at the first use in a frame,
    // and later uses get the same id.
    uint32_t GLFrameCapture::BufferId(GLuint name)
    {
        auto known = m_buffers.find(name);
        if (known != m_buffers.end())
            return known->second;
        GLint size = 0;
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
        // An empty or failed query gives an empty record, still with an id of its own.
        std::vector<uint8_t> bytes(size_t(size > 0 ? size : 0));
        if (!bytes.empty())
            glGetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(bytes.size()), bytes.data());
        const uint32_t id = m_nextId++;
        // The caller may be in the middle of its own record, so the output is pointed at the
        // resources for the time being and put back before returning. The other functions that add
        // resources do the same.
        std::vector<uint32_t>* const out = m_out;
        m_out = &m_resources;
        Word(kCaptureBuffer);
        Word(id);
        Bytes(bytes.data(), bytes.size());
        m_out = out;
        m_buffers.emplace(name, id);
        return id;
    }

    // Stores memory the application owns. There is no lookup as for buffers: the same address can
    // hold other data at the next draw, so each call makes a new record.
    uint32_t GLFrameCapture::ClientBytes(const void* pointer, size_t size)
    {
        const uint32_t id = m_nextId++;
        std::vector<uint32_t>* const out = m_out;
        m_out = &m_resources;
        Word(kCaptureBuffer);
        Word(id);
        Bytes(pointer, size);
        m_out = out;
        return id;
    }

    // Reads the texture bound to the active unit, so the caller must have that unit selected;
    // Textures does. As with buffers, a texture is stored once per frame.
    uint32_t GLFrameCapture::TextureId(GLuint name)
    {
        auto known = m_textures.find(name);
        if (known != m_textures.end())
            return known->second;
        GLint width = 0, height = 0, next = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &next);
        // One texel is four bytes, exactly one word. Rows are therefore whole words and GL's row
        // alignment of up to four adds no padding.
        std::vector<uint32_t> texels(size_t(width) * size_t(height));
        if (!texels.empty())
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        const uint32_t id = m_nextId++;
        std::vector<uint32_t>* const out = m_out;
        m_out = &m_resources;
        Word(kCaptureTexture);
        Word(id);
        Word(uint32_t(width));
        Word(uint32_t(height));
        // Only the largest level is stored. A level 1 with a width tells the reader that the
        // texture has mipmaps.
        Word(next > 0);
        // The texels follow without a length of their own, since width times height gives their
        // number.
        m_out->insert(m_out->end(), texels.begin(), texels.end());
        m_out = out;
        m_textures.emplace(name, id);
        return id;
    }

    // Stores a program as its two shader sources and its active attributes with their locations,
    // once per frame.
    uint32_t GLFrameCapture::ProgramId(GLuint name)
    {
        auto known = m_programs.find(name);
        if (known != m_programs.end())
            return known->second;
        GLuint shaders[2] = {};
        GLsizei count = 0;
        glGetAttachedShaders(name, 2, &count, shaders);
        std::string sources[2];
        for (GLsizei i = 0; i < count; ++i)
        {
            GLint type = 0, length = 0;
            glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
            glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
            // The length GL reports includes the terminator and is zero for a shader without
            // source. At least one byte is kept so that the terminator has somewhere to go.
            std::string text(size_t(length > 0 ? length : 1), '\0');
            glGetShaderSource(shaders[i], GLsizei(text.size()), nullptr, text.data());
            // Cuts the string at the terminator, so that the stored length counts source
            // characters alone.
            text.resize(std::strlen(text.c_str()));
            // The vertex shader comes first in the record whatever order GL lists them in. A
            // shader that is absent leaves an empty text in its place.
            sources[type == GL_VERTEX_SHADER ? 0 : 1] = text;
        }
        const uint32_t id = m_nextId++;
        std::vector<uint32_t>* const out = m_out;
        m_out = &m_resources;
        Word(kCaptureProgram);
        Word(id);
        Text(sources[0]);
        Text(sources[1]);
        GLint attributes = 0, longest = 0;
        glGetProgramiv(name, GL_ACTIVE_ATTRIBUTES, &attributes);
        glGetProgramiv(name, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &longest);
        // The arrays of a draw are recorded by attribute location, so a program linked again needs
        // these names and numbers to put its attributes in the same places.
        Word(uint32_t(attributes));
        std::string buffer(size_t(longest > 0 ? longest : 1) + 1, '\0');
        for (GLint i = 0; i < attributes; ++i)
        {
            GLint size = 0;
            GLenum type = 0;
            GLsizei length = 0;
            glGetActiveAttrib(name, GLuint(i), GLsizei(buffer.size()), &length, &size, &type, buffer.data());
            const std::string attribute(buffer.data(), size_t(length));
            Text(attribute);
            // A built-in attribute has no location; GL gives -1, which is stored as 0xFFFFFFFF.
            Word(uint32_t(glGetAttribLocation(name, attribute.c_str())));
        }
        m_out = out;
        m_programs.emplace(name, id);
        return id;
    }

    // Writes one vertex array as seven words: slot, components, type, normalised, step, buffer id
    // and offset. The source may be a GL buffer or client memory, and the record looks the same
    // for both.
    void GLFrameCapture::Array(uint32_t slot, GLint size, GLenum type, GLboolean normalised, GLsizei stride,
                               GLuint buffer, const void* pointer, GLsizei clientVertices)
    {
        Word(slot);
        Word(uint32_t(size));
        Word(type);
        Word(normalised);
        size_t bytes = 0;
        switch (type)
        {
        case GL_FLOAT: bytes = 4; break;
        case GL_SHORT: case GL_UNSIGNED_SHORT: bytes = 2; break;
        default: bytes = 1; break;
        }
        // GL_BGRA can stand where a component count is expected. It means four components in
        // another order and must not be used as a number.
        const size_t element = bytes * size_t(size == GL_BGRA ? 4 : size);
        // A stride of zero means tightly packed, so the real distance is written: three floats
        // give 12.
        const size_t step = stride ? size_t(stride) : element;
        Word(uint32_t(step));
        if (buffer)
        {
            // BufferId reads from this binding. Drawing saves it beforehand and restores it at the
            // end.
            glBindBuffer(GL_COPY_READ_BUFFER, buffer);
            Word(BufferId(buffer));
            // With a buffer bound, GL's pointer is a byte offset into it.
            Word(uint32_t(reinterpret_cast<uintptr_t>(pointer)));
        }
        else
        {
            // The last vertex needs its own element but not the rest of its step: four vertices
            // with a step of 24 and an element of 12 take 3 * 24 + 12 = 84 bytes. Reading 96 could
            // run past the application's memory. No vertices give no bytes.
            Word(ClientBytes(pointer, clientVertices > 0 ? step * size_t(clientVertices - 1) + element : 0));
            // The copy starts at the pointer itself, so the offset is zero.
            Word(0);
        }
    }

    // Returns six words for each unit in use: unit, texture id, the two filters and the two wrap
    // modes. They are returned, not written, because TextureId adds its own records and the draw
    // needs the count first.
    std::vector<uint32_t> GLFrameCapture::Textures(int textureUnits, bool program, uint32_t& coordReplace)
    {
        GLint active = 0;
        // The loop changes the active unit, so the application's choice is kept and put back at
        // the end.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        std::vector<uint32_t> units;
        coordReplace = 0;
        for (int unit = 0; unit < textureUnits; ++unit)
        {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            GLint replace = 0;
            glGetTexEnviv(GL_POINT_SPRITE, GL_COORD_REPLACE, &replace);
            // The bit is set before the unit can be skipped, so it reflects the unit's setting
            // even where no texture is recorded. One word has room for 32 units.
            if (replace && unit < 32)
                coordReplace |= 1u << unit;
            GLint name = 0, sampler = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
            glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
            // The GL_TEXTURE_2D switch matters to the fixed-function pipeline alone; a program can
            // sample whatever is bound.
            const bool enabled = program ? true : glIsEnabled(GL_TEXTURE_2D);
            if (!name || !enabled)
                continue;
            units.push_back(uint32_t(unit));
            units.push_back(TextureId(GLuint(name)));
            // These values are recorded when no sampler object is bound to the unit; with one, all
            // four are replaced.
            GLint filter[4] = {GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT};
            if (sampler)
            {
                glGetSamplerParameteriv(GLuint(sampler), GL_TEXTURE_MIN_FILTER, &filter[0]);
                glGetSamplerParameteriv(GLuint(sampler), GL_TEXTURE_MAG_FILTER, &filter[1]);
                glGetSamplerParameteriv(GLuint(sampler), GL_TEXTURE_WRAP_S, &filter[2]);
                glGetSamplerParameteriv(GLuint(sampler), GL_TEXTURE_WRAP_T, &filter[3]);
            }
            for (GLint f : filter)
                units.push_back(uint32_t(f));
        }
        glActiveTexture(GLenum(active));
        return units;
    }

    // Writes 36 words with no count in front: two matrices of 16 and a colour of 4. A reader tells
    // them from uniforms by the draw's program id being zero.
    void GLFrameCapture::FixedFunctionState()
    {
        // The matrices and the colour that stands in for a missing array.
        GLfloat modelView[16], projection[16], colour[4];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetFloatv(GL_CURRENT_COLOR, colour);
        for (float f : modelView)
            Float(f);
        for (float f : projection)
            Float(f);
        for (float f : colour)
            Float(f);
    }

    // Writes the number of active uniforms, then for each its name, type and element count,
    // followed by 16 words per element.
    void GLFrameCapture::Uniforms(GLuint program)
    {
        GLint uniforms = 0, longest = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
        glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
        Word(uint32_t(uniforms));
        std::string buffer(size_t(longest > 0 ? longest : 1) + 1, '\0');
        for (GLint i = 0; i < uniforms; ++i)
        {
            GLint size = 0;
            GLenum type = 0;
            GLsizei length = 0;
            glGetActiveUniform(program, GLuint(i), GLsizei(buffer.size()), &length, &size, &type, buffer.data());
            std::string name(buffer.data(), size_t(length));
            // GL names an array by its first element. The suffix is removed so that the loop below
            // can add any index: bones[0] becomes bones, then bones[0], bones[1] and so on.
            if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
                name.resize(name.size() - 3);
            Text(name);
            Word(type);
            Word(uint32_t(size));
            // Each element read on its own, as 16 words at most (a 4 x 4 matrix).
            const bool integer = type == GL_INT || type == GL_BOOL || type == GL_SAMPLER_2D || type == GL_INT_VEC2 ||
                                 type == GL_INT_VEC3 || type == GL_INT_VEC4 || type == GL_BOOL_VEC2 ||
                                 type == GL_BOOL_VEC3 || type == GL_BOOL_VEC4;
            for (GLint e = 0; e < size; ++e)
            {
                const std::string element = size > 1 ? name + "[" + std::to_string(e) + "]" : name;
                const GLint location = glGetUniformLocation(program, element.c_str());
                // Words that a type does not fill stay zero, and so do all 16 when there is no
                // location, as for members of a uniform block. Each element thus has the same
                // length in the file.
                uint32_t words[16] = {};
                // Integers are read as integers and all other types as floats, so the stored type
                // tells a reader how to take the bits.
                if (location >= 0 && integer)
                    glGetUniformiv(program, location, reinterpret_cast<GLint*>(words));
                else if (location >= 0)
                    glGetUniformfv(program, location, reinterpret_cast<GLfloat*>(words));
                m_out->insert(m_out->end(), words, words + 16);
            }
        }
    }

    // Records the enabled vertex attributes, with the attribute's index as the slot, and returns
    // how many there were.
    uint32_t GLFrameCapture::GenericArrays(GLsizei clientVertices)
    {
        uint32_t count = 0;
        GLint maxAttributes = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttributes);
        for (GLint i = 0; i < maxAttributes; ++i)
        {
            GLint enabled = 0, size = 0, type = 0, normalised = 0, stride = 0, buffer = 0;
            glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            if (!enabled)
                continue;
            glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
            glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
            glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalised);
            glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
            glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
            void* pointer = nullptr;
            glGetVertexAttribPointerv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
            Array(uint32_t(i), size, GLenum(type), GLboolean(normalised), stride, GLuint(buffer), pointer,
                  clientVertices);
            ++count;
        }
        return count;
    }

    // The counterpart for draws without a program. The fixed-function arrays have no index of
    // their own, so they get the slot constants the file format uses.
    uint32_t GLFrameCapture::FixedArrays(GLsizei clientVertices, int textureUnits)
    {
        uint32_t count = 0;
        const auto fixedArray = [&](uint32_t slot, GLenum on, GLenum sizeName, GLenum typeName, GLenum strideName,
                                    GLenum bufferName, GLenum pointerName, GLboolean normalised) {
            if (!glIsEnabled(on))
                return;
            GLint size = 4, type = 0, stride = 0, buffer = 0;
            // A size name of zero means there is nothing to ask, and the four components set above
            // stand.
            if (sizeName)
                glGetIntegerv(sizeName, &size);
            glGetIntegerv(typeName, &type);
            glGetIntegerv(strideName, &stride);
            glGetIntegerv(bufferName, &buffer);
            void* pointer = nullptr;
            glGetPointerv(pointerName, &pointer);
            Array(slot, size, GLenum(type), normalised, stride, GLuint(buffer), pointer, clientVertices);
            ++count;
        };
        fixedArray(kSlotPosition, GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
                   GL_VERTEX_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_POINTER, GL_FALSE);
        // Fixed-function colours given as integers are scaled to 0 to 1, so 255 means 1.0; the
        // record says so through the normalised flag.
        fixedArray(kSlotColour, GL_COLOR_ARRAY, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE,
                   GL_COLOR_ARRAY_BUFFER_BINDING, GL_COLOR_ARRAY_POINTER, GL_TRUE);
        // Texture coordinate arrays belong to the client's active unit, a setting separate from
        // glActiveTexture, so it is stepped through here and restored too.
        GLint clientActive = 0;
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActive);
        for (int unit = 0; unit < textureUnits; ++unit)
        {
            glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
            fixedArray(kSlotTexCoord0 + uint32_t(unit), GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE,
                       GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE,
                       GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, GL_TEXTURE_COORD_ARRAY_POINTER, GL_FALSE);
        }
        glClientActiveTexture(GLenum(clientActive));
        return count;
    }

    // Adds a buffer id and an offset, or nothing for a draw without indices. The index type
    // already written in the draw's header tells a reader which.
    void GLFrameCapture::Indices(const GLDrawRecord& draw)
    {
        if (!draw.indexType)
            return;
        const size_t size = draw.indexType == GL_UNSIGNED_SHORT ? 2 : 4;
        GLint buffer = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
        if (buffer)
        {
            // The element buffer is bound a second time, to the copy target, because that is where
            // BufferId reads; the element binding itself is left alone.
            glBindBuffer(GL_COPY_READ_BUFFER, GLuint(buffer));
            Word(BufferId(GLuint(buffer)));
            Word(uint32_t(reinterpret_cast<uintptr_t>(draw.indices)));
        }
        else
        {
            // Client indices are copied in full: 36 indices of two bytes make 72.
            Word(ClientBytes(draw.indices, size * size_t(draw.count)));
            Word(0);
        }
    }

    // Records one draw: header, raster state, textures, uniforms or matrices, arrays and indices,
    // in that order. It reads everything back from GL, so it must be called once the draw's state
    // is set up.
    void GLFrameCapture::Drawing(const GLDrawRecord& draw)
    {
        if (!m_capturing)
            return;
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        // Id 0 stands for the fixed-function pipeline and also decides below which constants and
        // arrays are recorded.
        const uint32_t programId = program ? ProgramId(GLuint(program)) : 0;
        // The textures first: their records go before the draw's.
        uint32_t coordReplace = 0;
        const std::vector<uint32_t> units = Textures(draw.textureUnits, program != 0, coordReplace);

        m_out = &m_draws;
        Word(kCaptureDraw);
        Word(programId);
        Word(draw.mode);
        Word(uint32_t(draw.count));
        Word(draw.indexType);
        // Cleared first, so an entry that none of the five functions sets is written as zero.
        uint32_t state[kStateWords] = {};
        BlendState(state);
        RasterState(state);
        AlphaAndStencilState(state);
        ViewportState(state);
        PointState(state, coordReplace);
        m_out->insert(m_out->end(), state, state + kStateWords);
        // Each unit takes six words in the list from Textures, so twelve words mean two units.
        Word(uint32_t(units.size() / 6));
        m_out->insert(m_out->end(), units.begin(), units.end());
        if (program)
            Uniforms(GLuint(program));
        else
            FixedFunctionState();

        // The vertex arrays, headed by their count: generic ones for a program, the
        // fixed-function ones otherwise.
        GLint previousCopy = 0;
        // Recording the arrays and indices binds buffers to this target, so the binding is saved
        // here and put back as the last step.
        glGetIntegerv(GL_COPY_READ_BUFFER_BINDING, &previousCopy);
        std::vector<uint32_t> arrayWords;
        // The count must stand before the arrays but is known only after them, so they are
        // collected aside. Buffers met on the way still go to the resources, and the output then
        // returns to this list.
        m_out = &arrayWords;
        const uint32_t arrays =
            program ? GenericArrays(draw.clientVertices) : FixedArrays(draw.clientVertices, draw.textureUnits);
        m_out = &m_draws;
        Word(arrays);
        m_out->insert(m_out->end(), arrayWords.begin(), arrayWords.end());
        Indices(draw);
        glBindBuffer(GL_COPY_READ_BUFFER, GLuint(previousCopy));
    }
}
