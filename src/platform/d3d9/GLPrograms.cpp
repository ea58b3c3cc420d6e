// The OpenGL backend: GLSL programs, their uniforms and the constant registers they read.
#include "GLRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9
{
    namespace
    {
        // Rows and columns of a float matrix type; false for other types.
        bool MatrixShape(GLenum type, int& columns, int& rows)
        {
            // GLSL names columns first, so GL_FLOAT_MAT2x3 has 2 columns and 3 rows. The row count
            // matters most to callers, as a matrix takes one constant register per row. Other
            // types leave both outputs untouched, and callers rely on the defaults they set.
            switch (type)
            {
            case GL_FLOAT_MAT2: columns = 2, rows = 2; return true;
            case GL_FLOAT_MAT3: columns = 3, rows = 3; return true;
            case GL_FLOAT_MAT4: columns = 4, rows = 4; return true;
            case GL_FLOAT_MAT2x3: columns = 2, rows = 3; return true;
            case GL_FLOAT_MAT2x4: columns = 2, rows = 4; return true;
            case GL_FLOAT_MAT3x2: columns = 3, rows = 2; return true;
            case GL_FLOAT_MAT3x4: columns = 3, rows = 4; return true;
            case GL_FLOAT_MAT4x2: columns = 4, rows = 2; return true;
            case GL_FLOAT_MAT4x3: columns = 4, rows = 3; return true;
            default: return false;
            }
        }

        // Components of a scalar or vector type and whether it takes integers; 0 for the rest.
        int VectorSize(GLenum type, bool& integer)
        {
            // Booleans count as integers because the glUniform*iv calls accept them. When the size
            // is 0 the flag ends up false.
            integer = true;
            switch (type)
            {
            case GL_INT: case GL_BOOL: return 1;
            case GL_INT_VEC2: case GL_BOOL_VEC2: return 2;
            case GL_INT_VEC3: case GL_BOOL_VEC3: return 3;
            case GL_INT_VEC4: case GL_BOOL_VEC4: return 4;
            default: break;
            }
            integer = false;
            switch (type)
            {
            case GL_FLOAT: return 1;
            case GL_FLOAT_VEC2: return 2;
            case GL_FLOAT_VEC3: return 3;
            case GL_FLOAT_VEC4: return 4;
            default: return 0;
            }
        }
    }

    // Compiles one stage; on failure its log, headed by the stage, is added to log.
    GLuint CompileStage(GLenum type, const char* source, const char* stage, std::string& log)
    {
        // The caller owns the returned shader; 0 means failure, with nothing left to delete.
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0, length = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok)
            return shader;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // GL's length includes the terminating zero and may be 0 when there is no log; at least
        // one byte keeps the buffer valid. The text is then cut at its first zero.
        std::string text(size_t(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, GLsizei(text.size()), nullptr, text.data());
        text.resize(std::strlen(text.c_str()));
        // Appended, not assigned, so one log can carry the errors of both stages.
        log += std::string(stage) + " shader: " + text;
        if (!text.empty() && text.back() != '\n')
            log += '\n';
        glDeleteShader(shader);
        return 0;
    }

    bool GLRenderer::CreateProgram(const char* vertexSource, const char* pixelSource, const D3D9GLRegisters* registers,
                                   UINT registerCount, const D3D9GLSampler* samplers, UINT samplerCount,
                                   Program& program, std::string& log)
    {
        // What this sets in GL is set again by the next draw.
        m_appliedState.MarkAll();
        if (!MakeCurrent())
        {
            log = "no GL context\n";
            return false;
        }
        GLuint vs = 0, fs = 0;
        bool ok = true;
        // Either source may be null, and the program is then linked without that stage.
        if (vertexSource)
            ok = (vs = CompileStage(GL_VERTEX_SHADER, vertexSource, "vertex", log)) != 0;
        if (pixelSource)
            ok = (fs = CompileStage(GL_FRAGMENT_SHADER, pixelSource, "pixel", log)) != 0 && ok;
        if (!ok)
        {
            if (vs)
                glDeleteShader(vs);
            if (fs)
                glDeleteShader(fs);
            return false;
        }
        const GLuint name = glCreateProgram();
        if (vs)
            glAttachShader(name, vs);
        if (fs)
            glAttachShader(name, fs);
        glLinkProgram(name);
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(name, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            GLint length = 0;
            glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
            std::string text(size_t(std::max(length, 1)), '\0');
            glGetProgramInfoLog(name, GLsizei(text.size()), nullptr, text.data());
            text.resize(std::strlen(text.c_str()));
            log += "link: " + text;
            if (!text.empty() && text.back() != '\n')
                log += '\n';
            glDeleteProgram(name);
            return false;
        }
        // The output is first touched here, after a successful link, so a failed call leaves the
        // caller's program as it was.
        program.glName = name;
        program.pixelStage = fs != 0;

        GLint previous = 0;
        // glUniform1i acts on the current program, so the new one is made current while its
        // samplers are set, and the previous one is put back at the end.
        glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
        glUseProgram(name);
        GLint count = 0, longest = 0;
        glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
        glGetProgramiv(name, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
        std::string buffer(size_t(std::max(longest, 1)) + 1, '\0');
        for (GLint i = 0; i < count; ++i)
        {
            GLint size = 0;
            GLenum type = 0;
            GLsizei length = 0;
            glGetActiveUniform(name, GLuint(i), GLsizei(buffer.size()), &length, &size, &type, buffer.data());
            std::string uniform(buffer.data(), size_t(length));
            // GL reports an array under its first element's name: "bones[0]" becomes "bones" to
            // match the register and sampler tables. The short name gives the same location.
            if (uniform.size() > 3 && uniform.compare(uniform.size() - 3, 3, "[0]") == 0)
                uniform.resize(uniform.size() - 3);
            const GLint location = glGetUniformLocation(name, uniform.c_str());
            // Built-in uniforms are listed as active too, but have no location and cannot be set.
            if (location < 0)
                continue;
            // A sampler's unit is stored in the program here, so UploadUniforms never deals with
            // samplers. One that no table entry names stays on unit 0.
            if (type == GL_SAMPLER_2D)
            {
                for (UINT s = 0; s < samplerCount; ++s)
                    if (uniform == samplers[s].name)
                        glUniform1i(location, GLint(samplers[s].unit));
                continue;
            }
            int columns = 0, rows = 1;
            bool integer = false;
            // For a vector or scalar MatrixShape leaves rows at 1, so the division below counts
            // one register per element. Types that are neither are skipped.
            if (!MatrixShape(type, columns, rows) && VectorSize(type, integer) == 0)
                continue;
            for (UINT r = 0; r < registerCount; ++r)
                if (uniform == registers[r].name)
                {
                    // Takes the smaller of what the shader declares and what the registers can
                    // fill. A GL_FLOAT_MAT4x3 array of 50 with 120 registers gives min(50, 120 /
                    // 3) = 40 elements. A GL_FLOAT_MAT4 with 3 registers gives 0 and gets no
                    // binding.
                    const int elements = std::min(int(size), int(registers[r].count) / rows);
                    if (elements > 0)
                        program.uniforms.push_back(UniformBinding{location, type, elements, registers[r].start});
                    break;
                }
        }
        glUseProgram(GLuint(previous));
        return true;
    }

    // Copies the constant registers into the uniforms bound by CreateProgram. The program must
    // already be current, since the glUniform calls name none.
    void GLRenderer::UploadUniforms(const State& state, const Program& program)
    {
        std::vector<float> floats;
        std::vector<GLint> ints;
        for (const UniformBinding& u : program.uniforms)
        {
            int columns = 0, rows = 1;
            if (MatrixShape(u.type, columns, rows))
            {
                floats.resize(size_t(u.elements) * rows * columns);
                // One register supplies one row, and its components beyond the column count are
                // dropped. For a GL_FLOAT_MAT4x3 starting at register 10, element 2, row 1 reads
                // register 10 + 2 * 3 + 1 = 17 and fills floats 28 to 31.
                for (int e = 0; e < u.elements; ++e)
                    for (int r = 0; r < rows; ++r)
                        for (int c = 0; c < columns; ++c)
                            floats[size_t((e * rows + r) * columns + c)] = state.vsConstants[u.startRegister + e * rows + r][c];
                const GLsizei n = GLsizei(u.elements);
                // GL_TRUE asks GL to transpose, because the rows were packed one after another
                // while GL stores columns. The default case is GL_FLOAT_MAT4x3, the one type
                // MatrixShape accepts that has no case of its own.
                switch (u.type)
                {
                case GL_FLOAT_MAT2: glUniformMatrix2fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT3: glUniformMatrix3fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT4: glUniformMatrix4fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT2x3: glUniformMatrix2x3fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT2x4: glUniformMatrix2x4fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT3x2: glUniformMatrix3x2fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT3x4: glUniformMatrix3x4fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT4x2: glUniformMatrix4x2fv(u.location, n, GL_TRUE, floats.data()); break;
                default: glUniformMatrix4x3fv(u.location, n, GL_TRUE, floats.data()); break;
                }
                continue;
            }
            bool integer = false;
            const int size = VectorSize(u.type, integer);
            const GLsizei n = GLsizei(u.elements);
            if (integer)
            {
                ints.resize(size_t(u.elements) * size);
                // Registers hold floats, so integers are rounded rather than cut: 2.9999 gives 3,
                // where a plain cast would give 2.
                for (int e = 0; e < u.elements; ++e)
                    for (int c = 0; c < size; ++c)
                        ints[size_t(e * size + c)] = GLint(std::lround(state.vsConstants[u.startRegister + e][c]));
                // The size is 1 to 4 here, because CreateProgram binds no type whose size is 0.
                switch (size)
                {
                case 1: glUniform1iv(u.location, n, ints.data()); break;
                case 2: glUniform2iv(u.location, n, ints.data()); break;
                case 3: glUniform3iv(u.location, n, ints.data()); break;
                default: glUniform4iv(u.location, n, ints.data()); break;
                }
                continue;
            }
            floats.resize(size_t(u.elements) * size);
            // An element uses a whole register but is packed tightly for GL: a float array of 3
            // starting at register 20 takes the first component of registers 20, 21 and 22.
            for (int e = 0; e < u.elements; ++e)
                for (int c = 0; c < size; ++c)
                    floats[size_t(e * size + c)] = state.vsConstants[u.startRegister + e][c];
            switch (size)
            {
            case 1: glUniform1fv(u.location, n, floats.data()); break;
            case 2: glUniform2fv(u.location, n, floats.data()); break;
            case 3: glUniform3fv(u.location, n, floats.data()); break;
            default: glUniform4fv(u.location, n, floats.data()); break;
            }
        }
    }

    void GLRenderer::DeleteProgram(unsigned name)
    {
        // What this sets in GL is set again by the next draw.
        m_appliedState.MarkAll();
        if (!MakeCurrent())
            return;
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        // GL puts off deleting a program that is still current, so it is released first and goes
        // at once.
        if (GLuint(current) == name)
            glUseProgram(0);
        glDeleteProgram(name);
    }
}
