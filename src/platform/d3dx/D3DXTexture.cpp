/*
 * Turns picture files held in memory into Direct3D 9 textures and surfaces, and derives mip levels
 * and normal maps from pixels already in a texture. Between steps the pixels are a tightly packed
 * array of 32-bit values with alpha in the top byte. ImageDecode produces them, Resample fits them
 * to the target, and the write helpers convert them to the target's own format while it is locked.
 * A texture's source level must be complete before the levels below it are filled, because they
 * are computed from it. Failures come back as HRESULTs, and picture information is handed out only
 * on success.
 */
#include "platform/d3dx9tex.h"

#include "platform/com_ref.h"

#include "ImageDecode.h"
#include "../d3d9/PixelFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
    // The picture file formats as the library names them.
    D3DXIMAGE_FILEFORMAT FileFormatOf(ImageDecode::FileFormat format)
    {
        switch (format)
        {
        case ImageDecode::FileFormat::Bmp: return D3DXIFF_BMP;
        case ImageDecode::FileFormat::Jpg: return D3DXIFF_JPG;
        case ImageDecode::FileFormat::Tga: return D3DXIFF_TGA;
        case ImageDecode::FileFormat::Png: return D3DXIFF_PNG;
        case ImageDecode::FileFormat::Dds: return D3DXIFF_DDS;
        // A format without a counterpart is reported as BMP, so the caller still gets a valid
        // enumerator.
        default: return D3DXIFF_BMP;
        }
    }

    // The reported format tells only whether the picture has alpha, not how the file stores its
    // pixels. A null info is accepted, since callers may not want the details.
    void FillInfo(const ImageDecode::Info& in, D3DXIMAGE_INFO* info)
    {
        if (!info)
            return;
        info->Width = static_cast<UINT>(in.width);
        info->Height = static_cast<UINT>(in.height);
        info->Depth = 1;
        info->MipLevels = static_cast<UINT>(in.mipLevels);
        info->Format = in.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        info->ResourceType = D3DRTYPE_TEXTURE;
        info->ImageFileFormat = FileFormatOf(in.format);
    }

    using d3d9::ReadPixel;
    using d3d9::WritePixel;

    // The callers below take a size of 0 to mean a format whose pixels cannot be reached one by
    // one, and refuse it.
    int PixelBytes(D3DFORMAT format) { return static_cast<int>(d3d9::FormatSize(format)); }

    // A level's pixels, read or written through LockRect.
    HRESULT ReadLevel(IDirect3DTexture9* texture, UINT level, std::vector<uint32_t>& pixels, UINT& width, UINT& height)
    {
        D3DSURFACE_DESC desc;
        HRESULT hr = texture->GetLevelDesc(level, &desc);
        if (FAILED(hr))
            return hr;
        // This is checked before the lock, so that the early return cannot leave the level locked.
        if (PixelBytes(desc.Format) == 0)
            return D3DERR_INVALIDCALL;
        D3DLOCKED_RECT locked;
        hr = texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY);
        if (FAILED(hr))
            return hr;
        width = desc.Width;
        height = desc.Height;
        pixels.resize(static_cast<size_t>(width) * height);
        const int bytes = PixelBytes(desc.Format);
        for (UINT y = 0; y < height; ++y)
        {
            // Rows are stepped by the pitch, which may be larger than width times pixel size. The
            // packed array has no such padding, so its index uses the width alone.
            const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
            for (UINT x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = ReadPixel(desc.Format, row + x * bytes);
        }
        return texture->UnlockRect(level);
    }

    // The caller holds the lock and must release it, even when this fails. pBits is the first
    // pixel of the locked area, so the same loop serves a whole level and a part of a surface.
    HRESULT WriteRect(D3DFORMAT format, const D3DLOCKED_RECT& locked, const std::vector<uint32_t>& pixels, UINT width, UINT height)
    {
        const int bytes = PixelBytes(format);
        if (bytes == 0)
            return D3DERR_INVALIDCALL;
        for (UINT y = 0; y < height; ++y)
        {
            uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
            for (UINT x = 0; x < width; ++x)
                WritePixel(format, row + x * bytes, pixels[static_cast<size_t>(y) * width + x]);
        }
        return S_OK;
    }

    HRESULT WriteLevel(IDirect3DTexture9* texture, UINT level, const std::vector<uint32_t>& pixels, UINT width, UINT height)
    {
        D3DSURFACE_DESC desc;
        HRESULT hr = texture->GetLevelDesc(level, &desc);
        if (FAILED(hr))
            return hr;
        // The array is indexed by the given size and the memory by the level's, so a mismatch
        // would write outside the level or leave part of it stale.
        if (desc.Width != width || desc.Height != height)
            return D3DERR_INVALIDCALL;
        D3DLOCKED_RECT locked;
        hr = texture->LockRect(level, &locked, nullptr, 0);
        if (FAILED(hr))
            return hr;
        hr = WriteRect(desc.Format, locked, pixels, width, height);
        // The level is unlocked even after a failed write, and the write's error is the one
        // reported.
        const HRESULT unlock = texture->UnlockRect(level);
        return FAILED(hr) ? hr : unlock;
    }

    // Only the source level is read back from the texture; each later level is halved from the
    // array made for the one above. If a write fails, the levels already written keep their new
    // pixels.
    HRESULT FillLowerLevels(IDirect3DTexture9* texture, UINT sourceLevel)
    {
        std::vector<uint32_t> pixels;
        UINT width = 0, height = 0;
        HRESULT hr = ReadLevel(texture, sourceLevel, pixels, width, height);
        if (FAILED(hr))
            return hr;
        for (UINT level = sourceLevel + 1; level < texture->GetLevelCount(); ++level)
        {
            pixels = ImageDecode::HalfSize(pixels, static_cast<int>(width), static_cast<int>(height));
            // Sides halve rounding down but stop at 1, as Direct3D sizes its levels: 8x2 is
            // followed by 4x1, 2x1 and 1x1. WriteLevel refuses any other size.
            width = std::max(1u, width / 2);
            height = std::max(1u, height / 2);
            hr = WriteLevel(texture, level, pixels, width, height);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }
}

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info)
{
    if (!data || !info)
        return D3DERR_INVALIDCALL;
    ImageDecode::Info in;
    std::string error;
    // Only the picture's information is read here; its pixels are not decoded and no device is
    // needed.
    if (!ImageDecode::ReadInfo(data, size, in, error))
        return D3DXERR_INVALIDDATA;
    FillInfo(in, info);
    return S_OK;
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture)
{
    // There is no picture to take a size from, so the default markers are refused here. The file
    // loader replaces them with real sizes before it calls this.
    if (!device || !texture || width == 0 || height == 0 || width == D3DX_DEFAULT || height == D3DX_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (format == D3DFMT_UNKNOWN)
        format = D3DFMT_A8R8G8B8;
    // Without automatic generation the full chain is counted here. With it, 0 is passed on and the
    // device chooses the count.
    if (mipLevels == 0 || mipLevels == D3DX_DEFAULT)
        mipLevels = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 0 : d3d9::MipLevelCount(width, height);
    return device->CreateTexture(width, height, mipLevels, usage, format, pool, texture, nullptr);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD, DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO* info, PALETTEENTRY*,
                                            IDirect3DTexture9** texture)
{
    if (!device || !data || !texture)
        return D3DERR_INVALIDCALL;
    ImageDecode::Info header;
    std::string error;
    // The information is read ahead of the pixels because it settles the default sizes and lets an
    // oversized request fail before the costly decode.
    if (!ImageDecode::ReadInfo(data, size, header, error))
        return D3DXERR_INVALIDDATA;
    // The device takes any size, so the default keeps the picture's own.
    if (width == 0 || width == D3DX_DEFAULT || width == D3DX_DEFAULT_NONPOW2 || width == D3DX_FROM_FILE)
        width = static_cast<UINT>(header.width);
    if (height == 0 || height == D3DX_DEFAULT || height == D3DX_DEFAULT_NONPOW2 || height == D3DX_FROM_FILE)
        height = static_cast<UINT>(header.height);
    // A texture the device cannot make is refused before the picture is decoded.
    D3DCAPS9 caps;
    HRESULT hr = device->GetDeviceCaps(&caps);
    if (FAILED(hr))
        return hr;
    if (width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;

    ImageDecode::Image image;
    if (!ImageDecode::Decode(data, size, image, error))
        return D3DXERR_INVALIDDATA;
    // The condition groups as alpha or key, then the choice. A colour key needs an alpha format
    // even for an opaque picture, because the keyed pixels become transparent.
    if (format == D3DFMT_UNKNOWN || format == static_cast<D3DFORMAT>(D3DX_FROM_FILE))
        format = image.info.hasAlpha || colorKey ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    // Just the number of levels comes from the file; the pixels below the top are computed later.
    // A count of 0 or the default passes through, and D3DXCreateTexture turns it into a full
    // chain.
    if (mipLevels == D3DX_FROM_FILE)
        mipLevels = static_cast<UINT>(image.info.mipLevels);

    // The pixels are moved out here, so image.pixels must not be used afterwards. image.info stays
    // intact for the final report.
    std::vector<uint32_t> pixels = ImageDecode::Resample(std::move(image.pixels), image.info.width, image.info.height,
                                                          static_cast<int>(width), static_cast<int>(height));
    // The key is compared with all 32 bits, alpha included: opaque black is 0xFF000000. A key of 0
    // turns keying off, and matching pixels become transparent black.
    if (colorKey)
        for (uint32_t& p : pixels)
            if (p == colorKey)
                p = 0;

    // The reference owns the new texture until Detach, so any failure before that releases it and
    // leaves the caller's pointer untouched.
    ComRef<IDirect3DTexture9> created;
    hr = D3DXCreateTexture(device, width, height, mipLevels, usage, format, pool, created.Out());
    if (FAILED(hr))
        return hr;
    hr = WriteLevel(created.Get(), 0, pixels, width, height);
    if (SUCCEEDED(hr))
    {
        // This must follow the write of level 0, since both ways derive the smaller levels from
        // it.
        if (usage & D3DUSAGE_AUTOGENMIPMAP)
            created->GenerateMipSubLevels();
        else
            hr = FillLowerLevels(created.Get(), 0);
    }
    if (FAILED(hr))
        return hr;
    // The size reported is the picture's own, which can differ from that of the texture.
    FillInfo(image.info, info);
    *texture = created.Detach();
    return S_OK;
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size, IDirect3DTexture9** texture)
{
    // The defaults mean the picture's size and a full mip chain, in the managed pool with no
    // colour key.
    return D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                               nullptr, texture);
}

HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* texture, const PALETTEENTRY*, UINT sourceLevel, DWORD)
{
    // The type is tested before the cast below, because cube and volume textures share this base
    // interface.
    if (!texture || texture->GetType() != D3DRTYPE_TEXTURE)
        return D3DERR_INVALIDCALL;
    if (sourceLevel == D3DX_DEFAULT)
        sourceLevel = 0;
    auto* tex = static_cast<IDirect3DTexture9*>(texture);
    // The last level is a valid source: there is nothing below it to fill, and the call succeeds.
    if (sourceLevel >= tex->GetLevelCount())
        return D3DERR_INVALIDCALL;
    return FillLowerLevels(tex, sourceLevel);
}

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* surface, const PALETTEENTRY*, const RECT* destRect,
                                        const void* data, UINT size, const RECT* sourceRect, DWORD, D3DCOLOR colorKey,
                                        D3DXIMAGE_INFO* info)
{
    if (!surface || !data)
        return D3DERR_INVALIDCALL;
    ImageDecode::Image image;
    std::string error;
    if (!ImageDecode::Decode(data, size, image, error))
        return D3DXERR_INVALIDDATA;
    D3DSURFACE_DESC desc;
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    if (PixelBytes(desc.Format) == 0)
        return D3DERR_INVALIDCALL;

    RECT src = {0, 0, image.info.width, image.info.height};
    // A source rectangle must be non-empty and lie wholly inside the picture. It is refused, not
    // clipped, which keeps the row copies below within the decoded pixels.
    if (sourceRect)
    {
        if (sourceRect->left < 0 || sourceRect->top < 0 || sourceRect->right > image.info.width ||
            sourceRect->bottom > image.info.height || sourceRect->left >= sourceRect->right ||
            sourceRect->top >= sourceRect->bottom)
            return D3DERR_INVALIDCALL;
        src = *sourceRect;
    }
    RECT dest = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    // The same rule holds for the destination against the surface. The source part is stretched to
    // fill it, so the two sizes need not agree.
    if (destRect)
    {
        if (destRect->left < 0 || destRect->top < 0 || destRect->right > static_cast<LONG>(desc.Width) ||
            destRect->bottom > static_cast<LONG>(desc.Height) || destRect->left >= destRect->right ||
            destRect->top >= destRect->bottom)
            return D3DERR_INVALIDCALL;
        dest = *destRect;
    }
    const int srcWidth = src.right - src.left, srcHeight = src.bottom - src.top;
    std::vector<uint32_t> part;
    // Inside the bounds, a rectangle of full size can only start at 0, 0, so the pixels are moved
    // without a copy.
    if (srcWidth == image.info.width && srcHeight == image.info.height)
        part = std::move(image.pixels);
    else
    {
        part.resize(static_cast<size_t>(srcWidth) * srcHeight);
        // Rows are packed to the part's width. In a picture 8 wide, a part at left 2 and top 1
        // starts at element 1 * 8 + 2 = 10.
        for (int y = 0; y < srcHeight; ++y)
            std::memcpy(&part[static_cast<size_t>(y) * srcWidth],
                        &image.pixels[static_cast<size_t>(y + src.top) * image.info.width + src.left], srcWidth * 4u);
    }
    const UINT width = static_cast<UINT>(dest.right - dest.left), height = static_cast<UINT>(dest.bottom - dest.top);
    std::vector<uint32_t> pixels =
        ImageDecode::Resample(std::move(part), srcWidth, srcHeight, static_cast<int>(width), static_cast<int>(height));
    if (colorKey)
        for (uint32_t& p : pixels)
            if (p == colorKey)
                p = 0;

    D3DLOCKED_RECT locked;
    // Only the destination is locked, so pBits is its top left pixel and the array fits it
    // exactly.
    hr = surface->LockRect(&locked, &dest, 0);
    if (FAILED(hr))
        return hr;
    hr = WriteRect(desc.Format, locked, pixels, width, height);
    const HRESULT unlock = surface->UnlockRect();
    if (FAILED(hr) || FAILED(unlock))
        return FAILED(hr) ? hr : unlock;
    FillInfo(image.info, info);
    return S_OK;
}

