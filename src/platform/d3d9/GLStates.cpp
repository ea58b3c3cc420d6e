// The OpenGL backend: render states applied before a draw, and clearing.
#include "GLRenderer.h"

#include <algorithm>
#include <cstring>

namespace d3d9
{
    namespace
    {
        void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out)
        {
            D3DMATRIX r;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                                a.m[i][3] * b.m[3][j];
            out = r;
        }

        D3DMATRIX Identity()
        {
            D3DMATRIX m;
            std::memset(&m, 0, sizeof m);
            m._11 = m._22 = m._33 = m._44 = 1.0f;
            return m;
        }

        GLenum CompareFunc(DWORD f)
        {
            static const GLenum kFuncs[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
            return f <= 8 ? kFuncs[f] : GL_ALWAYS;
        }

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

    void GLRenderer::Clear(const State& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                           float z, DWORD stencil)
    {
        // What this sets in GL is set again by the next draw.
        m_appliedState.MarkAll();
        if (!MakeCurrent())
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        GLbitfield mask = 0;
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
        glEnable(GL_SCISSOR_TEST);
        for (DWORD i = 0; i < std::max<DWORD>(count, 1); ++i)
        {
            const D3DRECT r = count ? rects[i] : whole;
            const LONG x1 = std::max(r.x1, whole.x1), y1 = std::max(r.y1, whole.y1);
            const LONG x2 = std::min(r.x2, whole.x2), y2 = std::min(r.y2, whole.y2);
            if (x1 >= x2 || y1 >= y2)
                continue;
            glScissor(x1, H - y2, x2 - x1, y2 - y1);
            glClear(mask);
        }
        glDisable(GL_SCISSOR_TEST);
    }

    void GLRenderer::ApplyState(const State& state, const DrawCall& call, bool pretransformed, bool fixedFunction)
    {
        const DWORD* rs = state.renderStates;
        const D3DVIEWPORT9& v = state.viewport;
        const GLint H = GLint(m_params.BackBufferHeight);
        GLGroupInputs in;
        // A program's draw moves the viewport by half a pixel afterwards.
        in.AddWords(reinterpret_cast<const uint32_t*>(&v), sizeof(v) / 4);
        in.Add(uint32_t(H));
        in.Add(uint32_t(fixedFunction));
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
        if (!fixedFunction)
        {
            const DWORD units = std::min<DWORD>(D3D9_STAGE_COUNT, m_adapter.caps.MaxSimultaneousTextures);
            in = TextureInputs(state, units);
            if (m_appliedState.Needs(GLGroup::ProgramTextures, in))
            {
                for (DWORD i = 0; i < units; ++i)
                {
                    BindTexture(state.textures[i].Get(), GL_TEXTURE0 + i);
                    glDisable(GL_TEXTURE_2D);
                }
                glActiveTexture(GL_TEXTURE0);
                m_appliedState.Mark(GLGroup::Stages);
            }
            return;
        }
        ApplyFixedFunction(state, call, pretransformed);
    }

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
            const Texture* t = static_cast<const Texture*>(state.textures[i].Get());
            in.Add(t);
            // A texture changed since its upload is bound again, which uploads it.
            in.Add(uint32_t(t ? t->glName : 0));
            in.Add(uint32_t(t && t->dirty ? m_uploadsWanted++ : 0));
        }
        return in;
    }

    void GLRenderer::ApplyRaster(const DWORD* rs)
    {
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
        glAlphaFunc(CompareFunc(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xff) / 255.0f);

        if (rs[D3DRS_ALPHABLENDENABLE])
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        GLenum src, dst, srcAlpha, dstAlpha;
        BlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], src, dst);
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
        glStencilFuncSeparate(GL_FRONT, CompareFunc(rs[D3DRS_STENCILFUNC]), ref, rs[D3DRS_STENCILMASK]);
        glStencilOpSeparate(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                            StencilOp(rs[D3DRS_STENCILPASS]));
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
        const DWORD write = rs[D3DRS_COLORWRITEENABLE];
        glColorMask(write & 1 ? GL_TRUE : GL_FALSE, write & 2 ? GL_TRUE : GL_FALSE, write & 4 ? GL_TRUE : GL_FALSE,
                    write & 8 ? GL_TRUE : GL_FALSE);
        if (rs[D3DRS_MULTISAMPLEANTIALIAS])
            glEnable(GL_MULTISAMPLE);
        else
            glDisable(GL_MULTISAMPLE);
        const float bias = AsFloat(rs[D3DRS_DEPTHBIAS]), slope = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
        if (bias != 0.0f || slope != 0.0f)
        {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(slope, bias * 16777215.0f);
        }
        else
            glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_SCISSOR_TEST);
    }

    void GLRenderer::ApplyFixedFunction(const State& state, const DrawCall& call, bool pretransformed)
    {
        const DWORD* rs = state.renderStates;
        const D3DVIEWPORT9& v = state.viewport;
        bool hasColour = false, hasSpecular = false, hasNormal = false;
        for (const D3DVERTEXELEMENT9& e : *call.elements)
        {
            hasColour |= e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 0;
            hasSpecular |= e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 1;
            hasNormal |= e.Usage == D3DDECLUSAGE_NORMAL && e.UsageIndex == 0;
        }
        const bool lighting = rs[D3DRS_LIGHTING] && !pretransformed;

        // Lights are placed through the view matrix, which leaves the model-view matrix to set again.
        GLGroupInputs in;
        in.Add(uint32_t(lighting));
        if (lighting)
        {
            in.AddFloats(&state.view._11, 16);
            for (const auto& entry : state.lights)
                if (entry.second.enabled)
                {
                    in.Add(uint32_t(entry.first));
                    in.AddWords(reinterpret_cast<const uint32_t*>(&entry.second.light), sizeof(D3DLIGHT9) / 4);
                }
            in.AddWords(reinterpret_cast<const uint32_t*>(&state.material), sizeof(D3DMATERIAL9) / 4);
            for (D3DRENDERSTATETYPE s : {D3DRS_SPECULARENABLE, D3DRS_AMBIENT, D3DRS_LOCALVIEWER, D3DRS_NORMALIZENORMALS,
                                         D3DRS_COLORVERTEX, D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE})
                in.Add(uint32_t(rs[s]));
            in.Add(uint32_t(hasColour));
        }
        else
            in.Add(uint32_t(rs[D3DRS_SPECULARENABLE] && hasSpecular));
        const bool lightsApplied = m_appliedState.Needs(GLGroup::LightsAndMaterial, in);
        if (lightsApplied)
            ApplyLighting(state, lighting, hasColour, hasSpecular);

        in = GLGroupInputs();
        in.Add(uint32_t(pretransformed));
        in.Add(uint32_t(HasClipControl()));
        in.AddWords(reinterpret_cast<const uint32_t*>(&v), sizeof(v) / 4);
        if (!pretransformed)
        {
            in.AddFloats(&state.projection._11, 16);
            in.AddFloats(&state.world._11, 16);
            in.AddFloats(&state.view._11, 16);
        }
        if (m_appliedState.Needs(GLGroup::Transforms, in) || lightsApplied)
            ApplyTransforms(state, pretransformed);

        // The current colour and normal stand in for what the vertices lack; after a draw from
        // arrays they are undefined, so they are set at every draw.
        if (!hasColour)
            glColor4f(1, 1, 1, 1);
        if (!hasNormal)
            glNormal3f(0, 0, 0);
        glSecondaryColor3f(0, 0, 0);

        in = RenderStateInputs(rs, {D3DRS_FOGENABLE, D3DRS_FOGTABLEMODE, D3DRS_FOGVERTEXMODE, D3DRS_FOGSTART,
                                    D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_FOGCOLOR});
        in.Add(uint32_t(pretransformed));
        if (m_appliedState.Needs(GLGroup::Fog, in))
            ApplyFog(rs, pretransformed);

        in = RenderStateInputs(rs, {D3DRS_POINTSIZE, D3DRS_POINTSIZE_MIN, D3DRS_POINTSIZE_MAX, D3DRS_POINTSCALEENABLE,
                                    D3DRS_POINTSCALE_A, D3DRS_POINTSCALE_B, D3DRS_POINTSCALE_C,
                                    D3DRS_POINTSPRITEENABLE});
        in.Add(uint32_t(pretransformed));
        in.Add(v.Height);
        if (m_appliedState.Needs(GLGroup::Points, in))
            ApplyPoints(rs, pretransformed, v);

        const DWORD units = std::min<DWORD>(D3D9_STAGE_COUNT, m_adapter.caps.MaxSimultaneousTextures);
        in = TextureInputs(state, units);
        for (DWORD i = 0; i < units; ++i)
            in.AddWords(reinterpret_cast<const uint32_t*>(state.stageStates[i]), D3D9_STAGESTATE_COUNT);
        in.Add(uint32_t(rs[D3DRS_TEXTUREFACTOR]));
        in.Add(uint32_t(rs[D3DRS_POINTSPRITEENABLE]));
        if (m_appliedState.Needs(GLGroup::Stages, in))
        {
            ApplyStages(state);
            m_appliedState.Mark(GLGroup::ProgramTextures);
        }
    }

    void GLRenderer::ApplyTransforms(const State& state, bool pretransformed)
    {
        const D3DVIEWPORT9& v = state.viewport;
        const bool clipControl = HasClipControl();
        glMatrixMode(GL_PROJECTION);
        if (pretransformed)
        {
            // Screen pixels to clip space, pixel centres on whole coordinates.
            D3DMATRIX m = Identity();
            const float vw = float(v.Width), vh = float(v.Height);
            m._11 = 2.0f / vw;
            m._41 = 2.0f * (0.5f - float(v.X)) / vw - 1.0f;
            m._22 = -2.0f / vh;
            m._42 = 1.0f - 2.0f * (0.5f - kTieShift - float(v.Y)) / vh;
            const float depth = v.MaxZ - v.MinZ;
            m._33 = depth > 0 ? 1.0f / depth : 0.0f;
            m._43 = depth > 0 ? -v.MinZ / depth : 0.0f;
            if (!clipControl)
                m._33 *= 2.0f, m._43 = m._43 * 2.0f - 1.0f;
            glLoadMatrixf(&m._11);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
        }
        else
        {
            D3DMATRIX offset = Identity();
            offset._41 = 1.0f / float(v.Width);
            offset._42 = (2.0f * kTieShift - 1.0f) / float(v.Height);
            if (!clipControl)
                offset._33 = 2.0f, offset._43 = -1.0f;
            D3DMATRIX projection;
            Multiply(state.projection, offset, projection);
            glLoadMatrixf(&projection._11);
        }

        if (!pretransformed)
        {
            D3DMATRIX worldView;
            Multiply(state.world, state.view, worldView);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(&worldView._11);
        }
    }

    void GLRenderer::ApplyLighting(const State& state, bool lighting, bool hasColour, bool hasSpecular)
    {
        const DWORD* rs = state.renderStates;
        if (lighting)
        {
            glEnable(GL_LIGHTING);
            ApplyLights(state);
            const D3DMATERIAL9& m = state.material;
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
            const float none[4] = {0, 0, 0, 0};
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, rs[D3DRS_SPECULARENABLE] ? &m.Specular.r : none);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
            float ambient[4];
            ColourOf(rs[D3DRS_AMBIENT], ambient);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? 1 : 0);
            if (rs[D3DRS_NORMALIZENORMALS])
                glEnable(GL_NORMALIZE);
            else
                glDisable(GL_NORMALIZE);
            const bool diffuseFromVertex = rs[D3DRS_COLORVERTEX] && hasColour &&
                                           rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
            const bool ambientFromVertex = rs[D3DRS_COLORVERTEX] && hasColour &&
                                           rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
            if (diffuseFromVertex || ambientFromVertex)
            {
                glColorMaterial(GL_FRONT_AND_BACK, diffuseFromVertex && ambientFromVertex ? GL_AMBIENT_AND_DIFFUSE
                                                   : diffuseFromVertex                    ? GL_DIFFUSE
                                                                                          : GL_AMBIENT);
                glEnable(GL_COLOR_MATERIAL);
            }
            else
                glDisable(GL_COLOR_MATERIAL);
            glDisable(GL_COLOR_SUM);
        }
        else
        {
            glDisable(GL_LIGHTING);
            glDisable(GL_COLOR_MATERIAL);
            if (rs[D3DRS_SPECULARENABLE] && hasSpecular)
                glEnable(GL_COLOR_SUM);
            else
                glDisable(GL_COLOR_SUM);
        }
    }

    void GLRenderer::ApplyFog(const DWORD* rs, bool pretransformed)
    {
        const DWORD fogMode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
        if (rs[D3DRS_FOGENABLE] && !pretransformed && fogMode != D3DFOG_NONE)
        {
            glEnable(GL_FOG);
            glFogi(GL_FOG_MODE, fogMode == D3DFOG_EXP ? GL_EXP : fogMode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
            glFogf(GL_FOG_START, AsFloat(rs[D3DRS_FOGSTART]));
            glFogf(GL_FOG_END, AsFloat(rs[D3DRS_FOGEND]));
            glFogf(GL_FOG_DENSITY, AsFloat(rs[D3DRS_FOGDENSITY]));
            float fog[4];
            ColourOf(rs[D3DRS_FOGCOLOR], fog);
            glFogfv(GL_FOG_COLOR, fog);
        }
        else
            glDisable(GL_FOG);
    }

    void GLRenderer::ApplyPoints(const DWORD* rs, bool pretransformed, const D3DVIEWPORT9& v)
    {
        // Points: D3D's size is in pixels, scaled by the viewport height when distance-scaled.
        const float size = AsFloat(rs[D3DRS_POINTSIZE]);
        const float minSize = AsFloat(rs[D3DRS_POINTSIZE_MIN]);
        const float maxSize = std::min(AsFloat(rs[D3DRS_POINTSIZE_MAX]), m_adapter.caps.MaxPointSize);
        glPointParameterf(GL_POINT_SIZE_MIN, std::max(0.0f, minSize));
        glPointParameterf(GL_POINT_SIZE_MAX, std::max(minSize, maxSize));
        if (rs[D3DRS_POINTSCALEENABLE] && !pretransformed)
        {
            // size x height x sqrt(1 / (A + B d + C d²)), with the height moved into the
            // attenuation: a point size of thousands of pixels before attenuation makes Mesa's
            // sprite texture coordinates pick the smallest mipmap, a flat square.
            const float h2 = float(v.Height) * float(v.Height);
            const float attenuation[3] = {AsFloat(rs[D3DRS_POINTSCALE_A]) / h2, AsFloat(rs[D3DRS_POINTSCALE_B]) / h2,
                                          AsFloat(rs[D3DRS_POINTSCALE_C]) / h2};
            glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
            glPointSize(std::max(1e-3f, size));
        }
        else
        {
            const float attenuation[3] = {1, 0, 0};
            glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
            glPointSize(std::clamp(size, std::max(1e-3f, minSize), std::max(minSize, maxSize)));
        }
        if (rs[D3DRS_POINTSPRITEENABLE])
            glEnable(GL_POINT_SPRITE);
        else
            glDisable(GL_POINT_SPRITE);
    }
}
