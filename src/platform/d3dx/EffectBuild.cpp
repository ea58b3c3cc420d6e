// Effects: parameters, techniques and passes built from the parsed effect file, shaders compiled
// into GLSL programs on the device.
#include "Effect.h"

#include "platform/d3d9gl.h"

#include <algorithm>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace d3dx
{
    namespace
    {
    std::string At(const std::string& fileName, int line)
    {
        return fileName + "(" + std::to_string(line) + "): ";
    }
    }

    // Parameters are built before techniques because BuildPass looks textures up in m_params and
    // hands the register ranges to each program. A false return means the effect file itself is
    // wrong and error says where. A shader that does not compile is no failure here: its text goes
    // to log, its technique becomes invalid and the build goes on.
    bool Effect::Build(const EffectSource::File& file, const std::string& fileName, std::string& error,
                       std::string& log)
    {
        // Registers are handed out in declaration order without gaps; texture parameters take none
        // and keep a register count that excludes them from uploads.
        UINT nextRegister = 0;
        for (const EffectSource::Parameter& declaration : file.parameters)
        {
            auto p = std::make_unique<Param>();
            // A parameter marked shared in an effect without a pool falls through to a private
            // value of its own.
            if (declaration.shared && m_pool)
            {
                p->value = m_pool->Share(declaration);
                if (!p->value)
                {
                    error = At(fileName, declaration.line) + "shared parameter '" + declaration.name +
                            "' has another type in the effect pool";
                    return false;
                }
            }
            else
                p->value = std::make_shared<ParamValue>(declaration);
            if (declaration.cls != ParamClass::Texture)
            {
                // A matrix needs one register per row, anything else numeric one per element, and
                // an element count below 1 counts as 1. An array of 3 matrices with 4 rows takes 3
                // * 4 = 12 registers, a single vector takes 1.
                const int rows = declaration.cls == ParamClass::Matrix ? declaration.rows : 1;
                p->registers = UINT(std::max(declaration.elements, 1) * rows);
                p->firstRegister = nextRegister;
                // Comparing with the space left avoids a sum that could wrap, and nextRegister
                // never passes kRegisters, so the subtraction stays at or above zero. With 250
                // registers taken, 6 more fit and 7 do not.
                if (p->registers > kRegisters - nextRegister)
                {
                    error = At(fileName, declaration.line) + "parameter '" + declaration.name +
                            "' does not fit in the 256 constant registers";
                    return false;
                }
                nextRegister += p->registers;
            }
            // Only the owning pointer moves when the vector grows; the Param stays at its address,
            // so handles and the texture pointers kept in ops remain valid.
            m_params.push_back(std::move(p));
        }
        // The pool learns of the handles only after every parameter was accepted, so a build that
        // fails in the loop above leaves none of them there.
        if (m_pool)
            for (const auto& p : m_params)
                if (p->value->declaration.shared)
                    m_pool->AddHandle(HandleOf(p.get()), p->value.get());

        for (const EffectSource::Technique& source : file.techniques)
        {
            auto technique = std::make_unique<TechniqueRecord>();
            technique->name = source.name;
            for (const EffectSource::Pass& passSource : source.passes)
            {
                technique->passes.emplace_back();
                // This reference holds only until the next emplace_back, which may move the
                // passes, so it must not be kept beyond this turn of the loop.
                PassRecord& pass = technique->passes.back();
                pass.name = passSource.name;
                bool compiled = true;
                std::string passLog;
                const bool built = BuildPass(passSource, fileName, pass, error, passLog, compiled);
                // One failing pass makes the whole technique invalid, yet the remaining passes are
                // still built so that log gathers the messages of each.
                if (!compiled)
                {
                    technique->valid = false;
                    log += At(fileName, passSource.line) + "technique '" + source.name + "', pass '" +
                           passSource.name + "' does not compile:\n" + passLog;
                }
                if (!built)
                {
                    m_techniques.push_back(std::move(technique));
                    return false;
                }
            }
            m_techniques.push_back(std::move(technique));
        }
        // The first technique in the file is current until SetTechnique picks another, even if it
        // is invalid, in which case Begin refuses it. At least one technique must exist here.
        m_technique = m_techniques.front().get();
        return true;
    }

    // Turns the state assignments into ops in file order, then compiles the shader text into one
    // program. The result is false only for a mistake in the assignments; a failed compile returns
    // true and clears compiled, which the caller must have set to true.
    bool Effect::BuildPass(const EffectSource::Pass& source, const std::string& fileName, PassRecord& pass,
                           std::string& error, std::string& log, bool& compiled)
    {
        const std::string* vertexSource = nullptr;
        const std::string* pixelSource = nullptr;
        std::vector<D3D9GLSampler> samplers;
        for (const EffectSource::StateAssignment& a : source.states)
        {
            const std::string at = At(fileName, a.line);
            EffectStates::Info info;
            if (!EffectStates::Find(a.state, info))
            {
                error = at + "unknown state '" + a.state + "'";
                return false;
            }
            const bool indexed = info.target == Target::Stage || info.target == Target::Sampler ||
                                 info.target == Target::Texture;
            // An index of -1 means that none was written, so this refuses an index on states that
            // have no stage.
            if (!indexed && a.index != -1)
            {
                error = at + "state '" + a.state + "' takes no index";
                return false;
            }
            // The sign is tested before the conversion, since -1 as a DWORD would be a huge
            // number. A missing index is refused here too.
            if (indexed && (a.index < 0 || DWORD(a.index) >= kStages))
            {
                error = at + "state '" + a.state + "' needs an index from 0 to 7";
                return false;
            }
            const bool isNull = a.kind == EffectSource::ValueKind::Identifier && strcasecmp(a.text.c_str(), "NULL") == 0;
            if (info.target == Target::VertexShader || info.target == Target::PixelShader)
            {
                if (a.kind != EffectSource::ValueKind::Shader && !isNull)
                {
                    error = at + "state '" + a.state + "' takes a glsl block or NULL";
                    return false;
                }
                // The pointer borrows the text from the parsed file, which must outlive the
                // compile below. NULL leaves it empty while the sets flag still goes up, so the
                // pass will set a null shader rather than leave the shader alone.
                const std::string* text = isNull ? nullptr : &a.text;
                if (info.target == Target::VertexShader)
                    pass.setsVertexShader = true, vertexSource = text;
                else
                    pass.setsPixelShader = true, pixelSource = text;
                // Shaders never become ops; BeginPass sets them separately, after the ops.
                continue;
            }
            Op op{info.target, indexed ? DWORD(a.index) : 0, info.number, 0, nullptr};
            if (info.target == Target::Texture)
            {
                // NULL keeps op.texture empty, which makes Apply clear the stage, and adds no
                // sampler to the program.
                if (!isNull)
                {
                    for (const auto& p : m_params)
                        if (a.kind == EffectSource::ValueKind::Identifier && p->value->declaration.name == a.text &&
                            !IsNumeric(*p))
                            op.texture = p.get();
                    if (!op.texture)
                    {
                        error = at + "'" + (a.kind == EffectSource::ValueKind::Identifier ? a.text : a.state) +
                                "' is not a texture parameter";
                        return false;
                    }
                    // Pairs the parameter's name with its stage for the program. The name is
                    // borrowed from the declaration, which the parameter keeps alive.
                    samplers.push_back(D3D9GLSampler{op.texture->value->declaration.name.c_str(), op.index});
                }
            }
            else if (!EffectStates::Value(info, a, op.value, error))
            {
                // Value leaves a message without a position in error, so the file and line are put
                // in front of it.
                error = at + error;
                return false;
            }
            pass.ops.push_back(op);
        }

        // A pass with no shader text, including one that only assigns NULL, needs no program.
        if (!vertexSource && !pixelSource)
            return true;
        std::vector<D3D9GLRegisters> registers;
        for (const auto& p : m_params)
            if (p->registers)
                registers.push_back(D3D9GLRegisters{p->value->declaration.name.c_str(), p->firstRegister, p->registers});
        const HRESULT hr = D3D9GLCreateProgram(
            m_device.Get(), vertexSource ? vertexSource->c_str() : nullptr, pixelSource ? pixelSource->c_str() : nullptr,
            registers.data(), UINT(registers.size()), samplers.data(), UINT(samplers.size()), pass.vertexShader.Out(),
            pass.pixelShader.Out(), &log);
        if (FAILED(hr))
        {
            compiled = false;
            // Whatever the failed call may have left is dropped, so an invalid technique holds no
            // shader for this pass.
            pass.vertexShader.Reset();
            pass.pixelShader.Reset();
            return true;
        }
        // The pass sets only the shaders it names; the program stands for both.
        if (!vertexSource)
            pass.vertexShader.Reset();
        if (!pixelSource)
            pass.pixelShader.Reset();
        return true;
    }
}