HRESULT D3DXComputeNormalMap(IDirect3DTexture9* texture, IDirect3DTexture9* source, const PALETTEENTRY*, DWORD flags,
                             DWORD channel, float amplitude)
{
    if (!texture || !source)
        return D3DERR_INVALIDCALL;
    std::vector<uint32_t> heights;
    UINT width = 0, height = 0;
    // The heights are copied out and the source unlocked before the target is touched, so both may
    // be the same texture.
    HRESULT hr = ReadLevel(source, 0, heights, width, height);
    if (FAILED(hr))
        return hr;
    // Sampling at the border asks for one pixel beyond it. In a row 4 wide, x = -1 reads 3 when
    // wrapping and 0 when mirrored, while x = 4 reads 0 or 3.
    auto heightOf = [&](int x, int y) -> float {
        const bool mirrorU = (flags & D3DX_NORMALMAP_MIRROR_U) != 0, mirrorV = (flags & D3DX_NORMALMAP_MIRROR_V) != 0;
        const int w = static_cast<int>(width), h = static_cast<int>(height);
        if (x < 0 || x >= w)
            x = mirrorU ? (x < 0 ? -x - 1 : 2 * w - x - 1) : (x % w + w) % w;
        if (y < 0 || y >= h)
            y = mirrorV ? (y < 0 ? -y - 1 : 2 * h - y - 1) : (y % h + h) % h;
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const uint32_t p = heights[static_cast<size_t>(y) * width + x];
        const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255, a = p >> 24;
        // The chosen channels are averaged to a height from 0 to 1, with luminance counting as one
        // channel. Red 255 and green 0 together give 255 / 510 = 0.5; no channel gives 0, hence a
        // flat map.
        float sum = 0.0f;
        int count = 0;
        if (channel & D3DX_CHANNEL_RED) { sum += r; ++count; }
        if (channel & D3DX_CHANNEL_GREEN) { sum += g; ++count; }
        if (channel & D3DX_CHANNEL_BLUE) { sum += b; ++count; }
        if (channel & D3DX_CHANNEL_ALPHA) { sum += a; ++count; }
        if (channel & D3DX_CHANNEL_LUMINANCE) { sum += 0.2125f * r + 0.7154f * g + 0.0721f * b; ++count; }
        return count ? sum / (255.0f * count) : 0.0f;
    };
    const float sign = (flags & D3DX_NORMALMAP_INVERTSIGN) ? -1.0f : 1.0f;
    std::vector<uint32_t> normals(heights.size());
    for (int y = 0; y < static_cast<int>(height); ++y)
        for (int x = 0; x < static_cast<int>(width); ++x)
        {
            // The slope is half the difference between the two neighbours. Heights 0.25 and 0.75
            // at amplitude 2 give 0.5, so with no slope in y the normal is (-0.5, 0, 1) before
            // scaling.
            const float dx = (heightOf(x + 1, y) - heightOf(x - 1, y)) * 0.5f * amplitude * sign;
            const float dy = (heightOf(x, y + 1) - heightOf(x, y - 1)) * 0.5f * amplitude * sign;
            float nx = -dx, ny = -dy, nz = 1.0f;
            // With z fixed at 1 the length is at least 1, so the divisions cannot meet zero.
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= length;
            ny /= length;
            nz /= length;
            // This maps -1..1 to 0..255 with rounding: 0 becomes 128, and 1 reaches 255.5 and is
            // clamped to 255. A flat spot is therefore 0xFF8080FF.
            auto encode = [](float v) { return static_cast<uint32_t>(std::clamp((v * 0.5f + 0.5f) * 255.0f + 0.5f, 0.0f, 255.0f)); };
            normals[static_cast<size_t>(y) * width + x] = 0xFF000000u | encode(nx) << 16 | encode(ny) << 8 | encode(nz);
        }
    D3DSURFACE_DESC desc;
    hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr))
        return hr;
    // Slopes are measured at the source's resolution, and the finished normals are then fitted to
    // the target's top level.
    std::vector<uint32_t> top = ImageDecode::Resample(std::move(normals), static_cast<int>(width), static_cast<int>(height),
                                                      static_cast<int>(desc.Width), static_cast<int>(desc.Height));
    hr = WriteLevel(texture, 0, top, desc.Width, desc.Height);
    if (FAILED(hr))
        return hr;
    // The lower levels are reduced from the encoded normals, not computed again from heights.
    return FillLowerLevels(texture, 0);
}
