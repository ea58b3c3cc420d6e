// The device's own extension for shaders: a GLSL vertex and fragment pair compiled and linked on
// a device into one program, handed out as a vertex shader and a pixel shader object that stand
// for the same program.
//
// While one of the two is the device's current shader (SetVertexShader / SetPixelShader), draws
// use the program. Its uniforms take their values from the vertex shader constant registers
// (SetVertexShaderConstantF), by the register ranges given at creation:
//   - a scalar or vector takes one register per array element (its first components),
//   - a matrix one register per row, rows after each other: a D3D matrix of R rows and C columns
//     is the GLSL type matCxR, uploaded row by row, so that GLSL "v * M" is D3DX's v x M,
//   - int and bool uniforms take the register's first component, converted.
// Sampler uniforms are bound once, at creation, to the texture units given.
//
// Vertex inputs bind by the names of the declaration's usages: POSITION, NORMAL, TEXCOORD0..,
// TANGENT, BLENDWEIGHT, BLENDINDICES, COLOR0...
//
// The recording backend has no compiler: it accepts every pair unless a source holds an "#error"
// directive (which fails on every GLSL compiler too), logs "CreateProgram" and draws nothing.
// Programs belong to the GL context, which a Reset keeps, so they survive a lost device.
#pragma once

#include "platform/d3d9.h"

#include <string>

#pragma GCC visibility push(default)

struct D3D9GLRegisters
{
    const char* name;  // the uniform's name (an array without its "[0]")
    UINT start;        // first register
    UINT count;        // registers it may read
};

struct D3D9GLSampler
{
    const char* name;  // the sampler uniform's name
    UINT unit;         // the texture stage it samples
};

// Compiles and links the pair (either source may be null, not both). On success both objects are
// returned with a reference each; on failure E_FAIL with the compiler or linker log in *log (the
// stage named), D3DERR_INVALIDCALL for bad arguments.
HRESULT D3D9GLCreateProgram(IDirect3DDevice9* device, const char* vertexSource, const char* pixelSource,
                            const D3D9GLRegisters* registers, UINT registerCount, const D3D9GLSampler* samplers,
                            UINT samplerCount, IDirect3DVertexShader9** vertexShader,
                            IDirect3DPixelShader9** pixelShader, std::string* log);

#pragma GCC visibility pop
