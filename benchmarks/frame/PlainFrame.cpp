// Draws frames the GL device wrote (GLFrameCapture.h) as directly as GL allows, in a window of
// the frames' size: every buffer and texture made once, one vertex array object per draw, a
// program's uniforms set from what the frame had, state set only where it differs from the last
// draw's, straight into the window. Fixed-function draws take a small program of its own
// (position through the matrices, the vertex or current colour times the enabled textures, and
// for points the size the fixed-function pipeline derives, with the sprite's coordinates where
// they replace a unit's).
// plain_frame [--pictures] [--flushes] SECONDS WIDTH HEIGHT FILE...: draws each frame again and
// again for an equal share of the time, one after the other, and prints the frame time over all of
// them (mean, p50, p99, ms) and the main thread's CPU time a frame, then on a line of its own the
// mean of each FILE in their order. With --pictures, the picture of each FILE is written to
// FILE.plain.ppm. With --flushes, GL is flushed between draws where the device flushed it (without,
// the whole frame goes to GL at the swap).
#include "GLFrameCapture.h"
#include "GLRampPass.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace d3d9;

namespace
{
    // A cursor over the whole capture, held as 32-bit words in the machine's byte order. Each read
    // checks the end first and throws, so a truncated capture stops Load with an error that main
    // prints, and nothing is read past the end.
    class Reader
    {
    public:
        explicit Reader(std::vector<uint32_t> words) : m_words(std::move(words)) {}
        uint32_t Word()
        {
            if (m_at >= m_words.size())
                throw std::runtime_error("the capture ends early");
            return m_words[m_at++];
        }
        float Float()
        {
            const uint32_t w = Word();
            float f;
            std::memcpy(&f, &w, 4);
            return f;
        }
        std::vector<uint8_t> Bytes()
        {
            // The length is in bytes but the data fills whole words: 5 bytes take 2 words, so the
            // cursor moves on by 8 bytes. Leaving out the padding would put every later read out
            // of step.
            const size_t size = Word(), words = (size + 3) / 4;
            if (m_at + words > m_words.size())
                throw std::runtime_error("the capture ends early");
            std::vector<uint8_t> bytes(size);
            // An empty vector may have a null data pointer, which memcpy must not be given even
            // for zero bytes.
            if (size)
                std::memcpy(bytes.data(), m_words.data() + m_at, size);
            m_at += words;
            return bytes;
        }
        std::string Text()
        {
            const std::vector<uint8_t> b = Bytes();
            return std::string(b.begin(), b.end());
        }
        // Returns a pointer into the reader's own words without copying them. It holds as long as
        // the reader does, since the vector does not change after construction; Load copies or
        // uploads the words before it returns.
        const uint32_t* Take(size_t words)
        {
            if (m_at + words > m_words.size())
                throw std::runtime_error("the capture ends early");
            const uint32_t* p = m_words.data() + m_at;
            m_at += words;
            return p;
        }

    private:
        std::vector<uint32_t> m_words;
        size_t m_at = 0;
    };

    struct Uniform
    {
        GLint location;
        GLenum type;
        // The spacing is the same for every type: element e begins at word e * 16, and a vec4 uses
        // just the first four of its sixteen.
        std::vector<uint32_t> words;   // 16 a element
        GLint count;
    };

    struct Unit
    {
        uint32_t unit;
        GLuint texture;
        // In the order DrawFrame uses them: minifying filter, magnifying filter, wrap in S, wrap
        // in T.
        GLint filter[4];
    };

    // The stand-in for fixed-function draws and where its uniforms are.
    struct Fixed
    {
        GLuint program = 0;
        // A location of -1 stands for a uniform the linked program does not have, such as current
        // in the variant with vertex colours. GL ignores a value set at -1, so DrawFrame can set
        // all six without checking.
        GLint mvp = -1, current = -1, eyeZ = -1, points = -1, attenuation = -1, sprite = -1;
    };

    struct Step
    {
        // A step is a flush, a clear or a draw. With both flags false it is a draw, which is how
        // Draws() counts them. The fields from mask to box belong to clears and the ones after
        // them to draws.
        bool flush = false;
        bool clear = false;
        GLbitfield mask = 0;
        float colour[4] = {}, depth = 1;
        GLint stencil = 0;
        bool scissor = false;
        GLint box[4] = {};

        GLuint program = 0;
        bool fixed = false;
        GLenum mode = 0, indexType = 0;
        GLsizei count = 0;
        // The whole render state of the draw as plain words, floats as their bit patterns, so that
        // DrawFrame can compare two states with one memcmp.
        uint32_t state[kStateWords] = {};
        std::vector<Unit> units;
        std::vector<Uniform> uniforms;
        // Points into the map in FixedProgram. Map elements do not move when others are added, so
        // the pointer stays good across frames.
        const Fixed* fixedProgram = nullptr;
        float mvp[16] = {}, current[4] = {}, eyeZ[4] = {};
        GLint sprite[2] = {};   // units 0 and 1 take the sprite's coordinates
        GLuint vao = 0;
        uintptr_t indexOffset = 0;
    };

