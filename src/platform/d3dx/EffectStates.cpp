/*
 * Translates the state names and values of an effect file into Direct3D 9 state numbers and DWORD
 * values. Find() looks a name up in kStates and fills an Info with the target, the state number
 * and the kind of value. Value() needs that Info together with the parsed assignment, and either
 * searches the name table NamesOf() gives it or converts the number. State and value names match
 * without regard to case. The tables are constant and no device is touched; both functions report
 * failure by returning false, and Value() adds a message.
 */
#include "EffectStates.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>

namespace EffectStates
{
    namespace
    {
        // One row of a value table. Each table ends with an empty row whose name is null. Value()
        // walks until it meets that row, so a table without it would be read past its end.
        struct Named
        {
            const char* name;
            DWORD value;
        };

        // The kind of value a state takes. It selects the name table in NamesOf() and the
        // conversion in Value(), so a new kind with names needs both a table and a case there;
        // without the case its names would be refused.
        enum Values
        {
            // Has no case in NamesOf(): Value() keeps the names itself and limits numbers to 0 and
            // 1.
            kBool,
            // Handed on as the bit pattern of a float, not as a converted integer.
            kFloat,
            // Whole numbers such as colours, masks and reference values; these have no names.
            kDword,
            kZBuffer,
            kFill,
            kShade,
            kCull,
            kCompare,
            kBlend,
            kBlendOp,
            kStencilOp,
            kFog,
            kMaterialSource,
            kTextureOp,
            kTextureArg,
            kTransformFlags,
            kAddress,
            kFilter,
            kNone,  // Texture and shaders: not a number
        };

