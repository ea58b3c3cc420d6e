// Textures, surfaces, buffers and vertex declarations: CPU copies the device draws from.
#include "Device.h"
#include "GLRenderer.h"

#include <algorithm>
#include <cstring>

namespace d3d9
{
    // Resource

    Resource::Resource(Device* device, D3DPOOL pool) : m_device(ShareRef(device)), m_pool(pool)
    {
        // This runs before the derived class is constructed, so the device must not expect the
        // derived type's behaviour at this point.
        m_device->AddResource(this);
    }

    // Derived destructors have already run, while m_device is still held, so the device is there
    // for both them and this call.
    Resource::~Resource() { m_device->RemoveResource(this); }

    namespace
    {
        HRESULT OwnerDevice(const ComRef<Device>& device, IDirect3DDevice9** out)
        {
            // The caller gets a reference of its own and has to release it.
            if (!out)
                return D3DERR_INVALIDCALL;
            *out = device.NewReference();
            return D3D_OK;
        }

        HRESULT LockImage(Image& image, D3DLOCKED_RECT* locked, const RECT* rect)
        {
            if (!locked)
                return D3DERR_INVALIDCALL;
            const UINT size = FormatSize(image.format);
            // Negative edges are refused before the casts to UINT, which would turn them into huge
            // values. An empty or inverted rectangle fails too; a null one means the whole image.
            if (rect && (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
                         UINT(rect->right) > image.width || UINT(rect->bottom) > image.height))
                return D3DERR_INVALIDCALL;
            // The pitch is that of the full row even for a part of the image, so the caller steps
            // through rows the same way.
            locked->Pitch = INT(image.Pitch());
            // With a pitch of 256 and 4 bytes per pixel, left 8 and top 2 start at 2 * 256 + 8 * 4
            // = 544. The pointer leads straight into the image's own bytes.
            locked->pBits = image.bits.data() + (rect ? rect->top * image.Pitch() + rect->left * size : 0);
            return D3D_OK;
        }
    }

    // Texture

    Texture::Texture(Device* device, UINT width, UINT height, UINT levelCount, DWORD usage_, D3DFORMAT format,
                     D3DPOOL pool)
        : Resource(device, pool), usage(usage_)
    {
        const UINT full = MipLevelCount(width, height);
        // An automatic chain stores just its top level, because GL makes the others on upload.
        // Otherwise 0 asks for the full chain and larger counts are cut to it: 20 levels for 256 x
        // 64 become 9.
        UINT count = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : (levelCount == 0 ? full : std::min(levelCount, full));
        UINT w = width, h = height;
        for (UINT i = 0; i < count; ++i)
        {
            Image image;
            image.width = w, image.height = h, image.format = format;
            image.bits.assign(size_t(image.Pitch()) * h, 0);
            levels.push_back(std::move(image));
            // The same halving as in MipLevelCount, so a full chain ends at 1 x 1.
            w = std::max(1u, w / 2), h = std::max(1u, h / 2);
        }
    }

    Texture::~Texture()
    {
        // The GL name is handed back here because the base destructor, which runs next, is the
        // last to hold the device.
        if (glName)
            m_device->ForgetGLTexture(glName);
    }

    HRESULT Texture::GetDevice(IDirect3DDevice9** device) { return OwnerDevice(m_device, device); }
    DWORD Texture::GetLevelCount() { return DWORD(levels.size()); }
    // Nothing is generated now: the next BindTexture sees the flag and uploads again, which
    // rebuilds the automatic levels.
    void Texture::GenerateMipSubLevels() { dirty = true; }

    HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
    {
        if (level >= levels.size() || !desc)
            return D3DERR_INVALIDCALL;
        *desc = D3DSURFACE_DESC{levels[level].format, D3DRTYPE_SURFACE, usage, m_pool, D3DMULTISAMPLE_NONE, 0,
                                levels[level].width, levels[level].height};
        return D3D_OK;
    }

    // Each call makes a new Surface over the same level. They share the pixels, but each has its
    // own lock flag.
    HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
    {
        if (level >= levels.size() || !surface)
            return D3DERR_INVALIDCALL;
        *surface = new Surface(this, level);
        return D3D_OK;
    }

    HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
    {
        if (level >= levels.size())
            return D3DERR_INVALIDCALL;
        // Writes through the returned pointer cannot be seen, so a lock that is not read-only
        // counts as a change and makes the next bind upload again.
        if (!(flags & D3DLOCK_READONLY))
            dirty = true;
        return LockImage(levels[level], locked, rect);
    }

    // Textures keep no record of locks, so only the level is checked.
    HRESULT Texture::UnlockRect(UINT level) { return level < levels.size() ? D3D_OK : D3DERR_INVALIDCALL; }

    // Surface

    Surface::Surface(Device* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool)
        : Resource(device, pool), kind(Kind::Plain)
    {
        // A plain surface owns its pixels, which start as zeros.
        own.width = width, own.height = height, own.format = format;
        own.bits.assign(size_t(own.Pitch()) * height, 0);
    }

