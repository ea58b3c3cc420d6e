// The OpenGL backend: render states applied before a draw, and clearing.
#include "GLRenderer.h"

#include <algorithm>

namespace d3d9
{
    namespace
    {
        // The platform's comparison codes run from 1 to 8 and index the table directly, so 4 (less
        // or equal) gives GL_LEQUAL. Slot 0 is filler that lets everything pass, and a value above
        // 8 gets the same answer instead of reading past the table.
        GLenum CompareFunc(DWORD f)
        {
            static const GLenum kFuncs[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
            return f <= 8 ? kFuncs[f] : GL_ALWAYS;
        }

        // Maps one factor on its own. The two "both" modes describe a pair, so BlendPair takes
        // them out of the source first; one that arrives here as a destination falls to the
        // default, GL_ONE.
        GLenum BlendFactor(DWORD b)
        {
            switch (b)
            {
            case D3DBLEND_ZERO: return GL_ZERO;
            case D3DBLEND_ONE: return GL_ONE;
            case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
            case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
            case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
            case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
            case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
            case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
            case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
            case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
            case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
            case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
            case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
            default: return GL_ONE;
            }
        }

        // The pair of factors, with the two "both" modes spelt out.
        void BlendPair(DWORD src, DWORD dst, GLenum& s, GLenum& d)
        {
            // Only the source can select a "both" mode, and the destination passed with it is then
            // ignored.
            if (src == D3DBLEND_BOTHSRCALPHA)
                s = GL_SRC_ALPHA, d = GL_ONE_MINUS_SRC_ALPHA;
            else if (src == D3DBLEND_BOTHINVSRCALPHA)
                s = GL_ONE_MINUS_SRC_ALPHA, d = GL_SRC_ALPHA;
            else
                s = BlendFactor(src), d = BlendFactor(dst);
        }

        GLenum BlendOp(DWORD op)
        {
            switch (op)
            {
            case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
            case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
            case D3DBLENDOP_MIN: return GL_MIN;
            case D3DBLENDOP_MAX: return GL_MAX;
            default: return GL_FUNC_ADD;
            }
        }

        // The names cross over: the platform's INCRSAT and DECRSAT clamp, which is GL's plain
        // GL_INCR and GL_DECR, while its INCR and DECR wrap around and need the _WRAP forms. An
        // unknown value keeps the stencil.
        GLenum StencilOp(DWORD op)
        {
            switch (op)
            {
            case D3DSTENCILOP_ZERO: return GL_ZERO;
            case D3DSTENCILOP_REPLACE: return GL_REPLACE;
            case D3DSTENCILOP_INCRSAT: return GL_INCR;
            case D3DSTENCILOP_DECRSAT: return GL_DECR;
            case D3DSTENCILOP_INVERT: return GL_INVERT;
            case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
            case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
            default: return GL_KEEP;
            }
        }
    }

