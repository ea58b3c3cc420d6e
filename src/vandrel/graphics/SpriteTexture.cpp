/*
 * Finds a picture file by name, decodes it into a managed texture and draws it through the sprite
 * object that Graphics shares among its users. The constructor does all the loading, so a
 * constructed object has a texture and its size. Draw changes the shared sprite's transform only
 * while it scales and sets it back to identity afterwards.
 */
#include "graphics/SpriteTexture.h"

#include "core/Check.h"
#include "filesystem/File.h"
#include "filesystem/FileSystem.h"
#include "graphics/Graphics.h"

#include "platform/d3dx9tex.h"

#include <cassert>
#include <iostream>
#include <memory>

namespace Vandrel
{
    namespace
    {
        const char* const kDefaultSprite = "pics/default.bmp";
    }

    SpriteTexture::SpriteTexture(const char* requested)
    {
        String name = requested;
        // A dot counts as an extension only after the last slash: "hud.d/icon" has none and
        // becomes "pics/hud.d/icon.*", while "icon.pcx" is looked up as written, without the
        // "pics/" folder.
        const int dot = name.ReverseFind('.');
        if (dot < 0 || dot < name.ReverseFind('/'))
            name = String("pics/") + name + ".*";

        int fileIdx = g_FileSystem->FindFile(name);
        if (fileIdx == -1)
        {
            fileIdx = g_FileSystem->FindFile(kDefaultSprite);
            VCHECK(fileIdx != -1) << kDefaultSprite << " default sprite not found.";
            std::cerr << name << " sprite not found" << std::endl;
        }
        std::unique_ptr<File> file(g_FileSystem->OpenFile(fileIdx));
        std::unique_ptr<FileMapping> mapping(file->CreateMapping());
        const void* data = mapping->GetData();
        const UINT size = file->GetSize();

        // The size is read first and passed on explicitly, because the D3DX default would round it
        // up to powers of two. The managed pool lets the texture survive a device reset, so no
        // observer is needed.
        D3DXIMAGE_INFO info;
        VCHECK_DX(D3DXGetImageInfoFromFileInMemory(data, size, &info)) << name;
        VCHECK_DX(D3DXCreateTextureFromFileInMemoryEx(g_Graphics->GetDevice(), data, size, info.Width, info.Height, 1, 0,
                                                      D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      nullptr, nullptr, m_texture.Out()))
            << name;
        m_width = info.Width;
        m_height = info.Height;
    }

    SpriteTexture::~SpriteTexture() = default;

    void SpriteTexture::Draw(const D3DXVECTOR2* position, const RECT* source, const D3DXVECTOR2* scale,
                             const D3DXVECTOR2* rotationCenter, DWORD, D3DCOLOR colour)
    {
        assert(!rotationCenter);
        (void)rotationCenter;
        ID3DXSprite* sprite = g_Graphics->GetSprite();
        const D3DXVECTOR3 at(position ? position->x : 0.0f, position ? position->y : 0.0f, 0.0f);
        // The transform also acts on the position: at a scale of 2, a sprite placed at (100, 50)
        // lands at (200, 100).
        if (scale)
        {
            D3DXMATRIX scaling;
            D3DXMatrixScaling(&scaling, scale->x, scale->y, 1.0f);
            sprite->SetTransform(&scaling);
        }
        sprite->Draw(m_texture.Get(), source, nullptr, &at, colour);
        if (scale)
        {
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            sprite->SetTransform(&identity);
        }
    }
}
