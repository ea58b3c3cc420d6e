// Inside the Direct3D 9 layer: the OpenGL backend of a device (the files GL*.cpp, one per concern).
// The back buffer is the window's own buffer when that can hold it (single-sampled, the window of
// its size, discarded at Present); otherwise a frame buffer object (multisampled when asked) that
// Present resolves into the window, whole, centred and of its own proportions. A gamma ramp the
// window system refused is applied by a pass of its own: over the window's buffer in place where
// a shader can read the pixel it writes, else from the frame buffer object into the window.
#pragma once

#include "Device.h"
#include "FullScreenWindow.h"
#include "GLAppliedState.h"
#include "GLFrameRecorder.h"
#include "GLRampPass.h"

#include "platform/d3d9gl.h"

#include <epoxy/gl.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace d3d9
{
    struct DrawCall
    {
        D3DPRIMITIVETYPE type;
        UINT count;                       // vertices, or indices when indexed
        const std::vector<D3DVERTEXELEMENT9>* elements;
        const uint8_t* streams[kStreams]; // the first vertex (of index 0) of each stream
        UINT strides[kStreams];
        UINT vertexCount;                 // vertices addressable from the stream starts
        const void* indices;              // null when not indexed
        D3DFORMAT indexFormat;
        BufferBytes* sources[kStreams] = {};  // the buffers the streams point into; null for user memory
        BufferBytes* indexSource = nullptr;
    };

    // Helpers the backend's files share. GL breaks ties on pixel centres with a bottom-left rule,
    // the platform with a top-left one: geometry moves up by a fraction of a pixel so that edges
    // never lie on a centre row.
    inline constexpr float kTieShift = 1.0f / 64.0f;
    // How many draws a rasteriser on the CPU is sent before GL is flushed in the middle of a frame.
    inline constexpr int kSoftwareDrawsPerFlush = 64;

    inline float AsFloat(DWORD d)
    {
        float f;
        std::memcpy(&f, &d, 4);
        return f;
    }

    inline void ColourOf(D3DCOLOR c, float out[4])
    {
        out[0] = ((c >> 16) & 0xff) / 255.0f;
        out[1] = ((c >> 8) & 0xff) / 255.0f;
        out[2] = (c & 0xff) / 255.0f;
        out[3] = (c >> 24) / 255.0f;
    }

    // Whether a GL renderer string names a rasteriser that runs on the CPU (Mesa's llvmpipe,
    // softpipe, swrast).
    bool SoftwareRasteriser(const char* rendererName);

    // Compiles one stage; on failure its log, headed by the stage, is added to log.
    GLuint CompileStage(GLenum type, const char* source, const char* stage, std::string& log);

    class GLRenderer
    {
    public:
        // Fills the adapter's GL-dependent capabilities by opening a hidden window; false when no
        // GL context can be made.
        static bool Probe(Adapter& adapter);

        GLRenderer(SDL_Window* window, const Adapter& adapter);
        ~GLRenderer();
        bool Create(const D3DPRESENT_PARAMETERS& params);
        bool Configure(const D3DPRESENT_PARAMETERS& params);
        // False when the window is gone.
        bool MakeCurrent();

        void Clear(const State& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                   DWORD stencil);
        // Draws with a program (its uniforms read from the state's constant registers), or with
        // the fixed-function pipeline when program is null.
        void Draw(const State& state, const DrawCall& call, const Program* program);
        // Compiles and links a program and binds its uniforms; false with the log.
        bool CreateProgram(const char* vertexSource, const char* pixelSource, const D3D9GLRegisters* registers,
                           UINT registerCount, const D3D9GLSampler* samplers, UINT samplerCount, Program& program,
                           std::string& log);
        void DeleteProgram(unsigned name);
        // With discard, the back buffer is cleared to black afterwards: nothing of the frame shown
        // stays for the next one to draw over.
        void Present(bool discard);
        // The back buffer as 0xAARRGGBB pixels, top row first.
        void ReadBack(std::vector<uint32_t>& pixels);
        // Draws a plain image over a rectangle of the back buffer (no state of the device used).
        void Blit(const Image& image, const RECT& source, const RECT& dest, D3DTEXTUREFILTERTYPE filter);
        void DeleteTexture(unsigned name);
        void DeleteBuffer(unsigned name);
        bool Minimised() const;
        // Whether the window system refused the ramp, so the present pass applies it.
        bool GammaInBackend() const { return m_gammaInBackend; }
        bool BackBufferInWindow() const { return m_context && m_fbo == 0; }
        // Off, a ramp of the device's own is never applied in place (what the tests compare with).
        void AllowRampInPlace(bool on) { m_rampInPlaceAllowed = on; }
        // Whether GL lets a pass read the pixel it writes (its program made at the first call).
        bool CanRampInPlace();
        void SetGammaRamp(const D3DGAMMARAMP& ramp);
        // The groups of GL state applied at draws, and the switch that applies all of them.
        GLAppliedState& AppliedState() { return m_appliedState; }
        // How many draws go to GL before it is flushed in the middle of a frame (0: only at
        // Present), and how often that has happened over the device's life.
        int DrawsPerFlush() const { return m_drawsPerFlush; }
        void SetDrawsPerFlush(int draws) { m_drawsPerFlush = draws; }
        uint64_t MidFrameFlushes() const { return m_midFrameFlushes; }

    private:
        void DestroyTargets();
        // Makes the back buffer: the window's buffer when inWindow, a frame buffer object otherwise.
        bool CreateTargets(bool inWindow);
        bool WindowCanHoldBackBuffer(int drawableWidth, int drawableHeight);
        // Puts the window's buffer through the gamma ramp where it is.
        void RampInPlace(GLint width, GLint height);
        bool RampInPlaceUsable();
        // Copies the back buffer into the window's buffer through the gamma ramp.
        void DrawThroughRamp(GLint width, GLint height, GLint drawableWidth, GLint drawableHeight);
        // program: null for the fixed-function pipeline.
        void ApplyState(const State& state, const DrawCall& call, bool pretransformed, const Program* program);
        void ApplyRaster(const DWORD* rs);
        void ApplyWritesAndBias(const DWORD* rs);
        void ApplyBlend(const DWORD* rs);
        void ApplyStencil(const DWORD* rs);
        void ApplyFixedFunction(const State& state, const DrawCall& call, bool pretransformed);
        void ApplyTransforms(const State& state, bool pretransformed);
        void ApplyLighting(const State& state, bool lighting, bool hasColour, bool hasSpecular);
        void ApplyFog(const DWORD* rs, bool pretransformed);
        void ApplyPoints(const DWORD* rs, bool pretransformed, const D3DVIEWPORT9& v);
        static GLGroupInputs RenderStateInputs(const DWORD* rs, std::initializer_list<D3DRENDERSTATETYPE> states);
        GLGroupInputs TextureInputs(const State& state, DWORD units);
        void ApplyStages(const State& state);
        void ApplySamplers(const State& state);
        void ApplyLights(const State& state);
        void BindTexture(IDirect3DBaseTexture9* texture, GLenum unit);
        void Upload(Texture& texture);
        // Points the vertex inputs at the streams; true when any of them is read from a GL buffer.
        bool BindArrays(const DrawCall& call, bool pretransformed, const State& state, const Program* program,
                        std::vector<float>& scratch);
        // One element of the declaration, one function per kind of array: points the array the
        // element feeds at it and adds that array to on. bound is what GL_ARRAY_BUFFER has bound.
        void PointAttribute(const Program& program, const D3DVERTEXELEMENT9& e, const uint8_t* base, GLsizei stride,
                            GLArrays& on);
        void PointScreenPositions(const DrawCall& call, const D3DVERTEXELEMENT9& e, std::vector<float>& scratch,
                                  GLuint& bound, GLArrays& on);
        void PointFixedArray(const D3DVERTEXELEMENT9& e, const uint8_t* base, GLsizei stride, bool pretransformed,
                             GLArrays& on);
        void PointTexCoords(const State& state, const D3DVERTEXELEMENT9& e, const uint8_t* base, GLsizei stride,
                            GLArrays& on);
        // Every array a draw may switch.
        GLArrays AllArrays() const;
        // Leaves on the arrays of on and no others, switching only those that change.
        void SwitchArrays(const GLArrays& on);
        // Switches each of the arrays on or off.
        void Switch(const GLArrays& arrays, bool on);
        void ClientActiveUnit(GLBindings& bindings, int unit);
        void ActiveUnit(int unit);
        // Takes no array and no unit as set: the next draw sets all it uses and turns off the rest.
        void ForgetBindings();
        // Turns every vertex array off (before a draw of our own reads no stream).
        void DisableVertexInputs();
        // Binds to target the GL buffer holding source's bytes, uploaded if they changed, and
        // returns where p lies in it; p itself, with no buffer bound, for bytes drawn from memory.
        // bound is what target has bound now; binding changes only when it differs.
        const uint8_t* Source(GLenum target, BufferBytes* source, const uint8_t* p, GLuint& bound);
        void UploadUniforms(const State& state, const Program& program);
        bool MakePresentProgram();
        // A program of the present vertex stage and this pixel stage; its name 0 when it does not build.
        PassProgram LinkPass(const char* fragmentSource);
        // Draws the quad of the pass whose program is in use over dst (x0, y0, x1, y1 in clip space)
        // from src (in texture space); no program is in use afterwards.
        static void DrawPass(const PassProgram& pass, const float dst[4], const float src[4]);

        SDL_Window* m_window;
        const Adapter& m_adapter;
        void* m_context = nullptr;
        uint32_t m_windowId = 0;
        D3DPRESENT_PARAMETERS m_params{};
        GLuint m_fbo = 0, m_colour = 0, m_depth = 0;           // what is drawn into (0: the window)
        bool m_windowHasDepthStencil = false;
        GLuint m_resolveFbo = 0, m_resolveTexture = 0;         // the single-sample copy
        int m_samples = 0;
        GLuint m_samplers[D3D9_SAMPLER_COUNT] = {};
        GLuint m_white = 0;                                    // stands in for a stage without texture
        GLuint m_gammaTexture = 0, m_blitTexture = 0;
        std::array<uint8_t, 256 * 4> m_rampTexels{};             // what m_gammaTexture holds
        PassProgram m_presentPass, m_rampInPlacePass;
        bool m_gammaInBackend = false;
        bool m_rampInPlaceAllowed = true, m_rampInPlaceTried = false;
        FullScreenWay m_fullscreen = FullScreenWay::None;
        int m_maxAttributes = 16;
        std::unique_ptr<GLAppliedState> m_appliedStatePtr = std::make_unique<GLAppliedState>();
        GLAppliedState& m_appliedState = *m_appliedStatePtr;
        std::unique_ptr<GLFrameRecorder> m_recorder = GLFrameRecorder::FromEnvironment();
        uint32_t m_uploadsWanted = 1;   // a fresh word for each dirty texture seen, so its group applies
        bool m_clipControl = false, m_viewportIndexed = false;   // what the context offers
        int m_drawsPerFlush, m_drawsSinceFlush = 0;
        uint64_t m_midFrameFlushes = 0;
    };
}
