// The device: vertex declarations and streams, shaders and their constants, and the draws.
#include "Device.h"
#include "GLRenderer.h"

#include <algorithm>
#include <cstring>

namespace d3d9
{
    namespace
    {
        // Gives the number of vertices, or of indices in an indexed draw, that a primitive count
        // uses up. Ten triangles need 30 as a list but 12 as a strip or fan, where each triangle
        // after the first adds one vertex. The result means nothing until the caller has tested
        // ok.
        UINT VerticesFor(D3DPRIMITIVETYPE type, UINT primitives, bool& ok)
        {
            // The upper bound keeps the multiplications below in 32 bits: 0x00ffffff triangles of
            // a list give 50331645 vertices. A draw of zero primitives is refused too, so a caller
            // that goes on has a count of at least one.
            ok = primitives > 0 && primitives <= 0x00ffffff;
            switch (type)
            {
            case D3DPT_POINTLIST:
                return primitives;
            case D3DPT_LINELIST:
                return primitives * 2;
            case D3DPT_LINESTRIP:
                return primitives + 1;
            case D3DPT_TRIANGLELIST:
                return primitives * 3;
            case D3DPT_TRIANGLESTRIP:
            case D3DPT_TRIANGLEFAN:
                return primitives + 2;
            default:
                // An unknown type overrules a primitive count that passed the range test.
                ok = false;
                return 0;
            }
        }
    }

    // Vertex input

    HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl)
    {
        Log("CreateVertexDeclaration");
        if (!elements || !decl)
            return D3DERR_INVALIDCALL;
        std::vector<D3DVERTEXELEMENT9> list;
        // The list has no length of its own and ends at the element whose stream is 0xFF. That
        // test comes before the stream range check, so the end marker is neither refused nor
        // stored.
        for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e)
        {
            // The length test also stops the walk over a list that lacks its end marker. Keeping
            // Stream below kStreams matters later: the draws index the state's streams and their
            // own per-stream arrays with it, without another check.
            if (list.size() >= MAXD3DDECLLENGTH || e->Stream >= kStreams || DeclTypeSize(e->Type) == 0 ||
                e->Usage > D3DDECLUSAGE_SAMPLE)
                return D3DERR_INVALIDCALL;
            list.push_back(*e);
        }
        *decl = new VertexDeclaration(this, std::move(list));
        return D3D_OK;
    }

    // Writes to the state that Target() picks, while GetVertexDeclaration reads m_state. A null
    // declaration is accepted and leaves the device without vertex input.
    HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl)
    {
        Log("SetVertexDeclaration", static_cast<const void*>(decl));
        State& target = Target();
        target.declaration = ShareRef(static_cast<VertexDeclaration*>(decl));
        // InputElements falls back to the FVF when there is no declaration. Without this line,
        // setting a null declaration would bring an earlier FVF back into force.
        target.fvf = 0;
        Recorded([](StateMask& m) { m.declaration = true; });
        return D3D_OK;
    }

    HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** decl)
    {
        if (!decl)
            return D3DERR_INVALIDCALL;
        *decl = m_state.declaration.NewReference();
        return D3D_OK;
    }

    // The FVF is expanded here only to find out whether it can be; the elements are dropped and
    // InputElements builds them again for each draw. A refused code leaves the state as it was.
    HRESULT Device::SetFVF(DWORD fvf)
    {
        Log("SetFVF", fvf);
        std::vector<D3DVERTEXELEMENT9> elements;
        UINT size = 0;
        if (fvf != 0 && !FvfToElements(fvf, elements, size))
            return D3DERR_INVALIDCALL;
        State& target = Target();
        target.fvf = fvf;
        // InputElements prefers a declaration, so one left in place would hide the new FVF. An FVF
        // of zero selects nothing and therefore keeps the declaration.
        if (fvf != 0)
            target.declaration.Reset();
        Recorded([](StateMask& m) { m.fvf = true; });
        return D3D_OK;
    }

    HRESULT Device::GetFVF(DWORD* fvf)
    {
        if (!fvf)
            return D3DERR_INVALIDCALL;
        *fvf = m_state.fvf;
        return D3D_OK;
    }

    // Offset and stride are stored as given. The draws test them against the size of the buffer,
    // since only then are the vertex layout and start vertex known. A null buffer is allowed here,
    // but a draw whose elements use the stream is then refused.
    HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
    {
        Log("SetStreamSource", stream, static_cast<const void*>(buffer), offset, stride);
        if (stream >= kStreams)
            return D3DERR_INVALIDCALL;
        StreamSource& s = m_state.streams[stream];
        s.buffer = ShareRef(static_cast<VertexBuffer*>(buffer));
        s.offset = offset;
        s.stride = stride;
        return D3D_OK;
    }

    HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
    {
        // All three results are required; when one pointer is null, none of the others is written.
        if (stream >= kStreams || !buffer || !offset || !stride)
            return D3DERR_INVALIDCALL;
        const StreamSource& s = m_state.streams[stream];
        *buffer = s.buffer.NewReference();
        *offset = s.offset;
        *stride = s.stride;
        return D3D_OK;
    }

    HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indices)
    {
        Log("SetIndices", static_cast<const void*>(indices));
        m_state.indices = ShareRef(static_cast<IndexBuffer*>(indices));
        return D3D_OK;
    }

    HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indices)
    {
        if (!indices)
            return D3DERR_INVALIDCALL;
        *indices = m_state.indices.NewReference();
        return D3D_OK;
    }

    // Shaders and their constants

    HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader)
    {
        Log("SetVertexShader", static_cast<const void*>(shader));
        // Every shader object is a program of this layer; one of another device is refused.
        if (shader && static_cast<Program*>(shader)->device.Get() != this)
            return D3DERR_INVALIDCALL;
        Target().vertexShader = ShareRef(shader);
        Recorded([](StateMask& m) { m.vertexShader = true; });
        return D3D_OK;
    }

    HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader)
    {
        if (!shader)
            return D3DERR_INVALIDCALL;
        *shader = m_state.vertexShader.NewReference();
        return D3D_OK;
    }

    HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader)
    {
        Log("SetPixelShader", static_cast<const void*>(shader));
        // The pixel shader interface is a separate face of a program, so the device is reached
        // through the face's owner and not by a direct cast to Program.
        if (shader && static_cast<Program::PixelFace*>(shader)->GetOwner()->device.Get() != this)
            return D3DERR_INVALIDCALL;
        Target().pixelShader = ShareRef(shader);
        Recorded([](StateMask& m) { m.pixelShader = true; });
        return D3D_OK;
    }

    HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader)
    {
        if (!shader)
            return D3DERR_INVALIDCALL;
        *shader = m_state.pixelShader.NewReference();
        return D3D_OK;
    }

    // Hands out a new number on each call, starting at 1, from one counter shared by all devices.
    // Two uploads therefore get different versions even when they come from different devices, and
    // comparing numbers is enough to notice a change.
    uint64_t NextConstantsVersion()
    {
        static uint64_t last = 0;
        return ++last;
    }

    HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
    {
        Log("SetVertexShaderConstantF", start, count);
        // Start is tested first so that the subtraction cannot wrap, and the sum start + count is
        // avoided because it could: start 1 with count 0xffffffff would add up to 0 and pass.
        // Start equal to kVsConstants is valid only with a count of zero, which copies nothing.
        if (!data || start > kVsConstants || count > kVsConstants - start)
            return D3DERR_INVALIDCALL;
        // A register is four floats, so a count of 2 copies 32 bytes.
        std::memcpy(m_state.vsConstants[start], data, count * 4 * sizeof(float));
        // The version moves on with every accepted call, even when the values written equal the
        // old ones.
        m_state.vsConstantsVersion = NextConstantsVersion();
        return D3D_OK;
    }

    HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count)
    {
        Log("SetPixelShaderConstantF", start, count);
        if (!data || start > kPsConstants || count > kPsConstants - start)
            return D3DERR_INVALIDCALL;
        std::memcpy(m_state.psConstants[start], data, count * 4 * sizeof(float));
        return D3D_OK;
    }

    // Integer and boolean constants are only checked: GLSL programs take their values as uniforms.
    HRESULT Device::SetVertexShaderConstantI(UINT start, const int* data, UINT count)
    {
        Log("SetVertexShaderConstantI", start, count);
        return data && start <= kIntConstants && count <= kIntConstants - start ? D3D_OK : D3DERR_INVALIDCALL;
    }

    HRESULT Device::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count)
    {
        Log("SetVertexShaderConstantB", start, count);
        return data && start <= kBoolConstants && count <= kBoolConstants - start ? D3D_OK : D3DERR_INVALIDCALL;
    }

    HRESULT Device::SetPixelShaderConstantI(UINT start, const int* data, UINT count)
    {
        Log("SetPixelShaderConstantI", start, count);
        return data && start <= kIntConstants && count <= kIntConstants - start ? D3D_OK : D3DERR_INVALIDCALL;
    }

    HRESULT Device::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count)
    {
        Log("SetPixelShaderConstantB", start, count);
        return data && start <= kBoolConstants && count <= kBoolConstants - start ? D3D_OK : D3DERR_INVALIDCALL;
    }

    // Drawing

    namespace
    {
        // The elements of the vertex input in force; null when there is none.
        const std::vector<D3DVERTEXELEMENT9>* InputElements(const State& s, std::vector<D3DVERTEXELEMENT9>& scratch)
        {
            // A declaration wins over an FVF. The pointer returned belongs either to the
            // declaration or to the caller's scratch vector, so scratch has to live until the draw
            // is finished.
            if (s.declaration)
                return &s.declaration->elements;
            UINT size = 0;
            if (s.fvf != 0 && FvfToElements(s.fvf, scratch, size))
                return &scratch;
            return nullptr;
        }

        // Vertices each used stream holds from a start byte, the smallest over the used streams.
        UINT StreamVertices(const std::vector<D3DVERTEXELEMENT9>& elements, const size_t* bytes, const UINT* strides)
        {
            UINT count = 0xffffffffu;
            for (const D3DVERTEXELEMENT9& e : elements)
            {
                const UINT stride = strides[e.Stream];
                const size_t need = e.Offset + DeclTypeSize(e.Type);
                // Both tests protect the line below: a zero stride would divide by zero, and too
                // few bytes for even one element would make the unsigned subtraction wrap.
                if (stride == 0 || bytes[e.Stream] < need)
                    return 0;
                // The last vertex need not fill its stride, only reach the end of this element.
                // With 84 bytes, a stride of 32 and an element of 8 bytes at offset 12, need is 20
                // and the count is (84 - 20) / 32 + 1 = 3; the third vertex starts at 64 and its
                // element ends at 84.
                count = std::min<UINT>(count, UINT((bytes[e.Stream] - need) / stride + 1));
            }
            return count;
        }

        // Reads every index of the draw, so its cost grows with the count. Any format other than
        // D3DFMT_INDEX16 is read as 32 bits wide, and the caller must make sure that count indices
        // can be read.
        UINT MaxIndex(const void* indices, D3DFORMAT format, UINT count)
        {
            UINT result = 0;
            for (UINT i = 0; i < count; ++i)
                result = std::max(result, format == D3DFMT_INDEX16 ? UINT(static_cast<const WORD*>(indices)[i])
                                                                   : static_cast<const DWORD*>(indices)[i]);
            return result;
        }
    }

    // Checks the whole draw against the buffers first and only then hands the renderer raw
    // pointers, so a refused draw never reaches it.
    HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
    {
        Log("DrawPrimitive", type, startVertex, primitiveCount);
        bool ok;
        const UINT count = VerticesFor(type, primitiveCount, ok);
        std::vector<D3DVERTEXELEMENT9> scratch;
        const std::vector<D3DVERTEXELEMENT9>* elements = InputElements(m_state, scratch);
        if (!ok || !elements || m_openStateBlock)
            return D3DERR_INVALIDCALL;
        DrawCall call{type, count, elements, {}, {}, 0, nullptr, D3DFMT_UNKNOWN};
        size_t bytes[kStreams] = {};
        for (const D3DVERTEXELEMENT9& e : *elements)
        {
            const StreamSource& s = m_state.streams[e.Stream];
            if (!s.buffer)
                return D3DERR_INVALIDCALL;
            // The start vertex is folded into the byte position, so the renderer counts from
            // vertex zero. Offset 16, start vertex 10 and stride 32 give byte 336. Elements that
            // share a stream compute the same values again, which does no harm.
            const size_t start = size_t(s.offset) + size_t(startVertex) * s.stride;
            // A start exactly at the end passes here but leaves zero bytes, and StreamVertices
            // then reports no vertices.
            if (start > s.buffer->data.size())
                return D3DERR_INVALIDCALL;
            call.streams[e.Stream] = s.buffer->data.data() + start;
            call.sources[e.Stream] = s.buffer.Get();
            call.strides[e.Stream] = s.stride;
            bytes[e.Stream] = s.buffer->data.size() - start;
        }
        call.vertexCount = StreamVertices(*elements, bytes, call.strides);
        if (call.vertexCount < count)
            return D3DERR_INVALIDCALL;
        // With no renderer, or when Drawable() says no, a valid draw still reports success and
        // draws nothing.
        if (m_renderer && Drawable())
            m_renderer->Draw(m_state, call, CurrentProgram());
        return D3D_OK;
    }

    // The caller's minVertexIndex and numVertices are only logged. The vertex range comes from the
    // indices themselves, which are scanned for their maximum.
    HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                         UINT numVertices, UINT startIndex, UINT primitiveCount)
    {
        Log("DrawIndexedPrimitive", type, baseVertexIndex, minVertexIndex, numVertices, startIndex, primitiveCount);
        bool ok;
        const UINT count = VerticesFor(type, primitiveCount, ok);
        std::vector<D3DVERTEXELEMENT9> scratch;
        const std::vector<D3DVERTEXELEMENT9>* elements = InputElements(m_state, scratch);
        if (!ok || !elements || !m_state.indices || m_openStateBlock)
            return D3DERR_INVALIDCALL;
        const IndexBuffer& ib = *m_state.indices;
        const UINT indexSize = ib.format == D3DFMT_INDEX16 ? 2 : 4;
        // Must come before MaxIndex, which reads these bytes. Start index 6 with 30 indices of 16
        // bits needs 72 bytes in the buffer.
        if ((size_t(startIndex) + count) * indexSize > ib.data.size())
            return D3DERR_INVALIDCALL;
        const void* indices = ib.data.data() + size_t(startIndex) * indexSize;
        DrawCall call{type, count, elements, {}, {}, 0, indices, ib.format};
        size_t bytes[kStreams] = {};
        for (const D3DVERTEXELEMENT9& e : *elements)
        {
            const StreamSource& s = m_state.streams[e.Stream];
            if (!s.buffer)
                return D3DERR_INVALIDCALL;
            // The base vertex may be negative, so the sum is signed and wide: offset 320, base -5
            // and stride 32 give byte 160. Moving the stream start this way leaves the indices
            // untouched.
            const long long start = (long long)s.offset + (long long)baseVertexIndex * s.stride;
            if (start < 0 || size_t(start) > s.buffer->data.size())
                return D3DERR_INVALIDCALL;
            call.streams[e.Stream] = s.buffer->data.data() + start;
            call.sources[e.Stream] = s.buffer.Get();
            call.strides[e.Stream] = s.stride;
            bytes[e.Stream] = s.buffer->data.size() - size_t(start);
        }
        call.vertexCount = StreamVertices(*elements, bytes, call.strides);
        const UINT maxIndex = MaxIndex(indices, ib.format, count);
        // The streams were measured from the base vertex, so the indices compare directly with
        // that count; one index too high refuses the whole draw.
        if (maxIndex >= call.vertexCount)
            return D3DERR_INVALIDCALL;
        // Narrows the count from what the buffers hold to what the indices reach: a highest index
        // of 23 gives 24 vertices.
        call.vertexCount = maxIndex + 1;
        call.indexSource = m_state.indices.Get();
        if (m_renderer && Drawable())
            m_renderer->Draw(m_state, call, CurrentProgram());
        return D3D_OK;
    }

    // Draws from the caller's memory, whose size is unknown here; the caller must supply at least
    // count times vertexStride bytes.
    HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                    UINT vertexStride)
    {
        Log("DrawPrimitiveUP", type, primitiveCount, vertexStride);
        bool ok;
        const UINT count = VerticesFor(type, primitiveCount, ok);
        std::vector<D3DVERTEXELEMENT9> scratch;
        const std::vector<D3DVERTEXELEMENT9>* elements = InputElements(m_state, scratch);
        if (!ok || !elements || !vertexData || vertexStride == 0 || m_openStateBlock)
            return D3DERR_INVALIDCALL;
        DrawCall call{type, count, elements, {}, {}, count, nullptr, D3DFMT_UNKNOWN};
        // User memory is a single stream, so each element must lie in stream 0 and end within one
        // stride. An element of 8 bytes at offset 12 fits a stride of 20 but not one of 16.
        for (const D3DVERTEXELEMENT9& e : *elements)
            if (e.Stream != 0 || e.Offset + DeclTypeSize(e.Type) > vertexStride)
                return D3DERR_INVALIDCALL;
        call.streams[0] = static_cast<const uint8_t*>(vertexData);
        call.strides[0] = vertexStride;
        if (recording)
            userVertices.emplace_back(call.streams[0], call.streams[0] + size_t(count) * vertexStride);
        // As on the platform, the stream source is unset after a draw from user memory.
        m_state.streams[0].buffer.Reset();
        // The stream is unset only after all checks, so a refused draw keeps it. It happens before
        // the renderer runs, which therefore has to take the vertices from the call and not from
        // the state.
        m_state.streams[0].offset = m_state.streams[0].stride = 0;
        if (m_renderer && Drawable())
            m_renderer->Draw(m_state, call, CurrentProgram());
        return D3D_OK;
    }

    HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                           UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                           const void* vertexData, UINT vertexStride)
    {
        Log("DrawIndexedPrimitiveUP", type, minVertexIndex, numVertices, primitiveCount, vertexStride);
        bool ok;
        const UINT count = VerticesFor(type, primitiveCount, ok);
        std::vector<D3DVERTEXELEMENT9> scratch;
        const std::vector<D3DVERTEXELEMENT9>* elements = InputElements(m_state, scratch);
        // The index format has to be checked before MaxIndex runs, because the format decides how
        // many bytes are read per index.
        if (!ok || !elements || !vertexData || !indexData || vertexStride == 0 || m_openStateBlock ||
            (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
            return D3DERR_INVALIDCALL;
        // There is no buffer to measure, so the caller's own range is the limit: minVertexIndex 4
        // with numVertices 20 allows indices up to 23.
        if (MaxIndex(indexData, indexFormat, count) >= minVertexIndex + numVertices)
            return D3DERR_INVALIDCALL;
        for (const D3DVERTEXELEMENT9& e : *elements)
            if (e.Stream != 0 || e.Offset + DeclTypeSize(e.Type) > vertexStride)
                return D3DERR_INVALIDCALL;
        // Indices count from the start of vertexData, not from minVertexIndex, so the vertex count
        // includes the vertices below the minimum.
        DrawCall call{type, count, elements, {}, {}, minVertexIndex + numVertices, indexData, indexFormat};
        call.streams[0] = static_cast<const uint8_t*>(vertexData);
        call.strides[0] = vertexStride;
        m_state.streams[0].buffer.Reset();
        // The index buffer is unset along with stream 0, so a later DrawIndexedPrimitive is
        // refused until SetIndices is called again. This draw is unaffected, as its indices come
        // from indexData.
        m_state.indices.Reset();
        m_state.streams[0].offset = m_state.streams[0].stride = 0;
        if (m_renderer && Drawable())
            m_renderer->Draw(m_state, call, CurrentProgram());
        return D3D_OK;
    }
}