    // Refers to the texture's level and copies nothing; the reference held keeps the texture, and
    // so the pixels, alive after the caller lets go of it. The scratch pool passed to the base is
    // not what GetDesc reports: that takes the pool from the texture.
    Surface::Surface(Texture* texture_, UINT level_)
        : Resource(texture_->GetOwner(), D3DPOOL_SCRATCH), kind(Kind::TextureLevel), texture(ShareRef(texture_)),
          level(level_)
    {
    }

    // A back buffer has no CPU image, so GetImage returns null and LockRect fails; GetDesc answers
    // from the device's parameters.
    Surface::Surface(Device* device) : Resource(device, D3DPOOL_SCRATCH), kind(Kind::BackBuffer) {}

    Image* Surface::GetImage()
    {
        switch (kind)
        {
        case Kind::Plain:
            return &own;
        case Kind::TextureLevel:
            return &texture->levels[level];
        default:
            return nullptr;
        }
    }

    HRESULT Surface::GetDevice(IDirect3DDevice9** device) { return OwnerDevice(m_device, device); }

    HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc)
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        if (kind == Kind::BackBuffer)
        {
            // Read from the device at each call, so the answer follows its current parameters.
            const D3DPRESENT_PARAMETERS& pp = m_device->GetParameters();
            *desc = D3DSURFACE_DESC{pp.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                    pp.MultiSampleType, pp.MultiSampleQuality, pp.BackBufferWidth, pp.BackBufferHeight};
            return D3D_OK;
        }
        // The back buffer has returned above, so there is an image to refer to.
        const Image& image = *GetImage();
        *desc = D3DSURFACE_DESC{image.format, D3DRTYPE_SURFACE, texture ? texture->usage : 0,
                                texture ? texture->GetPool() : m_pool, D3DMULTISAMPLE_NONE, 0, image.width,
                                image.height};
        return D3D_OK;
    }

    HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
    {
        Image* image = GetImage();
        // A second lock before UnlockRect is refused. The parameter hides the member of the same
        // name, hence this->locked.
        if (!image || this->locked)
            return D3DERR_INVALIDCALL;
        const HRESULT hr = LockImage(*image, locked, rect);
        // The flag is set only after success, so a failed lock needs no unlock and does not mark
        // the texture for upload.
        if (SUCCEEDED(hr))
        {
            this->locked = true;
            if (texture && !(flags & D3DLOCK_READONLY))
                texture->dirty = true;
        }
        return hr;
    }

    HRESULT Surface::UnlockRect()
    {
        // Unlike on a texture, an unlock without a lock is an error.
        if (!locked)
            return D3DERR_INVALIDCALL;
        locked = false;
        return D3D_OK;
    }

    // Buffers

    VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage_, DWORD fvf_, D3DPOOL pool)
        : Resource(device, pool), BufferBytes(length, usage_), usage(usage_), fvf(fvf_)
    {
    }

    VertexBuffer::~VertexBuffer()
    {
        // A GL buffer exists only when the name is not zero; like the texture's, it is returned
        // while the base still holds the device.
        if (glName && m_device)
            m_device->ForgetGLBuffer(glName);
    }

    HRESULT VertexBuffer::GetDevice(IDirect3DDevice9** device) { return OwnerDevice(m_device, device); }

    namespace
    {
        HRESULT LockBytes(std::vector<uint8_t>& data, UINT offset, UINT size, void** out)
        {
            // Checking offset first keeps the subtraction from wrapping. In 100 bytes, offset 60
            // takes a size of 40 but not 41. A size of 0 skips the length test, and the caller may
            // then use everything from the offset on.
            if (!out || offset > data.size() || (size != 0 && size > data.size() - offset))
                return D3DERR_INVALIDCALL;
            *out = data.data() + offset;
            return D3D_OK;
        }
    }

    HRESULT VertexBuffer::Lock(UINT offset, UINT size, void** out, DWORD flags)
    {
        if (m_device)
            m_device->Log("VertexBuffer::Lock", static_cast<unsigned long>(offset), static_cast<unsigned long>(size),
                          static_cast<unsigned long>(flags));
        const HRESULT hr = LockBytes(data, offset, size, out);
        // A failed lock hands out no pointer, so only a successful one is noted as a write.
        if (SUCCEEDED(hr))
            Written(flags);
        return hr;
    }
    // The pointer from Lock leads straight into data, so there is nothing to copy back.
    HRESULT VertexBuffer::Unlock() { return D3D_OK; }

    HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        *desc = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, m_pool, UINT(data.size()), fvf};
        return D3D_OK;
    }

    IndexBuffer::IndexBuffer(Device* device, UINT length, DWORD usage_, D3DFORMAT format_, D3DPOOL pool)
        : Resource(device, pool), BufferBytes(length, usage_), usage(usage_), format(format_)
    {
    }

    IndexBuffer::~IndexBuffer()
    {
        if (glName && m_device)
            m_device->ForgetGLBuffer(glName);
    }

    HRESULT IndexBuffer::GetDevice(IDirect3DDevice9** device) { return OwnerDevice(m_device, device); }
    HRESULT IndexBuffer::Lock(UINT offset, UINT size, void** out, DWORD flags)
    {
        const HRESULT hr = LockBytes(data, offset, size, out);
        if (SUCCEEDED(hr))
            Written(flags);
        return hr;
    }
    HRESULT IndexBuffer::Unlock() { return D3D_OK; }

    HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        *desc = D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, m_pool, UINT(data.size())};
        return D3D_OK;
    }

    // Vertex declarations

    UINT DeclTypeSize(BYTE type)
    {
        // Sizes are in bytes, and a type that is not listed gives 0, which would leave the next
        // element at the same offset.
        switch (type)
        {
        case D3DDECLTYPE_FLOAT1:
        case D3DDECLTYPE_D3DCOLOR:
        case D3DDECLTYPE_UBYTE4:
        case D3DDECLTYPE_UBYTE4N:
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_SHORT2N:
        case D3DDECLTYPE_USHORT2N:
            return 4;
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_SHORT4:
        case D3DDECLTYPE_SHORT4N:
        case D3DDECLTYPE_USHORT4N:
            return 8;
        case D3DDECLTYPE_FLOAT3:
            return 12;
        case D3DDECLTYPE_FLOAT4:
            return 16;
        default:
            return 0;
        }
    }

    // Builds the element list in the order in which FVF data lies in memory: position, blending,
    // normal, point size, the two colours, then texture coordinates. For position, diffuse and one
    // 2D set, the offsets are 0, 12 and 16 and the size is 24. On false, size is not written and
    // elements may be partly filled, so neither is to be used.
    bool FvfToElements(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& elements, UINT& size)
    {
        elements.clear();
        WORD offset = 0;
        // The running offset is captured by reference, so the order of these calls is the vertex
        // layout; moving one shifts all later elements.
        auto add = [&](BYTE type, BYTE usage, BYTE index) {
            elements.push_back(D3DVERTEXELEMENT9{0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
            offset = WORD(offset + DeclTypeSize(type));
        };
        switch (fvf & D3DFVF_POSITION_MASK)
        {
        case D3DFVF_XYZ:
            add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
            break;
        case D3DFVF_XYZRHW:
            // Coordinates already transformed get their own usage, which tells them apart from
            // positions that still need the matrices.
            add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
            break;
        case D3DFVF_XYZW:
            add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
            break;
        case D3DFVF_XYZB1:
        case D3DFVF_XYZB2:
        case D3DFVF_XYZB3:
        case D3DFVF_XYZB4:
        case D3DFVF_XYZB5:
        {
            add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
            int betas = int(((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZ) / 2);
            const bool lastIndices = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
            const int weights = betas - (lastIndices ? 1 : 0);
            if (weights > 0)
                add(BYTE(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
            if (lastIndices)
                add((fvf & D3DFVF_LASTBETA_D3DCOLOR) ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_UBYTE4,
                    D3DDECLUSAGE_BLENDINDICES, 0);
            break;
        }
        default:
            // An FVF without a known position type is refused.
            return false;
        }
        if (fvf & D3DFVF_NORMAL)
            add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
        if (fvf & D3DFVF_PSIZE)
            add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
        if (fvf & D3DFVF_DIFFUSE)
            add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
        if (fvf & D3DFVF_SPECULAR)
            add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
        const UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
        // The field is 4 bits wide and could say up to 15, but there are size codes for 8 sets
        // only.
        if (texCount > 8)
            return false;
        for (UINT i = 0; i < texCount; ++i)
        {
            // Each set has a 2-bit code from bit 16 up, and the codes are not in order of size: 0
            // is two floats, 1 three, 2 four and 3 one. Set 1 reads bits 18 and 19. Leaving the
            // codes at zero therefore gives plain 2D coordinates.
            static const BYTE kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
            add(kTypes[(fvf >> (16 + i * 2)) & 3], D3DDECLUSAGE_TEXCOORD, BYTE(i));
        }
        // The final offset is the length of one vertex in bytes.
        size = offset;
        return true;
    }

    // The list is kept without an end marker, since GetDeclaration adds one.
    VertexDeclaration::VertexDeclaration(Device* device_, std::vector<D3DVERTEXELEMENT9> elements_)
        : device(ShareRef(device_)), elements(std::move(elements_))
    {
    }

    HRESULT VertexDeclaration::GetDevice(IDirect3DDevice9** out) { return OwnerDevice(device, out); }

    // Meant to be called twice: with a null out to learn the count, then with an array of that
    // length. The count includes the end marker, so 3 elements need room for 4; the size of the
    // array is not checked.
    HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count)
    {
        if (!count)
            return D3DERR_INVALIDCALL;
        *count = UINT(elements.size() + 1);
        if (out)
        {
            std::copy(elements.begin(), elements.end(), out);
            out[elements.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
        }
        return D3D_OK;
    }
}
