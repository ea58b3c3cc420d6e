// The documented state of a new device, and copying parts of one state to another.
#include "Device.h"

#include <cstring>

namespace d3d9
{
    namespace
    {
        // Float render states are kept in DWORD slots as raw bits, not as converted numbers:
        // FloatBits(1.0f) yields 0x3F800000, not 1. Copying with memcpy reads the bits without
        // breaking the aliasing rules, as a pointer cast would.
        DWORD FloatBits(float f)
        {
            DWORD d;
            std::memcpy(&d, &f, 4);
            return d;
        }

        void Identity(D3DMATRIX& m)
        {
            std::memset(&m, 0, sizeof m);
            m._11 = m._22 = m._33 = m._44 = 1.0f;
        }
    }

    // Writes every field of State. The arrays and the D3D structures in it have no initialisers,
    // so a new State holds undefined values there until this has run. Running it on a state in use
    // also lets go of the objects that state held.
    void SetDefaultState(State& s, UINT width, UINT height)
    {
        // Zeroing first gives a defined value to the entries not listed below, such as
        // D3DRS_WRAP0, and to the gaps in the D3DRS numbering.
        std::memset(s.renderStates, 0, sizeof s.renderStates);
        DWORD* rs = s.renderStates;
        rs[D3DRS_ZENABLE] = D3DZB_TRUE;
        rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
        rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
        rs[D3DRS_ZWRITEENABLE] = TRUE;
        rs[D3DRS_ALPHATESTENABLE] = FALSE;
        rs[D3DRS_LASTPIXEL] = TRUE;
        rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
        rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
        rs[D3DRS_CULLMODE] = D3DCULL_CCW;
        rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
        rs[D3DRS_ALPHAREF] = 0;
        rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
        rs[D3DRS_DITHERENABLE] = FALSE;
        rs[D3DRS_ALPHABLENDENABLE] = FALSE;
        rs[D3DRS_FOGENABLE] = FALSE;
        rs[D3DRS_SPECULARENABLE] = FALSE;
        rs[D3DRS_FOGCOLOR] = 0;
        rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
        // Fog distances and density are float states, so they must go through FloatBits; a plain 1
        // would be read back as a tiny denormal number.
        rs[D3DRS_FOGSTART] = FloatBits(0.0f);
        rs[D3DRS_FOGEND] = FloatBits(1.0f);
        rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
        rs[D3DRS_RANGEFOGENABLE] = FALSE;
        rs[D3DRS_STENCILENABLE] = FALSE;
        rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
        rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
        rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
        rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
        rs[D3DRS_STENCILREF] = 0;
        rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
        rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
        rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
        rs[D3DRS_CLIPPING] = TRUE;
        rs[D3DRS_LIGHTING] = TRUE;
        rs[D3DRS_AMBIENT] = 0;
        rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
        rs[D3DRS_COLORVERTEX] = TRUE;
        rs[D3DRS_LOCALVIEWER] = TRUE;
        rs[D3DRS_NORMALIZENORMALS] = FALSE;
        rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
        rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
        rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
        rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
        rs[D3DRS_VERTEXBLEND] = D3DVBF_DISABLE;
        rs[D3DRS_CLIPPLANEENABLE] = 0;
        rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
        rs[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
        rs[D3DRS_POINTSPRITEENABLE] = FALSE;
        rs[D3DRS_POINTSCALEENABLE] = FALSE;
        rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
        rs[D3DRS_POINTSCALE_B] = FloatBits(0.0f);
        rs[D3DRS_POINTSCALE_C] = FloatBits(0.0f);
        rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
        rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
        rs[D3DRS_PATCHEDGESTYLE] = D3DPATCHEDGE_DISCRETE;
        rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
        rs[D3DRS_INDEXEDVERTEXBLENDENABLE] = FALSE;
        // One bit each for red, green, blue and alpha, so all four channels are written.
        rs[D3DRS_COLORWRITEENABLE] = 0xF;
        rs[D3DRS_TWEENFACTOR] = FloatBits(0.0f);
        rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
        rs[D3DRS_POSITIONDEGREE] = D3DDEGREE_CUBIC;
        rs[D3DRS_NORMALDEGREE] = D3DDEGREE_LINEAR;
        rs[D3DRS_SCISSORTESTENABLE] = FALSE;
        // This and D3DRS_DEPTHBIAS are float states too, but 0.0f has all bits zero, so a plain 0
        // stores the same value.
        rs[D3DRS_SLOPESCALEDEPTHBIAS] = 0;
        rs[D3DRS_ANTIALIASEDLINEENABLE] = FALSE;
        rs[D3DRS_MINTESSELLATIONLEVEL] = FloatBits(1.0f);
        rs[D3DRS_MAXTESSELLATIONLEVEL] = FloatBits(1.0f);
        rs[D3DRS_ADAPTIVETESS_X] = FloatBits(0.0f);
        rs[D3DRS_ADAPTIVETESS_Y] = FloatBits(0.0f);
        rs[D3DRS_ADAPTIVETESS_Z] = FloatBits(1.0f);
        rs[D3DRS_ADAPTIVETESS_W] = FloatBits(0.0f);
        rs[D3DRS_ENABLEADAPTIVETESSELLATION] = FALSE;
        rs[D3DRS_TWOSIDEDSTENCILMODE] = FALSE;
        rs[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
        rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
        rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
        rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
        rs[D3DRS_COLORWRITEENABLE1] = 0xF;
        rs[D3DRS_COLORWRITEENABLE2] = 0xF;
        rs[D3DRS_COLORWRITEENABLE3] = 0xF;
        rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
        rs[D3DRS_SRGBWRITEENABLE] = 0;
        rs[D3DRS_DEPTHBIAS] = 0;
        rs[D3DRS_SEPARATEALPHABLENDENABLE] = FALSE;
        rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
        rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
        rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

        // The bump mapping entries are not set in the loop and keep the zero from here.
        std::memset(s.stageStates, 0, sizeof s.stageStates);
        for (DWORD i = 0; i < D3D9_STAGE_COUNT; ++i)
        {
            DWORD* t = s.stageStates[i];
            // Only stage 0 does any work, because the first stage with D3DTOP_DISABLE ends the
            // cascade. At stage 0 D3DTA_CURRENT means the diffuse colour, so the default result is
            // texture times diffuse, with the alpha taken from the texture alone.
            t[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
            t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
            t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
            t[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
            t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
            t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
            // Each stage reads the coordinate set with its own number. The upper bits stay zero,
            // which means the coordinates come from the vertex and are not generated.
            t[D3DTSS_TEXCOORDINDEX] = i;
            t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
            t[D3DTSS_COLORARG0] = D3DTA_CURRENT;
            t[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
            t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        }

        // Mip bias, maximum mip level and sRGB reading are not set in the loop, so this is what
        // turns them off.
        std::memset(s.samplerStates, 0, sizeof s.samplerStates);
        for (DWORD i = 0; i < D3D9_SAMPLER_COUNT; ++i)
        {
            DWORD* t = s.samplerStates[i];
            t[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
            t[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
            t[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
            t[D3DSAMP_BORDERCOLOR] = 0;
            t[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
            t[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
            t[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
            t[D3DSAMP_MAXANISOTROPY] = 1;
            t[D3DSAMP_DMAPOFFSET] = 256;
        }

        Identity(s.world);
        Identity(s.view);
        Identity(s.projection);
        for (D3DMATRIX& m : s.texture)
            Identity(m);
        // Covers the whole back buffer with the full depth range: for 800 by 600 it is x 0, y 0,
        // width 800, height 600, depth 0 to 1.
        s.viewport = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};
        std::memset(&s.material, 0, sizeof s.material);
        // No default lights are stored; LightAt makes an entry when an index is first needed.
        s.lights.clear();
        for (auto& t : s.textures)
            t.Reset();
        s.fvf = 0;
        s.declaration.Reset();
        // Assigning a fresh StreamSource drops the buffer and clears its offset and stride
        // together, so no stale stride outlives the buffer.
        for (StreamSource& stream : s.streams)
            stream = StreamSource{};
        s.indices.Reset();
        s.vertexShader.Reset();
        s.pixelShader.Reset();
        std::memset(s.vsConstants, 0, sizeof s.vsConstants);
        // Zeroing changes the constants, so they need a new number. With the old one, a program
        // that had uploaded the previous values would be taken as up to date. The pixel shader
        // constants carry no such number.
        s.vsConstantsVersion = NextConstantsVersion();
        std::memset(s.psConstants, 0, sizeof s.psConstants);
        s.nPatchSegments = 0.0f;
    }

    // Turns the sparse Direct3D values into the dense slots that StateMask::transforms and
    // TransformAt use. D3DTS_TEXTURE2, for example, is 2 past D3DTS_TEXTURE0 and gets slot 3 + 2 =
    // 5. Check for -1 before using the result as an index.
    int TransformSlot(D3DTRANSFORMSTATETYPE type)
    {
        if (type == D3DTS_WORLD)
            return 0;
        if (type == D3DTS_VIEW)
            return 1;
        if (type == D3DTS_PROJECTION)
            return 2;
        // Relies on the eight texture transform values being consecutive. The slots fit in
        // kTransformSlots only while D3D9_STAGE_COUNT is at least 8.
        if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7)
            return 3 + int(type - D3DTS_TEXTURE0);
        return -1;
    }

    D3DMATRIX& TransformAt(State& s, int slot)
    {
        // The cast to const State& selects the const overload; without it this function would call
        // itself forever. Removing const from the result is allowed because s itself is not const.
        return const_cast<D3DMATRIX&>(TransformAt(static_cast<const State&>(s), slot));
    }

    // The reverse of the numbering in TransformSlot, so the two must change together. The slot is
    // not checked: it must lie from 0 to kTransformSlots - 1, and -1 would index before the
    // texture array.
    const D3DMATRIX& TransformAt(const State& s, int slot)
    {
        switch (slot)
        {
        case 0:
            return s.world;
        case 1:
            return s.view;
        case 2:
            return s.projection;
        default:
            return s.texture[slot - 3];
        }
    }

    // Inserts an entry when the index is missing, so code that only wants to look should use find,
    // as CopyStates does on its source. The reference stays valid while other lights are added,
    // since map nodes do not move.
    Light& LightAt(std::map<DWORD, Light>& lights, DWORD index)
    {
        auto found = lights.find(index);
        if (found == lights.end())
        {
            Light light;
            // Clears only the D3DLIGHT9, which has no initialiser of its own. The enabled flag
            // already starts as FALSE.
            std::memset(&light.light, 0, sizeof light.light);
            light.light.Type = D3DLIGHT_DIRECTIONAL;
            light.light.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
            light.light.Direction = D3DVECTOR{0, 0, 1};
            found = lights.emplace(index, light).first;
        }
        return found->second;
    }

    // Makes this mask the union of both. It merges only which entries are named; their values have
    // to be moved with CopyStates.
    void StateMask::Add(const StateMask& other)
    {
        renderStates |= other.renderStates;
        for (DWORD i = 0; i < D3D9_STAGE_COUNT; ++i)
            stageStates[i] |= other.stageStates[i];
        for (DWORD i = 0; i < D3D9_SAMPLER_COUNT; ++i)
            samplerStates[i] |= other.samplerStates[i];
        transforms |= other.transforms;
        textures |= other.textures;
        fvf |= other.fvf, declaration |= other.declaration;
        vertexShader |= other.vertexShader, pixelShader |= other.pixelShader;
        material |= other.material, viewport |= other.viewport;
        lights.insert(other.lights.begin(), other.lights.end());
        lightEnables.insert(other.lightEnables.begin(), other.lightEnables.end());
    }

    // Entries the mask does not name keep their value in the target. Capture calls this with the
    // device state as the source and the block's own state as the target.
    void CopyStates(const StateMask& mask, const State& from, State& to)
    {
        for (DWORD i = 0; i < D3D9_RENDERSTATE_COUNT; ++i)
            if (mask.renderStates[i])
                to.renderStates[i] = from.renderStates[i];
        for (DWORD stage = 0; stage < D3D9_STAGE_COUNT; ++stage)
            for (DWORD i = 0; i < D3D9_STAGESTATE_COUNT; ++i)
                if (mask.stageStates[stage][i])
                    to.stageStates[stage][i] = from.stageStates[stage][i];
        for (DWORD sampler = 0; sampler < D3D9_SAMPLER_COUNT; ++sampler)
            for (DWORD i = 0; i < D3D9_SAMPLERSTATE_COUNT; ++i)
                if (mask.samplerStates[sampler][i])
                    to.samplerStates[sampler][i] = from.samplerStates[sampler][i];
        for (int slot = 0; slot < kTransformSlots; ++slot)
            if (mask.transforms[slot])
                TransformAt(to, slot) = TransformAt(from, slot);
        for (DWORD stage = 0; stage < D3D9_STAGE_COUNT; ++stage)
            if (mask.textures[stage])
                to.textures[stage] = from.textures[stage];
        // The order of this block and the next matters when the mask names both. If the source has
        // a declaration and FVF 0, the declaration is copied here and the zero FVF below leaves it
        // alone. If it has an FVF and no declaration, the FVF is copied below. Should both be set,
        // the FVF wins because it comes last.
        if (mask.declaration)
        {
            to.declaration = from.declaration;
            // Copying an empty declaration must not wipe an FVF the target already has.
            if (to.declaration)
                to.fvf = 0;
        }
        if (mask.fvf)
        {
            to.fvf = from.fvf;
            if (to.fvf != 0)
                to.declaration.Reset();
        }
        if (mask.vertexShader)
            to.vertexShader = from.vertexShader;
        if (mask.pixelShader)
            to.pixelShader = from.pixelShader;
        if (mask.material)
            to.material = from.material;
        if (mask.viewport)
            to.viewport = from.viewport;
        // The definition and the enabled flag are tracked apart, so copying one leaves the other
        // as it was in the target. An index the source does not have is skipped, and the target's
        // light stays.
        for (DWORD index : mask.lights)
        {
            auto found = from.lights.find(index);
            if (found != from.lights.end())
                LightAt(to.lights, index).light = found->second.light;
        }
        for (DWORD index : mask.lightEnables)
        {
            auto found = from.lights.find(index);
            // If the target has no such light yet, LightAt first creates the default one, and the
            // flag is then set on it.
            if (found != from.lights.end())
                LightAt(to.lights, index).enabled = found->second.enabled;
        }
    }
}
