// Inside the Direct3D 9 layer: writes one frame as the GL backend drew it (its clears, and per
// draw the program and its uniforms, the vertex arrays and indices with their bytes, the textures,
// the fixed-function matrices and the raster state, points included), for benchmarks/frame's plain GL program to
// draw again. Asked for by the environment: VANDREL_CAPTURE_FRAME names the file, and the frame
// after the one at whose Present a file of that name plus ".request" exists is written (the
// request removed once written), with the picture it made beside it (the name plus ".ppm", when
// the back buffer can be read back).
#pragma once

#include "GLFrameRecorder.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace d3d9
{
    // The file's words, little-endian 32-bit, in records: kCaptureMagic, then records headed by
    // their tag, and kCaptureEnd.
    inline constexpr uint32_t kCaptureMagic = 0x33434656;   // "VFC3"
    enum CaptureTag : uint32_t
    {
        kCaptureEnd = 0,
        kCaptureClear = 1,      // mask, colour (4 floats), depth (float), stencil, scissor on, box (4)
        kCaptureDraw = 2,
        kCaptureBuffer = 3,     // id, byte count, bytes (padded to words)
        kCaptureTexture = 4,    // id, width, height, mipmapped, RGBA8 texels of level 0
        kCaptureProgram = 5,    // id, vertex source, fragment source, attribute count, (name, location)...
        kCaptureRamp = 6,       // after the draws, when the frame was shown through a gamma ramp of the
                                // device's own: its 256 entries' high bytes, RGBA (GLRampPass.h)
        kCaptureFlush = 7,      // where the frame so far was flushed to GL, between draws
    };
    // The raster state of a draw, in this order (each a word; floats as their bits).
    enum CaptureState
    {
        kBlend, kBlendSrcRgb, kBlendDstRgb, kBlendSrcAlpha, kBlendDstAlpha, kBlendEqRgb, kBlendEqAlpha,
        kBlendColourR, kBlendColourG, kBlendColourB, kBlendColourA,
        kDepthTest, kDepthFunc, kDepthMask, kCull, kCullMode, kFrontFace,
        kColourMaskR, kColourMaskG, kColourMaskB, kColourMaskA,
        kAlphaTest, kAlphaFunc, kAlphaRef,
        kStencilTest, kStencilFunc, kStencilRef, kStencilValueMask, kStencilFail, kStencilZFail, kStencilZPass,
        kStencilWriteMask,
        kPolygonOffset, kPolygonOffsetFactor, kPolygonOffsetUnits,
        kViewportX, kViewportY, kViewportW, kViewportH, kDepthNear, kDepthFar,
        // Points: the size and its clamp, the distance attenuation (constant, linear, quadratic),
        // whether they rasterise as sprites and where the sprite's coordinates start, whether the
        // program writes the size, and a bit a texture unit whose coordinates the sprite replaces.
        kPointSize, kPointSizeMin, kPointSizeMax, kPointAttenuationA, kPointAttenuationB, kPointAttenuationC,
        kPointSprite, kPointSpriteOrigin, kProgramPointSize, kPointCoordReplace,
        kStateWords,
    };
    // Fixed-function vertex arrays carry these slots in place of a generic location.
    enum CaptureSlot : uint32_t
    {
        kSlotPosition = 100,
        kSlotColour = 101,
        kSlotTexCoord0 = 102,   // unit n at kSlotTexCoord0 + n
    };

    // Writes what the bound read frame buffer holds, width x height from its lower left, to path
    // as a binary PPM picture, whole or not at all.
    inline bool WritePicture(const std::string& path, int width, int height)
    {
        if (width <= 0 || height <= 0)
            return false;
        std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        const std::string partial = path + ".part";
        FILE* f = std::fopen(partial.c_str(), "wb");
        if (!f)
            return false;
        bool written = std::fprintf(f, "P6\n%d %d\n255\n", width, height) > 0;
        for (int y = height - 1; written && y >= 0; --y)
            written = std::fwrite(rgb.data() + size_t(y) * size_t(width) * 3, 3, size_t(width), f) == size_t(width);
        written = std::fclose(f) == 0 && written;
        if (written && std::rename(partial.c_str(), path.c_str()) == 0)
            return true;
        std::remove(partial.c_str());
        return false;
    }

    class GLFrameCapture final : public GLFrameRecorder
    {
    public:
        explicit GLFrameCapture(std::string path) : m_path(std::move(path)) {}

        void Cleared(GLbitfield mask) override;
        void Drawing(const GLDrawRecord& draw) override;
        void Flushed() override;
        // Ends the frame being written, and starts one when it is asked for.
        void Presenting(int width, int height, const uint8_t* ramp) override;

    private:
        void Word(uint32_t w) { m_out->push_back(w); }
        void Float(float f);
        void Bytes(const void* data, size_t size);
        void Text(const std::string& text);
        uint32_t BufferId(GLuint name);
        uint32_t ClientBytes(const void* pointer, size_t size);
        uint32_t TextureId(GLuint name);
        uint32_t ProgramId(GLuint name);
        // A draw's records, one function per kind of state. Textures: the units that sample a
        // texture, 6 words each, and a bit per unit whose coordinates a point sprite replaces.
        std::vector<uint32_t> Textures(int textureUnits, bool program, uint32_t& coordReplace);
        void FixedFunctionState();
        void Uniforms(GLuint program);
        // Each writes the arrays that are on and returns how many.
        uint32_t GenericArrays(GLsizei clientVertices);
        uint32_t FixedArrays(GLsizei clientVertices, int textureUnits);
        void Array(uint32_t slot, GLint size, GLenum type, GLboolean normalised, GLsizei stride, GLuint buffer,
                   const void* pointer, GLsizei clientVertices);
        void Indices(const GLDrawRecord& draw);

        std::string m_path;
        bool m_capturing = false;
        std::vector<uint32_t> m_resources;
        std::vector<uint32_t> m_draws;   // the clears and draws, written after the resources they name
        std::vector<uint32_t>* m_out = &m_draws;
        std::map<GLuint, uint32_t> m_buffers, m_textures, m_programs;
        uint32_t m_nextId = 1;
    };
}