        // The parser turns lower-case true into a Bool with the number 1, which equals D3DZB_TRUE
        // and does not need this table. The first two rows serve spellings such as TRUE, which
        // arrive as identifiers.
        const Named kZBufferNames[] = {{"TRUE", D3DZB_TRUE}, {"FALSE", D3DZB_FALSE}, {"USEW", D3DZB_USEW}, {}};
        const Named kFillNames[] = {{"POINT", D3DFILL_POINT}, {"WIREFRAME", D3DFILL_WIREFRAME}, {"SOLID", D3DFILL_SOLID}, {}};
        const Named kShadeNames[] = {{"FLAT", D3DSHADE_FLAT}, {"GOURAUD", D3DSHADE_GOURAUD}, {"PHONG", D3DSHADE_PHONG}, {}};
        // CullMode = CCW gives D3DCULL_CCW, which is 3.
        const Named kCullNames[] = {{"NONE", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}, {}};
        // Shared by the depth, alpha and stencil tests, including CCW_StencilFunc.
        const Named kCompareNames[] = {{"NEVER", D3DCMP_NEVER},     {"LESS", D3DCMP_LESS},
                                       {"EQUAL", D3DCMP_EQUAL},     {"LESSEQUAL", D3DCMP_LESSEQUAL},
                                       {"GREATER", D3DCMP_GREATER}, {"NOTEQUAL", D3DCMP_NOTEQUAL},
                                       {"GREATEREQUAL", D3DCMP_GREATEREQUAL}, {"ALWAYS", D3DCMP_ALWAYS}, {}};
        // Serves source and destination factors, for colour and alpha alike, so a name is not
        // checked for the side it is used on.
        const Named kBlendNames[] = {{"ZERO", D3DBLEND_ZERO},
                                     {"ONE", D3DBLEND_ONE},
                                     {"SRCCOLOR", D3DBLEND_SRCCOLOR},
                                     {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
                                     {"SRCALPHA", D3DBLEND_SRCALPHA},
                                     {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
                                     {"DESTALPHA", D3DBLEND_DESTALPHA},
                                     {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
                                     {"DESTCOLOR", D3DBLEND_DESTCOLOR},
                                     {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
                                     {"SRCALPHASAT", D3DBLEND_SRCALPHASAT},
                                     {"BOTHSRCALPHA", D3DBLEND_BOTHSRCALPHA},
                                     {"BOTHINVSRCALPHA", D3DBLEND_BOTHINVSRCALPHA},
                                     {"BLENDFACTOR", D3DBLEND_BLENDFACTOR},
                                     {"INVBLENDFACTOR", D3DBLEND_INVBLENDFACTOR},
                                     {}};
        const Named kBlendOpNames[] = {{"ADD", D3DBLENDOP_ADD}, {"SUBTRACT", D3DBLENDOP_SUBTRACT},
                                       {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT}, {"MIN", D3DBLENDOP_MIN},
                                       {"MAX", D3DBLENDOP_MAX}, {}};
        // INCRSAT and DECRSAT stop at the ends of the range while INCR and DECR wrap around, so
        // the short names are not aliases of the long ones.
        const Named kStencilOpNames[] = {{"KEEP", D3DSTENCILOP_KEEP},       {"ZERO", D3DSTENCILOP_ZERO},
                                         {"REPLACE", D3DSTENCILOP_REPLACE}, {"INCRSAT", D3DSTENCILOP_INCRSAT},
                                         {"DECRSAT", D3DSTENCILOP_DECRSAT}, {"INVERT", D3DSTENCILOP_INVERT},
                                         {"INCR", D3DSTENCILOP_INCR},       {"DECR", D3DSTENCILOP_DECR}, {}};
        // Used by both FogTableMode and FogVertexMode.
        const Named kFogNames[] = {{"NONE", D3DFOG_NONE}, {"EXP", D3DFOG_EXP}, {"EXP2", D3DFOG_EXP2}, {"LINEAR", D3DFOG_LINEAR}, {}};
        const Named kMaterialSourceNames[] = {{"MATERIAL", D3DMCS_MATERIAL}, {"COLOR1", D3DMCS_COLOR1}, {"COLOR2", D3DMCS_COLOR2}, {}};
        // Holds part of the D3DTOP values; the bump-mapping operations, for example, have no row.
        // Such an operation is refused by name but can be given as a number, since Value() does
        // not compare numbers with the table.
        const Named kTextureOpNames[] = {{"DISABLE", D3DTOP_DISABLE},
                                         {"SELECTARG1", D3DTOP_SELECTARG1},
                                         {"SELECTARG2", D3DTOP_SELECTARG2},
                                         {"MODULATE", D3DTOP_MODULATE},
                                         {"MODULATE2X", D3DTOP_MODULATE2X},
                                         {"MODULATE4X", D3DTOP_MODULATE4X},
                                         {"ADD", D3DTOP_ADD},
                                         {"ADDSIGNED", D3DTOP_ADDSIGNED},
                                         {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X},
                                         {"SUBTRACT", D3DTOP_SUBTRACT},
                                         {"ADDSMOOTH", D3DTOP_ADDSMOOTH},
                                         {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA},
                                         {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA},
                                         {"BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA},
                                         {"BLENDTEXTUREALPHAPM", D3DTOP_BLENDTEXTUREALPHAPM},
                                         {"BLENDCURRENTALPHA", D3DTOP_BLENDCURRENTALPHA},
                                         {"PREMODULATE", D3DTOP_PREMODULATE},
                                         {"DOTPRODUCT3", D3DTOP_DOTPRODUCT3},
                                         {"MULTIPLYADD", D3DTOP_MULTIPLYADD},
                                         {"LERP", D3DTOP_LERP},
                                         {}};
        // The parser reads a single token as the value, so a modifier flag cannot be joined to a
        // name. A texture argument with D3DTA_COMPLEMENT has to be written as a number: 2 + 16 =
        // 18.
        const Named kTextureArgNames[] = {{"DIFFUSE", D3DTA_DIFFUSE}, {"CURRENT", D3DTA_CURRENT},
                                          {"TEXTURE", D3DTA_TEXTURE}, {"TFACTOR", D3DTA_TFACTOR},
                                          {"SPECULAR", D3DTA_SPECULAR}, {"TEMP", D3DTA_TEMP},
                                          {"CONSTANT", D3DTA_CONSTANT}, {}};
        // PROJECTED is a flag to be combined with a count, which a single name cannot express.
        // COUNT3 with PROJECTED is written as the number 3 + 256 = 259.
        const Named kTransformFlagNames[] = {{"DISABLE", D3DTTFF_DISABLE}, {"COUNT1", D3DTTFF_COUNT1},
                                             {"COUNT2", D3DTTFF_COUNT2},   {"COUNT3", D3DTTFF_COUNT3},
                                             {"COUNT4", D3DTTFF_COUNT4},   {"PROJECTED", D3DTTFF_PROJECTED}, {}};
        const Named kAddressNames[] = {{"WRAP", D3DTADDRESS_WRAP},     {"MIRROR", D3DTADDRESS_MIRROR},
                                       {"CLAMP", D3DTADDRESS_CLAMP},   {"BORDER", D3DTADDRESS_BORDER},
                                       {"MIRRORONCE", D3DTADDRESS_MIRRORONCE}, {}};
        // NONE turns mipmapping off when given to MipFilter; the same list is used for MagFilter
        // and MinFilter.
        const Named kFilterNames[] = {{"NONE", D3DTEXF_NONE}, {"POINT", D3DTEXF_POINT}, {"LINEAR", D3DTEXF_LINEAR},
                                      {"ANISOTROPIC", D3DTEXF_ANISOTROPIC}, {}};

        // Gives null for the kinds without a table here: kBool, kFloat, kDword and kNone. Value()
        // handles that null by skipping its search.
        const Named* NamesOf(int values)
        {
            switch (values)
            {
            case kZBuffer: return kZBufferNames;
            case kFill: return kFillNames;
            case kShade: return kShadeNames;
            case kCull: return kCullNames;
            case kCompare: return kCompareNames;
            case kBlend: return kBlendNames;
            case kBlendOp: return kBlendOpNames;
            case kStencilOp: return kStencilOpNames;
            case kFog: return kFogNames;
            case kMaterialSource: return kMaterialSourceNames;
            case kTextureOp: return kTextureOpNames;
            case kTextureArg: return kTextureArgNames;
            case kTransformFlags: return kTransformFlagNames;
            case kAddress: return kAddressNames;
            case kFilter: return kFilterNames;
            default: return nullptr;
            }
        }

        // One row of kStates. The number has a meaning only within its target: D3DTSS_COLOROP and
        // D3DSAMP_ADDRESSU are both 1, so target and number must be kept together.
        struct Entry
        {
            const char* name;
            Target target;
            // 0 for Texture and the shaders, whose target alone says what is set.
            DWORD number;
            // One of Values; it decides how a written value is read.
            int values;
        };

        // Searched from the top and the first match wins, so a name must be unique across all
        // targets, regardless of case. The kind must suit the state: a float state listed as
        // kDword would receive the integer 1 for 1.0 instead of the bits 0x3F800000.
        const Entry kStates[] = {
            {"ZEnable", Target::Render, D3DRS_ZENABLE, kZBuffer},
            {"FillMode", Target::Render, D3DRS_FILLMODE, kFill},
            {"ShadeMode", Target::Render, D3DRS_SHADEMODE, kShade},
            {"ZWriteEnable", Target::Render, D3DRS_ZWRITEENABLE, kBool},
            {"AlphaTestEnable", Target::Render, D3DRS_ALPHATESTENABLE, kBool},
            {"LastPixel", Target::Render, D3DRS_LASTPIXEL, kBool},
            {"SrcBlend", Target::Render, D3DRS_SRCBLEND, kBlend},
            {"DestBlend", Target::Render, D3DRS_DESTBLEND, kBlend},
            {"CullMode", Target::Render, D3DRS_CULLMODE, kCull},
            {"ZFunc", Target::Render, D3DRS_ZFUNC, kCompare},
            {"AlphaRef", Target::Render, D3DRS_ALPHAREF, kDword},
            {"AlphaFunc", Target::Render, D3DRS_ALPHAFUNC, kCompare},
            {"DitherEnable", Target::Render, D3DRS_DITHERENABLE, kBool},
            {"AlphaBlendEnable", Target::Render, D3DRS_ALPHABLENDENABLE, kBool},
            {"FogEnable", Target::Render, D3DRS_FOGENABLE, kBool},
            {"SpecularEnable", Target::Render, D3DRS_SPECULARENABLE, kBool},
            {"FogColor", Target::Render, D3DRS_FOGCOLOR, kDword},
            {"FogTableMode", Target::Render, D3DRS_FOGTABLEMODE, kFog},
            {"FogStart", Target::Render, D3DRS_FOGSTART, kFloat},
            {"FogEnd", Target::Render, D3DRS_FOGEND, kFloat},
            {"FogDensity", Target::Render, D3DRS_FOGDENSITY, kFloat},
            {"RangeFogEnable", Target::Render, D3DRS_RANGEFOGENABLE, kBool},
            {"StencilEnable", Target::Render, D3DRS_STENCILENABLE, kBool},
            {"StencilFail", Target::Render, D3DRS_STENCILFAIL, kStencilOp},
            {"StencilZFail", Target::Render, D3DRS_STENCILZFAIL, kStencilOp},
            {"StencilPass", Target::Render, D3DRS_STENCILPASS, kStencilOp},
            {"StencilFunc", Target::Render, D3DRS_STENCILFUNC, kCompare},
            {"StencilRef", Target::Render, D3DRS_STENCILREF, kDword},
            {"StencilMask", Target::Render, D3DRS_STENCILMASK, kDword},
            {"StencilWriteMask", Target::Render, D3DRS_STENCILWRITEMASK, kDword},
            {"TextureFactor", Target::Render, D3DRS_TEXTUREFACTOR, kDword},
            {"Clipping", Target::Render, D3DRS_CLIPPING, kBool},
            {"Lighting", Target::Render, D3DRS_LIGHTING, kBool},
            {"Ambient", Target::Render, D3DRS_AMBIENT, kDword},
            {"FogVertexMode", Target::Render, D3DRS_FOGVERTEXMODE, kFog},
            {"ColorVertex", Target::Render, D3DRS_COLORVERTEX, kBool},
            {"LocalViewer", Target::Render, D3DRS_LOCALVIEWER, kBool},
            {"NormalizeNormals", Target::Render, D3DRS_NORMALIZENORMALS, kBool},
            {"DiffuseMaterialSource", Target::Render, D3DRS_DIFFUSEMATERIALSOURCE, kMaterialSource},
            {"SpecularMaterialSource", Target::Render, D3DRS_SPECULARMATERIALSOURCE, kMaterialSource},
            {"AmbientMaterialSource", Target::Render, D3DRS_AMBIENTMATERIALSOURCE, kMaterialSource},
            {"EmissiveMaterialSource", Target::Render, D3DRS_EMISSIVEMATERIALSOURCE, kMaterialSource},
            {"PointSize", Target::Render, D3DRS_POINTSIZE, kFloat},
            {"PointSize_Min", Target::Render, D3DRS_POINTSIZE_MIN, kFloat},
            {"PointSize_Max", Target::Render, D3DRS_POINTSIZE_MAX, kFloat},
            {"PointSpriteEnable", Target::Render, D3DRS_POINTSPRITEENABLE, kBool},
            {"PointScaleEnable", Target::Render, D3DRS_POINTSCALEENABLE, kBool},
            {"PointScale_A", Target::Render, D3DRS_POINTSCALE_A, kFloat},
            {"PointScale_B", Target::Render, D3DRS_POINTSCALE_B, kFloat},
            {"PointScale_C", Target::Render, D3DRS_POINTSCALE_C, kFloat},
            {"MultiSampleAntialias", Target::Render, D3DRS_MULTISAMPLEANTIALIAS, kBool},
            {"MultiSampleMask", Target::Render, D3DRS_MULTISAMPLEMASK, kDword},
            {"ColorWriteEnable", Target::Render, D3DRS_COLORWRITEENABLE, kDword},
            {"BlendOp", Target::Render, D3DRS_BLENDOP, kBlendOp},
            {"ScissorTestEnable", Target::Render, D3DRS_SCISSORTESTENABLE, kBool},
            {"SlopeScaleDepthBias", Target::Render, D3DRS_SLOPESCALEDEPTHBIAS, kFloat},
            {"DepthBias", Target::Render, D3DRS_DEPTHBIAS, kFloat},
            {"TwoSidedStencilMode", Target::Render, D3DRS_TWOSIDEDSTENCILMODE, kBool},
            {"CCW_StencilFail", Target::Render, D3DRS_CCW_STENCILFAIL, kStencilOp},
            {"CCW_StencilZFail", Target::Render, D3DRS_CCW_STENCILZFAIL, kStencilOp},
            {"CCW_StencilPass", Target::Render, D3DRS_CCW_STENCILPASS, kStencilOp},
            {"CCW_StencilFunc", Target::Render, D3DRS_CCW_STENCILFUNC, kCompare},
            {"BlendFactor", Target::Render, D3DRS_BLENDFACTOR, kDword},
            {"SeparateAlphaBlendEnable", Target::Render, D3DRS_SEPARATEALPHABLENDENABLE, kBool},
            {"SrcBlendAlpha", Target::Render, D3DRS_SRCBLENDALPHA, kBlend},
            {"DestBlendAlpha", Target::Render, D3DRS_DESTBLENDALPHA, kBlend},
            {"BlendOpAlpha", Target::Render, D3DRS_BLENDOPALPHA, kBlendOp},

            {"ColorOp", Target::Stage, D3DTSS_COLOROP, kTextureOp},
            {"ColorArg0", Target::Stage, D3DTSS_COLORARG0, kTextureArg},
            {"ColorArg1", Target::Stage, D3DTSS_COLORARG1, kTextureArg},
            {"ColorArg2", Target::Stage, D3DTSS_COLORARG2, kTextureArg},
            {"AlphaOp", Target::Stage, D3DTSS_ALPHAOP, kTextureOp},
            {"AlphaArg0", Target::Stage, D3DTSS_ALPHAARG0, kTextureArg},
            {"AlphaArg1", Target::Stage, D3DTSS_ALPHAARG1, kTextureArg},
            {"AlphaArg2", Target::Stage, D3DTSS_ALPHAARG2, kTextureArg},
            {"ResultArg", Target::Stage, D3DTSS_RESULTARG, kTextureArg},
            {"TexCoordIndex", Target::Stage, D3DTSS_TEXCOORDINDEX, kDword},
            {"TextureTransformFlags", Target::Stage, D3DTSS_TEXTURETRANSFORMFLAGS, kTransformFlags},

            {"AddressU", Target::Sampler, D3DSAMP_ADDRESSU, kAddress},
            {"AddressV", Target::Sampler, D3DSAMP_ADDRESSV, kAddress},
            {"AddressW", Target::Sampler, D3DSAMP_ADDRESSW, kAddress},
            {"BorderColor", Target::Sampler, D3DSAMP_BORDERCOLOR, kDword},
            {"MagFilter", Target::Sampler, D3DSAMP_MAGFILTER, kFilter},
            {"MinFilter", Target::Sampler, D3DSAMP_MINFILTER, kFilter},
            {"MipFilter", Target::Sampler, D3DSAMP_MIPFILTER, kFilter},
            {"MipMapLodBias", Target::Sampler, D3DSAMP_MIPMAPLODBIAS, kFloat},
            {"MaxMipLevel", Target::Sampler, D3DSAMP_MAXMIPLEVEL, kDword},
            {"MaxAnisotropy", Target::Sampler, D3DSAMP_MAXANISOTROPY, kDword},
            {"SRGBTexture", Target::Sampler, D3DSAMP_SRGBTEXTURE, kBool},

            {"Texture", Target::Texture, 0, kNone},
            {"VertexShader", Target::VertexShader, 0, kNone},
            {"PixelShader", Target::PixelShader, 0, kNone},
        };

        // Direct3D 9 takes float states through a DWORD argument and reads its bits as a float.
        // 0.5 becomes 0x3F000000, where a plain cast would give 0.
        DWORD FloatBits(float f)
        {
            DWORD d;
            // Copying the bytes avoids the aliasing violation of a pointer cast. It needs DWORD to
            // be 4 bytes wide, so that the whole of d is set.
            std::memcpy(&d, &f, 4);
            return d;
        }
    }

    // Searches all targets at once, so the caller learns from info.target where the state belongs.
    // info is left untouched when the name is not found.
    bool Find(const std::string& name, Info& info)
    {
        for (const Entry& e : kStates)
            if (strcasecmp(e.name, name.c_str()) == 0)
            {
                info = Info{e.target, e.number, e.values};
                return true;
            }
        return false;
    }

    // Expects the Info that Find() gave for a.state; the name itself is used here just for
    // messages. error is written on failure only and has no line number in it. value is meaningful
    // only when the result is true, because the last check can fail after it has been written.
    bool Value(const Info& info, const EffectSource::StateAssignment& a, DWORD& value, std::string& error)
    {
        using EffectSource::ValueKind;
        // GLSL source has no DWORD form, whatever the state.
        if (a.kind == ValueKind::Shader)
        {
            error = "state '" + a.state + "' takes no shader";
            return false;
        }
        if (a.kind == ValueKind::Identifier)
        {
            // A parameter name gets no special treatment: it is looked up like other words and
            // refused unless it happens to match a value name.
            const Named* names = NamesOf(info.values);
            if (info.values == kBool)
            {
                // Needed for spellings such as TRUE or True, which the parser leaves as
                // identifiers.
                static const Named kBoolNames[] = {{"TRUE", 1}, {"FALSE", 0}, {}};
                names = kBoolNames;
            }
            // names is null for float and plain DWORD states. The loop is then skipped, so
            // FogStart = Linear ends in the error below.
            for (const Named* n = names; n && n->name; ++n)
                if (strcasecmp(n->name, a.text.c_str()) == 0)
                {
                    value = n->value;
                    return true;
                }
            error = "'" + a.text + "' is not a value of " + a.state;
            return false;
        }
        // Comes before the whole-number check, since 0.5 is valid here. The word true carries the
        // number 1 and so becomes 1.0f.
        if (info.values == kFloat)
        {
            value = FloatBits(static_cast<float>(a.number));
            return true;
        }
        // A whole number of 32 bits (negative ones as their two's complement).
        if (a.number != std::floor(a.number) || a.number < -2147483648.0 || a.number > 4294967295.0)
        {
            // Reached by 1.5, by 4294967296 and by -2147483649. Numbers out of range must stop
            // here, because converting them to a 32-bit integer below would be undefined.
            error = "state '" + a.state + "' takes a whole number of 32 bits";
            return false;
        }
        // A negative double goes through int32_t because converting it straight to an unsigned
        // type is undefined. -1 becomes 0xFFFFFFFF, and 4294967295 reaches the same bits by the
        // other branch.
        value = a.number < 0 ? DWORD(int32_t(a.number)) : DWORD(a.number);
        // This catches -1 as well, which is 0xFFFFFFFF by now.
        if (info.values == kBool && value > 1)
        {
            error = "state '" + a.state + "' takes true or false";
            return false;
        }
        // A number given to a state with a name table arrives here without a lookup, so CullMode =
        // 3 has the same result as CCW.
        return true;
    }
}
