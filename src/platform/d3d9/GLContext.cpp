// The OpenGL backend: the context, probing the adapter, and the targets drawn into.
#include "GLRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>

namespace d3d9
{
    namespace
    {
        // Asked for only after HasAnisotropy has said yes: to a context without the feature this
        // enum is an error.
        const GLenum kMaxAnisotropyLimit = 0x84FF; // GL_MAX_TEXTURE_MAX_ANISOTROPY

        // With depthStencil, the buffers of a window that can hold the back buffer itself (the
        // window must have been made with them); without, the window's buffers as SDL makes them.
        void SetContextAttributes(bool depthStencil = true)
        {
            // SDL keeps these attributes globally from one call to the next. Without the reset, a
            // call with depthStencil false would still ask for the 24 and 8 bits set by the call
            // before it.
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
            // The backend draws with client arrays, GL lights and texture environments, which a
            // core profile no longer has.
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            if (depthStencil)
            {
                SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
                SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
            }
        }

        // Core from 4.5, an extension before that. Like HasAnisotropy, it asks the current
        // context, so one must be current.
        bool HasClipControl() { return epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"); }

        bool HasAnisotropy()
        {
            return epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                   epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
        }
    }

    // Looks for known names of CPU rasterisers anywhere in the renderer string, ignoring case:
    // "LLVMpipe (256 bits)" becomes "llvmpipe (256 bits)" and matches the first word. A null
    // string, which glGetString gives on failure, counts as hardware.
    bool SoftwareRasteriser(const char* rendererName)
    {
        if (!rendererName)
            return false;
        std::string name(rendererName);
        // The parameter is an unsigned char because std::tolower is undefined for the negative
        // values a plain char may hold.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
            if (name.find(word) != std::string::npos)
                return true;
        return false;
    }

