// The device: creating resources, copying between surfaces, scenes and clearing.
#include "Device.h"
#include "GLRenderer.h"

namespace d3d9
{
    // Resources

    HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, HANDLE*)
    {
        Log("CreateTexture", width, height, levels, usage, format, pool);
        // FormatSize gives zero for a format that cannot be held, which refuses it here. Width and
        // height may equal the adapter's limits but not exceed them, and a render target cannot
        // live in the managed pool. The level count goes to the texture as given.
        if (!texture || width == 0 || height == 0 || FormatSize(format) == 0 || pool == D3DPOOL_SCRATCH + 1 ||
            width > m_adapter.caps.MaxTextureWidth || height > m_adapter.caps.MaxTextureHeight ||
            (pool == D3DPOOL_MANAGED && (usage & D3DUSAGE_RENDERTARGET)))
            return D3DERR_INVALIDCALL;
        *texture = new Texture(this, width, height, levels, usage, format, pool);
        return D3D_OK;
    }

    HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE*)
    {
        Log("CreateVertexBuffer", length, usage, fvf, pool);
        // Only the length is tested; usage, FVF and pool are passed on to the buffer.
        if (!buffer || length == 0)
            return D3DERR_INVALIDCALL;
        *buffer = new VertexBuffer(this, length, usage, fvf, pool);
        return D3D_OK;
    }

    HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE*)
    {
        Log("CreateIndexBuffer", length, usage, format, pool);
        // Allowing just these two formats is what lets DrawIndexedPrimitive take every format
        // other than D3DFMT_INDEX16 as four bytes per index.
        if (!buffer || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
            return D3DERR_INVALIDCALL;
        *buffer = new IndexBuffer(this, length, usage, format, pool);
        return D3D_OK;
    }

    HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, HANDLE*)
    {
        Log("CreateOffscreenPlainSurface", width, height, format, pool);
        // Plain surfaces are refused in the managed pool, as on the platform.
        if (!surface || width == 0 || height == 0 || FormatSize(format) == 0 || pool == D3DPOOL_MANAGED)
            return D3DERR_INVALIDCALL;
        *surface = new Surface(this, width, height, format, pool);
        return D3D_OK;
    }

    namespace
    {
        // Right and bottom are exclusive, so 0,0,640,480 fits an image of 640 by 480. Empty and
        // mirrored rectangles fail. The signed tests come first: once left is at least 0 and below
        // right, right is positive and its cast to unsigned keeps its value.
        bool InsideImage(const RECT& r, UINT w, UINT h)
        {
            return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && UINT(r.right) <= w &&
                   UINT(r.bottom) <= h;
        }

        std::string RectText(const RECT& r)
        {
            return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                   std::to_string(r.bottom);
        }
    }

    HRESULT Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE filter)
    {
        Surface* src = static_cast<Surface*>(source);
        Surface* dst = static_cast<Surface*>(dest);
        // The owner test keeps out surfaces of another device, and it comes before either surface
        // is asked for its description.
        if (!src || !dst || src->GetOwner() != this || dst->GetOwner() != this)
            return D3DERR_INVALIDCALL;
        D3DSURFACE_DESC sd, dd;
        src->GetDesc(&sd);
        dst->GetDesc(&dd);
        // A null rectangle stands for the whole surface, so the checks and the blit below need no
        // special case for it.
        const RECT s = sourceRect ? *sourceRect : RECT{0, 0, LONG(sd.Width), LONG(sd.Height)};
        const RECT d = destRect ? *destRect : RECT{0, 0, LONG(dd.Width), LONG(dd.Height)};
        Log("StretchRect", RectText(s), RectText(d), filter);
        // The stand-in copies from plain surfaces onto the back buffer, as the engine uses it, inside
        // a scene or outside (only depth-stencil copies are kept out of scenes, and there are none).
        if (!InsideImage(s, sd.Width, sd.Height) || !InsideImage(d, dd.Width, dd.Height) ||
            src->kind == Surface::Kind::BackBuffer || dst->kind != Surface::Kind::BackBuffer ||
            src->GetPool() != D3DPOOL_DEFAULT)
            return D3DERR_INVALIDCALL;
        // The two rectangles may differ in size; both go to the renderer together with the filter.
        if (m_renderer && Drawable())
            m_renderer->Blit(*src->GetImage(), s, d, filter);
        return D3D_OK;
    }

    HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface)
    {
        Surface* src = static_cast<Surface*>(renderTarget);
        Surface* dst = static_cast<Surface*>(destSurface);
        Log("GetRenderTargetData");
        // The destination must be a plain surface in system memory with exactly the size of the
        // back buffer. Nothing is scaled, and the copy loop relies on the equal width to find its
        // pixels.
        if (!src || !dst || src->kind != Surface::Kind::BackBuffer || dst->kind != Surface::Kind::Plain ||
            dst->GetPool() != D3DPOOL_SYSTEMMEM || dst->own.width != m_params.BackBufferWidth ||
            dst->own.height != m_params.BackBufferHeight)
            return D3DERR_INVALIDCALL;
        // Without a renderer the call succeeds and leaves the destination's contents as they were.
        if (!m_renderer)
            return D3D_OK;
        std::vector<uint32_t> pixels;
        m_renderer->ReadBack(pixels);
        Image& image = dst->own;
        const UINT size = FormatSize(image.format);
        // The pixels read back are packed by width, while the image's rows are Pitch() bytes
        // apart, so the two positions are computed separately. With 4 bytes per pixel and a pitch
        // of 2560, pixel x 3, y 2 is written at byte 5132. WritePixel converts each one to the
        // surface's format.
        for (UINT y = 0; y < image.height; ++y)
            for (UINT x = 0; x < image.width; ++x)
                WritePixel(image.format, image.bits.data() + y * image.Pitch() + x * size, pixels[y * image.width + x]);
        return D3D_OK;
    }

    // Scenes and clearing

    HRESULT Device::BeginScene()
    {
        Log("BeginScene");
        // Scenes do not nest: a second BeginScene is refused and the open scene stays open.
        if (m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = true;
        return D3D_OK;
    }

    HRESULT Device::EndScene()
    {
        Log("EndScene");
        // An EndScene without an open scene is refused, so the two calls have to alternate.
        if (!m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = false;
        return D3D_OK;
    }

    HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
    {
        Log("Clear", count, flags, color, z, stencil);
        // Only the three lowest flag bits, for target, depth and stencil, are accepted. A count of
        // zero needs no rectangles, but any other count with a null pointer is refused before the
        // renderer could read it.
        if ((count != 0 && !rects) || (flags & ~DWORD(7)) || z < 0.0f || z > 1.0f)
            return D3DERR_INVALIDCALL;
        // Depth and stencil can be cleared only if the device was set up with an automatic
        // depth-stencil buffer. Asking for them without one refuses the whole call, including a
        // color clear in the same flags.
        if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_params.EnableAutoDepthStencil)
            return D3DERR_INVALIDCALL;
        if (m_renderer && Drawable())
            m_renderer->Clear(m_state, count, rects, flags, color, z, stencil);
        return D3D_OK;
    }
}
