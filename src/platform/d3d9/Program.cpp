// GLSL programs as shader objects of a device.
#include "Device.h"
#include "GLRenderer.h"

#include "platform/d3d9gl.h"

#include <sstream>

namespace d3d9
{
    // The program holds a reference to its device, so the destructor can still call it.
    Program::Program(Device* device_) : device(ShareRef(device_)) {}

    Program::~Program()
    {
        if (glName)
            device->ForgetGLProgram(glName);
    }

    namespace
    {
        // The recording backend's stand-in for a compiler: an "#error" directive fails, as it
        // does on every GLSL compiler.
        bool CheckErrorDirective(const char* source, const char* stage, std::string& log)
        {
            // A missing stage passes, since the caller needs only one of the two sources.
            if (!source)
                return true;
            std::istringstream lines(source);
            std::string line;
            for (int number = 1; std::getline(lines, line); ++number)
            {
                const size_t first = line.find_first_not_of(" \t");
                if (first == std::string::npos || line[first] != '#')
                    continue;
                // Blanks may stand between the # and the word, as in "#  error".
                const size_t word = line.find_first_not_of(" \t", first + 1);
                if (word != std::string::npos && line.compare(word, 5, "error") == 0)
                {
                    // Lines count from 1, so a directive on the third line of a vertex source logs
                    // "vertex shader: 0:3: error: #error ...".
                    log += std::string(stage) + " shader: 0:" + std::to_string(number) + ": error: " +
                           line.substr(first) + "\n";
                    return false;
                }
            }
            return true;
        }
    }
}

HRESULT D3D9GLCreateProgram(IDirect3DDevice9* device, const char* vertexSource, const char* pixelSource,
                            const D3D9GLRegisters* registers, UINT registerCount, const D3D9GLSampler* samplers,
                            UINT samplerCount, IDirect3DVertexShader9** vertexShader,
                            IDirect3DPixelShader9** pixelShader, std::string* log)
{
    using namespace d3d9;
    if (!device || (!vertexSource && !pixelSource) || !vertexShader || !pixelShader ||
        (registerCount && !registers) || (samplerCount && !samplers))
        return D3DERR_INVALIDCALL;
    // Checking start first keeps the subtraction from wrapping, and comparing count with what
    // remains avoids an overflow in start + count.
    for (UINT i = 0; i < registerCount; ++i)
        if (!registers[i].name || registers[i].start > kVsConstants || registers[i].count > kVsConstants - registers[i].start)
            return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < samplerCount; ++i)
        if (!samplers[i].name || samplers[i].unit >= D3D9_SAMPLER_COUNT)
            return D3DERR_INVALIDCALL;

    Device* owner = static_cast<Device*>(device);
    owner->Log("CreateProgram");
    // The reference is held here until both outputs are written, so the failure return below
    // releases the program.
    ComRef<Program> program(new Program(owner));
    std::string text;
    bool ok = true;
    // Without a renderer nothing is compiled, and a failing vertex source keeps the pixel source
    // from being checked.
    if (GLRenderer* renderer = owner->GetRenderer())
        ok = renderer->CreateProgram(vertexSource, pixelSource, registers, registerCount, samplers, samplerCount,
                                     *program, text);
    else
        ok = CheckErrorDirective(vertexSource, "vertex", text) && CheckErrorDirective(pixelSource, "pixel", text);
    if (!ok)
    {
        // The log is optional and written only on failure; on success the caller's string stays as
        // it was, and on failure the shader outputs do.
        if (log)
            *log = text;
        return E_FAIL;
    }
    // The two faces share one count: a reference for each.
    *pixelShader = ShareRef(&program->pixelFace).Detach();
    *vertexShader = program.Detach();
    return D3D_OK;
}
