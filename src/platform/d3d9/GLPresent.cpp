// The OpenGL backend: presenting the back buffer through the gamma ramp, reading it back, blits.
#include "GLRenderer.h"
#include "GLRampPass.h"
#include "PresentArea.h"

#include <SDL2/SDL.h>

namespace d3d9
{
    namespace
    {
        // The back buffer drawn through the ramp (GLRampPass.h), or as it is.
        const char* kPresentFragment = R"(#version 130
uniform sampler2D image;
uniform sampler2D ramp;
uniform int useRamp;
in vec2 uv;
void main()
{
    vec4 c = texture(image, uv);
    if (useRamp != 0)
    {
        ivec3 i = ivec3(c.rgb * 255.0 + 0.5);
        c.rgb = vec3(texelFetch(ramp, ivec2(i.r, 0), 0).r, texelFetch(ramp, ivec2(i.g, 0), 0).g,
                     texelFetch(ramp, ivec2(i.b, 0), 0).b);
    }
    gl_FragColor = c;
}
)";

        // Each array holds two opposite corners, x then y: the first corner of the target goes
        // with the first corner of the texture. Here the lower left of clip space (-1, -1) takes
        // texel coordinate (0, 0), so the picture keeps GL's bottom-up order.
        const float kWholeQuad[4] = {-1, -1, 1, 1}, kWholeTexture[4] = {0, 0, 1, 1};