    // Needs a current GL context, as everything below that makes GL objects does. A failure throws
    // with the driver's log, cut to what fits in 2048 bytes with its terminator.
    GLuint Compile(GLenum type, const std::string& source)
    {
        GLuint shader = glCreateShader(type);
        const char* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok)
        {
            char log[2048] = {};
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            throw std::runtime_error(std::string("a shader does not compile: ") + log);
        }
        return shader;
    }

    GLuint Link(const std::string& vs, const std::string& fs, const std::vector<std::pair<std::string, GLint>>& attributes)
    {
        GLuint program = glCreateProgram();
        // An empty source leaves that stage out of the program; in a compatibility context the
        // fixed-function pipeline then does that stage's work.
        if (!vs.empty())
            glAttachShader(program, Compile(GL_VERTEX_SHADER, vs));
        if (!fs.empty())
            glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fs));
        // Attribute locations take effect only at the next link, so they are bound before
        // glLinkProgram. A negative location is left for the linker to choose.
        for (const auto& a : attributes)
            if (a.second >= 0)
                glBindAttribLocation(program, GLuint(a.second), a.first.c_str());
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok)
            throw std::runtime_error("a program does not link");
        return program;
    }

    // The stand-in for fixed-function draws: textures 0, 1 or 2 units, with or without colours.
    const Fixed* FixedProgram(int units, bool colours)
    {
        // One program for each variant, made at its first use and shared by all frames. The key
        // packs both choices: one unit with colours gives 1 * 2 + 1 = 3. Load passes at most 2
        // units, so the keys run from 0 to 5.
        static std::map<int, Fixed> made;
        const int key = units * 2 + colours;
        if (made.count(key))
            return &made[key];
        // The defines are put in front of both sources because #version has to come before any
        // other code in a shader.
        const std::string defines = "#version 130\n#define UNITS " + std::to_string(units) + "\n#define COLOURS " +
                                    std::to_string(colours ? 1 : 0) + "\n";
        // The point size is the base size divided by the square root of the attenuation polynomial
        // at the eye distance d, then clamped. With size 8, attenuation (0, 0, 0.01) and d = 20
        // the polynomial is 4, so the size is 4 before the clamp.
        const std::string vs = defines + R"(
uniform mat4 mvp;
uniform vec4 current;
uniform vec4 eyeZ;          // the model-view matrix's third row
uniform vec3 points;        // size, least, most
uniform vec3 attenuation;   // constant, linear, quadratic
in vec4 position;
in vec4 colour;
in vec4 uv0;
in vec4 uv1;
out vec4 c;
out vec2 t0;
out vec2 t1;
void main()
{
    gl_Position = mvp * position;
    float d = abs(dot(eyeZ, position));
    gl_PointSize = clamp(points.x * inversesqrt(attenuation.x + d * (attenuation.y + d * attenuation.z)),
                         points.y, points.z);
#if COLOURS
    c = colour;
#else
    c = current;
#endif
    t0 = uv0.xy;
    t1 = uv1.xy;
}
)";
        // Each enabled unit multiplies the colour, with its coordinates chosen by its own sprite
        // flag. There is no alpha test in here: ApplyState sets GL's own, which still works on a
        // shader's result in a compatibility context.
        const std::string fs = defines + R"(
