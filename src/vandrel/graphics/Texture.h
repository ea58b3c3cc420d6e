// A texture by name, shared through the cache. WAL textures are read through the palette; every
// other picture through the D3DX loader.
#pragma once

#include "graphics/Cached.h"
#include "graphics/ComRef.h"
#include "platform/d3d9.h"

namespace Vandrel
{
    class Texture : public Cached<Texture>
    {
    public:
        // A name without extension is looked up as "textures/" + name + ".*"; a missing file is
        // replaced by "textures/default.bmp" with a warning.
        explicit Texture(const char* name);
        ~Texture();
        Texture(const Texture&) = delete;
        Texture& operator=(const Texture&) = delete;

        IDirect3DTexture9* GetTexture() const { return m_texture.Get(); }
        // Takes a reference to the new texture and drops the one held before.
        void SetTexture(IDirect3DTexture9* texture);
        unsigned GetWidth() const { return m_width; }
        unsigned GetHeight() const { return m_height; }
        // Makes the normal map of the height map in the red channel, once. The normal map is a
        // texture of its own: whoever draws this picture as it is keeps it.
        void ConvertToNormalMap();
        // The normal map made from this picture, made on first use.
        IDirect3DTexture9* GetNormalMap();

    private:
        ComRef<IDirect3DTexture9> m_texture;
        ComRef<IDirect3DTexture9> m_normalMap;
        unsigned m_width = 0;
        unsigned m_height = 0;
    };
}
