// The OpenGL backend: Direct3D's fixed-function states on GL's compatibility pipeline, with D3D's
// conventions kept (row vectors, clip depth 0..1, clockwise front faces, top-left origin, pixel
// centres on whole coordinates).
#include "GLRenderer.h"
#include "PresentArea.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9
{
    namespace
    {
        // GL breaks ties on pixel centres with a bottom-left rule, the platform with a top-left
        // one: geometry moves up by a fraction of a pixel so that edges never lie on a centre row.
        const float kTieShift = 1.0f / 64.0f;
        const GLenum kMaxAnisotropy = 0x84FE;      // GL_TEXTURE_MAX_ANISOTROPY
        const GLenum kMaxAnisotropyLimit = 0x84FF; // GL_MAX_TEXTURE_MAX_ANISOTROPY

        // Render and sampler states carry floats as raw bits in a DWORD, so the bits are copied
        // instead of the number being converted: 0x3f800000 comes out as 1.0, not as 1065353216.0.
        // memcpy does this without breaking the aliasing rules.
        float AsFloat(DWORD d)
        {
            float f;
            std::memcpy(&f, &d, 4);
            return f;
        }

        // Splits 0xAARRGGBB into red, green, blue, alpha order in 0..1. 0x80ff0000 gives 1, 0, 0
        // and 128 / 255 = 0.502. out must have room for four floats.
        void ColourOf(D3DCOLOR c, float out[4])
        {
            out[0] = ((c >> 16) & 0xff) / 255.0f;
            out[1] = ((c >> 8) & 0xff) / 255.0f;
            out[2] = (c & 0xff) / 255.0f;
            out[3] = (c >> 24) / 255.0f;
        }

        // With row vectors the product applies a first and b second, so callers list the
        // transforms in the order a vertex goes through them.
        void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out)
        {
            // The product is built in a local, so out may be the same matrix as a or b.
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

        // D3D numbers its comparisons from 1 (never) to 8 (always), so the value indexes the table
        // directly: 4, less-or-equal, gives GL_LEQUAL. Entry 0 and values above 8 let everything
        // pass.
        GLenum CompareFunc(DWORD f)
        {
            static const GLenum kFuncs[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
            return f <= 8 ? kFuncs[f] : GL_ALWAYS;
        }

        // Covers single factors; the two "both" modes set source and destination at once and are
        // taken out by BlendPair before it gets here. An unlisted value counts as one.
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
            // In either "both" mode the source value alone decides the pair and dst is ignored.
            if (src == D3DBLEND_BOTHSRCALPHA)
                s = GL_SRC_ALPHA, d = GL_ONE_MINUS_SRC_ALPHA;
            else if (src == D3DBLEND_BOTHINVSRCALPHA)
                s = GL_ONE_MINUS_SRC_ALPHA, d = GL_SRC_ALPHA;
            else
                s = BlendFactor(src), d = BlendFactor(dst);
        }

        // The order of operands agrees in both APIs: subtract is source minus destination, reverse
        // subtract the other way round. An unlisted value falls back to add.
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

        // The names cross over here: D3D's INCR and DECR wrap around, while GL's plain GL_INCR and
        // GL_DECR saturate. At 255, INCRSAT stays at 255 and INCR goes to 0.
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

        // Clamp maps to the edge variant, which repeats the outermost texel and does not mix in
        // the border colour. Wrap and unlisted values both end in GL_REPEAT.
        GLenum AddressMode(DWORD a)
        {
            switch (a)
            {
            case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
            case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
            case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
            case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
            default: return GL_REPEAT;
            }
        }

        // Triangle lists have no case of their own and come out of the default.
        GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
        {
            switch (type)
            {
            case D3DPT_POINTLIST: return GL_POINTS;
            case D3DPT_LINELIST: return GL_LINES;
            case D3DPT_LINESTRIP: return GL_LINE_STRIP;
            case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
            case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
            default: return GL_TRIANGLES;
            }
        }

        // The three format arguments of glTexImage2D for one D3D format: how GL stores the texels,
        // and how the memory handed over is laid out.
        struct PixelTransfer
        {
            GLint internal;
            GLenum format, type;
        };

        // D3D names channels from the highest bit down, so A8R8G8B8 lies in little-endian memory
        // as the bytes B, G, R, A, which is GL_BGRA. The _REV types do the same for packed 16-bit
        // texels. X formats are stored without alpha, so their unused bits are dropped and alpha
        // samples as 1. On false, t is left as it was.
        bool Transfer(D3DFORMAT f, PixelTransfer& t)
        {
            switch (f)
            {
            case D3DFMT_A8R8G8B8: t = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
            case D3DFMT_X8R8G8B8: t = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
            case D3DFMT_A8B8G8R8: t = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}; return true;
            case D3DFMT_X8B8G8R8: t = {GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE}; return true;
            case D3DFMT_R8G8B8: t = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE}; return true;
            case D3DFMT_R5G6B5: t = {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
            case D3DFMT_A1R5G5B5: t = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
            case D3DFMT_X1R5G5B5: t = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
            case D3DFMT_A4R4G4B4: t = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
            case D3DFMT_L8: t = {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE}; return true;
            case D3DFMT_A8: t = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE}; return true;
            case D3DFMT_A8L8: t = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}; return true;
            default: return false;
            }
        }

        // SDL keeps these globally and reads them when a window or context is created, so Probe
        // and Create both call this before their first creation. The compatibility profile is
        // needed because the fixed-function calls of this backend do not exist in a core profile.
        void SetContextAttributes()
        {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        }

        // Both queries ask the current context, so one must be current. The version test comes
        // first because a driver may offer a feature as part of its core version without listing
        // the extension.
        bool HasClipControl() { return epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"); }
        bool HasAnisotropy()
        {
            return epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                   epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
        }

        // The corner comes from the vertex number alone: 0 to 3 give (0,0), (1,0), (0,1), (1,1),
        // the order a triangle strip needs. Corner (0,0) takes dst.xy and src.xy, corner (1,1)
        // takes dst.zw and src.zw, so swapping two values in dst mirrors the picture.
        const char* kPresentVertex = R"(#version 130
uniform vec4 dst;
uniform vec4 src;
out vec2 uv;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    gl_Position = vec4(mix(dst.xy, dst.zw, corner), 0.0, 1.0);
    uv = mix(src.xy, src.zw, corner);
}
)";
        // The ramp lookup first rounds the channel to its 8-bit value and then aims at the middle
        // of that texel: 64 / 255 becomes 64, then 64.5 / 256. Without the half texel the
        // coordinate would lie on the boundary between two entries. Alpha passes through
        // unchanged.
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
        vec3 i = (floor(c.rgb * 255.0 + 0.5) + 0.5) / 256.0;
        c.rgb = vec3(texture(ramp, vec2(i.r, 0.5)).r, texture(ramp, vec2(i.g, 0.5)).g,
                     texture(ramp, vec2(i.b, 0.5)).b);
    }
    gl_FragColor = c;
}
)";

        // Compiles one stage; on failure its log, headed by the stage, is added to log.
        GLuint CompileStage(GLenum type, const char* source, const char* stage, std::string& log)
        {
            // A return value of 0 means failure, as GL gives no shader that name. The caller owns
            // the shader otherwise and must delete it, also after linking.
            GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            GLint ok = 0, length = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (ok)
                return shader;
            glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
            // The reported length includes the terminating zero and is 0 when there is no log; at
            // least one byte keeps the buffer usable in both cases.
            std::string text(size_t(std::max(length, 1)), '\0');
            glGetShaderInfoLog(shader, GLsizei(text.size()), nullptr, text.data());
            // Cuts the terminating zero and any unused tail, so that the test of the last
            // character below looks at real text.
            text.resize(std::strlen(text.c_str()));
            log += std::string(stage) + " shader: " + text;
            if (!text.empty() && text.back() != '\n')
                log += '\n';
            glDeleteShader(shader);
            return 0;
        }

        // The fixed-function combiner of one stage for colour or alpha.
        void Combine(bool alpha, DWORD op, DWORD arg1, DWORD arg2, DWORD arg0)
        {
            // The settings go to the texture unit that is active at the time, so ApplyStages
            // selects the unit before calling. Colour and alpha have separate parameters for
            // everything set here, and one call fills in one of the two.
            const GLenum mode = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
            const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
            const GLenum sources[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB),
                                       GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                                       GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
            const GLenum operands[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                                        GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                                        GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
            // Puts a D3D argument into one of the combiner's three slots. "Current" becomes
            // GL_PREVIOUS, which on the first unit is the primary colour, just as D3D's current
            // colour starts out as diffuse.
            auto arg = [&](int slot, DWORD a) {
                GLenum source = GL_PREVIOUS;
                switch (a & D3DTA_SELECTMASK)
                {
                case D3DTA_DIFFUSE: case D3DTA_SPECULAR: source = GL_PRIMARY_COLOR; break;
                case D3DTA_TEXTURE: source = GL_TEXTURE; break;
                case D3DTA_TFACTOR: case D3DTA_CONSTANT: source = GL_CONSTANT; break;
                default: source = GL_PREVIOUS; break;
                }
                // The modifier bits lie outside the select mask and turn into the operand:
                // complement gives one minus the value, alpha replicate reads alpha in place of
                // colour. The alpha combiner accepts alpha operands only, so it takes that branch
                // regardless of the replicate bit.
                const bool complement = a & D3DTA_COMPLEMENT;
                GLenum operand;
                if (alpha || (a & D3DTA_ALPHAREPLICATE))
                    operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
                else
                    operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
                glTexEnvi(GL_TEXTURE_ENV, sources[slot], GLint(source));
                glTexEnvi(GL_TEXTURE_ENV, operands[slot], GLint(operand));
            };
            // Slot 2 holds the weight of GL_INTERPOLATE, which computes slot0 * weight + slot1 *
            // (1 - weight). The blend operations take the weight from the alpha of the given
            // source.
            auto selector = [&](GLenum source) {
                glTexEnvi(GL_TEXTURE_ENV, sources[2], GLint(source));
                glTexEnvi(GL_TEXTURE_ENV, operands[2], GL_SRC_ALPHA);
            };
            // Modulate is the starting point, so that D3DTOP_MODULATE and the operations without a
            // case need nothing more. Both arguments are loaded up front; the cases below
            // overwrite a slot where they need another one.
            GLint function = GL_MODULATE;
            float factor = 1.0f;
            arg(0, arg1);
            arg(1, arg2);
            switch (op)
            {
            case D3DTOP_SELECTARG1: function = GL_REPLACE; break;
            // GL_REPLACE reads slot 0 alone, so the second argument has to be moved there.
            case D3DTOP_SELECTARG2: function = GL_REPLACE; arg(0, arg2); break;
            case D3DTOP_MODULATE2X: factor = 2.0f; break;
            case D3DTOP_MODULATE4X: factor = 4.0f; break;
            case D3DTOP_ADD: function = GL_ADD; break;
            case D3DTOP_ADDSIGNED: function = GL_ADD_SIGNED; break;
            case D3DTOP_ADDSIGNED2X: function = GL_ADD_SIGNED; factor = 2.0f; break;
            case D3DTOP_SUBTRACT: function = GL_SUBTRACT; break;
            // With arg1 in slot 0 and arg2 in slot 1, a diffuse alpha of 0.25 gives 0.25 * arg1 +
            // 0.75 * arg2, which is D3D's formula. The next three cases differ only in where the
            // weight comes from.
            case D3DTOP_BLENDDIFFUSEALPHA: function = GL_INTERPOLATE; selector(GL_PRIMARY_COLOR); break;
            case D3DTOP_BLENDTEXTUREALPHA: function = GL_INTERPOLATE; selector(GL_TEXTURE); break;
            case D3DTOP_BLENDFACTORALPHA: function = GL_INTERPOLATE; selector(GL_CONSTANT); break;
            case D3DTOP_BLENDCURRENTALPHA: function = GL_INTERPOLATE; selector(GL_PREVIOUS); break;
            // D3D's third argument, numbered 0, is the weight here, so it goes to slot 2 and not
            // to slot 0.
            case D3DTOP_LERP:
                function = GL_INTERPOLATE;
                arg(2, arg0);
                break;
            case D3DTOP_DOTPRODUCT3:
                // GL_DOT3_RGBA belongs to the colour combiner and writes the dot product to all
                // four channels, overriding the alpha combiner. The alpha side therefore gets a
                // plain pass-through.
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
            // The scale is written on each call, even when it is 1, because the unit keeps the 2
            // or 4 of an earlier draw otherwise.
            glTexEnvf(GL_TEXTURE_ENV, scale, factor);
        }

        // These strings are the attribute names a shader must declare for BindArrays to find them;
        // BindArrays adds the index to them where one is called for.
        const char* UsageName(BYTE usage)
        {
            switch (usage)
            {
            case D3DDECLUSAGE_POSITION: return "POSITION";
            case D3DDECLUSAGE_BLENDWEIGHT: return "BLENDWEIGHT";
            case D3DDECLUSAGE_BLENDINDICES: return "BLENDINDICES";
            case D3DDECLUSAGE_NORMAL: return "NORMAL";
            case D3DDECLUSAGE_PSIZE: return "PSIZE";
            case D3DDECLUSAGE_TEXCOORD: return "TEXCOORD";
            case D3DDECLUSAGE_TANGENT: return "TANGENT";
            case D3DDECLUSAGE_BINORMAL: return "BINORMAL";
            case D3DDECLUSAGE_POSITIONT: return "POSITIONT";
            case D3DDECLUSAGE_COLOR: return "COLOR";
            case D3DDECLUSAGE_FOG: return "FOG";
            default: return "UNUSED";
            }
        }

        // The size, type and normalised arguments of glVertexAttribPointer; the fixed-function
        // pointers use the first two.
        struct AttributeFormat
        {
            GLint size;
            GLenum type;
            GLboolean normalised;
        };

        // A D3DCOLOR passes GL_BGRA in place of a component count, which makes GL swap the bytes
        // B, G, R, A into red, green, blue, alpha order; GL demands normalised data with it.
        // Callers must turn that value into 4 or 3 for pointers that do not take it. Types without
        // a case are read as four normalised unsigned shorts.
        AttributeFormat FormatOf(BYTE type)
        {
            switch (type)
            {
            case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
            case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
            case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
            case D3DDECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
            case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
            case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
            case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
            case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
            case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
            case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
            case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
            case D3DDECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
            default: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
            }
        }
    }

    // Reads the limits of the driver into adapter through a throwaway context on a hidden window.
    // It returns false, with adapter untouched, if no window or context can be made or GL is older
    // than 3.3. The limits written here steer the renderer later: sample count, texture units,
    // lights, point size and anisotropy.
    bool GLRenderer::Probe(Adapter& adapter)
    {
        SetContextAttributes();
        SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        // Creating a context makes it current, so the caller's window and context are noted before
        // that and put back at the end.
        SDL_GLContext previous = SDL_GL_GetCurrentContext();
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext context = SDL_GL_CreateContext(window);
        bool ok = false;
        if (context)
        {
            SDL_GL_MakeCurrent(window, context);
            if (epoxy_gl_version() >= 33)
            {
                ok = true;
                GLint value = 0;
                glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
                adapter.caps.MaxTextureWidth = adapter.caps.MaxTextureHeight = DWORD(value);
                glGetIntegerv(GL_MAX_SAMPLES, &value);
                adapter.maxSamples = value;
                glGetIntegerv(GL_MAX_LIGHTS, &value);
                adapter.caps.MaxActiveLights = DWORD(value);
                glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
                // The stage count is capped by the size of the state arrays, which hold
                // D3D9_STAGE_COUNT stages: a driver with 8 units and one with 4 are limited by
                // different sides of this minimum.
                adapter.caps.MaxTextureBlendStages = adapter.caps.MaxSimultaneousTextures =
                    DWORD(std::min(value, int(D3D9_STAGE_COUNT)));
                // GL returns the smallest and largest size; the second one is the cap. The initial
                // values stand if the query writes nothing.
                GLfloat range[2] = {1, 1};
                glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
                adapter.caps.MaxPointSize = range[1];
                adapter.clipControl = HasClipControl();
                if (HasAnisotropy())
                {
                    GLfloat maxAniso = 1;
                    glGetFloatv(kMaxAnisotropyLimit, &maxAniso);
                    adapter.caps.MaxAnisotropy = DWORD(maxAniso);
                    // Anisotropic filtering is announced only where GL has it; the other filter
                    // bits already in the caps are kept.
                    adapter.caps.TextureFilterCaps |=
                        D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
                }
            }
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
        // If no context was current before, there is nothing to restore.
        if (previous)
            SDL_GL_MakeCurrent(previousWindow, previous);
        return ok;
    }

    // Makes no GL call; the context and all objects come from Create, which must succeed before
    // anything is drawn.
    GLRenderer::GLRenderer(SDL_Window* window, const Adapter& adapter) : m_window(window), m_adapter(adapter) {}

    // The order matters: GL objects are deleted while the context is current, then full screen is
    // left while the window still exists, then the context is released from the window and
    // deleted.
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
        if (m_presentProgram)
            glDeleteProgram(m_presentProgram);
        LeaveFullScreen(m_window, m_fullscreen);
        // Detaches the context from this thread before it is deleted.
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
    }

    // The gate in front of the GL work: methods that touch GL call it and give up when it is
    // false. The window is looked up by its ID because its owner may have destroyed it, and then
    // m_window must be compared but not dereferenced.
    bool GLRenderer::MakeCurrent()
    {
        if (!m_context || SDL_GetWindowFromID(m_windowId) != m_window)
            return false;
        // Switching contexts is costly, so it happens only if another one is current.
        if (SDL_GL_GetCurrentContext() != m_context)
            return SDL_GL_MakeCurrent(m_window, m_context) == 0;
        return true;
    }

    // Sets up the context once: version check, lasting GL state, helper textures, the present
    // program and a neutral ramp, and then the targets through Configure. On false, whatever was
    // made so far stays in the members for the destructor.
    bool GLRenderer::Create(const D3DPRESENT_PARAMETERS& params)
    {
        if (!m_window)
            return false;
        SetContextAttributes();
        m_windowId = SDL_GetWindowID(m_window);
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context || !MakeCurrent())
            return false;
        if (epoxy_gl_version() < 33)
            return false;
        // Gives clip space D3D's depth range of 0..1. Where this is not to be had, ApplyState
        // rescales the depth in the fixed-function projection instead.
        if (HasClipControl())
            glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        // Flat shading takes a primitive's colour from its first vertex in D3D; GL uses the last
        // one unless told otherwise.
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        glGenSamplers(D3D9_SAMPLER_COUNT, m_samplers);
        // Stands in for a stage without a texture: white leaves the other argument of a modulate
        // as it is.
        const uint32_t white = 0xffffffffu;
        glGenTextures(1, &m_white);
        glBindTexture(GL_TEXTURE_2D, m_white);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
        // The texture has one level. Without this limit GL would call it incomplete under a
        // sampler that uses mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glGenTextures(1, &m_gammaTexture);
        glGenTextures(1, &m_blitTexture);
        // Rows are passed packed. With GL's default alignment of 4, a row of three 24-bit pixels
        // would be taken as 12 bytes long instead of 9.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Keeps the specular light out of the texture stages and adds it after them, as D3D does;
        // otherwise a dark texture would swallow the highlights.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_FALSE);
        glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_UPPER_LEFT);
        // Built here so that a failure shows up at creation; Present and Blit use m_presentProgram
        // without checking it.
        if (!PresentProgram())
            return false;
        // Multiplying by 257 repeats the byte in both halves of the 16-bit entry: 1 becomes 0x0101
        // and 255 becomes 65535, so the whole range is covered and the high byte equals the index.
        // SetGammaRamp recognises this same ramp as identity.
        D3DGAMMARAMP identity;
        for (int i = 0; i < 256; ++i)
            identity.red[i] = identity.green[i] = identity.blue[i] = WORD(i * 257);
        SetGammaRamp(identity);
        return Configure(params);
    }

    // Names are set to 0 after deletion, so a second call does no harm: GL ignores the name 0. The
    // context must be current. Configure calls this before making new targets, the destructor
    // before the context goes.
    void GLRenderer::DestroyTargets()
    {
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

    // Called by Create and again whenever the presentation parameters change. The window mode is
    // settled first, then the off-screen targets are rebuilt at the new size. Contents of the old
    // back buffer are lost, and the new one is undefined until it is cleared or drawn.
    bool GLRenderer::Configure(const D3DPRESENT_PARAMETERS& params)
    {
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
        // Other intervals than immediate wait for one vertical blank.
        SDL_GL_SetSwapInterval(params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

        DestroyTargets();
        const GLsizei w = GLsizei(params.BackBufferWidth), h = GLsizei(params.BackBufferHeight);
        // Zero means no multisampling. The non-maskable type has its count worked out from the
        // quality level, while types from 2 up are themselves the count: type 8 on an adapter with
        // at most 4 samples ends up as 4.
        m_samples = 0;
        if (params.MultiSampleType == D3DMULTISAMPLE_NONMASKABLE)
            m_samples = SamplesForQuality(params.MultiSampleQuality);
        else if (params.MultiSampleType >= 2)
            m_samples = int(params.MultiSampleType);
        m_samples = std::min(m_samples, m_adapter.maxSamples);
        // Everything is drawn into these renderbuffers and not into the window, so the back buffer
        // keeps its size, sample count and contents whatever the window does. A sample count of 0
        // gives ordinary storage, so one path serves both cases.
        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &m_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        // Colour and depth must have equal sample counts, or the framebuffer is incomplete. The 24
        // bits of depth are also what ApplyState assumes when it converts the depth bias.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples, GL_DEPTH24_STENCIL8, w, h);
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

        // A single-sampled copy of the back buffer: multisampled storage can be neither sampled as
        // an ordinary texture nor read with glReadPixels, so Present and ReadBack resolve into
        // this one first.
        glGenTextures(1, &m_resolveTexture);
        glBindTexture(GL_TEXTURE_2D, m_resolveTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // Linear filtering smooths the picture when it is stretched to a window of another size.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &m_resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_resolveFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_resolveTexture, 0);
        const bool resolveComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        // The rest of the class takes the back buffer's size from here, so it has to match the
        // targets just made.
        m_params = params;
        return complete && resolveComplete;
    }

    // The window is looked up by ID before its flags are read, as it may be gone. The test for
    // null is needed too: a failed lookup and a null m_window would compare equal.
    bool GLRenderer::Minimised() const
    {
        return SDL_GetWindowFromID(m_windowId) == m_window && m_window &&
               (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED);
    }

    // Builds the program on the first call and returns the stored one after that; 0 means that
    // compiling or linking failed. Compile messages are dropped.
    GLuint GLRenderer::PresentProgram()
    {
        if (m_presentProgram)
            return m_presentProgram;
        std::string log;
        GLuint vs = CompileStage(GL_VERTEX_SHADER, kPresentVertex, "vertex", log);
        GLuint fs = CompileStage(GL_FRAGMENT_SHADER, kPresentFragment, "pixel", log);
        if (!vs || !fs)
        {
            if (vs)
                glDeleteShader(vs);
            if (fs)
                glDeleteShader(fs);
            return 0;
        }
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        // The program keeps the attached shaders alive, so their names can be given up now; they
        // go when the program does.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok)
        {
            glDeleteProgram(program);
            return 0;
        }
        // Uniforms can be set only on the program in use. The units are fixed for good: the image
        // on 0, the ramp on 1, which is where Present binds them.
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "image"), 0);
        glUniform1i(glGetUniformLocation(program, "ramp"), 1);
        glUseProgram(0);
        m_presentProgram = program;
        return program;
    }

    // Chooses who applies the ramp. In the two full-screen modes tested below the display is asked
    // to do it; if that fails, or in a window, the present shader does. An identity ramp needs no
    // work from the shader.
    void GLRenderer::SetGammaRamp(const D3DGAMMARAMP& ramp)
    {
        if (!MakeCurrent())
            return;
        bool identity = true;
        for (int i = 0; i < 256 && identity; ++i)
            identity = ramp.red[i] == i * 257 && ramp.green[i] == i * 257 && ramp.blue[i] == i * 257;
        // Assume the shader has to do it, until the display has accepted the ramp; otherwise a
        // frame would be corrected twice or not at all.
        m_gammaInBackend = !identity;
        if ((m_fullscreen == FullScreenWay::ModeChanged || m_fullscreen == FullScreenWay::DesktopCovered) &&
            SDL_SetWindowGammaRamp(m_window, ramp.red, ramp.green, ramp.blue) == 0)
            m_gammaInBackend = false;
        // The three separate channel arrays become interleaved RGB texels, one per 8-bit value.
        // The texture is filled even if the display took the ramp, so it agrees with the last ramp
        // set.
        std::vector<uint16_t> texels(256 * 3);
        for (int i = 0; i < 256; ++i)
            texels[i * 3] = ramp.red[i], texels[i * 3 + 1] = ramp.green[i], texels[i * 3 + 2] = ramp.blue[i];
        glBindTexture(GL_TEXTURE_2D, m_gammaTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // Each entry must be returned exactly; linear filtering would blend neighbouring entries.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    namespace
    {
        // State a pass of our own needs: no tests, no blending, every channel written.
        void PlainPass()
        {
            // These switches are shared with ordinary draws and apply to a shader pass as well: a
            // leftover alpha test or scissor would cut holes into the quad. Nothing is restored,
            // since ApplyState sets them all again for the next draw.
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_STENCIL_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_ALPHA_TEST);
            glDisable(GL_POLYGON_OFFSET_FILL);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            // A bound sampler object overrides the texture's own filter and wrap settings, on
            // which our passes rely, so both units are freed of theirs. Unit 0 comes last and is
            // therefore the active one afterwards.
            for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0})
            {
                glActiveTexture(unit);
                glBindSampler(unit - GL_TEXTURE0, 0);
            }
        }
    }

    // Resolves the back buffer into m_resolveTexture, draws that into the window with the ramp if
    // the shader has to apply it, and swaps. The back buffer itself stays uncorrected.
    void GLRenderer::Present(bool discard)
    {
        if (!MakeCurrent())
            return;
        const GLint w = GLint(m_params.BackBufferWidth), h = GLint(m_params.BackBufferHeight);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
        // This copy also averages the samples. Resolving requires source and destination
        // rectangles of the same size, so scaling is left to the quad below.
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The drawable size is in pixels and can differ from the window's size on a high-density
        // display. The back buffer's size is the starting value.
        int dw = w, dh = h;
        SDL_GL_GetDrawableSize(m_window, &dw, &dh);
        // Must precede the clear, since glClear obeys the scissor test and the colour mask.
        PlainPass();
        // The whole window is blackened first, because the picture may leave bars at the sides or
        // above and below.
        glClearColor(0, 0, 0, 1);
        glViewport(0, 0, dw, dh);
        glClear(GL_COLOR_BUFFER_BIT);
        const PresentArea area = FitBackBuffer(w, h, dw, dh);
        glViewport(area.x, area.y, area.width, area.height);
        glUseProgram(m_presentProgram);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, m_gammaTexture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_resolveTexture);
        glUniform1i(glGetUniformLocation(m_presentProgram, "useRamp"), m_gammaInBackend ? 1 : 0);
        // The quad fills the viewport, which is already the fitted area. Texture and window both
        // have their origin at the bottom left, so no flip is needed.
        glUniform4f(glGetUniformLocation(m_presentProgram, "dst"), -1, -1, 1, 1);
        glUniform4f(glGetUniformLocation(m_presentProgram, "src"), 0, 0, 1, 1);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glUseProgram(0);
        SDL_GL_SwapWindow(m_window);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        // The clear colour, open colour mask and disabled scissor from above still hold, so the
        // back buffer becomes opaque black. Depth and stencil are left alone.
        if (discard)
        {
            glViewport(0, 0, w, h);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }

    // Delivers the back buffer from the top row down, each pixel as 0xAARRGGBB, without the gamma
    // ramp.
    void GLRenderer::ReadBack(std::vector<uint32_t>& pixels)
    {
        const GLint w = GLint(m_params.BackBufferWidth), h = GLint(m_params.BackBufferHeight);
        // Sized and zeroed before the context is checked, so the caller gets a buffer of the
        // expected size even on failure.
        pixels.assign(size_t(w) * h, 0);
        if (!MakeCurrent())
            return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_resolveFbo);
        std::vector<uint32_t> rows(size_t(w) * h);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        pixels.resize(rows.size());
        // The target is RGBA8 whatever format was asked for, so for a back buffer without alpha
        // the stored alpha is replaced by 255.
        const uint32_t opaque = m_params.BackBufferFormat == D3DFMT_A8R8G8B8 ? 0 : 0xff000000u;
        // GL hands over the bottom row first: at a height of 480, output row 0 comes from row 479.
        for (GLint y = 0; y < h; ++y)
            for (GLint x = 0; x < w; ++x)
                pixels[size_t(y) * w + x] = rows[size_t(h - 1 - y) * w + x] | opaque;
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    }

    // Draws a part of image into the back buffer, stretching it to dest. Both rectangles are in
    // pixels with the origin at the top left.
    void GLRenderer::Blit(const Image& image, const RECT& source, const RECT& dest, D3DTEXTUREFILTERTYPE filter)
    {
        if (!MakeCurrent())
            return;
        // Each pixel is converted to one common 32-bit form, so any format ReadPixel can decode
        // works without an entry in Transfer.
        std::vector<uint32_t> texels(size_t(image.width) * image.height);
        const UINT size = FormatSize(image.format);
        for (UINT y = 0; y < image.height; ++y)
            for (UINT x = 0; x < image.width; ++x)
                texels[size_t(y) * image.width + x] = ReadPixel(image.format, image.bits.data() + y * image.Pitch() + x * size);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        const float W = float(m_params.BackBufferWidth), H = float(m_params.BackBufferHeight);
        glViewport(0, 0, GLsizei(W), GLsizei(H));
        PlainPass();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_blitTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(image.width), GLsizei(image.height), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, texels.data());
        // Anisotropic filtering has no meaning for a flat copy and is treated as linear.
        const GLint f = filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glUseProgram(m_presentProgram);
        // The ramp is applied to the whole frame in Present; applying it here too would correct
        // these pixels twice.
        glUniform1i(glGetUniformLocation(m_presentProgram, "useRamp"), 0);
        // Pixels to clip space, with y turned over. In a 640 x 480 back buffer, a dest of 160,
        // 120, 480, 360 gives x from -0.5 to 0.5 and y from 0.5 down to -0.5.
        glUniform4f(glGetUniformLocation(m_presentProgram, "dst"), 2 * dest.left / W - 1, 1 - 2 * dest.top / H,
                    2 * dest.right / W - 1, 1 - 2 * dest.bottom / H);
        const float iw = float(image.width), ih = float(image.height);
        // The image's top row was uploaded first and lies at coordinate 0, so source.top goes with
        // dest.top and the picture stays upright.
        glUniform4f(glGetUniformLocation(m_presentProgram, "src"), source.left / iw, source.top / ih,
                    source.right / iw, source.bottom / ih);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glUseProgram(0);
    }

    namespace
    {
        // Rows and columns of a float matrix type; false for other types.
        bool MatrixShape(GLenum type, int& columns, int& rows)
        {
            // GL names the columns first: GL_FLOAT_MAT4x3 has four columns and three rows. On
            // false the outputs are untouched, and CreateProgram relies on that to keep its one
            // row for vectors.
            switch (type)
            {
            case GL_FLOAT_MAT2: columns = 2, rows = 2; return true;
            case GL_FLOAT_MAT3: columns = 3, rows = 3; return true;
            case GL_FLOAT_MAT4: columns = 4, rows = 4; return true;
            case GL_FLOAT_MAT2x3: columns = 2, rows = 3; return true;
            case GL_FLOAT_MAT2x4: columns = 2, rows = 4; return true;
            case GL_FLOAT_MAT3x2: columns = 3, rows = 2; return true;
            case GL_FLOAT_MAT3x4: columns = 3, rows = 4; return true;
            case GL_FLOAT_MAT4x2: columns = 4, rows = 2; return true;
            case GL_FLOAT_MAT4x3: columns = 4, rows = 3; return true;
            default: return false;
            }
        }

        // Components of a scalar or vector type and whether it takes integers; 0 for the rest.
        int VectorSize(GLenum type, bool& integer)
        {
            // Booleans count as integers because they can be set through the same glUniform*iv
            // calls. When the result is 0, integer is false.
            integer = true;
            switch (type)
            {
            case GL_INT: case GL_BOOL: return 1;
            case GL_INT_VEC2: case GL_BOOL_VEC2: return 2;
            case GL_INT_VEC3: case GL_BOOL_VEC3: return 3;
            case GL_INT_VEC4: case GL_BOOL_VEC4: return 4;
            default: break;
            }
            integer = false;
            switch (type)
            {
            case GL_FLOAT: return 1;
            case GL_FLOAT_VEC2: return 2;
            case GL_FLOAT_VEC3: return 3;
            case GL_FLOAT_VEC4: return 4;
            default: return 0;
            }
        }

    }

    // Compiles and links the given stages, then works out which constant registers feed which
    // uniform, so that UploadUniforms need not look up names. On failure log says why and program
    // is not changed.
    bool GLRenderer::CreateProgram(const char* vertexSource, const char* pixelSource, const D3D9GLRegisters* registers,
                                   UINT registerCount, const D3D9GLSampler* samplers, UINT samplerCount,
                                   Program& program, std::string& log)
    {
        if (!MakeCurrent())
        {
            log = "no GL context\n";
            return false;
        }
        // Either source may be null; in the compatibility profile the fixed-function pipeline then
        // does the work of that stage.
        GLuint vs = 0, fs = 0;
        // The pixel stage is compiled even after the vertex stage failed, so that one call reports
        // the errors of both. The trailing test keeps the earlier failure from being forgotten.
        bool ok = true;
        if (vertexSource)
            ok = (vs = CompileStage(GL_VERTEX_SHADER, vertexSource, "vertex", log)) != 0;
        if (pixelSource)
            ok = (fs = CompileStage(GL_FRAGMENT_SHADER, pixelSource, "pixel", log)) != 0 && ok;
        if (!ok)
        {
            if (vs)
                glDeleteShader(vs);
            if (fs)
                glDeleteShader(fs);
            return false;
        }
        const GLuint name = glCreateProgram();
        if (vs)
            glAttachShader(name, vs);
        if (fs)
            glAttachShader(name, fs);
        glLinkProgram(name);
        // Only the names are released; the linked program does not need them any more.
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(name, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            GLint length = 0;
            glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
            std::string text(size_t(std::max(length, 1)), '\0');
            glGetProgramInfoLog(name, GLsizei(text.size()), nullptr, text.data());
            text.resize(std::strlen(text.c_str()));
            log += "link: " + text;
            if (!text.empty() && text.back() != '\n')
                log += '\n';
            glDeleteProgram(name);
            return false;
        }
        program.glName = name;

        // Setting sampler units needs this program in use, so the one in use before is noted and
        // put back at the end.
        GLint previous = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
        glUseProgram(name);
        GLint count = 0, longest = 0;
        glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
        glGetProgramiv(name, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
        std::string buffer(size_t(std::max(longest, 1)) + 1, '\0');
        for (GLint i = 0; i < count; ++i)
        {
            GLint size = 0;
            GLenum type = 0;
            GLsizei length = 0;
            glGetActiveUniform(name, GLuint(i), GLsizei(buffer.size()), &length, &size, &type, buffer.data());
            std::string uniform(buffer.data(), size_t(length));
            // GL reports an array as "name[0]", while the register table has the bare name. The
            // length test makes sure something is left in front of the suffix.
            if (uniform.size() > 3 && uniform.compare(uniform.size() - 3, 3, "[0]") == 0)
                uniform.resize(uniform.size() - 3);
            const GLint location = glGetUniformLocation(name, uniform.c_str());
            // Built-in uniforms such as the fixed-function matrices are listed as active but have
            // no location to set.
            if (location < 0)
                continue;
            // The unit of a sampler does not change afterwards, so it is set once here. A sampler
            // missing from the table stays on unit 0.
            if (type == GL_SAMPLER_2D)
            {
                for (UINT s = 0; s < samplerCount; ++s)
                    if (uniform == samplers[s].name)
                        glUniform1i(location, GLint(samplers[s].unit));
                continue;
            }
            // A scalar or vector takes one register per array element, hence one row unless
            // MatrixShape says otherwise.
            int columns = 0, rows = 1;
            bool integer = false;
            if (!MatrixShape(type, columns, rows) && VectorSize(type, integer) == 0)
                continue;
            for (UINT r = 0; r < registerCount; ++r)
                if (uniform == registers[r].name)
                {
                    // A matrix uses one register per row, and an element is uploaded only if all
                    // its rows have registers. An array of four 4 x 4 matrices with 12 registers
                    // gets min(4, 12 / 4) = 3 elements; with 3 registers a single one gets none
                    // and is left out.
                    const int elements = std::min(int(size), int(registers[r].count) / rows);
                    if (elements > 0)
                        program.uniforms.push_back(UniformBinding{location, type, elements, registers[r].start});
                    break;
                }
        }
        glUseProgram(GLuint(previous));
        return true;
    }

    // Writes to the program in use, so Draw calls glUseProgram first. The two buffers are shared
    // by all uniforms to save allocations.
    void GLRenderer::UploadUniforms(const State& state, const Program& program)
    {
        std::vector<float> floats;
        std::vector<GLint> ints;
        for (const UniformBinding& u : program.uniforms)
        {
            int columns = 0, rows = 1;
            if (MatrixShape(u.type, columns, rows))
            {
                floats.resize(size_t(u.elements) * rows * columns);
                // Each register supplies one row. For a type with three rows starting at register
                // 10, row 2 of element 1 comes from register 10 + 3 + 2 = 15; components beyond
                // the column count are skipped.
                for (int e = 0; e < u.elements; ++e)
                    for (int r = 0; r < rows; ++r)
                        for (int c = 0; c < columns; ++c)
                            floats[size_t((e * rows + r) * columns + c)] = state.vsConstants[u.startRegister + e * rows + r][c];
                const GLsizei n = GLsizei(u.elements);
                // The values are laid out row by row while GL expects columns, hence GL_TRUE for
                // the transpose argument.
                switch (u.type)
                {
                case GL_FLOAT_MAT2: glUniformMatrix2fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT3: glUniformMatrix3fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT4: glUniformMatrix4fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT2x3: glUniformMatrix2x3fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT2x4: glUniformMatrix2x4fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT3x2: glUniformMatrix3x2fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT3x4: glUniformMatrix3x4fv(u.location, n, GL_TRUE, floats.data()); break;
                case GL_FLOAT_MAT4x2: glUniformMatrix4x2fv(u.location, n, GL_TRUE, floats.data()); break;
                default: glUniformMatrix4x3fv(u.location, n, GL_TRUE, floats.data()); break;
                }
                continue;
            }
            bool integer = false;
            const int size = VectorSize(u.type, integer);
            const GLsizei n = GLsizei(u.elements);
            if (integer)
            {
                ints.resize(size_t(u.elements) * size);
                // Registers hold floats, so integers are rounded to the nearest one: 2.9999998
                // gives 3, where a plain cast would give 2.
                for (int e = 0; e < u.elements; ++e)
                    for (int c = 0; c < size; ++c)
                        ints[size_t(e * size + c)] = GLint(std::lround(state.vsConstants[u.startRegister + e][c]));
                switch (size)
                {
                case 1: glUniform1iv(u.location, n, ints.data()); break;
                case 2: glUniform2iv(u.location, n, ints.data()); break;
                case 3: glUniform3iv(u.location, n, ints.data()); break;
                default: glUniform4iv(u.location, n, ints.data()); break;
                }
                continue;
            }
            floats.resize(size_t(u.elements) * size);
            // One register per element, packed to the size of the type: an array of vec2 takes x
            // and y of each register and drops z and w.
            for (int e = 0; e < u.elements; ++e)
                for (int c = 0; c < size; ++c)
                    floats[size_t(e * size + c)] = state.vsConstants[u.startRegister + e][c];
            switch (size)
            {
            case 1: glUniform1fv(u.location, n, floats.data()); break;
            case 2: glUniform2fv(u.location, n, floats.data()); break;
            case 3: glUniform3fv(u.location, n, floats.data()); break;
            default: glUniform4fv(u.location, n, floats.data()); break;
            }
        }
    }

    void GLRenderer::DeleteProgram(unsigned name)
    {
        if (!MakeCurrent())
            return;
        // GL keeps a program alive for as long as it is in use, so it is taken out of use first
        // and goes at once.
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        if (GLuint(current) == name)
            glUseProgram(0);
        glDeleteProgram(name);
    }

    void GLRenderer::DeleteTexture(unsigned name)
    {
        if (!MakeCurrent())
            return;
        GLuint n = name;
        glDeleteTextures(1, &n);
    }

    // Clears the given rectangles, or the whole viewport if count is 0, in each case cut to the
    // viewport.
    void GLRenderer::Clear(const State& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                           float z, DWORD stencil)
    {
        if (!MakeCurrent())
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        GLbitfield mask = 0;
        if (flags & D3DCLEAR_TARGET)
        {
            float c[4];
            ColourOf(color, c);
            glClearColor(c[0], c[1], c[2], c[3]);
            // glClear obeys the write masks left by the last draw, but a D3D clear does not, so
            // each mask is opened for the buffer being cleared. ApplyState sets them again for the
            // next draw.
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
        // With a count of 0 the loop still runs once, for the viewport, and rects is not read, so
        // it may be null.
        for (DWORD i = 0; i < std::max<DWORD>(count, 1); ++i)
        {
            const D3DRECT r = count ? rects[i] : whole;
            const LONG x1 = std::max(r.x1, whole.x1), y1 = std::max(r.y1, whole.y1);
            const LONG x2 = std::min(r.x2, whole.x2), y2 = std::min(r.y2, whole.y2);
            // Nothing is left of a rectangle outside the viewport, and glScissor would reject a
            // negative size.
            if (x1 >= x2 || y1 >= y2)
                continue;
            // The scissor box counts from the bottom: with a height of 480, rows 100 to 200 become
            // a box starting at 280 and 100 high.
            glScissor(x1, H - y2, x2 - x1, y2 - y1);
            glClear(mask);
        }
        // Left off on purpose for what follows: the blits in Present and ReadBack would be cut by
        // the scissor as well.
        glDisable(GL_SCISSOR_TEST);
    }

    // Leaves the given unit active, so the caller can go on to set that unit's state. The GL
    // texture is made or refreshed at this point, the first time it is needed after a change.
    void GLRenderer::BindTexture(IDirect3DBaseTexture9* texture, GLenum unit)
    {
        glActiveTexture(unit);
        Texture* t = static_cast<Texture*>(texture);
        if (!t)
        {
            glBindTexture(GL_TEXTURE_2D, m_white);
            return;
        }
        // Several changes between two draws thus cost one upload.
        if (!t->glName || t->dirty)
            Upload(*t);
        glBindTexture(GL_TEXTURE_2D, t->glName);
    }

    void GLRenderer::Upload(Texture& texture)
    {
        PixelTransfer transfer;
        // The format of the top level decides for the whole chain, so levels must not be empty or
        // mixed.
        if (!Transfer(texture.levels[0].format, transfer))
            return;
        if (!texture.glName)
        {
            GLuint name = 0;
            glGenTextures(1, &name);
            texture.glName = name;
        }
        glBindTexture(GL_TEXTURE_2D, texture.glName);
        // Each level is specified anew at its full size, which also serves a first upload. The GL
        // name stays the same over later uploads.
        for (size_t i = 0; i < texture.levels.size(); ++i)
        {
            const Image& level = texture.levels[i];
            glTexImage2D(GL_TEXTURE_2D, GLint(i), transfer.internal, GLsizei(level.width), GLsizei(level.height), 0,
                         transfer.format, transfer.type, level.bits.data());
        }
        // 1000 is GL's own default and opens the chain to all the levels generated here. Without
        // generation the chain ends at the last level supplied, since GL would treat a partial one
        // as incomplete.
        if (texture.usage & D3DUSAGE_AUTOGENMIPMAP)
        {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
            glGenerateMipmap(GL_TEXTURE_2D);
        }
        else
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(texture.levels.size() - 1));
        texture.dirty = false;
    }

    // Copies the sampler states to sampler objects, one per unit. These take precedence over a
    // texture's own settings, so one texture can be filtered differently on two units. Binding
    // them each time also undoes PlainPass.
    void GLRenderer::ApplySamplers(const State& state)
    {
        const bool anisotropy = m_adapter.caps.MaxAnisotropy > 1;
        for (GLuint i = 0; i < D3D9_SAMPLER_COUNT; ++i)
        {
            const DWORD* s = state.samplerStates[i];
            const GLuint sampler = m_samplers[i];
            glBindSampler(i, sampler);
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressMode(s[D3DSAMP_ADDRESSU])));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressMode(s[D3DSAMP_ADDRESSV])));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(AddressMode(s[D3DSAMP_ADDRESSW])));
            float border[4];
            ColourOf(s[D3DSAMP_BORDERCOLOR], border);
            glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
            const DWORD mag = s[D3DSAMP_MAGFILTER], min = s[D3DSAMP_MINFILTER], mip = s[D3DSAMP_MIPFILTER];
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, mag == D3DTEXF_POINT || mag == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
            // D3D sets minification and mip filter separately, GL in one value. Linear with a
            // point mip filter gives GL_LINEAR_MIPMAP_NEAREST; without a mip filter only the base
            // level is read.
            const bool linear = !(min == D3DTEXF_POINT || min == D3DTEXF_NONE);
            GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
            if (mip == D3DTEXF_POINT)
                minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            else if (mip == D3DTEXF_LINEAR || mip == D3DTEXF_ANISOTROPIC)
                minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
            glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, AsFloat(s[D3DSAMP_MIPMAPLODBIAS]));
            // D3D's "max" level is the largest image that may be used, which for GL is a lower
            // bound on the level of detail: 2 shuts out levels 0 and 1.
            glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(s[D3DSAMP_MAXMIPLEVEL]));
            if (anisotropy)
            {
                const bool aniso = mag == D3DTEXF_ANISOTROPIC || min == D3DTEXF_ANISOTROPIC;
                // The lower bound of 1 matters because GL rejects smaller values.
                const DWORD level = std::clamp<DWORD>(s[D3DSAMP_MAXANISOTROPY], 1, m_adapter.caps.MaxAnisotropy);
                // Written even when off, because the sampler object would keep the level of an
                // earlier draw.
                glSamplerParameterf(sampler, kMaxAnisotropy, aniso ? float(level) : 1.0f);
            }
        }
    }

    // Translates the stages to texture units in order. Units past the adapter's limit do not exist
    // and are not touched.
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
            // The first disabled stage ends the cascade for all later ones too. Their units have
            // to be switched off one by one, as they may still be on from an earlier draw.
            if (!active || t[D3DTSS_COLOROP] == D3DTOP_DISABLE)
            {
                active = false;
                glDisable(GL_TEXTURE_2D);
                continue;
            }
            BindTexture(state.textures[i], GL_TEXTURE0 + i);
            // On even for a stage without a texture: GL skips the combiner of a unit that is off,
            // and BindTexture has bound white for this case.
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            // The texture factor is one value for all stages in D3D, but the constant belongs to
            // the unit in GL, so each gets a copy.
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            Combine(false, t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], t[D3DTSS_COLORARG0]);
            Combine(true, t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], t[D3DTSS_ALPHAARG0]);
            // Coordinate replacement is kept per unit, unlike the switch for point sprites itself,
            // which ApplyState sets.
            glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, sprites ? GL_TRUE : GL_FALSE);
        }
        glActiveTexture(GL_TEXTURE0);
    }

    // Lights are given in world space, and GL transforms a light by the modelview matrix in force
    // when it is set. So the view alone is loaded here, and ApplyState loads world times view only
    // afterwards; the other order would move the lights with each object.
    void GLRenderer::ApplyLights(const State& state)
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&state.view._11);
        // D3D allows any light index, GL has slots from 0 up. Enabled lights are packed into the
        // slots in the order of the container; those beyond the limit are dropped.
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
                // D3D gives the way the light travels, GL wants the way towards it, hence the
                // minus signs: light falling along (0, -1, 0) comes from (0, 1, 0). The fourth
                // component of 0 marks it as infinitely far away.
                const float direction[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
                glLightfv(light, GL_POSITION, direction);
                // 180 degrees means no cone. Cutoff and attenuation are reset because the slot may
                // have held a spot or point light before.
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
                // D3D's angle is the full cone in radians, GL's is half of it in degrees: 1.5708
                // becomes 45. The clamp keeps it in the range GL accepts for a cone.
                glLightf(light, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 57.29578f, 0.0f, 90.0f));
                glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
            }
            else
                glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        }
        // Slots used by an earlier draw and not by this one would go on shining.
        for (; slot < maxLights; ++slot)
            glDisable(GLenum(GL_LIGHT0 + slot));
    }

    // Sets the GL state for a draw in full each time, without tracking what is already set;
    // PlainPass, Clear and the passes around them depend on that, since they leave their own state
    // behind. The draw's program must already be in use.
    void GLRenderer::ApplyState(const State& state, const DrawCall& call, bool pretransformed, bool fixedFunction)
    {
        const DWORD* rs = state.renderStates;
        const D3DVIEWPORT9& v = state.viewport;
        const GLint H = GLint(m_params.BackBufferHeight);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        // D3D measures the viewport from the top, GL from the bottom: the upper half of a 480 high
        // back buffer, Y 0 and height 240, starts at 240.
        glViewport(GLint(v.X), H - GLint(v.Y + v.Height), GLsizei(v.Width), GLsizei(v.Height));
        glDepthRange(v.MinZ, v.MaxZ);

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
            // Culling clockwise faces removes GL's front faces, because clockwise was just
            // declared to be the front.
            glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
        }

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
        // Without separate alpha blending the alpha channel follows the colour factors; GL's call
        // takes both pairs in either case.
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

        if (rs[D3DRS_STENCILENABLE])
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        const GLint ref = GLint(rs[D3DRS_STENCILREF] & 0xff);
        glStencilFuncSeparate(GL_FRONT, CompareFunc(rs[D3DRS_STENCILFUNC]), ref, rs[D3DRS_STENCILMASK]);
        glStencilOpSeparate(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                            StencilOp(rs[D3DRS_STENCILPASS]));
        // As clockwise is front, GL's back faces are the counter-clockwise ones that D3D's second
        // set of operations is for. With two-sided mode off, both sides get the first set.
        // Reference and masks are shared.
        const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
        glStencilFuncSeparate(GL_BACK, CompareFunc(rs[twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref,
                              rs[D3DRS_STENCILMASK]);
        glStencilOpSeparate(GL_BACK, StencilOp(rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                            StencilOp(rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                            StencilOp(rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);

        // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha, so a value of 7 leaves the
        // alpha in the buffer untouched.
        const DWORD write = rs[D3DRS_COLORWRITEENABLE];
        glColorMask(write & 1 ? GL_TRUE : GL_FALSE, write & 2 ? GL_TRUE : GL_FALSE, write & 4 ? GL_TRUE : GL_FALSE,
                    write & 8 ? GL_TRUE : GL_FALSE);
        if (rs[D3DRS_MULTISAMPLEANTIALIAS])
            glEnable(GL_MULTISAMPLE);
        else
            glDisable(GL_MULTISAMPLE);
        // D3D's bias is a fraction of the depth range, GL's counts the smallest steps of the depth
        // buffer. For 24 bits there are 16777215 of them, so 0.0001 becomes about 1678 units. The
        // slope factor means the same in both.
        const float bias = AsFloat(rs[D3DRS_DEPTHBIAS]), slope = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
        if (bias != 0.0f || slope != 0.0f)
        {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(slope, bias * 16777215.0f);
        }
        else
            glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_SCISSOR_TEST);

        ApplySamplers(state);
        // With a program the transforms, lights, fog and stages below have no part, so only the
        // textures are bound and the rest is left as it is.
        if (!fixedFunction)
        {
            for (DWORD i = 0; i < D3D9_STAGE_COUNT && i < m_adapter.caps.MaxSimultaneousTextures; ++i)
            {
                BindTexture(state.textures[i], GL_TEXTURE0 + i);
                glDisable(GL_TEXTURE_2D);
            }
            glActiveTexture(GL_TEXTURE0);
            return;
        }

        // Transforms
        const bool clipControl = HasClipControl();
        glMatrixMode(GL_PROJECTION);
        if (pretransformed)
        {
            // Screen pixels to clip space, pixel centres on whole coordinates.
            D3DMATRIX m = Identity();
            // Maps x = 0 in a 640 wide viewport to 1 / 640 - 1, the centre of the first pixel. y
            // is turned over, and kTieShift moves it up by 1 / 64 of a pixel.
            const float vw = float(v.Width), vh = float(v.Height);
            m._11 = 2.0f / vw;
            m._41 = 2.0f * (0.5f - float(v.X)) / vw - 1.0f;
            m._22 = -2.0f / vh;
            m._42 = 1.0f - 2.0f * (0.5f - kTieShift - float(v.Y)) / vh;
            const float depth = v.MaxZ - v.MinZ;
            // These vertices bring a depth that is already within MinZ..MaxZ, and glDepthRange
            // will apply that range again, so it is undone here. With a range of 0.5..1, a depth
            // of 0.75 becomes 0.5 and returns to 0.75. An empty range gives 0 instead of a
            // division by zero.
            m._33 = depth > 0 ? 1.0f / depth : 0.0f;
            m._43 = depth > 0 ? -v.MinZ / depth : 0.0f;
            // Without clip control GL expects -1..1, so 0..1 is stretched by 2 and moved down by
            // 1.
            if (!clipControl)
                m._33 *= 2.0f, m._43 = m._43 * 2.0f - 1.0f;
            glLoadMatrixf(&m._11);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
        }
        else
        {
            D3DMATRIX offset = Identity();
            // Half a pixel is 1 / width in clip space, which is 2 wide. Being in the fourth row,
            // the offset is multiplied by w and survives the perspective division as a constant. y
            // goes down by half a pixel, less the tie shift.
            offset._41 = 1.0f / float(v.Width);
            offset._42 = (2.0f * kTieShift - 1.0f) / float(v.Height);
            if (!clipControl)
                offset._33 = 2.0f, offset._43 = -1.0f;
            D3DMATRIX projection;
            Multiply(state.projection, offset, projection);
            // D3D stores rows for row vectors, GL columns for column vectors. In memory these are
            // the same sixteen floats in the same order, so no transpose is needed.
            glLoadMatrixf(&projection._11);
        }

        // Tells which inputs the vertices have; the missing ones get constant values further down.
        bool hasColour = false, hasSpecular = false, hasNormal = false;
        for (const D3DVERTEXELEMENT9& e : *call.elements)
        {
            hasColour |= e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 0;
            hasSpecular |= e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 1;
            hasNormal |= e.Usage == D3DDECLUSAGE_NORMAL && e.UsageIndex == 0;
        }

        // Transformed vertices have left world space, so lighting cannot apply to them.
        const bool lighting = rs[D3DRS_LIGHTING] && !pretransformed;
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
            // GL rejects a shininess outside 0..128.
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
            float ambient[4];
            ColourOf(rs[D3DRS_AMBIENT], ambient);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? 1 : 0);
            if (rs[D3DRS_NORMALIZENORMALS])
                glEnable(GL_NORMALIZE);
            else
                glDisable(GL_NORMALIZE);
            // A vertex colour replaces a material colour only if the state allows it, the vertices
            // have one, and it is chosen as the source. The condition for ambient below is built
            // alike.
            const bool diffuseFromVertex = rs[D3DRS_COLORVERTEX] && hasColour &&
                                           rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
            const bool ambientFromVertex = rs[D3DRS_COLORVERTEX] && hasColour &&
                                           rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
            if (diffuseFromVertex || ambientFromVertex)
            {
                // The mode is chosen before tracking is enabled, because GL copies the current
                // colour into the tracked material at the moment of enabling.
                glColorMaterial(GL_FRONT_AND_BACK, diffuseFromVertex && ambientFromVertex ? GL_AMBIENT_AND_DIFFUSE
                                                   : diffuseFromVertex                    ? GL_DIFFUSE
                                                                                          : GL_AMBIENT);
                glEnable(GL_COLOR_MATERIAL);
            }
            else
                glDisable(GL_COLOR_MATERIAL);
            // While lighting is on, the fixed pipeline adds the specular colour whatever this
            // switch says; it matters for unlit vertices, in the branch below.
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
        if (!pretransformed)
        {
            // Loaded after ApplyLights, which needed the view on its own.
            D3DMATRIX worldView;
            Multiply(state.world, state.view, worldView);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(&worldView._11);
        }
        // Without an array GL uses the current value for all vertices, and that may be left over
        // from an earlier draw. White is D3D's default for a missing diffuse colour.
        if (!hasColour)
            glColor4f(1, 1, 1, 1);
        // A zero normal makes the diffuse term zero instead of lighting the surface from a
        // leftover direction.
        if (!hasNormal)
            glNormal3f(0, 0, 0);
        glSecondaryColor3f(0, 0, 0);

        // Table fog wins if both modes are set. Either one is done by GL's own fog, from the
        // fragment's depth.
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

        // Points: D3D's size is in pixels, scaled by the viewport height when distance-scaled.
        const float size = AsFloat(rs[D3DRS_POINTSIZE]);
        const float minSize = AsFloat(rs[D3DRS_POINTSIZE_MIN]);
        // Limited to what the driver can draw, as found by Probe.
        const float maxSize = std::min(AsFloat(rs[D3DRS_POINTSIZE_MAX]), m_adapter.caps.MaxPointSize);
        glPointParameterf(GL_POINT_SIZE_MIN, std::max(0.0f, minSize));
        // Kept at or above the minimum, so the two bounds do not cross.
        glPointParameterf(GL_POINT_SIZE_MAX, std::max(minSize, maxSize));
        if (rs[D3DRS_POINTSCALEENABLE] && !pretransformed)
        {
            // Both APIs divide the size by the root of A + B * d + C * d * d, so the factors carry
            // over. D3D also multiplies by the viewport height: a size of 0.1 at a height of 480
            // is 48 pixels where the sum is 1.
            const float attenuation[3] = {AsFloat(rs[D3DRS_POINTSCALE_A]), AsFloat(rs[D3DRS_POINTSCALE_B]),
                                          AsFloat(rs[D3DRS_POINTSCALE_C])};
            glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
            glPointSize(std::max(1e-3f, size * float(v.Height)));
        }
        else
        {
            // Takes back the distance scaling of an earlier draw: the divisor is 1 at any
            // distance.
            const float attenuation[3] = {1, 0, 0};
            glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
            // glPointSize rejects 0, hence the small lower limit.
            glPointSize(std::clamp(size, std::max(1e-3f, minSize), std::max(minSize, maxSize)));
        }
        if (rs[D3DRS_POINTSPRITEENABLE])
            glEnable(GL_POINT_SPRITE);
        else
            glDisable(GL_POINT_SPRITE);

        ApplyStages(state);
    }

    // Points GL at the caller's vertex memory; nothing is copied except transformed positions,
    // which go to scratch. That memory and scratch must stay in place until the draw is done.
    // UnbindArrays has to follow.
    void GLRenderer::BindArrays(const DrawCall& call, bool pretransformed, const State& state, const Program* program,
                                std::vector<float>& scratch)
    {
        for (const D3DVERTEXELEMENT9& e : *call.elements)
        {
            const uint8_t* base = call.streams[e.Stream] + e.Offset;
            const GLsizei stride = GLsizei(call.strides[e.Stream]);
            const AttributeFormat f = FormatOf(e.Type);
            if (program)
            {
                // Usage and index together form the key of the location cache: usage 5 with index
                // 2 is 0x502. Names the shader lacks are cached too, as -1, so GL is asked once
                // per key and program.
                const unsigned key = unsigned(e.Usage) << 8 | e.UsageIndex;
                auto known = program->attributes.find(key);
                if (known == program->attributes.end())
                {
                    std::string name = UsageName(e.Usage);
                    // Texture coordinates and colours are numbered from 0, as TEXCOORD0 or COLOR0.
                    // Other usages get a number only above 0, so the first normal is plain NORMAL.
                    if (e.UsageIndex != 0 || e.Usage == D3DDECLUSAGE_TEXCOORD || e.Usage == D3DDECLUSAGE_COLOR)
                        name += std::to_string(e.UsageIndex);
                    known = program->attributes.emplace(key, glGetAttribLocation(program->glName, name.c_str())).first;
                }
                const GLint location = known->second;
                if (location < 0)
                    continue;
                glEnableVertexAttribArray(GLuint(location));
                glVertexAttribPointer(GLuint(location), f.size, f.type, f.normalised, stride, base);
                // Holds one more than the highest location enabled, so UnbindArrays knows how far
                // to go.
                m_enabledAttributes = std::max(m_enabledAttributes, location + 1);
                continue;
            }
            switch (e.Usage)
            {
            case D3DDECLUSAGE_POSITIONT:
            {
                // Screen positions scaled by w, so that texturing stays perspective-correct.
                scratch.resize(size_t(call.vertexCount) * 4);
                // The fourth float is 1 / w. GL will divide by w, so position and depth are
                // multiplied by it first: 100, 50, 0.5, 0.25 has w = 4 and becomes 400, 200, 2, 4,
                // which the division turns back into 100, 50, 0.5. A zero is taken as w = 1.
                for (UINT i = 0; i < call.vertexCount; ++i)
                {
                    const float* p = reinterpret_cast<const float*>(base + size_t(i) * stride);
                    const float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
                    float* out = &scratch[size_t(i) * 4];
                    out[0] = p[0] * w, out[1] = p[1] * w, out[2] = p[2] * w, out[3] = w;
                }
                glEnableClientState(GL_VERTEX_ARRAY);
                glVertexPointer(4, GL_FLOAT, 0, scratch.data());
                break;
            }
            case D3DDECLUSAGE_POSITION:
                if (e.UsageIndex == 0 && !pretransformed)
                {
                    glEnableClientState(GL_VERTEX_ARRAY);
                    // This pointer knows plain component counts only, so GL_BGRA is replaced by 4.
                    glVertexPointer(f.size == GL_BGRA ? 4 : f.size, f.type, stride, base);
                }
                break;
            case D3DDECLUSAGE_NORMAL:
                if (e.UsageIndex == 0 && e.Type == D3DDECLTYPE_FLOAT3)
                {
                    glEnableClientState(GL_NORMAL_ARRAY);
                    glNormalPointer(GL_FLOAT, stride, base);
                }
                break;
            case D3DDECLUSAGE_COLOR:
                if (e.UsageIndex == 0)
                {
                    glEnableClientState(GL_COLOR_ARRAY);
                    glColorPointer(f.size, f.type, stride, base);
                }
                else if (e.UsageIndex == 1)
                {
                    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
                    // A secondary colour has three components, or GL_BGRA for a D3DCOLOR.
                    glSecondaryColorPointer(f.size == GL_BGRA ? GL_BGRA : 3, f.type, stride, base);
                }
                break;
            case D3DDECLUSAGE_TEXCOORD:
                // A stage names the coordinate set it reads, so one set can feed several units,
                // and the search goes through all of them. The low 16 bits are the number of the
                // set; the high ones choose how coordinates are generated.
                for (DWORD unit = 0; unit < D3D9_STAGE_COUNT && unit < m_adapter.caps.MaxSimultaneousTextures; ++unit)
                    if ((state.stageStates[unit][D3DTSS_TEXCOORDINDEX] & 0xffff) == e.UsageIndex)
                    {
                        glClientActiveTexture(GL_TEXTURE0 + unit);
                        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                        glTexCoordPointer(f.size == GL_BGRA ? 4 : f.size, f.type, stride, base);
                    }
                glClientActiveTexture(GL_TEXTURE0);
                break;
            default:
                break;
            }
        }
    }

    // Undoes BindArrays. An array left enabled would make the next draw, or the quad in Present,
    // fetch from memory that may be gone.
    void GLRenderer::UnbindArrays()
    {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        for (DWORD unit = 0; unit < D3D9_STAGE_COUNT && unit < m_adapter.caps.MaxSimultaneousTextures; ++unit)
        {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glClientActiveTexture(GL_TEXTURE0);
        // Some locations in this range may not have been enabled; disabling them again changes
        // nothing.
        for (int i = 0; i < m_enabledAttributes; ++i)
            glDisableVertexAttribArray(GLuint(i));
        m_enabledAttributes = 0;
    }

    // Runs one draw in a fixed order: program, state, constants, arrays, the draw itself, then the
    // arrays off again. Without a program, or with one whose GL name is 0, the fixed-function path
    // is taken.
    void GLRenderer::Draw(const State& state, const DrawCall& call, const Program* program)
    {
        if (!MakeCurrent())
            return;
        bool pretransformed = false;
        for (const D3DVERTEXELEMENT9& e : *call.elements)
            pretransformed |= e.Usage == D3DDECLUSAGE_POSITIONT;
        const GLuint name = program ? program->glName : 0;
        glUseProgram(name);
        ApplyState(state, call, pretransformed, name == 0);
        if (name)
        {
            // Uniform values live in the program object, so each program notes the version of the
            // constants it last received. One that sat idle while they changed catches up here,
            // and repeated draws with the same constants skip the upload.
            if (program->uploadedConstants != state.vsConstantsVersion)
            {
                UploadUniforms(state, *program);
                program->uploadedConstants = state.vsConstantsVersion;
            }
            // Pixel centres on whole coordinates, as for fixed-function geometry.
            if (epoxy_gl_version() >= 41)
            {
                // A shader's output cannot be shifted by a projection matrix of ours, so the
                // viewport is moved by the half pixel instead; this call takes fractions where
                // glViewport does not. It must come after ApplyState, whose glViewport would
                // overwrite it.
                const D3DVIEWPORT9& v = state.viewport;
                const float H = float(m_params.BackBufferHeight);
                glViewportIndexedf(0, float(v.X) + 0.5f, H - float(v.Y + v.Height) - 0.5f + kTieShift,
                                   float(v.Width), float(v.Height));
            }
        }
        std::vector<float> scratch;
        // Without indices only the first count vertices are drawn, so BindArrays need not convert
        // more than these. With indices any vertex may be used and the full number stays.
        DrawCall local = call;
        if (!call.indices)
            local.vertexCount = std::min(call.vertexCount, call.count);
        BindArrays(local, pretransformed, state, name ? program : nullptr, scratch);
        const GLenum mode = PrimitiveMode(call.type);
        if (call.indices)
            glDrawElements(mode, GLsizei(call.count),
                           call.indexFormat == D3DFMT_INDEX16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, call.indices);
        else
            glDrawArrays(mode, 0, GLsizei(call.count));
        // Done before scratch goes out of scope, as GL still holds a pointer into it.
        UnbindArrays();
    }
}
