#include "graphics/Texture.h"

#include "core/Check.h"
#include "graphics/ResourceNames.h"
#include "filesystem/File.h"
#include "filesystem/FileSystem.h"
#include "graphics/Graphics.h"
#include "graphics/QuakePalette.h"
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
        struct WalHeader
        {
            char name[32];
            uint32_t width;
            uint32_t height;
            uint32_t offsets[4];
            char animName[32];
            uint32_t flags;
            uint32_t contents;
            uint32_t value;
        };
        static_assert(sizeof(WalHeader) == 100, "WAL header is 100 bytes");

        // Largest side a WAL texture may declare; the file must also hold every row.
        const uint32_t kMaxWalSide = 4096;

        IDirect3DTexture9* LoadWal(File* file, const String& name, unsigned& width, unsigned& height)
        {
            WalHeader header;
            ReadExact(file, &header, sizeof header);
            const uint64_t size = file->GetSize();
            VCHECK(header.width > 0 && header.height > 0 && header.width <= kMaxWalSide && header.height <= kMaxWalSide)
                << name << " has a bad WAL size.";
            VCHECK(header.offsets[0] <= size && uint64_t(header.width) * header.height <= size - header.offsets[0])
                << name << " is truncated.";

            IDirect3DDevice9* device = g_Graphics->GetDevice();
            IDirect3DTexture9* texture = nullptr;
            VCHECK_DX(device->CreateTexture(header.width, header.height, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8,
                                            D3DPOOL_MANAGED, &texture, nullptr));
            // Released if anything below fails.
            std::unique_ptr<IDirect3DTexture9, void (*)(IDirect3DTexture9*)> guard(texture, [](IDirect3DTexture9* t) { t->Release(); });

            D3DLOCKED_RECT locked;
            VCHECK_DX(texture->LockRect(0, &locked, nullptr, 0));
            file->Seek(static_cast<int>(header.offsets[0]), 0);
            std::vector<unsigned char> row(header.width);
            try
            {
                for (uint32_t y = 0; y < header.height; ++y)
                {
                    ReadExact(file, row.data(), header.width);
                    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
                    for (uint32_t x = 0; x < header.width; ++x)
                        out[x] = QuakePaletteColour(row[x]);
                }
            }
            catch (...)
            {
                texture->UnlockRect(0);
                throw;
            }
            texture->UnlockRect(0);
            texture->GenerateMipSubLevels();
            width = header.width;
            height = header.height;
            return guard.release();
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
        const String fileName = g_FileSystem->GetName(fileIdx);

        if (ExtensionOf(fileName).CompareNoCase(".wal") == 0)
            m_texture = ComRef<IDirect3DTexture9>(LoadWal(file.get(), fileName, m_width, m_height));
        else
        {
            std::unique_ptr<FileMapping> mapping(file->CreateMapping());
            VCHECK_DX(D3DXCreateTextureFromFileInMemory(g_Graphics->GetDevice(), mapping->GetData(), file->GetSize(), m_texture.Out()))
                << fileName;
            D3DSURFACE_DESC desc;
            m_texture->GetLevelDesc(0, &desc);
            m_width = desc.Width;
            m_height = desc.Height;
        }
    }

    Texture::~Texture() = default;

    void Texture::ConvertToNormalMap()
    {
        if (m_converted)
            return;
        ComRef<IDirect3DTexture9> normals;
        VCHECK_DX(D3DXCreateTexture(g_Graphics->GetDevice(), m_width, m_height, m_texture->GetLevelCount(), 0,
                                    D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, normals.Out()));
        VCHECK_DX(D3DXComputeNormalMap(normals.Get(), m_texture.Get(), nullptr, 0, D3DX_CHANNEL_RED, 10.0f));
        m_texture = std::move(normals);
        m_converted = 1;
    }

    void Texture::SetTexture(IDirect3DTexture9* texture) { m_texture = ShareRef(texture); }
}
