// The OpenGL backend: the fixed-function pipeline: texture stages, transforms, lights and material,
// fog and points.
#include "GLRenderer.h"

#include <algorithm>
#include <cstring>

namespace d3d9
{
    namespace
    {
        // Matrices follow D3D's row-vector order, so the product applies a first and b second. The
        // sum is built in a local, which lets out be the same matrix as a or b.
        void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out)
        {
            D3DMATRIX r;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                                a.m[i][3] * b.m[3][j];
            out = r;
        }

        // Callers start from this and overwrite just the entries they need, relying on the rest
        // being zero off the diagonal and one on it.
        D3DMATRIX Identity()
        {
            D3DMATRIX m;
            std::memset(&m, 0, sizeof m);
            m._11 = m._22 = m._33 = m._44 = 1.0f;
            return m;
        }

        // The fixed-function combiner of one stage for colour or alpha.
        void Combine(bool alpha, DWORD op, DWORD arg1, DWORD arg2, DWORD arg0)
        {
            // Colour and alpha are separate combiners with parallel enums. The flag picks one set
            // here, and the rest of the function is shared by both.
            const GLenum mode = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
            const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
            const GLenum sources[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB),
                                       GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                                       GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
            const GLenum operands[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                                        GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                                        GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
            // Turns one D3D argument into a GL source (which value) and operand (how it is read),
            // and writes both to the given slot of the active unit.
            auto arg = [&](int slot, DWORD a) {
                GLenum source = GL_PREVIOUS;
                // The mask strips the complement and alpha-replicate bits, which are handled below
                // through the operand.
                switch (a & D3DTA_SELECTMASK)
                {
                case D3DTA_DIFFUSE: case D3DTA_SPECULAR: source = GL_PRIMARY_COLOR; break;
                case D3DTA_TEXTURE: source = GL_TEXTURE; break;
                // Both read the unit's environment colour, which ApplyStages loads with the
                // texture factor.
                case D3DTA_TFACTOR: case D3DTA_CONSTANT: source = GL_CONSTANT; break;
                // D3DTA_CURRENT ends up here. On unit 0 GL_PREVIOUS means the primary colour,
                // which agrees with D3D, where the current value of stage 0 is the diffuse colour.
                default: source = GL_PREVIOUS; break;
                }
                const bool complement = a & D3DTA_COMPLEMENT;
                GLenum operand;
                // The alpha combiner accepts alpha operands only; a colour operand there is a GL
                // error. For the colour combiner, alpha replicate spreads the alpha over all three
                // channels.
                if (alpha || (a & D3DTA_ALPHAREPLICATE))
                    operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
                else
                    operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
                glTexEnvi(GL_TEXTURE_ENV, sources[slot], GLint(source));
                glTexEnvi(GL_TEXTURE_ENV, operands[slot], GLint(operand));
            };
            // Fills slot 2, the weight of GL_INTERPOLATE: slot0 * w + slot1 * (1 - w). With arg1 =
            // 0.8, arg2 = 0.2 and a weight of 0.25 the result is 0.2 + 0.15 = 0.35, the same as
            // D3D's blend operations.
            auto selector = [&](GLenum source) {
                glTexEnvi(GL_TEXTURE_ENV, sources[2], GLint(source));
                glTexEnvi(GL_TEXTURE_ENV, operands[2], GL_SRC_ALPHA);
            };
            // These defaults are D3DTOP_MODULATE itself, which has no case below and falls to the
            // default branch.
            GLint function = GL_MODULATE;
            float factor = 1.0f;
            // Both arguments are loaded before the switch, so a case has to touch a slot only when
            // its operation wants something else there.
            arg(0, arg1);
            arg(1, arg2);
            switch (op)
            {
            case D3DTOP_SELECTARG1: function = GL_REPLACE; break;
            // GL_REPLACE looks at slot 0 alone, so the second argument is moved there over the
            // first.
            case D3DTOP_SELECTARG2: function = GL_REPLACE; arg(0, arg2); break;
            case D3DTOP_MODULATE2X: factor = 2.0f; break;
            case D3DTOP_MODULATE4X: factor = 4.0f; break;
            case D3DTOP_ADD: function = GL_ADD; break;
            case D3DTOP_ADDSIGNED: function = GL_ADD_SIGNED; break;
            // GL_ADD_SIGNED gives a + b - 0.5 and the scale doubles it: 0.6 and 0.4 give 0.5, then
            // 1.0.
            case D3DTOP_ADDSIGNED2X: function = GL_ADD_SIGNED; factor = 2.0f; break;
            case D3DTOP_SUBTRACT: function = GL_SUBTRACT; break;
            case D3DTOP_BLENDDIFFUSEALPHA: function = GL_INTERPOLATE; selector(GL_PRIMARY_COLOR); break;
            case D3DTOP_BLENDTEXTUREALPHA: function = GL_INTERPOLATE; selector(GL_TEXTURE); break;
            case D3DTOP_BLENDFACTORALPHA: function = GL_INTERPOLATE; selector(GL_CONSTANT); break;
            case D3DTOP_BLENDCURRENTALPHA: function = GL_INTERPOLATE; selector(GL_PREVIOUS); break;
            // The weight is itself an argument here, so it goes through arg and keeps its own
            // source, complement and per-channel colour, unlike the alpha weights of the blend
            // cases.
            case D3DTOP_LERP:
                function = GL_INTERPOLATE;
                arg(2, arg0);
                break;
            case D3DTOP_DOTPRODUCT3:
                // GL_DOT3_RGBA writes the dot product to alpha as well and overrides the alpha
                // combiner. An alpha operation of this kind therefore just passes the current
                // alpha through.
                function = alpha ? GL_REPLACE : GL_DOT3_RGBA;
                if (alpha)
                    arg(0, D3DTA_CURRENT);
                break;
            case D3DTOP_DISABLE:
                // An alpha operation switched off passes the alpha on.
                function = GL_REPLACE;
                // Only the alpha call gets here with this operation, because ApplyStages ends the
                // chain before combining a stage whose colour operation is disabled.
                arg(0, D3DTA_CURRENT);
                break;
            default: break;
            }
            glTexEnvi(GL_TEXTURE_ENV, mode, function);
            // The scale stays with the texture unit, so it is written even when it is 1; otherwise
            // a 2x or 4x from an earlier setup would remain.
            glTexEnvf(GL_TEXTURE_ENV, scale, factor);
        }
    }

