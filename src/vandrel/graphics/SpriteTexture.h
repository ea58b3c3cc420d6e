// 2D pictures loaded by name into a texture of the picture's size and drawn with the shared sprite.
#pragma once

#include "graphics/Cached.h"
#include "graphics/ComRef.h"
#include "interface/ISprite.h"

#include "platform/d3d9.h"

namespace Vandrel
{
    class SpriteTexture : public ISprite, public Cached<SpriteTexture>
    {
    public:
        // A name without an extension is "pics/<name>.*" (the first match); a missing picture
        // gives the default picture with a warning.
        explicit SpriteTexture(const char* name);
        ~SpriteTexture();

        unsigned GetWidth() override { return m_width; }
        unsigned GetHeight() override { return m_height; }
        void Draw(const D3DXVECTOR2* position, const RECT* source, const D3DXVECTOR2* scale,
                  const D3DXVECTOR2* rotationCenter, DWORD unused, D3DCOLOR colour) override;

    private:
        ComRef<IDirect3DTexture9> m_texture;
        uint32_t m_width = 0;
        uint32_t m_height = 0;
    };
}
