// The effect language: the structure of an effect file, parsed from its text.
//
//   shared float4x4 ViewProjection : VIEWPROJECTION;   // 'shared' puts it in the effect pool
//   texture ColorMap : COLORMAP;
//   float4 Diffuse : DIFFUSE = {1, 1, 1, 1};
//   int NumBones : NUMBONES = 2;
//   technique Lit
//   {
//       pass P0
//       {
//           ZEnable = true;                 // render states by their names
//           CullMode = CCW;
//           Texture[0] = ColorMap;          // stage and sampler states with their index
//           MinFilter[0] = Linear;
//           VertexShader = glsl { ... }     // GLSL sources
//           PixelShader = glsl { ... }
//       }
//   }
//
// Comments are // and /* */. Names are case-sensitive; state names and state values are not.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace EffectSource
{
    enum class ParamClass
    {
        Scalar,
        Vector,
        Matrix,
        Texture,
    };

    enum class ParamBase
    {
        Float,
        Int,
        Bool,
        Texture,
    };

    struct Parameter
    {
        std::string name;
        std::string semantic;      // empty when none
        ParamClass cls = ParamClass::Scalar;
        ParamBase base = ParamBase::Float;
        int rows = 1;
        int columns = 1;
        int elements = 0;          // 0: not an array
        bool shared = false;
        std::vector<float> initial;  // empty when none
        int line = 0;

        // Floats one value of the parameter takes (rows x columns, times elements).
        int ValueCount() const { return rows * columns * (elements ? elements : 1); }
    };

    enum class ValueKind
    {
        Identifier,   // a state value name (CCW, Linear, ...) or a parameter name
        Number,
        Bool,
        Shader,       // GLSL source
    };

    struct StateAssignment
    {
        std::string state;         // as written
        int index = -1;            // [n], -1 when none
        ValueKind kind = ValueKind::Identifier;
        std::string text;          // identifier or shader source
        double number = 0.0;       // number or bool (1/0)
        int line = 0;
    };

    struct Pass
    {
        std::string name;
        std::vector<StateAssignment> states;
        int line = 0;
    };

    struct Technique
    {
        std::string name;
        std::vector<Pass> passes;
        int line = 0;
    };

    struct File
    {
        std::vector<Parameter> parameters;
        std::vector<Technique> techniques;
    };

    // "file(line): what is wrong"
    class ParseError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // Throws ParseError on malformed text.
    File Parse(const std::string& text, const std::string& fileName);
}
