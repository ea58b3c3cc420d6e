// The values the device holds right after its creation and after every reset.
#include "graphics/Graphics.h"

#include <cstring>

namespace Vandrel
{
    namespace
    {
        // Keeps the bits of the float rather than converting its value, because Direct3D takes
        // float states through a DWORD argument. Float(1.0f) is 0x3F800000 and Float(64.0f) is
        // 0x42800000; a plain cast would give 1 and 64, which read as floats are almost zero.
        // D3DRS_DEPTHBIAS can stand as a bare 0 below, since 0.0f has no bits set.
        constexpr DWORD Float(float f) { return __builtin_bit_cast(DWORD, f); }

        // One row of any of the three tables. The type does not say which kind of state it names,
        // and the numbers overlap: 1 is D3DTSS_COLOROP for a stage and D3DSAMP_ADDRESSU for a
        // sampler. A row put in the wrong table would still compile and set something else.
        struct Entry
        {
            // The Direct3D enumeration value, used directly as a subscript. The highest ones here
            // are 209 for render states, 32 for stage states and 13 for samplers, so the tables in
            // Graphics must have room for these.
            DWORD state;
            // Holds an enumerator, a flag, a mask, a colour or the bits of a float, depending on
            // the state; float values other than zero have to go through Float.
            DWORD value;
        };

