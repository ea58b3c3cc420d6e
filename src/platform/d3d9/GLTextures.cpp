// The OpenGL backend: textures uploaded from their levels, and the sampler states.
#include "GLRenderer.h"

#include <algorithm>

namespace d3d9
{
    namespace
    {
        // The token is spelled out as a number here, and ApplySamplers passes it only when the
        // adapter reports anisotropy above 1.
        const GLenum kMaxAnisotropy = 0x84FE;      // GL_TEXTURE_MAX_ANISOTROPY

        // Values not listed, D3DTADDRESS_WRAP among them, repeat.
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

        struct PixelTransfer
        {
            GLint internal;
            GLenum format, type;
        };

        // Picks how GL reads the bytes of a format and how it stores them. The cases are the same
        // formats FormatSize gives a size for, so a format added there needs a line here to be
        // uploaded. On false, t is left unset.
        bool Transfer(D3DFORMAT f, PixelTransfer& t)
        {
            switch (f)
            {
            case D3DFMT_A8R8G8B8: t = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
            // GL_RGB8 drops the fourth byte, so an X format samples as opaque whatever that byte
            // holds.
            case D3DFMT_X8R8G8B8: t = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
            case D3DFMT_A8B8G8R8: t = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}; return true;
            case D3DFMT_X8B8G8R8: t = {GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE}; return true;
            case D3DFMT_R8G8B8: t = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE}; return true;
            case D3DFMT_R5G6B5: t = {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
            // The _REV types count channels from the low bit: with GL_BGRA, blue takes bits 0-4,
            // green 5-9, red 10-14 and alpha bit 15, the same layout ReadPixel decodes.
            case D3DFMT_A1R5G5B5: t = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
            case D3DFMT_X1R5G5B5: t = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
            case D3DFMT_A4R4G4B4: t = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
            case D3DFMT_L8: t = {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE}; return true;
            case D3DFMT_A8: t = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE}; return true;
            case D3DFMT_A8L8: t = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}; return true;
            default: return false;
            }
        }
    }

    void GLRenderer::DeleteTexture(unsigned name)
    {
        if (!MakeCurrent())
            return;
        GLuint n = name;
        glDeleteTextures(1, &n);
        // GL unbinds a deleted texture and may hand its name out again, so a remembered binding
        // could wrongly match a new texture.
        m_appliedState.MarkAll();
    }

    void GLRenderer::BindTexture(IDirect3DBaseTexture9* texture, GLenum unit)
    {
        const int i = int(unit - GL_TEXTURE0);
        GLBindings& b = m_appliedState.Bindings();
        Texture* t = static_cast<Texture*>(texture);
        // With no texture set, the unit gets m_white instead of being left unbound.
        GLuint name = m_white;
        if (t)
        {
            if (!t->glName || t->dirty)
            {
                // Uploading binds it to the unit.
                ActiveUnit(i);
                Upload(*t);
                // Recording the name here lets the comparison below skip a second bind after an
                // upload.
                b.textures[i] = t->glName;
            }
            name = t->glName;
        }
        if (b.textures[i] == name)
            return;
        ActiveUnit(i);
        glBindTexture(GL_TEXTURE_2D, name);
        b.textures[i] = name;
    }

    void GLRenderer::Upload(Texture& texture)
    {
        PixelTransfer transfer;
        // The format of level 0 stands for the whole chain: the Texture constructor gives each
        // level the same one and makes at least one level.
        if (!Transfer(texture.levels[0].format, transfer))
            return;
        if (!texture.glName)
        {
            GLuint name = 0;
            glGenTextures(1, &name);
            texture.glName = name;
        }
        // This binds to whichever unit is active, so the caller selects the unit first.
        glBindTexture(GL_TEXTURE_2D, texture.glName);
        for (size_t i = 0; i < texture.levels.size(); ++i)
        {
            const Image& level = texture.levels[i];
            glTexImage2D(GL_TEXTURE_2D, GLint(i), transfer.internal, GLsizei(level.width), GLsizei(level.height), 0,
                         transfer.format, transfer.type, level.bits.data());
        }
        // Such a texture stores only level 0, and GL builds the rest. The maximum level is raised
        // before generating because it limits how far glGenerateMipmap goes. Otherwise the maximum
        // is the last stored level, 0 for a single one, or GL would treat a short chain as
        // incomplete when a mipmap filter is used.
        if (texture.usage & D3DUSAGE_AUTOGENMIPMAP)
        {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
            glGenerateMipmap(GL_TEXTURE_2D);
        }
        else
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(texture.levels.size() - 1));
        texture.dirty = false;
    }

    void GLRenderer::ApplySamplers(const State& state)
    {
        const bool anisotropy = m_adapter.caps.MaxAnisotropy > 1;
        // Each sampler has its own group, numbered on from Samplers, and the last must stay below
        // Transforms.
        static_assert(int(GLGroup::Transforms) - int(GLGroup::Samplers) >= D3D9_SAMPLER_COUNT);
        for (GLuint i = 0; i < D3D9_SAMPLER_COUNT; ++i)
        {
            const DWORD* s = state.samplerStates[i];
            GLGroupInputs in;
            // The whole row of states is the input, so a change to a single word is enough to set
            // this sampler again.
            in.AddWords(reinterpret_cast<const uint32_t*>(s), D3D9_SAMPLERSTATE_COUNT);
            if (!m_appliedState.Needs(GLGroup(int(GLGroup::Samplers) + int(i)), in))
                continue;
            const GLuint sampler = m_samplers[i];
            // A bound sampler object overrides the filter and wrap settings of the texture on that
            // unit. The maximum level is not a sampler setting, which is why Upload sets it on the
            // texture.
            glBindSampler(i, sampler);
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressMode(s[D3DSAMP_ADDRESSU])));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressMode(s[D3DSAMP_ADDRESSV])));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(AddressMode(s[D3DSAMP_ADDRESSW])));
            float border[4];
            ColourOf(s[D3DSAMP_BORDERCOLOR], border);
            glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
            const DWORD mag = s[D3DSAMP_MAGFILTER], min = s[D3DSAMP_MINFILTER], mip = s[D3DSAMP_MIPFILTER];
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, mag == D3DTEXF_POINT || mag == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
            const bool linear = !(min == D3DTEXF_POINT || min == D3DTEXF_NONE);
            // Direct3D keeps the min and mip filters apart, while GL has one value for both.
            // Linear min with point mip becomes GL_LINEAR_MIPMAP_NEAREST; with no mip filter the
            // plain value stays and only the base level is sampled.
            GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
            if (mip == D3DTEXF_POINT)
                minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            else if (mip == D3DTEXF_LINEAR || mip == D3DTEXF_ANISOTROPIC)
                minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
            // The DWORD holds the bits of a float, so it is reinterpreted, not converted.
            glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, AsFloat(s[D3DSAMP_MIPMAPLODBIAS]));
            // D3DSAMP_MAXMIPLEVEL is the index of the finest level allowed, hence a minimum LOD in
            // GL.
            glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(s[D3DSAMP_MAXMIPLEVEL]));
            if (anisotropy)
            {
                const bool aniso = mag == D3DTEXF_ANISOTROPIC || min == D3DTEXF_ANISOTROPIC;
                // A state of 0 becomes 1. The upper bound is above 1 here, so the clamp range is
                // valid. Without an anisotropic filter, 1.0 is written to clear an earlier
                // setting.
                const DWORD level = std::clamp<DWORD>(s[D3DSAMP_MAXANISOTROPY], 1, m_adapter.caps.MaxAnisotropy);
                glSamplerParameterf(sampler, kMaxAnisotropy, aniso ? float(level) : 1.0f);
            }
        }
    }
}