uniform sampler2D s0;
uniform sampler2D s1;
uniform bvec2 sprite;
in vec4 c;
in vec2 t0;
in vec2 t1;
void main()
{
    vec4 r = c;
#if UNITS > 0
    r *= texture(s0, sprite.x ? gl_PointCoord : t0);
#endif
#if UNITS > 1
    r *= texture(s1, sprite.y ? gl_PointCoord : t1);
#endif
    gl_FragColor = r;
}
)";
        // These four slots have to agree with the renumbering of fixed-function arrays in Load, or
        // a draw would read its colours as positions.
        const GLuint program = Link(vs, fs, {{"position", 0}, {"colour", 1}, {"uv0", 2}, {"uv1", 3}});
        // Sampler uniforms belong to the program and can be set this way only while it is current.
        // They never change afterwards, so once is enough.
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "s0"), 0);
        glUniform1i(glGetUniformLocation(program, "s1"), 1);
        glUseProgram(0);
        // The entry is added only after linking has succeeded; a throw from Link leaves no
        // half-made program for a later call to find.
        Fixed& f = made[key];
        f.program = program;
        f.mvp = glGetUniformLocation(program, "mvp");
        f.current = glGetUniformLocation(program, "current");
        f.eyeZ = glGetUniformLocation(program, "eyeZ");
        f.points = glGetUniformLocation(program, "points");
        f.attenuation = glGetUniformLocation(program, "attenuation");
        f.sprite = glGetUniformLocation(program, "sprite");
        return &f;
    }

    void Enable(GLenum cap, uint32_t on) { on ? glEnable(cap) : glDisable(cap); }

    float AsFloat(uint32_t w)
    {
        float v;
        std::memcpy(&v, &w, 4);
        return v;
    }

    // Sets every value without comparing; DrawFrame decides whether a call is needed at all. Words
    // that hold floats go through f, the others are GL enums, integers or flags. Scissoring is not
    // included, because DrawFrame turns it on only around a clear.
    void ApplyState(const uint32_t* s)
    {
        const auto f = [&](int i) { return AsFloat(s[i]); };
        Enable(GL_BLEND, s[kBlend]);
        glBlendFuncSeparate(s[kBlendSrcRgb], s[kBlendDstRgb], s[kBlendSrcAlpha], s[kBlendDstAlpha]);
        glBlendEquationSeparate(s[kBlendEqRgb], s[kBlendEqAlpha]);
        glBlendColor(f(kBlendColourR), f(kBlendColourG), f(kBlendColourB), f(kBlendColourA));
        Enable(GL_DEPTH_TEST, s[kDepthTest]);
        glDepthFunc(s[kDepthFunc]);
        glDepthMask(GLboolean(s[kDepthMask]));
        Enable(GL_CULL_FACE, s[kCull]);
        glCullFace(s[kCullMode]);
        glFrontFace(s[kFrontFace]);
        glColorMask(GLboolean(s[kColourMaskR]), GLboolean(s[kColourMaskG]), GLboolean(s[kColourMaskB]),
                    GLboolean(s[kColourMaskA]));
        Enable(GL_ALPHA_TEST, s[kAlphaTest]);
        glAlphaFunc(s[kAlphaFunc], f(kAlphaRef));
        Enable(GL_STENCIL_TEST, s[kStencilTest]);
        glStencilFunc(s[kStencilFunc], GLint(s[kStencilRef]), s[kStencilValueMask]);
        glStencilOp(s[kStencilFail], s[kStencilZFail], s[kStencilZPass]);
        glStencilMask(s[kStencilWriteMask]);
        Enable(GL_POLYGON_OFFSET_FILL, s[kPolygonOffset]);
        glPolygonOffset(f(kPolygonOffsetFactor), f(kPolygonOffsetUnits));
        // The indexed call takes floats, so a viewport with a fractional position or size is kept
        // exactly, where glViewport would need integers.
        glViewportIndexedf(0, f(kViewportX), f(kViewportY), f(kViewportW), f(kViewportH));
        glDepthRange(f(kDepthNear), f(kDepthFar));
        glPointSize(f(kPointSize));
        glPointParameterf(GL_POINT_SIZE_MIN, f(kPointSizeMin));
        glPointParameterf(GL_POINT_SIZE_MAX, f(kPointSizeMax));
        const GLfloat attenuation[3] = {f(kPointAttenuationA), f(kPointAttenuationB), f(kPointAttenuationC)};
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
        Enable(GL_POINT_SPRITE, s[kPointSprite]);
        glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GLint(s[kPointSpriteOrigin]));
        // Decides whether the point size comes from the shader's gl_PointSize or from glPointSize
        // above. Load forces it on for fixed-function draws.
        Enable(GL_PROGRAM_POINT_SIZE, s[kProgramPointSize]);
    }

    // Sprite coordinate replacement for the units whose setting differs from what was set.
    void ApplyCoordReplace(uint32_t wanted, uint32_t& set)
    {
        // Ends as soon as the two masks agree. With wanted 5 and set 1 only unit 2 is touched: its
        // bit is flipped, set becomes 5 and the loop stops. The setting belongs to the active
        // texture unit, so the unit is selected first and stays selected afterwards.
        for (uint32_t unit = 0; unit < 32 && wanted != set; ++unit)
        {
            const uint32_t bit = 1u << unit;
            if ((wanted & bit) == (set & bit))
                continue;
            glActiveTexture(GL_TEXTURE0 + unit);
            glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, wanted & bit ? GL_TRUE : GL_FALSE);
            set ^= bit;
        }
    }

    // The element in row r and column c is at c * 4 + r. The result is written while the inputs
    // are still being read, so out must not overlap a or b.
    void Multiply(const float* a, const float* b, float* out)   // column-major a * b
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
            {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += a[k * 4 + r] * b[c * 4 + k];
                out[c * 4 + r] = sum;
            }
    }

    void SetUniform(const Uniform& u)
    {
        // Elements go to GL one at a time because each is padded to 16 words, while a single call
        // for the whole array would expect them packed. Element e is taken to be at the base
        // location plus e, and the program must already be current.
        for (GLint e = 0; e < u.count; ++e)
        {
            const GLint at = u.location + e;
            const uint32_t* w = u.words.data() + size_t(e) * 16;
            const GLint* i = reinterpret_cast<const GLint*>(w);
            const GLfloat* f = reinterpret_cast<const GLfloat*>(w);
            switch (u.type)
            {
            case GL_FLOAT: glUniform1fv(at, 1, f); break;
            case GL_FLOAT_VEC2: glUniform2fv(at, 1, f); break;
            case GL_FLOAT_VEC3: glUniform3fv(at, 1, f); break;
            case GL_FLOAT_VEC4: glUniform4fv(at, 1, f); break;
            case GL_FLOAT_MAT2: glUniformMatrix2fv(at, 1, GL_FALSE, f); break;
            case GL_FLOAT_MAT3: glUniformMatrix3fv(at, 1, GL_FALSE, f); break;
            case GL_FLOAT_MAT4: glUniformMatrix4fv(at, 1, GL_FALSE, f); break;
            case GL_FLOAT_MAT4x3: glUniformMatrix4x3fv(at, 1, GL_FALSE, f); break;
            case GL_FLOAT_MAT3x4: glUniformMatrix3x4fv(at, 1, GL_FALSE, f); break;
            // Booleans and samplers are stored as integers and set as such; a sampler's value is
            // its texture unit.
            case GL_INT: case GL_BOOL: case GL_SAMPLER_2D: glUniform1iv(at, 1, i); break;
            case GL_INT_VEC2: case GL_BOOL_VEC2: glUniform2iv(at, 1, i); break;
            case GL_INT_VEC3: case GL_BOOL_VEC3: glUniform3iv(at, 1, i); break;
            case GL_INT_VEC4: case GL_BOOL_VEC4: glUniform4iv(at, 1, i); break;
            // A uniform of another type keeps the value the program already has.
            default: break;
            }
        }
    }

    // The pass that puts the frame in the window through a gamma ramp where it is, as the device
    // does it; made at the first call.
    const PassProgram& RampProgram()
    {
        static PassProgram pass;
        // A non-zero name marks the pass as made.
        if (pass.name)
            return pass;
        // Checked only when a ramp is wanted, so frames without one can be drawn on a driver that
        // lacks the extension.
        if (!epoxy_has_gl_extension("GL_EXT_shader_framebuffer_fetch"))
            throw std::runtime_error("the frame was shown through a gamma ramp, and GL cannot read the pixel a pass "
                                     "writes");
        pass.name = Link(kPassVertexShader, kRampInPlaceShader, {});
        glUseProgram(pass.name);
        glUniform1i(glGetUniformLocation(pass.name, "ramp"), 0);
        glUseProgram(0);
        pass.dst = glGetUniformLocation(pass.name, "dst");
        pass.src = glGetUniformLocation(pass.name, "src");
        return pass;
    }

    // A loaded frame: its steps and every GL object made for them.
    struct Frame
    {
        std::vector<Step> steps;
        // The names the destructor deletes. The steps hold plain copies of them and are of no use
        // once the frame is gone. Programs from FixedProgram are not listed, because other frames
        // share them.
        std::vector<GLuint> buffers, textures, programs, vaos;
        GLuint ramp = 0;   // the gamma ramp the frame was shown through (GLRampPass.h), if any

        Frame() = default;
        // A copy would delete the same GL names a second time.
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;
        // The GL context must still be current here. A frame without a ramp passes the name 0,
        // which glDeleteTextures ignores.
        ~Frame()
        {
            glDeleteVertexArrays(GLsizei(vaos.size()), vaos.data());
            glDeleteBuffers(GLsizei(buffers.size()), buffers.data());
            glDeleteTextures(GLsizei(textures.size()), textures.data());
            glDeleteTextures(1, &ramp);
            for (GLuint p : programs)
                glDeleteProgram(p);
        }
        size_t Draws() const
        {
            return size_t(
                std::count_if(steps.begin(), steps.end(), [](const Step& s) { return !s.clear && !s.flush; }));
        }
    };

    // Reads the records in file order, makes the GL objects and turns draws, clears and flushes
    // into steps. A record can refer only to ids that came before it: the lookups with at() throw
    // on an unknown id, and main reports that like any other bad capture. The frame owns its
    // objects from the moment they are listed in it, so a throw half way releases those.
    std::unique_ptr<Frame> Load(const char* path)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw std::runtime_error(std::string("cannot read ") + path);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.size() % 4)
            throw std::runtime_error("the capture is not whole words");
        std::vector<uint32_t> words(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        Reader in(std::move(words));
        if (in.Word() != kCaptureMagic)
            throw std::runtime_error("not a captured frame of this program's format (write it again)");
        // From the ids used in the capture to GL names. They are needed only while loading, since
        // the steps store the GL names themselves.
        std::map<uint32_t, GLuint> buffers, textures, programs;
        auto frame = std::make_unique<Frame>();
        std::vector<Step>& steps = frame->steps;
        // Only the end record leaves the loop. A capture without one runs into the reader's end
        // check and throws, so a cut-off frame is never drawn.
        for (;;)
        {
            const uint32_t tag = in.Word();
            if (tag == kCaptureEnd)
                break;
            if (tag == kCaptureBuffer)
            {
                const uint32_t id = in.Word();
                const std::vector<uint8_t> data = in.Bytes();
                GLuint name = 0;
                glGenBuffers(1, &name);
                // Index data is uploaded through this target too. A buffer is not tied to the
                // target it was filled through, and the draw record later binds it as the element
                // array.
                glBindBuffer(GL_ARRAY_BUFFER, name);
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size()), data.data(), GL_STATIC_DRAW);
                buffers[id] = name;
                frame->buffers.push_back(name);
            }
            else if (tag == kCaptureTexture)
            {
                // Each declarator is evaluated before the next, so the four words are read in file
                // order. As arguments of one call they would have no fixed order.
                const uint32_t id = in.Word(), width = in.Word(), height = in.Word(), mipmapped = in.Word();
                const uint32_t* texels = in.Take(size_t(width) * height);
                GLuint name = 0;
                glGenTextures(1, &name);
                glBindTexture(GL_TEXTURE_2D, name);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             texels);
                // Without a mipmap chain the top level is capped at 0. Otherwise a sampler with a
                // mipmapping filter would find the texture incomplete and not sample its texels.
                if (mipmapped)
                    glGenerateMipmap(GL_TEXTURE_2D);
                else
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
                textures[id] = name;
                frame->textures.push_back(name);
            }
            else if (tag == kCaptureProgram)
            {
                const uint32_t id = in.Word();
                const std::string vs = in.Text(), fs = in.Text();
                std::vector<std::pair<std::string, GLint>> attributes(in.Word());
                for (auto& a : attributes)
                {
                    a.first = in.Text();
                    // A location of -1 comes back from its word as a negative number, which Link
                    // skips.
                    a.second = GLint(in.Word());
                }
                programs[id] = Link(vs, fs, attributes);
                frame->programs.push_back(programs[id]);
            }
            else if (tag == kCaptureFlush)
            {
                Step s;
                // Recorded whether or not --flushes was given; DrawFrame decides what to do with
                // it.
                s.flush = true;
                steps.push_back(s);
            }
            else if (tag == kCaptureClear)
            {
                Step s;
                s.clear = true;
                s.mask = in.Word();
                for (float& c : s.colour)
                    c = in.Float();
                s.depth = in.Float();
                s.stencil = GLint(in.Word());
                s.scissor = in.Word() != 0;
                for (GLint& b : s.box)
                    b = GLint(in.Word());
                steps.push_back(s);
            }
            else if (tag == kCaptureDraw)
            {
                Step s;
                // Id 0 means a fixed-function draw, which carries its matrices and current colour
                // instead of a list of uniforms.
                const uint32_t programId = in.Word();
                s.mode = in.Word();
                s.count = GLsizei(in.Word());
                s.indexType = in.Word();
                std::memcpy(s.state, in.Take(kStateWords), sizeof s.state);
                const uint32_t units = in.Word();
                for (uint32_t i = 0; i < units; ++i)
                {
                    Unit u;
                    u.unit = in.Word();
                    u.texture = textures.at(in.Word());
                    for (GLint& f : u.filter)
                        f = GLint(in.Word());
                    s.units.push_back(u);
                }
                if (!programId)
                {
                    float modelView[16], projection[16];
                    for (float& f : modelView)
                        f = in.Float();
                    for (float& f : projection)
                        f = in.Float();
                    for (float& f : s.current)
                        f = in.Float();
                    // The projection is on the left, so a position goes through the model-view
                    // matrix first.
                    Multiply(projection, modelView, s.mvp);
                    // Takes elements 2, 6, 10 and 14, the third row of a column-major matrix. Its
                    // dot product with a position is the eye-space z from which the shader derives
                    // the point size.
                    for (int c = 0; c < 4; ++c)
                        s.eyeZ[c] = modelView[c * 4 + 2];
                    s.fixed = true;
                }
                else
                {
                    s.program = programs.at(programId);
                    const uint32_t uniforms = in.Word();
                    for (uint32_t i = 0; i < uniforms; ++i)
                    {
                        Uniform u;
                        const std::string name = in.Text();
                        u.type = in.Word();
                        u.count = GLint(in.Word());
                        // The words are taken before the location is known, because the cursor has
                        // to pass them even when the uniform is dropped.
                        const uint32_t* w = in.Take(size_t(u.count) * 16);
                        u.words.assign(w, w + size_t(u.count) * 16);
                        u.location = glGetUniformLocation(s.program, name.c_str());
                        // The linker gives no location to a uniform the program does not use, so
                        // there is nothing to set for it in each frame.
                        if (u.location >= 0)
                            s.uniforms.push_back(u);
                    }
                }
                // The array setup below is recorded in this vertex array object, so drawing needs
                // one bind instead of a call for every array.
                glGenVertexArrays(1, &s.vao);
                frame->vaos.push_back(s.vao);
                glBindVertexArray(s.vao);
                const uint32_t arrays = in.Word();
                bool colours = false;
                int fixedUnits = 0;
                for (uint32_t i = 0; i < arrays; ++i)
                {
                    uint32_t slot = in.Word();
                    const GLint size = GLint(in.Word());
                    const GLenum type = in.Word();
                    const GLboolean normalised = GLboolean(in.Word());
                    const GLsizei stride = GLsizei(in.Word());
                    const GLuint buffer = buffers.at(in.Word());
                    const uintptr_t offset = in.Word();
                    // Slots below kSlotPosition are a shader's attribute locations and are used as
                    // they are. Those from it upwards are fixed-function arrays and become
                    // position 0, colour 1 and texture coordinates 2 and 3. Further coordinate
                    // sets are skipped, but only after all the words of their entry have been
                    // read.
                    if (slot >= kSlotPosition)
                    {
                        colours |= slot == kSlotColour;
                        if (slot >= kSlotTexCoord0 + 2)
                            continue;
                        slot = slot == kSlotPosition ? 0 : slot == kSlotColour ? 1 : 2 + (slot - kSlotTexCoord0);
                    }
                    glBindBuffer(GL_ARRAY_BUFFER, buffer);
                    glEnableVertexAttribArray(slot);
                    // This call stores the buffer bound just before it together with the offset,
                    // so each array can come from a different buffer.
                    glVertexAttribPointer(slot, size, type, normalised, stride, reinterpret_cast<const void*>(offset));
                }
                // An index type of 0 means a draw without indices, and the record then has no
                // buffer or offset for them. The element buffer is part of the vertex array
                // object, so it has to be bound while s.vao is.
                if (s.indexType)
                {
                    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.at(in.Word()));
                    s.indexOffset = in.Word();
                }
                // Unbound so that nothing bound for later records can change this draw's arrays.
                glBindVertexArray(0);
                if (s.fixed)
                {
                    // Takes the highest unit number plus one, so units 0 and 1 give 2; the program
                    // handles no more than that. The choice waits until here because whether there
                    // are colours is known only once the arrays have been read.
                    for (const Unit& u : s.units)
                        fixedUnits = std::max(fixedUnits, int(u.unit) + 1);
                    s.fixedProgram = FixedProgram(std::min(fixedUnits, 2), colours);
                    s.program = s.fixedProgram->program;
                    // The stand-in derives the point size as the fixed-function pipeline does.
                    s.state[kProgramPointSize] = 1;
                    // Replacement counts only for points drawn as sprites. A mask of 2 then gives
                    // {0, 1}: the second unit takes the sprite's coordinates and the first keeps
                    // its own.
                    const bool sprites = s.mode == GL_POINTS && s.state[kPointSprite];
                    for (int unit = 0; unit < 2; ++unit)
                        s.sprite[unit] = sprites && (s.state[kPointCoordReplace] >> unit & 1);
                }
                steps.push_back(std::move(s));
            }
            else if (tag == kCaptureRamp)
            {
                const std::vector<uint8_t> entries = in.Bytes();
                // Each entry is one RGBA8 texel, so the ramp must be exactly 1024 bytes for the
                // 256 by 1 upload below.
                if (entries.size() != 256 * 4)
                    throw std::runtime_error("a gamma ramp of other than 256 entries");
                // Made while loading, so a missing extension is reported as a load error and
                // building the pass is not timed.
                RampProgram();
                glGenTextures(1, &frame->ramp);
                glBindTexture(GL_TEXTURE_2D, frame->ramp);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, entries.data());
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            }
            else
                throw std::runtime_error("an unknown record in the capture");
        }
        return frame;
    }

    // One frame: the steps in order, state set where it differs from the last draw's, flushed where
    // the device flushed it if flushes. coordReplace is the units whose sprite coordinate
    // replacement is on.
    void DrawFrame(const std::vector<Step>& steps, const std::vector<GLuint>& samplers, uint32_t& coordReplace,
                   bool flushes)
    {
        // What is known of GL's state is forgotten at the start of each frame, so the first draw
        // sets everything again. That is needed because ApplyRamp and the loading of another frame
        // change state behind these variables.
        const uint32_t* lastState = nullptr;
        // No real program is expected to have this name, so the first draw always calls
        // glUseProgram.
        GLuint lastProgram = ~0u;
        GLuint bound[16] = {};
        // All zeros match no valid filter and wrap setting, so a unit's first use in a frame
        // always sets and binds its sampler. This brings back the one on unit 0 that ApplyRamp
        // unbinds.
        GLint filters[16][4] = {};
        for (const Step& s : steps)
        {
            if (s.flush)
            {
                if (flushes)
                    glFlush();
                continue;
            }
            if (s.clear)
            {
                // A clear obeys the scissor box and the write masks. The box is therefore enabled
                // only if the clear has one, and the masks are opened fully, or the last draw's
                // masks would hold back part of the clear.
                glDisable(GL_SCISSOR_TEST);
                if (s.scissor)
                {
                    glEnable(GL_SCISSOR_TEST);
                    glScissor(s.box[0], s.box[1], s.box[2], s.box[3]);
                }
                glClearColor(s.colour[0], s.colour[1], s.colour[2], s.colour[3]);
                glClearDepth(s.depth);
                glClearStencil(s.stencil);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glDepthMask(GL_TRUE);
                glStencilMask(0xff);
                glClear(s.mask);
                glDisable(GL_SCISSOR_TEST);
                // The masks no longer match the last draw, so the next one must apply its state in
                // full even if its words are the same.
                lastState = nullptr;
                continue;
            }
            if (!lastState || std::memcmp(lastState, s.state, sizeof s.state) != 0)
                ApplyState(s.state);
            // Points into the steps, which do not change while the frame is drawn, so the state
            // need not be copied.
            lastState = s.state;
            if (s.program != lastProgram)
                glUseProgram(s.program);
            lastProgram = s.program;
            // These are set for every fixed-function draw, even when the program stays the same,
            // because many draws share one program and each has its own matrices and colour. The
            // size limits are passed on as well, since the shader does the clamping itself.
            if (s.fixed)
            {
                const Fixed& f = *s.fixedProgram;
                const auto word = [&](int i) { return AsFloat(s.state[i]); };
                glUniformMatrix4fv(f.mvp, 1, GL_FALSE, s.mvp);
                glUniform4fv(f.current, 1, s.current);
                glUniform4fv(f.eyeZ, 1, s.eyeZ);
                glUniform3f(f.points, word(kPointSize), word(kPointSizeMin), word(kPointSizeMax));
                glUniform3f(f.attenuation, word(kPointAttenuationA), word(kPointAttenuationB),
                            word(kPointAttenuationC));
                glUniform2iv(f.sprite, 1, s.sprite);
            }
            ApplyCoordReplace(s.state[kPointCoordReplace], coordReplace);
            // Comes after glUseProgram, because glUniform calls act on the current program.
            for (const Uniform& u : s.uniforms)
                SetUniform(u);
            for (const Unit& u : s.units)
            {
                // The tables here and the samplers have 16 entries each, so a higher unit is
                // passed over.
                if (u.unit >= 16)
                    continue;
                if (bound[u.unit] != u.texture)
                {
                    glActiveTexture(GL_TEXTURE0 + u.unit);
                    glBindTexture(GL_TEXTURE_2D, u.texture);
                    bound[u.unit] = u.texture;
                }
                if (std::memcmp(filters[u.unit], u.filter, sizeof u.filter) != 0)
                {
                    // A bound sampler overrides the texture's own filter and wrap settings. One
                    // texture can so be used with different settings on different units without
                    // being changed.
                    const GLuint sampler = samplers[u.unit];
                    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, u.filter[0]);
                    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, u.filter[1]);
                    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, u.filter[2]);
                    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, u.filter[3]);
                    glBindSampler(u.unit, sampler);
                    std::memcpy(filters[u.unit], u.filter, sizeof u.filter);
                }
            }
            // Brings back the arrays and, for an indexed draw, the element buffer, so the pointer
            // passed below is just a byte offset into that buffer.
            glBindVertexArray(s.vao);
            if (s.indexType)
                glDrawElements(s.mode, s.count, s.indexType, reinterpret_cast<const void*>(s.indexOffset));
            else
                glDrawArrays(s.mode, 0, s.count);
        }
        glBindVertexArray(0);
    }

    // Works on the picture already in the back buffer, so it runs after DrawFrame and before the
    // swap. It does not put back the state it changes; the next DrawFrame sets its own from the
    // start.
    void ApplyRamp(GLuint ramp, int width, int height)
    {
        const PassProgram& pass = RampProgram();
        // Any of these tests left on by the last draw could discard or alter pixels of the pass.
        // With the depth test off, depth is not written either.
        for (GLenum test : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_ALPHA_TEST, GL_SCISSOR_TEST,
                            GL_POLYGON_OFFSET_FILL})
            glDisable(test);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glViewport(0, 0, width, height);
        glUseProgram(pass.name);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, ramp);
        // A sampler left from a draw would override the ramp texture's own settings.
        glBindSampler(0, 0);
        glUniform4f(pass.dst, -1, -1, 1, 1);
        glUniform4f(pass.src, 0, 0, 1, 1);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // User and system time of the calling thread alone, so work the driver does on threads of its
    // own is not counted. The microseconds are divided by 1e6 to add to the seconds.
    double ThreadCpuSeconds()
    {
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    }
}