        // Every render state with a documented value (depth buffer present), but the N-patch
        // position degree held linear.
        const Entry kRenderStates[] = {
            {D3DRS_ZENABLE, D3DZB_TRUE},
            {D3DRS_FILLMODE, D3DFILL_SOLID},
            {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
            {D3DRS_ZWRITEENABLE, TRUE},
            {D3DRS_ALPHATESTENABLE, FALSE},
            {D3DRS_LASTPIXEL, TRUE},
            {D3DRS_SRCBLEND, D3DBLEND_ONE},
            {D3DRS_DESTBLEND, D3DBLEND_ZERO},
            {D3DRS_CULLMODE, D3DCULL_CCW},
            {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
            {D3DRS_ALPHAREF, 0},
            {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
            {D3DRS_DITHERENABLE, FALSE},
            {D3DRS_ALPHABLENDENABLE, FALSE},
            {D3DRS_FOGENABLE, FALSE},
            {D3DRS_SPECULARENABLE, FALSE},
            {D3DRS_FOGCOLOR, 0},
            {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
            {D3DRS_FOGSTART, Float(0.0f)},
            {D3DRS_FOGEND, Float(1.0f)},
            {D3DRS_FOGDENSITY, Float(1.0f)},
            {D3DRS_RANGEFOGENABLE, FALSE},
            {D3DRS_STENCILENABLE, FALSE},
            {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
            {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
            {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
            {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
            {D3DRS_STENCILREF, 0},
            {D3DRS_STENCILMASK, 0xFFFFFFFF},
            {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
            {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
            {D3DRS_WRAP0, 0},
            {D3DRS_WRAP1, 0},
            {D3DRS_WRAP2, 0},
            {D3DRS_WRAP3, 0},
            {D3DRS_WRAP4, 0},
            {D3DRS_WRAP5, 0},
            {D3DRS_WRAP6, 0},
            {D3DRS_WRAP7, 0},
            {D3DRS_CLIPPING, TRUE},
            {D3DRS_LIGHTING, TRUE},
            {D3DRS_AMBIENT, 0},
            {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
            {D3DRS_COLORVERTEX, TRUE},
            {D3DRS_LOCALVIEWER, TRUE},
            {D3DRS_NORMALIZENORMALS, FALSE},
            {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
            {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
            {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
            {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
            {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
            {D3DRS_CLIPPLANEENABLE, 0},
            {D3DRS_POINTSIZE, Float(1.0f)},
            {D3DRS_POINTSIZE_MIN, Float(1.0f)},
            {D3DRS_POINTSPRITEENABLE, FALSE},
            {D3DRS_POINTSCALEENABLE, FALSE},
            {D3DRS_POINTSCALE_A, Float(1.0f)},
            {D3DRS_POINTSCALE_B, Float(0.0f)},
            {D3DRS_POINTSCALE_C, Float(0.0f)},
            {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
            {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
            {D3DRS_PATCHEDGESTYLE, D3DPATCHEDGE_DISCRETE},
            {D3DRS_POINTSIZE_MAX, Float(64.0f)},
            {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
            {D3DRS_COLORWRITEENABLE, 0xF},
            {D3DRS_TWEENFACTOR, Float(0.0f)},
            {D3DRS_BLENDOP, D3DBLENDOP_ADD},
            {D3DRS_POSITIONDEGREE, D3DDEGREE_LINEAR},
            {D3DRS_NORMALDEGREE, D3DDEGREE_LINEAR},
            {D3DRS_SCISSORTESTENABLE, FALSE},
            {D3DRS_SLOPESCALEDEPTHBIAS, 0},
            {D3DRS_ANTIALIASEDLINEENABLE, FALSE},
            {D3DRS_MINTESSELLATIONLEVEL, Float(1.0f)},
            {D3DRS_MAXTESSELLATIONLEVEL, Float(1.0f)},
            {D3DRS_ADAPTIVETESS_X, Float(0.0f)},
            {D3DRS_ADAPTIVETESS_Y, Float(0.0f)},
            {D3DRS_ADAPTIVETESS_Z, Float(1.0f)},
            {D3DRS_ADAPTIVETESS_W, Float(0.0f)},
            {D3DRS_ENABLEADAPTIVETESSELLATION, FALSE},
            {D3DRS_TWOSIDEDSTENCILMODE, FALSE},
            {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
            {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
            {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
            {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
            {D3DRS_COLORWRITEENABLE1, 0xF},
            {D3DRS_COLORWRITEENABLE2, 0xF},
            {D3DRS_COLORWRITEENABLE3, 0xF},
            {D3DRS_BLENDFACTOR, 0xFFFFFFFF},
            {D3DRS_SRGBWRITEENABLE, 0},
            {D3DRS_DEPTHBIAS, 0},
            {D3DRS_WRAP8, 0},
            {D3DRS_WRAP9, 0},
            {D3DRS_WRAP10, 0},
            {D3DRS_WRAP11, 0},
            {D3DRS_WRAP12, 0},
            {D3DRS_WRAP13, 0},
            {D3DRS_WRAP14, 0},
            {D3DRS_WRAP15, 0},
            {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
            {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
            {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
            {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
        };

        // Stage states alike on every stage; the colour operation and the coordinate index differ.
        const Entry kStageStates[] = {
            {D3DTSS_COLORARG1, D3DTA_TEXTURE},
            {D3DTSS_COLORARG2, D3DTA_CURRENT},
            {D3DTSS_ALPHAOP, D3DTOP_DISABLE},
            {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
            {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
            {D3DTSS_BUMPENVMAT00, Float(0.0f)},
            {D3DTSS_BUMPENVMAT01, Float(0.0f)},
            {D3DTSS_BUMPENVMAT10, Float(0.0f)},
            {D3DTSS_BUMPENVMAT11, Float(0.0f)},
            {D3DTSS_BUMPENVLSCALE, Float(0.0f)},
            {D3DTSS_BUMPENVLOFFSET, Float(0.0f)},
            {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
            {D3DTSS_COLORARG0, D3DTA_CURRENT},
            {D3DTSS_ALPHAARG0, D3DTA_CURRENT},
            {D3DTSS_RESULTARG, D3DTA_CURRENT},
            {D3DTSS_CONSTANT, 0},
        };

        // These rows hold for every sampler alike. With D3DTEXF_NONE as the mip filter no smaller
        // mip levels are used, and D3DTEXF_POINT picks the nearest texel, so smoother filtering
        // has to be set explicitly.
        const Entry kSamplerStates[] = {
            {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
            {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
            {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
            {D3DSAMP_BORDERCOLOR, 0},
            {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
            {D3DSAMP_MINFILTER, D3DTEXF_POINT},
            {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
            {D3DSAMP_MIPMAPLODBIAS, 0},
            {D3DSAMP_MAXMIPLEVEL, 0},
            {D3DSAMP_MAXANISOTROPY, 1},
            {D3DSAMP_SRGBTEXTURE, 0},
            {D3DSAMP_ELEMENTINDEX, 0},
            {D3DSAMP_DMAPOFFSET, 256},
        };
    }

    // Makes no Direct3D call and only overwrites the values kept in Graphics. It therefore belongs
    // right after the device is created or reset; called once states have been changed, it would
    // leave the kept values at odds with the device.
    void Graphics::SetDefaultStates()
    {
        // Only the listed states are written. The numbering has gaps, for example between
        // D3DRS_SHADEMODE at 9 and D3DRS_ZWRITEENABLE at 14, and nothing is stored for the numbers
        // in them.
        for (const Entry& e : kRenderStates)
            m_renderStates[e.state] = e.value;
        for (DWORD stage = 0; stage < D3D9_STAGE_COUNT; ++stage)
        {
            for (const Entry& e : kStageStates)
                m_stageStates[stage][e.state] = e.value;
            // Stage 0 multiplies the texture by the incoming colour, and the disabled stage 1 ends
            // the colour blending there, so the later stages add no colour until stage 1 is turned
            // on.
            m_stageStates[stage][D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
            // Stage 3 uses texture coordinate set 3, and so on. The upper 16 bits of this state
            // select generated coordinates; a bare stage number leaves them zero, so the
            // coordinates come from the vertex.
            m_stageStates[stage][D3DTSS_TEXCOORDINDEX] = stage;
        }
        // Samplers have their own count and table, apart from the stages, and need no value that
        // depends on the sampler's number.
        for (DWORD sampler = 0; sampler < D3D9_SAMPLER_COUNT; ++sampler)
            for (const Entry& e : kSamplerStates)
                m_samplerStates[sampler][e.state] = e.value;
    }
}