    // Reads the limits of GL through a hidden window and a throwaway context, and puts back
    // whatever context was current before. True only for GL 3.3 or later; in the other cases the
    // adapter keeps the values it came with.
    bool GLRenderer::Probe(Adapter& adapter)
    {
        SetContextAttributes();
        SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        // Taken before the new context is created, because SDL makes a new context current at
        // once.
        SDL_GLContext previous = SDL_GL_GetCurrentContext();
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext context = SDL_GL_CreateContext(window);
        bool ok = false;
        if (context)
        {
            SDL_GL_MakeCurrent(window, context);
            // Epoxy gives the version as ten times the major number plus the minor one, so 3.3 is
            // 33.
            if (epoxy_gl_version() >= 33)
            {
                ok = true;
                GLint value = 0;
                glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
                adapter.caps.MaxTextureWidth = adapter.caps.MaxTextureHeight = DWORD(value);
                glGetIntegerv(GL_MAX_SAMPLES, &value);
                // A rasteriser on the CPU pays for every sample: it offers none.
                const GLubyte* renderer = glGetString(GL_RENDERER);
                adapter.softwareRasteriser = SoftwareRasteriser(reinterpret_cast<const char*>(renderer));
                // Configure cuts the requested sample count to this value, so 0 here turns
                // multisampling off whatever the application asks for.
                adapter.maxSamples = adapter.softwareRasteriser ? 0 : value;
                glGetIntegerv(GL_MAX_LIGHTS, &value);
                adapter.caps.MaxActiveLights = DWORD(value);
                glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
                // Capped at D3D9_STAGE_COUNT because the loops over units index the stage states
                // with it.
                adapter.caps.MaxTextureBlendStages = adapter.caps.MaxSimultaneousTextures =
                    DWORD(std::min(value, int(D3D9_STAGE_COUNT)));
                // Starts at 1 so that a query that writes nothing still leaves a usable point
                // size.
                GLfloat range[2] = {1, 1};
                glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
                adapter.caps.MaxPointSize = range[1];
                if (HasAnisotropy())
                {
                    GLfloat maxAniso = 1;
                    glGetFloatv(kMaxAnisotropyLimit, &maxAniso);
                    adapter.caps.MaxAnisotropy = DWORD(maxAniso);
                    adapter.caps.TextureFilterCaps |=
                        D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
                }
            }
            // The context goes before the window it was made for, and both before the previous
            // pair is made current again.
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
        if (previous)
            SDL_GL_MakeCurrent(previousWindow, previous);
        return ok;
    }

    // Touches no GL, since the context exists only from Create on. A draws-per-flush of 0 turns
    // off the mid-frame flushes in Draw; only a software rasteriser gets a limit.
    GLRenderer::GLRenderer(SDL_Window* window, const Adapter& adapter)
        : m_window(window), m_adapter(adapter), m_drawsPerFlush(adapter.softwareRasteriser ? kSoftwareDrawsPerFlush : 0)
    {
    }

    // Also cleans up after a Create that stopped half way: without a context there is nothing to
    // free, and GL ignores the names that are still 0.
    GLRenderer::~GLRenderer()
    {
        if (!m_context)
            return;
        // Without its window the context cannot be made current; its objects go with it.
        if (!MakeCurrent())
        {
            SDL_GL_DeleteContext(m_context);
            return;
        }
        DestroyTargets();
        glDeleteSamplers(D3D9_SAMPLER_COUNT, m_samplers);
        GLuint textures[] = {m_white, m_gammaTexture, m_blitTexture};
        glDeleteTextures(3, textures);
        for (GLuint program : {m_presentPass.name, m_rampInPlacePass.name})
            if (program)
                glDeleteProgram(program);
        LeaveFullScreen(m_window, m_fullscreen);
        // The context is released from the thread before it is deleted, after the last GL call
        // that needs it.
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
    }

    // Every entry point that calls GL goes through here first. The window is looked up by its id,
    // because SDL returns null for a window already destroyed, while m_window would still hold the
    // old pointer. The switch itself is skipped when the context is already current.
    bool GLRenderer::MakeCurrent()
    {
        if (!m_context || SDL_GetWindowFromID(m_windowId) != m_window)
            return false;
        if (SDL_GL_GetCurrentContext() != m_context)
            return SDL_GL_MakeCurrent(m_window, m_context) == 0;
        return true;
    }

    // Makes the context, sets the GL state that stays fixed for its lifetime, then lets Configure
    // build the targets. After a failure the context may exist already; the destructor releases
    // it.
    bool GLRenderer::Create(const D3DPRESENT_PARAMETERS& params)
    {
        // What this sets in GL is set again by the next draw.
        m_appliedState.MarkAll();
        if (!m_window)
            return false;
        SetContextAttributes();
        // Must be stored before MakeCurrent is called, which compares the window against this id.
        m_windowId = SDL_GetWindowID(m_window);
        m_context = SDL_GL_CreateContext(m_window);
        // A window made without a depth-stencil buffer takes a context without one.
        if (!m_context)
        {
            SetContextAttributes(false);
            m_context = SDL_GL_CreateContext(m_window);
            // Puts the global attributes back to depth and stencil, so that the fallback doesn't
            // leak into what SDL creates next.
            SetContextAttributes();
        }
        if (!m_context || !MakeCurrent())
            return false;
        // What the context offers, asked once (epoxy parses the version string at every call).
        const int version = epoxy_gl_version();
        if (version < 33)
            return false;
        // Indexed viewports are core from 4.1. Draw needs them to place a viewport on half pixels,
        // which the integers of glViewport can't express.
        m_viewportIndexed = version >= 41;
        m_clipControl = HasClipControl();
        // Direct3D clips depth to 0..1, where GL by default uses -1..1.
        if (m_clipControl)
            glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        // Direct3D takes the flat-shaded colour from a primitive's first vertex; GL takes it from
        // the last unless told otherwise.
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        // These describe the framebuffer bound now, so they must be read while it is still the
        // window's, before CreateTargets binds one of its own.
        GLint depthBits = 0, stencilBits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        m_windowHasDepthStencil = depthBits >= 24 && stencilBits >= 8;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &m_maxAttributes);
        // GLArrays keeps one bit per attribute in 32 bits, so higher locations could not be
        // tracked.
        m_maxAttributes = std::min(m_maxAttributes, 32);
        glGenSamplers(D3D9_SAMPLER_COUNT, m_samplers);
        const uint32_t white = 0xffffffffu;
        glGenTextures(1, &m_white);
        glBindTexture(GL_TEXTURE_2D, m_white);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
        // With a single level the texture is complete, although the default minifying filter
        // expects mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glGenTextures(1, &m_gammaTexture);
        glGenTextures(1, &m_blitTexture);
        // Rows are packed without padding. At the default alignment of 4, a row of three 2-byte
        // texels would be taken as 8 bytes instead of 6.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Adds the specular colour after texturing, as Direct3D does, so a dark texture doesn't
        // dim the highlights.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_FALSE);
        glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_UPPER_LEFT);
        if (!MakePresentProgram())
            return false;
        D3DGAMMARAMP identity;
        // Multiplying by 257 spreads 8 bits exactly over 16: 0 stays 0, 128 becomes 32896 and 255
        // becomes 65535.
        for (int i = 0; i < 256; ++i)
            identity.red[i] = identity.green[i] = identity.blue[i] = WORD(i * 257);
        SetGammaRamp(identity);
        // Comes last, because Configure reads the window's depth bits found above and the gamma
        // state when it picks the target.
        return Configure(params);
    }

    // Needs the context current. Each name is set to 0 once deleted, so calling this twice, or
    // before any target exists, does no harm.
    void GLRenderer::DestroyTargets()
    {
        // Mesa's software rasteriser never frees a texture deleted while a frame it has queued
        // still draws into it or reads it (the present pass): the frame is finished first.
        if (m_resolveTexture)
            glFinish();
        if (m_fbo)
            glDeleteFramebuffers(1, &m_fbo), m_fbo = 0;
        if (m_resolveFbo)
            glDeleteFramebuffers(1, &m_resolveFbo), m_resolveFbo = 0;
        GLuint buffers[] = {m_colour, m_depth};
        glDeleteRenderbuffers(2, buffers);
        m_colour = m_depth = 0;
        if (m_resolveTexture)
            glDeleteTextures(1, &m_resolveTexture), m_resolveTexture = 0;
    }

