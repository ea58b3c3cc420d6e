// Inside the Direct3D 9 layer: the passes of the GL backend's own that draw a quad over the frame,
// and the shaders of the one that puts a frame through a gamma ramp, shared with benchmarks/frame's
// plain GL program, which puts a captured frame through the same.
// The ramp is a 256 x 1 texture holding, per 8-bit value, the high byte of each channel's entry
// (what an 8-bit output takes).
#pragma once

#include <epoxy/gl.h>

namespace d3d9
{
    // A program of such a pass (kPassVertexShader and a pixel stage of its own) and where its
    // uniforms are (-1: it has none of that name).
    struct PassProgram
    {
        GLuint name = 0;
        GLint dst = -1, src = -1, useRamp = -1;
    };

    // A quad over dst (x0, y0, x1, y1 in clip space), its texture coordinates from src; drawn as a
    // strip of four vertices without arrays.
    inline constexpr const char* kPassVertexShader = R"(#version 130
uniform vec4 dst;
uniform vec4 src;
out vec2 uv;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    gl_Position = vec4(mix(dst.xy, dst.zw, corner), 0.0, 1.0);
    uv = mix(src.xy, src.zw, corner);
}
)";

    // The ramp applied to the frame buffer's own pixels, each read where it is written.
    inline constexpr const char* kRampInPlaceShader = R"(#version 130
#extension GL_EXT_shader_framebuffer_fetch : require
uniform sampler2D ramp;
inout vec4 colour;
void main()
{
    ivec3 i = ivec3(colour.rgb * 255.0 + 0.5);
    colour.rgb = vec3(texelFetch(ramp, ivec2(i.r, 0), 0).r, texelFetch(ramp, ivec2(i.g, 0), 0).g,
                      texelFetch(ramp, ivec2(i.b, 0), 0).b);
}
)";
}
