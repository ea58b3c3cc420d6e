// The OpenGL backend: fixed-function texture stages, lights and material.
#include "GLRenderer.h"

#include <algorithm>

namespace d3d9
{
    namespace
    {
        // The fixed-function combiner of one stage for colour or alpha.
        void Combine(bool alpha, DWORD op, DWORD arg1, DWORD arg2, DWORD arg0)
        {
            const GLenum mode = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
            const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
            const GLenum sources[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB),
                                       GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                                       GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
            const GLenum operands[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                                        GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                                        GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
            auto arg = [&](int slot, DWORD a) {
                GLenum source = GL_PREVIOUS;
                switch (a & D3DTA_SELECTMASK)
                {
                case D3DTA_DIFFUSE: case D3DTA_SPECULAR: source = GL_PRIMARY_COLOR; break;
                case D3DTA_TEXTURE: source = GL_TEXTURE; break;
                case D3DTA_TFACTOR: case D3DTA_CONSTANT: source = GL_CONSTANT; break;
                default: source = GL_PREVIOUS; break;
                }
                const bool complement = a & D3DTA_COMPLEMENT;
                GLenum operand;
                if (alpha || (a & D3DTA_ALPHAREPLICATE))
                    operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
                else
                    operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
                glTexEnvi(GL_TEXTURE_ENV, sources[slot], GLint(source));
                glTexEnvi(GL_TEXTURE_ENV, operands[slot], GLint(operand));
            };
            auto selector = [&](GLenum source) {
                glTexEnvi(GL_TEXTURE_ENV, sources[2], GLint(source));
                glTexEnvi(GL_TEXTURE_ENV, operands[2], GL_SRC_ALPHA);
            };
            GLint function = GL_MODULATE;
            float factor = 1.0f;
            arg(0, arg1);
            arg(1, arg2);
            switch (op)
            {
            case D3DTOP_SELECTARG1: function = GL_REPLACE; break;
            case D3DTOP_SELECTARG2: function = GL_REPLACE; arg(0, arg2); break;
            case D3DTOP_MODULATE2X: factor = 2.0f; break;
            case D3DTOP_MODULATE4X: factor = 4.0f; break;
            case D3DTOP_ADD: function = GL_ADD; break;
            case D3DTOP_ADDSIGNED: function = GL_ADD_SIGNED; break;
            case D3DTOP_ADDSIGNED2X: function = GL_ADD_SIGNED; factor = 2.0f; break;
            case D3DTOP_SUBTRACT: function = GL_SUBTRACT; break;
            case D3DTOP_BLENDDIFFUSEALPHA: function = GL_INTERPOLATE; selector(GL_PRIMARY_COLOR); break;
            case D3DTOP_BLENDTEXTUREALPHA: function = GL_INTERPOLATE; selector(GL_TEXTURE); break;
            case D3DTOP_BLENDFACTORALPHA: function = GL_INTERPOLATE; selector(GL_CONSTANT); break;
            case D3DTOP_BLENDCURRENTALPHA: function = GL_INTERPOLATE; selector(GL_PREVIOUS); break;
            case D3DTOP_LERP:
                function = GL_INTERPOLATE;
                arg(2, arg0);
                break;
            case D3DTOP_DOTPRODUCT3:
                function = alpha ? GL_REPLACE : GL_DOT3_RGBA;
                if (alpha)
                    arg(0, D3DTA_CURRENT);
                break;
            case D3DTOP_DISABLE:
                // An alpha operation switched off passes the alpha on.
                function = GL_REPLACE;
                arg(0, D3DTA_CURRENT);
                break;
            default: break;
            }
            glTexEnvi(GL_TEXTURE_ENV, mode, function);
            glTexEnvf(GL_TEXTURE_ENV, scale, factor);
        }
    }

    void GLRenderer::ApplyStages(const State& state)
    {
        const DWORD units = m_adapter.caps.MaxSimultaneousTextures;
        bool active = true;
        const bool sprites = state.renderStates[D3DRS_POINTSPRITEENABLE] != 0;
        float factor[4];
        ColourOf(state.renderStates[D3DRS_TEXTUREFACTOR], factor);
        for (DWORD i = 0; i < D3D9_STAGE_COUNT; ++i)
        {
            const DWORD* t = state.stageStates[i];
            if (i >= units)
                break;
            glActiveTexture(GL_TEXTURE0 + i);
            if (!active || t[D3DTSS_COLOROP] == D3DTOP_DISABLE)
            {
                active = false;
                glDisable(GL_TEXTURE_2D);
                continue;
            }
            BindTexture(state.textures[i].Get(), GL_TEXTURE0 + i);
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            Combine(false, t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], t[D3DTSS_COLORARG0]);
            Combine(true, t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], t[D3DTSS_ALPHAARG0]);
            glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, sprites ? GL_TRUE : GL_FALSE);
        }
        glActiveTexture(GL_TEXTURE0);
    }

    void GLRenderer::ApplyLights(const State& state)
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&state.view._11);
        GLint slot = 0;
        const GLint maxLights = GLint(m_adapter.caps.MaxActiveLights);
        for (const auto& entry : state.lights)
        {
            if (!entry.second.enabled || slot >= maxLights)
                continue;
            const D3DLIGHT9& l = entry.second.light;
            const GLenum light = GLenum(GL_LIGHT0 + slot++);
            glEnable(light);
            glLightfv(light, GL_DIFFUSE, &l.Diffuse.r);
            glLightfv(light, GL_SPECULAR, &l.Specular.r);
            glLightfv(light, GL_AMBIENT, &l.Ambient.r);
            if (l.Type == D3DLIGHT_DIRECTIONAL)
            {
                const float direction[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
                glLightfv(light, GL_POSITION, direction);
                glLightf(light, GL_SPOT_CUTOFF, 180.0f);
                glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
                continue;
            }
            const float position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
            glLightfv(light, GL_POSITION, position);
            glLightf(light, GL_CONSTANT_ATTENUATION, l.Attenuation0);
            glLightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
            glLightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
            if (l.Type == D3DLIGHT_SPOT)
            {
                glLightfv(light, GL_SPOT_DIRECTION, &l.Direction.x);
                glLightf(light, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.29578f, 0.0f, 90.0f));
                glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
            }
            else
                glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        }
        for (; slot < maxLights; ++slot)
            glDisable(GLenum(GL_LIGHT0 + slot));
    }
}