    // Applies new present parameters: the window mode first, then the sample count, then the
    // targets. m_samples and m_params have to be set before WindowCanHoldBackBuffer and
    // CreateTargets, which read them. False if the context can't be made current or a framebuffer
    // is incomplete.
    bool GLRenderer::Configure(const D3DPRESENT_PARAMETERS& params)
    {
        // What this sets in GL is set again by the next draw.
        m_appliedState.MarkAll();
        if (!MakeCurrent())
            return false;
        if (!params.Windowed)
            m_fullscreen = EnterFullScreen(m_window, int(params.BackBufferWidth), int(params.BackBufferHeight),
                                           int(params.FullScreen_RefreshRateInHz));
        else if (m_fullscreen != FullScreenWay::None)
        {
            LeaveFullScreen(m_window, m_fullscreen);
            m_fullscreen = FullScreenWay::None;
        }
        // Every interval other than immediate waits for one vertical blank.
        SDL_GL_SetSwapInterval(params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

        m_samples = 0;
        // NONMASKABLE has the value 1 and takes its count from the quality level; from 2 up the
        // type is the count itself. Type 4 gives 4 samples if the adapter allows 8, and 0 on a
        // software rasteriser.
        if (params.MultiSampleType == D3DMULTISAMPLE_NONMASKABLE)
            m_samples = SamplesForQuality(params.MultiSampleQuality);
        else if (params.MultiSampleType >= 2)
            m_samples = int(params.MultiSampleType);
        m_samples = std::min(m_samples, m_adapter.maxSamples);
        int dw = 0, dh = 0;
        // Asked after the change of window mode, which may resize the window. This is the size in
        // pixels, which on a scaled display differs from the window's own size.
        SDL_GL_GetDrawableSize(m_window, &dw, &dh);
        m_params = params;
        return CreateTargets(WindowCanHoldBackBuffer(dw, dh));
    }

    // Decides whether drawing can go straight into the window's buffer. A single failed condition
    // sends it to a framebuffer object: a 1280x720 back buffer in a 1920x1080 drawable fails on
    // size, because nothing would scale it.
    bool GLRenderer::WindowCanHoldBackBuffer(int drawableWidth, int drawableHeight)
    {
        // The window's buffer is single-sampled and without alpha; what is shown of a discarded
        // frame is never read again; a ramp of the device's own is applied there only in place.
        return m_windowHasDepthStencil && m_samples == 0 &&
               (!m_gammaInBackend || RampInPlaceUsable()) &&
               m_params.SwapEffect == D3DSWAPEFFECT_DISCARD &&
               m_params.BackBufferFormat != D3DFMT_A8R8G8B8 && drawableWidth == int(m_params.BackBufferWidth) &&
               drawableHeight == int(m_params.BackBufferHeight);
    }

    // Replaces all targets at the size in m_params. The resolve texture and its framebuffer are
    // made in both cases; with inWindow, m_fbo stays 0, which is GL's name for the window's own
    // framebuffer.
    bool GLRenderer::CreateTargets(bool inWindow)
    {
        DestroyTargets();
        const GLsizei w = GLsizei(m_params.BackBufferWidth), h = GLsizei(m_params.BackBufferHeight);
        glGenTextures(1, &m_resolveTexture);
        glBindTexture(GL_TEXTURE_2D, m_resolveTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &m_resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_resolveFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_resolveTexture, 0);
        const bool resolveComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        bool complete = true;
        if (!inWindow)
        {
            glGenRenderbuffers(1, &m_depth);
            glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
            // With 0 samples this allocates ordinary single-sampled storage, so one call serves
            // both cases. Depth and colour must have the same sample count or the framebuffer is
            // incomplete.
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples, GL_DEPTH24_STENCIL8, w, h);
            glGenFramebuffers(1, &m_fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
            // Single-sampled, the back buffer is the texture the present pass reads.
            if (m_samples == 0)
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_resolveTexture, 0);
            else
            {
                glGenRenderbuffers(1, &m_colour);
                glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples, GL_RGBA8, w, h);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
            }
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
            complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        // A fresh back buffer starts black, as the window's does.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glViewport(0, 0, w, h);
        glClear(GL_COLOR_BUFFER_BIT);
        return complete && resolveComplete;
    }

    // The id is checked before the flags are read, so a destroyed window is never queried. The
    // separate null test matters when the lookup and m_window are both null and so compare equal.
    bool GLRenderer::Minimised() const
    {
        return SDL_GetWindowFromID(m_windowId) == m_window && m_window &&
               (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED);
    }
}