int main(int argc, char** argv)
{
    bool pictures = false, flushes = false;
    int first = 1;   // SECONDS
    // Options come before SECONDS. An unknown one ends the loop with first still on it, so the
    // check below finds the dashes and prints the usage.
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first)
    {
        if (std::strcmp(argv[first], "--pictures") == 0)
            pictures = true;
        else if (std::strcmp(argv[first], "--flushes") == 0)
            flushes = true;
        else
            break;
    }
    // SECONDS, WIDTH, HEIGHT and at least one FILE must follow. The count is tested first, so
    // argv[first] is read only when it exists. A usage error returns 2, a failure later on 1.
    if (argc < first + 4 || std::strncmp(argv[first], "--", 2) == 0)
    {
        std::fprintf(stderr, "usage: plain_frame [--pictures] [--flushes] SECONDS WIDTH HEIGHT FILE...\n");
        return 2;
    }
    const double seconds = std::atof(argv[first]);
    const int width = std::atoi(argv[first + 1]), height = std::atoi(argv[first + 2]);
    const std::vector<const char*> files(argv + first + 3, argv + argc);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        std::fprintf(stderr, "plain_frame: %s\n", SDL_GetError());
        return 1;
    }
    // A compatibility context is needed because the drawing uses the alpha test, texture
    // environment and point parameters, which a core context does not have.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("plain frame", 0, 0, width, height, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context)
    {
        std::fprintf(stderr, "plain_frame: %s\n", SDL_GetError());
        return 1;
    }
    // Without this a frame could wait for the display's refresh, and its time would show the
    // monitor's rate.
    SDL_GL_SetSwapInterval(0);
    // Clip-space depth from 0 to 1 and flat values from the first vertex are Direct3D's
    // conventions; GL's defaults are -1 to 1 and the last vertex.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // One sampler for each unit DrawFrame handles, shared by all the captures.
    std::vector<GLuint> samplers(16);
    glGenSamplers(16, samplers.data());

    std::vector<double> frames, means;
    double cpu = 0;
    size_t draws = 0;
    // A new context has replacement off on every unit, so the mask starts at 0. It is kept across
    // frames and files because the GL setting persists too.
    uint32_t coordReplace = 0;
    // With 30 seconds and three files each gets 10.
    const double share = seconds / double(files.size());
    for (const char* path : files)
    {
        // Lives for one pass of the loop, so a capture's GL objects are freed before the next one
        // is loaded.
        std::unique_ptr<Frame> frame;
        try
        {
            frame = Load(path);
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "plain_frame: %s: %s\n", path, e.what());
            return 1;
        }
        draws += frame->Draws();
        // Drawing between swaps is what is timed: the first frames make the driver's shaders.
        const auto start = std::chrono::steady_clock::now();
        double cpu0 = 0;
        size_t drawn = 0;
        // The first ten frames are drawn but not timed. CPU time is counted from the end of frame
        // 10 and frame times from frame 11, so both cover the same frames.
        for (int n = 1;; ++n)
        {
            SDL_Event event;
            // The events are thrown away; taking them keeps the queue from filling up and the
            // window responding.
            while (SDL_PollEvent(&event))
            {
            }
            const auto t0 = std::chrono::steady_clock::now();
            DrawFrame(frame->steps, samplers, coordReplace, flushes);
            if (frame->ramp)
                ApplyRamp(frame->ramp, width, height);
            // The swap is inside the timed span, so time the driver spends waiting in it counts as
            // frame time.
            SDL_GL_SwapWindow(window);
            const auto t1 = std::chrono::steady_clock::now();
            if (n == 10)
                cpu0 = ThreadCpuSeconds();
            else if (n > 10)
                frames.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count()), ++drawn;
            // The share includes the ten warm-up frames, but at least ten timed ones are required.
            // Even a share of 0 seconds draws 20 frames, and the mean below never divides by zero.
            if (std::chrono::duration<double>(t1 - start).count() > share && drawn >= 10)
                break;
        }
        cpu += ThreadCpuSeconds() - cpu0;
        double sum = 0;
        // The list holds the times of all files so far, and this file's are the last drawn
        // entries.
        for (auto f = frames.end() - std::ptrdiff_t(drawn); f != frames.end(); ++f)
            sum += *f;
        means.push_back(sum / double(drawn));
        if (pictures)
        {
            // The picture, drawn once more and read back before it is put through the ramp.
            DrawFrame(frame->steps, samplers, coordReplace, flushes);
            // Read from the back buffer without a swap, because its contents are undefined after
            // one.
            glReadBuffer(GL_BACK);
            const std::string picture = std::string(path) + ".plain.ppm";
            if (!WritePicture(picture, width, height))
            {
                std::fprintf(stderr, "plain_frame: cannot write %s\n", picture.c_str());
                return 1;
            }
        }
    }
    // Summed over all frames alike, so a file that drew more frames in its share weighs more in
    // this mean. The means printed last are each file's own.
    double sum = 0;
    for (double f : frames)
        sum += f;
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    // The percentiles are elements of the sorted list: of 1000 frames, p50 is at index 500 and p99
    // at 990. The CPU time is in seconds, hence the factor of 1000, and is spread over the timed
    // frames only.
    std::printf("frame mean %.2f ms p50 %.2f ms p99 %.2f ms main-thread CPU %.2f ms/frame (%zu frames of %zu captured, "
                "%.0f draws each)\n",
                sum / double(frames.size()), sorted[sorted.size() / 2], sorted[size_t(double(sorted.size()) * 0.99)],
                cpu * 1000 / double(frames.size()), frames.size(), files.size(), double(draws) / double(files.size()));
    std::printf("each frame's mean (ms):");
    for (double m : means)
        std::printf(" %.3f", m);
    std::printf("\n");
    // Deleted while the context is still current; each Frame has already gone at the end of its
    // loop pass.
    glDeleteSamplers(16, samplers.data());
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