    // Gathers the buffers named by flags into one mask, then clears them rectangle by rectangle,
    // each cut to the viewport and turned upside down for GL, whose rows count from the bottom.
    void GLRenderer::Clear(const State& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                           float z, DWORD stencil)
    {
        // What this sets in GL is set again by the next draw.
        m_appliedState.MarkAll();
        if (!MakeCurrent())
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        GLbitfield mask = 0;
        // glClear obeys the write masks, so each buffer to be cleared has its mask opened first;
        // otherwise a mask left by the last draw would keep old contents in place.
        if (flags & D3DCLEAR_TARGET)
        {
            float c[4];
            ColourOf(color, c);
            glClearColor(c[0], c[1], c[2], c[3]);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & D3DCLEAR_ZBUFFER)
        {
            glClearDepth(z);
            glDepthMask(GL_TRUE);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (flags & D3DCLEAR_STENCIL)
        {
            glClearStencil(GLint(stencil & 0xff));
            glStencilMask(0xff);
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        if (!mask)
            return;
        const LONG H = LONG(m_params.BackBufferHeight);
        const D3DVIEWPORT9& v = state.viewport;
        const D3DRECT whole{LONG(v.X), LONG(v.Y), LONG(v.X + v.Width), LONG(v.Y + v.Height)};
        // glClear ignores the viewport, so the scissor box is what confines it to a rectangle.
        glEnable(GL_SCISSOR_TEST);
        // With no rectangles the loop still runs once, on the whole viewport, and rects is not
        // read.
        for (DWORD i = 0; i < std::max<DWORD>(count, 1); ++i)
        {
            const D3DRECT r = count ? rects[i] : whole;
            const LONG x1 = std::max(r.x1, whole.x1), y1 = std::max(r.y1, whole.y1);
            const LONG x2 = std::min(r.x2, whole.x2), y2 = std::min(r.y2, whole.y2);
            // A rectangle wholly outside the viewport comes out empty or inverted here. Passing it
            // on would give glScissor a negative size, which is an error that leaves the previous
            // box in force for the clear.
            if (x1 >= x2 || y1 >= y2)
                continue;
            // With a back buffer 600 high, a rectangle from (10, 20) to (110, 70) becomes a box at
            // x 10, y 600 - 70 = 530, 100 wide and 50 high.
            glScissor(x1, H - y2, x2 - x1, y2 - y1);
            glClear(mask);
            m_recorder->Cleared(mask);
        }
        glDisable(GL_SCISSOR_TEST);
    }

    // Brings GL to the device's state group by group: the values a group depends on are gathered
    // into in, and the group is applied only when Needs asks for it. A render state newly read by
    // one of the Apply functions must also join that group's list here, or a change to it alone
    // would go unnoticed.
    void GLRenderer::ApplyState(const State& state, const DrawCall& call, bool pretransformed, const Program* program)
    {
        const DWORD* rs = state.renderStates;
        const D3DVIEWPORT9& v = state.viewport;
        const GLint H = GLint(m_params.BackBufferHeight);
        GLGroupInputs in;
        // A program's draw moves the viewport by half a pixel afterwards.
        in.AddWords(reinterpret_cast<const uint32_t*>(&v), sizeof(v) / 4);
        // The viewport is flipped with the back buffer's height, so a new height calls for a new
        // glViewport even when the device's viewport is the same.
        in.Add(uint32_t(H));
        // Changing between a program and the fixed-function pipeline therefore sets the viewport
        // afresh, without the shift the other kind of draw left.
        in.Add(uint32_t(program == nullptr));
        if (m_appliedState.Needs(GLGroup::Target, in))
        {
            glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
            glViewport(GLint(v.X), H - GLint(v.Y + v.Height), GLsizei(v.Width), GLsizei(v.Height));
            glDepthRange(v.MinZ, v.MaxZ);
        }

        in = RenderStateInputs(rs, {D3DRS_ZENABLE, D3DRS_ZFUNC, D3DRS_ZWRITEENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE,
                                    D3DRS_CULLMODE, D3DRS_COLORWRITEENABLE, D3DRS_MULTISAMPLEANTIALIAS,
                                    D3DRS_DEPTHBIAS, D3DRS_SLOPESCALEDEPTHBIAS});
        if (m_appliedState.Needs(GLGroup::Raster, in))
            ApplyRaster(rs);
        in = RenderStateInputs(rs, {D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC, D3DRS_ALPHAREF, D3DRS_ALPHABLENDENABLE,
                                    D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_SEPARATEALPHABLENDENABLE,
                                    D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA, D3DRS_BLENDOP, D3DRS_BLENDOPALPHA,
                                    D3DRS_BLENDFACTOR, D3DRS_DITHERENABLE});
        if (m_appliedState.Needs(GLGroup::Blend, in))
            ApplyBlend(rs);
        in = RenderStateInputs(rs, {D3DRS_STENCILENABLE, D3DRS_STENCILREF, D3DRS_STENCILFUNC, D3DRS_STENCILMASK,
                                    D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS,
                                    D3DRS_TWOSIDEDSTENCILMODE, D3DRS_CCW_STENCILFUNC, D3DRS_CCW_STENCILFAIL,
                                    D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS, D3DRS_STENCILWRITEMASK});
        if (m_appliedState.Needs(GLGroup::Stencil, in))
            ApplyStencil(rs);

        ApplySamplers(state);
        if (program)
        {
            const DWORD units = std::min<DWORD>(D3D9_STAGE_COUNT, m_adapter.caps.MaxSimultaneousTextures);
            in = TextureInputs(state, units);
            // The same textures need different work with and without a pixel stage, so its
            // presence is part of the inputs.
            in.Add(uint32_t(program->pixelStage));
            if (m_appliedState.Needs(GLGroup::ProgramTextures, in))
            {
                // A pixel stage ignores the units' fixed-function switches, which the stages set
                // again; without one, GL textures the fragments by them: they go off.
                for (DWORD i = 0; i < units; ++i)
                {
                    BindTexture(state.textures[i].Get(), GL_TEXTURE0 + i);
                    if (!program->pixelStage)
                    {
                        ActiveUnit(int(i));
                        glDisable(GL_TEXTURE_2D);
                    }
                }
                // The units no longer hold what the fixed-function stages set up, so the next draw
                // without a program must apply them again even if its own inputs are unchanged.
                m_appliedState.Mark(GLGroup::Stages);
            }
            return;
        }
        ApplyFixedFunction(state, call, pretransformed);
    }

    // The values go in without saying which state each belongs to, so a group has to pass the same
    // states in the same order every time for its inputs to be comparable.
    GLGroupInputs GLRenderer::RenderStateInputs(const DWORD* rs, std::initializer_list<D3DRENDERSTATETYPE> states)
    {
        GLGroupInputs in;
        for (D3DRENDERSTATETYPE s : states)
            in.Add(uint32_t(rs[s]));
        return in;
    }

    GLGroupInputs GLRenderer::TextureInputs(const State& state, DWORD units)
    {
        GLGroupInputs in;
        for (DWORD i = 0; i < units; ++i)
        {
            // The address alone does not identify a texture, since a new object can reuse a freed
            // one's; the GL name is added beside it.
            const Texture* t = static_cast<const Texture*>(state.textures[i].Get());
            in.Add(t);
            // A texture changed since its upload is bound again, which uploads it.
            in.Add(uint32_t(t ? t->glName : 0));
            // The counter makes the inputs differ from the last ones for as long as a texture is
            // dirty. With the counter at 7, two dirty textures add 7 and 8, and the next one adds
            // 9; a clean or absent texture adds 0.
            in.Add(uint32_t(t && t->dirty ? m_uploadsWanted++ : 0));
        }
        return in;
    }

    void GLRenderer::ApplyRaster(const DWORD* rs)
    {
        // Both the z-buffer and the w-buffer setting turn the test on. With the test off GL writes
        // no depth either, whatever glDepthMask says.
        if (rs[D3DRS_ZENABLE] != D3DZB_FALSE)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                         : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                                   : GL_FILL);
        glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
        // Front faces are clockwise on screen.
        glFrontFace(GL_CW);
        if (rs[D3DRS_CULLMODE] == D3DCULL_NONE)
            glDisable(GL_CULL_FACE);
        else
        {
            glEnable(GL_CULL_FACE);
            // As clockwise faces are the front ones, culling clockwise drops GL_FRONT; any other
            // culling mode drops GL_BACK.
            glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
        }
        ApplyWritesAndBias(rs);
    }

    void GLRenderer::ApplyBlend(const DWORD* rs)
    {
        if (rs[D3DRS_ALPHATESTENABLE])
            glEnable(GL_ALPHA_TEST);
        else
            glDisable(GL_ALPHA_TEST);
        // Only the low byte of the reference counts, scaled to GL's 0 to 1: 128 becomes about
        // 0.502.
        glAlphaFunc(CompareFunc(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xff) / 255.0f);

        if (rs[D3DRS_ALPHABLENDENABLE])
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        GLenum src, dst, srcAlpha, dstAlpha;
        BlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], src, dst);
        // Unless separate alpha blending is on, alpha follows the colour factors and operation,
        // and the alpha render states have no effect.
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE])
            BlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], srcAlpha, dstAlpha);
        else
            srcAlpha = src, dstAlpha = dst;
        glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
        glBlendEquationSeparate(BlendOp(rs[D3DRS_BLENDOP]),
                                BlendOp(rs[D3DRS_SEPARATEALPHABLENDENABLE] ? rs[D3DRS_BLENDOPALPHA] : rs[D3DRS_BLENDOP]));
        float blendFactor[4];
        ColourOf(rs[D3DRS_BLENDFACTOR], blendFactor);
        glBlendColor(blendFactor[0], blendFactor[1], blendFactor[2], blendFactor[3]);
        if (rs[D3DRS_DITHERENABLE])
            glEnable(GL_DITHER);
        else
            glDisable(GL_DITHER);
    }

    void GLRenderer::ApplyStencil(const DWORD* rs)
    {
        if (rs[D3DRS_STENCILENABLE])
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        const GLint ref = GLint(rs[D3DRS_STENCILREF] & 0xff);
        // GL_FRONT here means clockwise faces, by the winding ApplyRaster sets.
        glStencilFuncSeparate(GL_FRONT, CompareFunc(rs[D3DRS_STENCILFUNC]), ref, rs[D3DRS_STENCILMASK]);
        glStencilOpSeparate(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                            StencilOp(rs[D3DRS_STENCILPASS]));
        // In one-sided mode the back faces get the front's settings, so both windings act alike.
        // The reference and the masks are shared by both faces in either mode.
        const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
        glStencilFuncSeparate(GL_BACK, CompareFunc(rs[twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref,
                              rs[D3DRS_STENCILMASK]);
        glStencilOpSeparate(GL_BACK, StencilOp(rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                            StencilOp(rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                            StencilOp(rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    }

    void GLRenderer::ApplyWritesAndBias(const DWORD* rs)
    {
        // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha: a value of 7 writes colour and
        // leaves alpha alone.
        const DWORD write = rs[D3DRS_COLORWRITEENABLE];
        glColorMask(write & 1 ? GL_TRUE : GL_FALSE, write & 2 ? GL_TRUE : GL_FALSE, write & 4 ? GL_TRUE : GL_FALSE,
                    write & 8 ? GL_TRUE : GL_FALSE);
        if (rs[D3DRS_MULTISAMPLEANTIALIAS])
            glEnable(GL_MULTISAMPLE);
        else
            glDisable(GL_MULTISAMPLE);
        // These render states carry the bits of a float, not a whole number: 0x3F800000 means 1.0.
        // A numeric cast would give a huge bias.
        const float bias = AsFloat(rs[D3DRS_DEPTHBIAS]), slope = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
        if (bias != 0.0f || slope != 0.0f)
        {
            glEnable(GL_POLYGON_OFFSET_FILL);
            // The device's bias is in depth units of 0 to 1, while GL counts in smallest depth
            // steps, so it is scaled by 2^24 - 1, the steps of a 24-bit buffer: 0.0001 becomes
            // about 1678 steps. The slope factor passes unchanged, and GL takes it first.
            glPolygonOffset(slope, bias * 16777215.0f);
        }
        else
            glDisable(GL_POLYGON_OFFSET_FILL);
        // Leaves draws unclipped by any scissor box set earlier, such as the ones Clear uses.
        glDisable(GL_SCISSOR_TEST);
    }
}