        // State a pass of our own needs: no tests, no blending, every channel written.
        void PlainPass()
        {
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_STENCIL_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            // The scissor test and the colour mask below also limit glClear, so DrawThroughRamp
            // relies on this having run before it blackens the window.
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_ALPHA_TEST);
            glDisable(GL_POLYGON_OFFSET_FILL);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            // Unit 0 comes last so that it is the active unit on return; Blit and the ramp passes
            // bind their image there.
            for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0})
            {
                glActiveTexture(unit);
                // A bound sampler object overrides the texture's own filter and wrap settings,
                // which these passes set with glTexParameteri. The call takes a plain index, hence
                // the subtraction.
                glBindSampler(unit - GL_TEXTURE0, 0);
            }
        }
    }

    // Builds a pass from the shared vertex shader and the given fragment shader. On failure the
    // result's name is 0, which is what callers test, and the log is dropped.
    PassProgram GLRenderer::LinkPass(const char* fragmentSource)
    {
        // What this sets in GL is set again by the next draw.
        m_appliedState.MarkAll();
        std::string log;
        GLuint vs = CompileStage(GL_VERTEX_SHADER, kPassVertexShader, "vertex", log);
        GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, "pixel", log);
        // Both stages are compiled before the test, so either one may have to be deleted alone.
        if (!vs || !fs)
        {
            if (vs)
                glDeleteShader(vs);
            if (fs)
                glDeleteShader(fs);
            return {};
        }
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        // An attached shader is merely flagged here; GL frees it together with the program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok)
        {
            glDeleteProgram(program);
            return {};
        }
        glUseProgram(program);
        // Units are fixed once, since a program keeps its uniform values: image on 0, ramp on 1. A
        // shader without one of these gives location -1, which glUniform1i ignores.
        glUniform1i(glGetUniformLocation(program, "image"), 0);
        glUniform1i(glGetUniformLocation(program, "ramp"), 1);
        glUseProgram(0);
        PassProgram pass;
        pass.name = program;
        pass.dst = glGetUniformLocation(program, "dst");
        pass.src = glGetUniformLocation(program, "src");
        pass.useRamp = glGetUniformLocation(program, "useRamp");
        return pass;
    }

    bool GLRenderer::MakePresentProgram()
    {
        // Linked at the first call and kept. A failed link leaves the name 0, so the next call
        // tries again.
        if (!m_presentPass.name)
            m_presentPass = LinkPass(kPresentFragment);
        return m_presentPass.name != 0;
    }

    // Expects pass.name to be the current program, with viewport and textures set and vertex
    // inputs off. It leaves no program current, so a caller must bind the program again for
    // another pass.
    void GLRenderer::DrawPass(const PassProgram& pass, const float dst[4], const float src[4])
    {
        glUniform4fv(pass.dst, 1, dst);
        glUniform4fv(pass.src, 1, src);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glUseProgram(0);
    }

    // The permission is tested first, so a disallowed ramp pass is never compiled.
    bool GLRenderer::RampInPlaceUsable() { return m_rampInPlaceAllowed && CanRampInPlace(); }

    bool GLRenderer::CanRampInPlace()
    {
        // Without a context this returns false and leaves the tried flag alone, so a later call
        // can still find out.
        if (m_rampInPlaceTried || !MakeCurrent())
            return m_rampInPlacePass.name != 0;
        // The extension lets a fragment shader read the pixel it is about to overwrite, which
        // spares copying the frame into a texture first.
        if (epoxy_has_gl_extension("GL_EXT_shader_framebuffer_fetch"))
            m_rampInPlacePass = LinkPass(kRampInPlaceShader);
        // Set even when the extension is absent or the link failed: the answer is settled once a
        // context was there to ask.
        m_rampInPlaceTried = true;
        return m_rampInPlacePass.name != 0;
    }

    void GLRenderer::SetGammaRamp(const D3DGAMMARAMP& ramp)
    {
        // What this sets in GL is set again by the next draw.
        m_appliedState.MarkAll();
        if (!MakeCurrent())
            return;
        // The window's 8 bits a channel take each entry's high byte: a ramp whose high bytes count
        // up from 0 to 255 leaves the picture as drawn. (The engine's ramp at gamma 1 is not such
        // a one: its entries, rounded, take the values below 127 one step up.)
        bool identity = true;
        // For example, an entry of i * 257 passes: 200 * 257 = 51400, and 51400 >> 8 = 200. One
        // differing entry in one channel ends the loop.
        for (int i = 0; i < 256 && identity; ++i)
            identity = ramp.red[i] >> 8 == i && ramp.green[i] >> 8 == i && ramp.blue[i] >> 8 == i;
        m_gammaInBackend = !identity;
        // When the display takes the ramp itself, the backend must not apply it as well, or the
        // picture would be corrected twice. An identity ramp is sent too, so that it replaces an
        // earlier one.
        if ((m_fullscreen == FullScreenWay::ModeChanged || m_fullscreen == FullScreenWay::DesktopCovered) &&
            SDL_SetWindowGammaRamp(m_window, ramp.red, ramp.green, ramp.blue) == 0)
            m_gammaInBackend = false;
        // Filled whichever way the ramp is applied. The copy in memory is kept because Present
        // hands it to the recorder.
        std::array<uint8_t, 256 * 4>& texels = m_rampTexels;
        for (int i = 0; i < 256; ++i)
        {
            texels[i * 4] = uint8_t(ramp.red[i] >> 8), texels[i * 4 + 1] = uint8_t(ramp.green[i] >> 8);
            texels[i * 4 + 2] = uint8_t(ramp.blue[i] >> 8), texels[i * 4 + 3] = 255;
        }
        glBindTexture(GL_TEXTURE_2D, m_gammaTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // The texture has one level, so sampling is confined to it; nearest filtering keeps
        // neighbouring entries from being mixed.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    // Present comes here only when the back buffer is the window's own and the sizes agree. No
    // frame buffer is bound here, so the pass rewrites the one already current.
    void GLRenderer::RampInPlace(GLint width, GLint height)
    {
        PlainPass();
        DisableVertexInputs();
        glViewport(0, 0, width, height);
        glUseProgram(m_rampInPlacePass.name);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, m_gammaTexture);
        glActiveTexture(GL_TEXTURE0);
        DrawPass(m_rampInPlacePass, kWholeQuad, kWholeTexture);
    }

    void GLRenderer::DrawThroughRamp(GLint w, GLint h, GLint dw, GLint dh)
    {
        // A single-sampled frame buffer object draws into the texture read here already.
        if (m_fbo == 0 || m_samples > 0)
        {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        PlainPass();
        DisableVertexInputs();
        const PresentArea area = FitBackBuffer(w, h, dw, dh);
        // The picture does not cover the whole window, so the rest is made black before it is
        // drawn; otherwise the bars would show old contents.
        if (area.x != 0 || area.y != 0 || area.width != dw || area.height != dh)
        {
            glClearColor(0, 0, 0, 1);
            glViewport(0, 0, dw, dh);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glViewport(area.x, area.y, area.width, area.height);
        glUseProgram(m_presentPass.name);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, m_gammaTexture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_resolveTexture);
        // Drawn pixel for pixel, each pixel takes its own texel: no filter to compute.
        const GLint filter = area.width == w && area.height == h ? GL_NEAREST : GL_LINEAR;
        // Set at every pass because the texture keeps the filter of the previous frame, and the
        // window may have been resized since.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        // This path also serves frames that merely need scaling, where the ramp must stay off.
        glUniform1i(m_presentPass.useRamp, m_gammaInBackend ? 1 : 0);
        DrawPass(m_presentPass, kWholeQuad, kWholeTexture);
    }

    void GLRenderer::Present(bool discard)
    {
        // What this sets in GL is set again by the next draw.
        m_appliedState.MarkAll();
        m_drawsSinceFlush = 0;
        if (!MakeCurrent())
            return;
        const GLint w = GLint(m_params.BackBufferWidth), h = GLint(m_params.BackBufferHeight);
        // Called before the ramp or the swap touches the frame, so the recorder reads the picture
        // as drawn and gets the ramp separately.
        m_recorder->Presenting(w, h, m_gammaInBackend ? m_rampTexels.data() : nullptr);
        int dw = w, dh = h;
        SDL_GL_GetDrawableSize(m_window, &dw, &dh);
        const bool fits = dw == w && dh == h;
        // Chooses the cheapest way to the window: ramp in place, a pass through a texture when
        // there is a ramp or a size difference, a plain blit from the frame buffer object, or
        // nothing at all when the frame was drawn straight into the window.
        if (m_gammaInBackend && m_fbo == 0 && fits && RampInPlaceUsable())
            RampInPlace(w, h);
        else if (m_gammaInBackend || !fits)
            DrawThroughRamp(w, h, dw, dh);
        else if (m_fbo)
        {
            // One resolve straight into the window.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        SDL_GL_SwapWindow(m_window);
        // A window grown or shrunk from the back buffer's size, or a ramp now applied here, and
        // the window can no longer hold the back buffer; back as they were, it can again.
        if (const bool hold = WindowCanHoldBackBuffer(dw, dh); (m_fbo == 0) != hold)
            CreateTargets(hold);
        // Must follow CreateTargets, which may have changed m_fbo.
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        if (discard)
        {
            // Scissor and colour mask still hold the last draw's values when no pass ran, and
            // would leave parts of the buffer uncleared.
            glDisable(GL_SCISSOR_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0, 0, 0, 1);
            glViewport(0, 0, w, h);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }

    void GLRenderer::ReadBack(std::vector<uint32_t>& pixels)
    {
        // What this sets in GL is set again by the next draw.
        m_appliedState.MarkAll();
        const GLint w = GLint(m_params.BackBufferWidth), h = GLint(m_params.BackBufferHeight);
        // Gives the caller a full-sized, zeroed picture even when there is no context.
        pixels.assign(size_t(w) * h, 0);
        if (!MakeCurrent())
            return;
        GLuint source = m_fbo;
        // glReadPixels cannot read a multisampled frame buffer object, so the samples are resolved
        // first.
        if (m_samples > 0)
        {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            source = m_resolveFbo;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        std::vector<uint32_t> rows(size_t(w) * h);
        // These bytes, read as a little-endian word, are 0xAARRGGBB, the layout of
        // D3DFMT_A8R8G8B8.
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        pixels.resize(rows.size());
        // Formats other than A8R8G8B8 get full alpha: 0x00336699 becomes 0xff336699.
        const uint32_t opaque = m_params.BackBufferFormat == D3DFMT_A8R8G8B8 ? 0 : 0xff000000u;
        // GL's first row is the bottom one and Direct3D's is the top: with h = 480, output row 0
        // comes from row 479.
        for (GLint y = 0; y < h; ++y)
            for (GLint x = 0; x < w; ++x)
                pixels[size_t(y) * w + x] = rows[size_t(h - 1 - y) * w + x] | opaque;
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    }

    void GLRenderer::Blit(const Image& image, const RECT& source, const RECT& dest, D3DTEXTUREFILTERTYPE filter)
    {
        // What this sets in GL is set again by the next draw.
        m_appliedState.MarkAll();
        if (!MakeCurrent())
            return;
        // The whole image is converted and uploaded, even for a small source rectangle, because
        // src below is a fraction of the full size.
        std::vector<uint32_t> texels(size_t(image.width) * image.height);
        const UINT size = FormatSize(image.format);
        for (UINT y = 0; y < image.height; ++y)
            for (UINT x = 0; x < image.width; ++x)
                texels[size_t(y) * image.width + x] = ReadPixel(image.format, image.bits.data() + y * image.Pitch() + x * size);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        const float W = float(m_params.BackBufferWidth), H = float(m_params.BackBufferHeight);
        glViewport(0, 0, GLsizei(W), GLsizei(H));
        PlainPass();
        DisableVertexInputs();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_blitTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(image.width), GLsizei(image.height), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, texels.data());
        const GLint f = filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        // Without clamping, linear filtering at the border would mix in texels from the opposite
        // edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glUseProgram(m_presentPass.name);
        // The back buffer holds colours before the ramp; Present applies it to the finished frame.
        glUniform1i(m_presentPass.useRamp, 0);
        const float iw = float(image.width), ih = float(image.height);
        // Pixels counted down from the top become clip coordinates counted up. In a 640 x 480
        // buffer, the rectangle (160, 120)-(480, 360) gives {-0.5, 0.5, 0.5, -0.5}. The top corner
        // comes first, matching the image's top row at texture coordinate 0.
        const float dst[4] = {2 * dest.left / W - 1, 1 - 2 * dest.top / H, 2 * dest.right / W - 1, 1 - 2 * dest.bottom / H};
        const float src[4] = {source.left / iw, source.top / ih, source.right / iw, source.bottom / ih};
        DrawPass(m_presentPass, dst, src);
    }
}
