/*
 * Loads a picture by name into a mipmapped managed texture and can derive a normal map from it.
 * The constructor resolves the name to a file, then picks the loader by the extension of the file
 * actually found: WAL files are decoded by ReadWalFile and copied in, the rest go to D3DX. The
 * normal map is built on first request and kept beside the picture.
 */
#include "graphics/Texture.h"

#include "core/Check.h"
#include "graphics/ResourceNames.h"
#include "filesystem/File.h"
#include "filesystem/FileSystem.h"
#include "graphics/Graphics.h"
#include "graphics/WalFile.h"
#include "platform/d3dx9tex.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <strings.h>
#include <vector>

namespace Vandrel
{
    namespace
    {
        ComRef<IDirect3DTexture9> LoadWal(File* file, const String& name, unsigned& width, unsigned& height)
        {
            const WalPicture picture = ReadWalFile(file, name);
            IDirect3DDevice9* device = g_Graphics->GetDevice();
            ComRef<IDirect3DTexture9> texture;
            // Zero levels with automatic mipmaps means that only level 0 is filled here; the
            // driver derives the smaller ones from it.
            VCHECK_DX(device->CreateTexture(picture.width, picture.height, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8,
                                            D3DPOOL_MANAGED, texture.Out(), nullptr));

            D3DLOCKED_RECT locked;
            VCHECK_DX(texture->LockRect(0, &locked, nullptr, 0));
            // Rows are copied one at a time because the texture's pitch may exceed the row's
            // bytes: a width of 3 needs 12 bytes, but the next row may start further on.
            for (unsigned y = 0; y < picture.height; ++y)
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                            picture.pixels.data() + size_t(y) * picture.width, size_t(picture.width) * 4);
            texture->UnlockRect(0);
            texture->GenerateMipSubLevels();
            width = picture.width;
            height = picture.height;
            return texture;
        }
    }

    Texture::Texture(const char* requested)
    {
        String name(requested);
        if (!HasExtension(name))
            name = "textures/" + name + ".*";

        FileHandle fileIdx = g_FileSystem->FindFile(name);
        if (fileIdx == -1)
        {
            fileIdx = g_FileSystem->FindFile("textures/default.bmp");
            VCHECK(fileIdx != -1) << "textures/default.bmp" << " default texture not found.";
            std::cerr << name << " texture not found" << std::endl;
        }
        std::unique_ptr<File> file(g_FileSystem->OpenFile(fileIdx));
        // The requested name may end in ".*" or have been replaced by the default picture, so only
        // the name of the found file tells the format.
        const String fileName = g_FileSystem->GetName(fileIdx);

        if (ExtensionOf(fileName).CompareNoCase(".wal") == 0)
            m_texture = LoadWal(file.get(), fileName, m_width, m_height);
        else
        {
            std::unique_ptr<FileMapping> mapping(file->CreateMapping());
            VCHECK_DX(D3DXCreateTextureFromFileInMemory(g_Graphics->GetDevice(), mapping->GetData(), file->GetSize(), m_texture.Out()))
                << fileName;
            // This D3DX loader rounds sizes up to powers of two, so the size is read back from the
            // texture: a picture of 100 by 60 reports 128 by 64.
            D3DSURFACE_DESC desc;
            m_texture->GetLevelDesc(0, &desc);
            m_width = desc.Width;
            m_height = desc.Height;
        }
    }

    Texture::~Texture() = default;

    void Texture::ConvertToNormalMap()
    {
        if (m_normalMap)
            return;
        // Built in a local reference and stored only when complete, so a failed step leaves
        // m_normalMap empty and a later call starts over.
        ComRef<IDirect3DTexture9> normals;
        VCHECK_DX(D3DXCreateTexture(g_Graphics->GetDevice(), m_width, m_height, m_texture->GetLevelCount(), 0,
                                    D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, normals.Out()));
        VCHECK_DX(D3DXComputeNormalMap(normals.Get(), m_texture.Get(), nullptr, 0, D3DX_CHANNEL_RED, 10.0f));
        m_normalMap = std::move(normals);
    }

    // The pointer belongs to this object; a caller that keeps it longer needs a reference of its
    // own.
    IDirect3DTexture9* Texture::GetNormalMap()
    {
        ConvertToNormalMap();
        return m_normalMap.Get();
    }

    void Texture::SetTexture(IDirect3DTexture9* texture) { m_texture = ShareRef(texture); }
}
