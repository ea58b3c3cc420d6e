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
        // Set by the loaders that replaced a height map by its normal map.
        unsigned GetConverted() const { return m_converted; }
        void SetConverted(unsigned converted) { m_converted = converted; }
        // Replaces the height map in the red channel by its normal map, once: a texture that
        // carries the converted mark is left as it is.
        void ConvertToNormalMap();

    private:
        ComRef<IDirect3DTexture9> m_texture;
        unsigned m_width = 0;
        unsigned m_height = 0;
        unsigned m_converted = 0;
    };
}