    // Sets up one texture unit per D3D stage. The combiner, the texture enable and the environment
    // colour all belong to the active unit, so ActiveUnit has to come before any of them in the
    // loop.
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
            // Units past the adapter's limit do not exist, so they are neither set nor switched
            // off.
            if (i >= units)
                break;
            ActiveUnit(int(i));
            // The first disabled stage ends the chain, and later ones are turned off whatever they
            // ask for. With modulate, disable, modulate in stages 0 to 2, only unit 0 keeps
            // texturing.
            if (!active || t[D3DTSS_COLOROP] == D3DTOP_DISABLE)
            {
                active = false;
                glDisable(GL_TEXTURE_2D);
                continue;
            }
            BindTexture(state.textures[i].Get(), GL_TEXTURE0 + i);
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            // The environment colour is stored per unit, so the one D3D texture factor is copied
            // into each unit in use.
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            Combine(false, t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], t[D3DTSS_COLORARG0]);
            Combine(true, t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], t[D3DTSS_ALPHAARG0]);
            // This is a per-unit choice to take the sprite's own coordinates. It has an effect
            // only while GL_POINT_SPRITE is enabled, which ApplyPoints decides.
            glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, sprites ? GL_TRUE : GL_FALSE);
        }
    }

    // Packs the enabled D3D lights into consecutive GL lights and switches off the remaining ones.
    // It leaves the view matrix in the model-view slot, so the caller must load the transforms
    // afterwards.
    void GLRenderer::ApplyLights(const State& state)
    {
        glMatrixMode(GL_MODELVIEW);
        // GL transforms light positions and directions by the model-view matrix current at the
        // time of the call. D3D lights are in world space, so the view matrix alone must be loaded
        // first. D3D's row-vector layout in memory equals GL's column-vector layout, so no
        // transpose is needed.
        glLoadMatrixf(&state.view._11);
        GLint slot = 0;
        const GLint maxLights = GLint(m_adapter.caps.MaxActiveLights);
        for (const auto& entry : state.lights)
        {
            // Disabled lights use up no slot: with D3D lights 2 and 5 enabled, they become
            // GL_LIGHT0 and GL_LIGHT1. Once the adapter's limit is reached, further lights are
            // dropped in container order.
            if (!entry.second.enabled || slot >= maxLights)
                continue;
            const D3DLIGHT9& l = entry.second.light;
            const GLenum light = GLenum(GL_LIGHT0 + slot++);
            glEnable(light);
            // Passing the address of r relies on the four colour components lying next to each
            // other as floats.
            glLightfv(light, GL_DIFFUSE, &l.Diffuse.r);
            glLightfv(light, GL_SPECULAR, &l.Specular.r);
            glLightfv(light, GL_AMBIENT, &l.Ambient.r);
            if (l.Type == D3DLIGHT_DIRECTIONAL)
            {
                // D3D gives the direction the light travels, GL wants the direction towards the
                // light, hence the signs: (0, -1, 0) becomes (0, 1, 0, 0). The zero w marks it as
                // infinitely far away.
                const float direction[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
                glLightfv(light, GL_POSITION, direction);
                // GL lights keep their parameters between calls. This slot may last have held a
                // spot or an attenuated point light, so the cone and falloff are put back to
                // neutral.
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
                // GL's spot direction points away from the light just as D3D's does, so it is
                // passed without a sign change.
                glLightfv(light, GL_SPOT_DIRECTION, &l.Direction.x);
                // Phi is the full cone in radians, GL's cutoff the half angle in degrees: 1.5708 *
                // 0.5 * 57.29578 is about 45. Apart from the special value 180, GL accepts only 0
                // to 90.
                glLightf(light, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.29578f, 0.0f, 90.0f));
                glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
            }
            else
                glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        }
        // Slots filled by an earlier, longer list of lights would otherwise keep shining. With two
        // lights used and a limit of eight, lights 2 to 7 are disabled.
        for (; slot < maxLights; ++slot)
            glDisable(GLenum(GL_LIGHT0 + slot));
    }

    // Brings GL's fixed-function state in line with the D3D state for one draw. For each group the
    // values it depends on are gathered into in, and the group is applied again when Needs reports
    // so. Anything an Apply function newly reads must also be added to its inputs here, or a
    // change to it can go unnoticed.
    void GLRenderer::ApplyFixedFunction(const State& state, const DrawCall& call, bool pretransformed)
    {
        const DWORD* rs = state.renderStates;
        const D3DVIEWPORT9& v = state.viewport;
        bool hasColour = false, hasSpecular = false, hasNormal = false;
        for (const D3DVERTEXELEMENT9& e : *call.elements)
        {
            // What the vertices supply is taken from the declaration: colour index 0 is diffuse,
            // index 1 specular.
            hasColour |= e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 0;
            hasSpecular |= e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 1;
            hasNormal |= e.Usage == D3DDECLUSAGE_NORMAL && e.UsageIndex == 0;
        }
        // Pretransformed vertices have no world position or lighting normal to work from, so their
        // colours are used as they come.
        const bool lighting = rs[D3DRS_LIGHTING] && !pretransformed;

        // Lights are placed through the view matrix, which leaves the model-view matrix to set again.
        GLGroupInputs in;
        in.Add(uint32_t(lighting));
        if (lighting)
        {
            in.AddFloats(&state.view._11, 16);
            // Changes to a disabled light are left out, so they do not cause the lights to be set
            // again. The index goes in with the contents.
            for (const auto& entry : state.lights)
                if (entry.second.enabled)
                {
                    in.Add(uint32_t(entry.first));
                    // Structures are compared as raw 32-bit words, which needs their size to be a
                    // multiple of four.
                    in.AddWords(reinterpret_cast<const uint32_t*>(&entry.second.light), sizeof(D3DLIGHT9) / 4);
                }
            in.AddWords(reinterpret_cast<const uint32_t*>(&state.material), sizeof(D3DMATERIAL9) / 4);
            for (D3DRENDERSTATETYPE s : {D3DRS_SPECULARENABLE, D3DRS_AMBIENT, D3DRS_LOCALVIEWER, D3DRS_NORMALIZENORMALS,
                                         D3DRS_COLORVERTEX, D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE})
                in.Add(uint32_t(rs[s]));
            // The presence of a colour array decides whether the material can follow the vertex
            // colour, so it counts as an input.
            in.Add(uint32_t(hasColour));
        }
        else
            in.Add(uint32_t(rs[D3DRS_SPECULARENABLE] && hasSpecular));
        const bool lightsApplied = m_appliedState.Needs(GLGroup::LightsAndMaterial, in);
        if (lightsApplied)
            ApplyLighting(state, lighting, hasColour, hasSpecular);

        in.Clear();
        in.Add(uint32_t(pretransformed));
        // The depth part of the projection depends on this flag, in both the pretransformed and
        // the ordinary case.
        in.Add(uint32_t(m_clipControl));
        in.AddWords(reinterpret_cast<const uint32_t*>(&v), sizeof(v) / 4);
        // ApplyTransforms does not read these matrices for pretransformed vertices, so changes to
        // them are ignored in that case.
        if (!pretransformed)
        {
            in.AddFloats(&state.projection._11, 16);
            in.AddFloats(&state.world._11, 16);
            in.AddFloats(&state.view._11, 16);
        }
        // Needs stands on the left of the or, so it sees the new inputs even when the lights alone
        // force the transforms to be loaded.
        if (m_appliedState.Needs(GLGroup::Transforms, in) || lightsApplied)
            ApplyTransforms(state, pretransformed);

        // The current colour and normal stand in for what the vertices lack; after a draw from
        // arrays they are undefined, so they are set at every draw.
        if (!hasColour)
            glColor4f(1, 1, 1, 1);
        // With a zero normal the product of normal and light direction is zero, so the lights'
        // diffuse term adds nothing.
        if (!hasNormal)
            glNormal3f(0, 0, 0);
        // Black adds nothing in the colour sum; a specular array, where there is one, takes its
        // place per vertex.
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
        // The viewport height takes part in the distance scaling of points, so a resize must reach
        // ApplyPoints.
        in.Add(v.Height);
        if (m_appliedState.Needs(GLGroup::Points, in))
            ApplyPoints(rs, pretransformed, v);

        const DWORD units = std::min<DWORD>(D3D9_STAGE_COUNT, m_adapter.caps.MaxSimultaneousTextures);
        in = TextureInputs(state, units);
        // The whole block of stage states is compared, a little more than Combine reads, so a
        // change to another stage state can also trigger ApplyStages.
        for (DWORD i = 0; i < units; ++i)
            in.AddWords(reinterpret_cast<const uint32_t*>(state.stageStates[i]), D3D9_STAGESTATE_COUNT);
        in.Add(uint32_t(rs[D3DRS_TEXTUREFACTOR]));
        in.Add(uint32_t(rs[D3DRS_POINTSPRITEENABLE]));
        if (m_appliedState.Needs(GLGroup::Stages, in))
        {
            ApplyStages(state);
            // ApplyStages has just changed what is bound to the texture units, so the group for
            // program textures is marked along with it.
            m_appliedState.Mark(GLGroup::ProgramTextures);
        }
    }

    // Loads projection and model-view. Both paths divide by the viewport's width and height, so
    // neither may be zero, and both end with GL_MODELVIEW as the matrix mode.
    void GLRenderer::ApplyTransforms(const State& state, bool pretransformed)
    {
        const D3DVIEWPORT9& v = state.viewport;
        const bool clipControl = m_clipControl;
        glMatrixMode(GL_PROJECTION);
        if (pretransformed)
        {
            // Screen pixels to clip space, pixel centres on whole coordinates.
            D3DMATRIX m = Identity();
            const float vw = float(v.Width), vh = float(v.Height);
            m._11 = 2.0f / vw;
            // With Width 640 and X 0, x = 0 maps to 1/640 - 1 = -0.9984, the centre of the first
            // column, where D3D puts whole coordinates.
            m._41 = 2.0f * (0.5f - float(v.X)) / vw - 1.0f;
            m._22 = -2.0f / vh;
            // The sign is turned because D3D's y runs down and clip space runs up. kTieShift
            // raises the picture by that fraction of a pixel, the same amount as in the other
            // path.
            m._42 = 1.0f - 2.0f * (0.5f - kTieShift - float(v.Y)) / vh;
            const float depth = v.MaxZ - v.MinZ;
            // Undoes the viewport's depth range so that MinZ becomes 0 and MaxZ becomes 1: for 0.5
            // to 1, a z of 0.75 gives 0.75 * 2 - 1 = 0.5. An empty range sends all depths to 0
            // instead of dividing by zero.
            m._33 = depth > 0 ? 1.0f / depth : 0.0f;
            m._43 = depth > 0 ? -v.MinZ / depth : 0.0f;
            // Without clip control GL expects clip depth from -1 to 1, so 0 to 1 is stretched: 0.5
            // becomes 0.
            if (!clipControl)
                m._33 *= 2.0f, m._43 = m._43 * 2.0f - 1.0f;
            glLoadMatrixf(&m._11);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
        }
        else
        {
            // This matrix acts after the projection, in clip space. Its fourth row is multiplied
            // by w, so the shift survives the perspective divide: 1/Width there is half a pixel,
            // since the full width spans 2.
            D3DMATRIX offset = Identity();
            offset._41 = 1.0f / float(v.Width);
            offset._42 = (2.0f * kTieShift - 1.0f) / float(v.Height);
            // Depth becomes 2z - w, which after the divide turns D3D's 0 to 1 into -1 to 1.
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

    // Sets either full lighting with its material or plain vertex colours. With lighting on,
    // ApplyLights replaces the model-view matrix, and ApplyFixedFunction follows up with
    // ApplyTransforms for that reason.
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
            // D3D can switch specular off on its own; here a black specular material has the same
            // effect.
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, rs[D3DRS_SPECULARENABLE] ? &m.Specular.r : none);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
            // GL accepts a shininess from 0 to 128 and rejects other values, which would leave the
            // previous one in force.
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
            float ambient[4];
            ColourOf(rs[D3DRS_AMBIENT], ambient);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? 1 : 0);
            if (rs[D3DRS_NORMALIZENORMALS])
                glEnable(GL_NORMALIZE);
            else
                glDisable(GL_NORMALIZE);
            // The material follows the vertex colour only if D3D allows it, the array exists and
            // the source is the first colour. Otherwise the material values set above stay in use.
            const bool diffuseFromVertex = rs[D3DRS_COLORVERTEX] && hasColour &&
                                           rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
            const bool ambientFromVertex = rs[D3DRS_COLORVERTEX] && hasColour &&
                                           rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
            if (diffuseFromVertex || ambientFromVertex)
            {
                // The mode is chosen before the enable, because enabling copies the current colour
                // at once into whichever material parameters are tracked at that moment.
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
            // Without lighting, the vertices' specular colour is added after texturing through
            // GL's colour sum, provided there is an array to supply it.
            if (rs[D3DRS_SPECULARENABLE] && hasSpecular)
                glEnable(GL_COLOR_SUM);
            else
                glDisable(GL_COLOR_SUM);
        }
    }

    void GLRenderer::ApplyFog(const DWORD* rs, bool pretransformed)
    {
        // Table fog takes precedence, and the vertex mode counts only when the table mode is none.
        // Both end up in the same GL fog.
        const DWORD fogMode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
        if (rs[D3DRS_FOGENABLE] && !pretransformed && fogMode != D3DFOG_NONE)
        {
            glEnable(GL_FOG);
            // A mode other than the two exponential ones is treated as linear. GL then uses start
            // and end for linear fog and density for the others, so all three can be set
            // regardless.
            glFogi(GL_FOG_MODE, fogMode == D3DFOG_EXP ? GL_EXP : fogMode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
            // Render states are DWORDs that hold a float's bits, so they are reinterpreted, not
            // converted: 0x3F800000 is 1.0.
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
        // The upper bound is kept from falling below the lower one when the adapter's limit is
        // smaller than the requested minimum.
        glPointParameterf(GL_POINT_SIZE_MAX, std::max(minSize, maxSize));
        if (rs[D3DRS_POINTSCALEENABLE] && !pretransformed)
        {
            // size x height x sqrt(1 / (A + B d + C d²)), with the height moved into the
            // attenuation: a point size of thousands of pixels before attenuation makes Mesa's
            // sprite texture coordinates pick the smallest mipmap, a flat square.
            const float h2 = float(v.Height) * float(v.Height);
            // Dividing the factors by h² multiplies the result by h. With size 0.5, height 600, C
            // = 1 and distance 10: 0.5 * sqrt(360000 / 100) = 30 pixels, the same as 0.5 * 600 /
            // 10.
            const float attenuation[3] = {AsFloat(rs[D3DRS_POINTSCALE_A]) / h2, AsFloat(rs[D3DRS_POINTSCALE_B]) / h2,
                                          AsFloat(rs[D3DRS_POINTSCALE_C]) / h2};
            glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
            // glPointSize rejects zero and negative sizes, hence the small floor. The minimum and
            // maximum set above are applied by GL after attenuation.
            glPointSize(std::max(1e-3f, size));
        }
        else
        {
            // Factors of 1, 0, 0 cancel the distance scaling that an earlier draw may have left.
            const float attenuation[3] = {1, 0, 0};
            glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
            // There is no attenuation to wait for, so the limits are applied straight away: size
            // 100 with limits 1 and 64 gives 64.
            glPointSize(std::clamp(size, std::max(1e-3f, minSize), std::max(minSize, maxSize)));
        }
        if (rs[D3DRS_POINTSPRITEENABLE])
            glEnable(GL_POINT_SPRITE);
        else
            glDisable(GL_POINT_SPRITE);
    }
}
