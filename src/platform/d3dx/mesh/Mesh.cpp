/*
 * Builds, draws, clones and analyses indexed triangle meshes whose vertices and indices sit in
 * device buffers, with one attribute id per face in ordinary memory. The creation functions check
 * a declaration and pass its elements to Mesh::Create, which makes the buffers. The attribute
 * table is derived from the ids and indices together, and drawing relies on it, so a change to
 * either calls for RebuildAttributeTable before the next draw. Element lists are kept without
 * their end marker, which is put back whenever a declaration goes out. Cloning and adjacency find
 * vertex data through these lists, not at fixed offsets.
 */
#include "Mesh.h"

#include "../../d3d9/Device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <array>
#include <map>
#include <new>

namespace platform::mesh
{
    namespace
    {
        // Zero marks a type that is not plain floats, which ReadFloats and WriteFloats take as a
        // sign to leave the vertex data alone.
        int FloatCount(BYTE type)
        {
            switch (type)
            {
            case D3DDECLTYPE_FLOAT1: return 1;
            case D3DDECLTYPE_FLOAT2: return 2;
            case D3DDECLTYPE_FLOAT3: return 3;
            case D3DDECLTYPE_FLOAT4: return 4;
            default: return 0;
            }
        }

        // Both buffers share one pool: a flag for either one decides for both, and managed wins
        // over system memory.
        D3DPOOL PoolOf(DWORD options)
        {
            if (options & (D3DXMESH_VB_MANAGED | D3DXMESH_IB_MANAGED))
                return D3DPOOL_MANAGED;
            if (options & (D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_SYSTEMMEM))
                return D3DPOOL_SYSTEMMEM;
            return D3DPOOL_DEFAULT;
        }
    }

    // Succeeds only for a non-empty list on stream 0 whose end marker lies within
    // MAX_FVF_DECL_SIZE entries, so at most MAX_FVF_DECL_SIZE - 1 elements come out. On failure
    // the outputs may be partly filled and must not be used.
    bool ReadDeclaration(const D3DVERTEXELEMENT9* declaration, std::vector<D3DVERTEXELEMENT9>& elements, UINT& stride)
    {
        elements.clear();
        stride = 0;
        if (!declaration)
            return false;
        for (UINT i = 0; i < MAX_FVF_DECL_SIZE; ++i)
        {
            const D3DVERTEXELEMENT9& e = declaration[i];
            if (e.Stream == 0xFF)
                return !elements.empty();
            const UINT size = d3d9::DeclTypeSize(e.Type);
            if (e.Stream != 0 || size == 0)
                return false;
            elements.push_back(e);
            // The stride is the farthest end of any element, so their order does not matter: three
            // floats at offset 0 and two at offset 12 give max(12, 20) = 20.
            stride = std::max<UINT>(stride, e.Offset + size);
        }
        return false;
    }

    // The result points into the given list and is valid only until that list changes.
    const D3DVERTEXELEMENT9* FindElement(const std::vector<D3DVERTEXELEMENT9>& elements, BYTE usage, BYTE index)
    {
        for (const D3DVERTEXELEMENT9& e : elements)
            if (e.Usage == usage && e.UsageIndex == index)
                return &e;
        return nullptr;
    }

    // Components the type lacks keep the defaults 0, 0, 0, 1: a FLOAT2 holding 0.5 and 0.25 is
    // read as 0.5, 0.25, 0, 1.
    bool ReadFloats(const uint8_t* vertex, const D3DVERTEXELEMENT9& e, float out[4])
    {
        const int n = FloatCount(e.Type);
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        if (!n)
            return false;
        std::memcpy(out, vertex + e.Offset, size_t(n) * 4);
        return true;
    }

    // Writes only as many components as the type has; the rest of the input is dropped.
    void WriteFloats(uint8_t* vertex, const D3DVERTEXELEMENT9& e, const float in[4])
    {
        if (const int n = FloatCount(e.Type))
            std::memcpy(vertex + e.Offset, in, size_t(n) * 4);
    }

    // On success the caller owns the one reference in the output. On any failure after the
    // argument check the output is null and the partly made mesh is released.
    HRESULT Mesh::Create(DWORD numFaces, DWORD numVertices, DWORD options, std::vector<D3DVERTEXELEMENT9> elements,
                         IDirect3DDevice9* device, Mesh** out)
    {
        if (!out || !device || numFaces == 0 || numVertices == 0 || elements.empty())
            return D3DERR_INVALIDCALL;
        *out = nullptr;
        UINT stride = 0;
        for (const D3DVERTEXELEMENT9& e : elements)
            stride = std::max<UINT>(stride, e.Offset + d3d9::DeclTypeSize(e.Type));
        // A mesh of 65535 vertices still gets 16-bit indices unless the option asks for more;
        // 65536 vertices switch it to 32-bit.
        const bool wide = (options & D3DXMESH_32BIT) || numVertices > 0xFFFF;
        // The sizes are computed in 64 bits because the calls below multiply in 32. For 400
        // million faces with 32-bit indices, 4,800,000,000 bytes would wrap to 505,032,704 and
        // give a buffer far too small.
        if (uint64_t(numFaces) * 3 * (wide ? 4 : 2) > 0x7FFFFFFF || uint64_t(numVertices) * stride > 0x7FFFFFFF)
            return E_OUTOFMEMORY;
        ComRef<Mesh> mesh(new (std::nothrow) Mesh);
        if (!mesh)
            return E_OUTOFMEMORY;
        mesh->m_device = ShareRef(device);
        mesh->m_elements = std::move(elements);
        mesh->m_numFaces = numFaces;
        mesh->m_numVertices = numVertices;
        mesh->m_options = options | (wide ? D3DXMESH_32BIT : 0);
        mesh->m_stride = stride;
        mesh->m_32bit = wide;
        mesh->m_attributes.assign(numFaces, 0);
        // The device needs the end marker, while the stored list stays without it.
        std::vector<D3DVERTEXELEMENT9> decl = mesh->m_elements;
        decl.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
        const D3DPOOL pool = PoolOf(options);
        HRESULT hr = device->CreateVertexBuffer(numVertices * stride, 0, 0, pool, mesh->m_vb.Out(), nullptr);
        if (SUCCEEDED(hr))
            hr = device->CreateIndexBuffer(numFaces * 3 * (wide ? 4 : 2), 0, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                           pool, mesh->m_ib.Out(), nullptr);
        if (SUCCEEDED(hr))
            hr = device->CreateVertexDeclaration(decl.data(), mesh->m_declaration.Out());
        if (FAILED(hr))
            return hr;
        // Has to wait until the index buffer exists, since it reads the indices. All attributes
        // are 0 here, so it makes a single range over all faces.
        mesh->RebuildAttributeTable();
        *out = mesh.Detach();
        return D3D_OK;
    }

    uint8_t* Mesh::Vertices()
    {
        void* p = nullptr;
        m_vb->Lock(0, 0, &p, 0);
        m_vb->Unlock();
        return static_cast<uint8_t*>(p);
    }

    // The index width is settled at creation, so the same test picks the element type here and in
    // SetIndex.
    DWORD Mesh::Index(DWORD i)
    {
        void* p = nullptr;
        m_ib->Lock(0, 0, &p, D3DLOCK_READONLY);
        m_ib->Unlock();
        if (m_32bit)
            return static_cast<const DWORD*>(p)[i];
        return static_cast<const WORD*>(p)[i];
    }

    // Does not refresh the attribute table: after a series of calls the caller must run
    // RebuildAttributeTable. In a 16-bit mesh the value is cut to its low 16 bits.
    void Mesh::SetIndex(DWORD i, DWORD value)
    {
        void* p = nullptr;
        m_ib->Lock(0, 0, &p, 0);
        m_ib->Unlock();
        if (m_32bit)
            static_cast<DWORD*>(p)[i] = value;
        else
            static_cast<WORD*>(p)[i] = WORD(value);
    }

    // Makes one range for each run of equal neighbouring ids, without sorting faces. Ids 0, 0, 1,
    // 0 give three ranges: id 0 for faces 0 and 1, id 1 for face 2, and id 0 again for face 3.
    void Mesh::RebuildAttributeTable()
    {
        m_table.clear();
        for (DWORD f = 0; f < m_numFaces; ++f)
        {
            if (m_table.empty() || m_table.back().AttribId != m_attributes[f])
                m_table.push_back(D3DXATTRIBUTERANGE{m_attributes[f], f, 0, 0, 0});
            ++m_table.back().FaceCount;
        }
        for (D3DXATTRIBUTERANGE& range : m_table)
        {
            // The starting values give way to the first index read, because a range holds at least
            // one face.
            DWORD lo = 0xFFFFFFFF, hi = 0;
            for (DWORD i = range.FaceStart * 3; i < (range.FaceStart + range.FaceCount) * 3; ++i)
            {
                const DWORD v = Index(i);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            // The vertex range spans the lowest to the highest index used, gaps included: indices
            // 4, 5 and 7 give start 4 and count 4.
            range.VertexStart = lo;
            range.VertexCount = hi - lo + 1;
        }
    }

    // Draws every range with the id, as unsorted faces can give it several. A failed draw does not
    // stop the others, and the last failure is returned. An id that no face has succeeds without
    // touching the device.
    HRESULT Mesh::DrawSubset(DWORD attribId)
    {
        HRESULT result = D3D_OK;
        bool bound = false;
        for (const D3DXATTRIBUTERANGE& range : m_table)
        {
            if (range.AttribId != attribId || range.FaceCount == 0)
                continue;
            // The buffers are bound at the first matching range and stay bound for the others.
            if (!bound)
            {
                m_device->SetVertexDeclaration(m_declaration.Get());
                m_device->SetStreamSource(0, m_vb.Get(), 0, m_stride);
                m_device->SetIndices(m_ib.Get());
                bound = true;
            }
            const HRESULT hr = m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.VertexStart,
                                                              range.VertexCount, range.FaceStart * 3, range.FaceCount);
            if (FAILED(hr))
                result = hr;
        }
        return result;
    }

    // Tries each combination of normal, diffuse and 0 to 8 texture coordinate sets, and returns 0
    // if none gives this exact layout.
    DWORD Mesh::GetFVF()
    {
        // The FVF codes whose layout matches the declaration exactly.
        static const DWORD kPositions[] = {D3DFVF_XYZ};
        for (DWORD position : kPositions)
            for (DWORD normal : {0u, DWORD(D3DFVF_NORMAL)})
                for (DWORD diffuse : {0u, DWORD(D3DFVF_DIFFUSE)})
                    for (DWORD tex = 0; tex <= 8; ++tex)
                    {
                        const DWORD fvf = position | normal | diffuse | (tex << D3DFVF_TEXCOUNT_SHIFT);
                        std::vector<D3DVERTEXELEMENT9> elements;
                        UINT size = 0;
                        if (!d3d9::FvfToElements(fvf, elements, size) || elements.size() != m_elements.size() ||
                            size != m_stride)
                            continue;
                        // A byte comparison is enough since the element structure has no padding.
                        // The order of the elements counts too.
                        if (std::equal(elements.begin(), elements.end(), m_elements.begin(),
                                       [](const D3DVERTEXELEMENT9& a, const D3DVERTEXELEMENT9& b) {
                                           return std::memcmp(&a, &b, sizeof a) == 0;
                                       }))
                            return fvf;
                    }
        return 0;
    }

    HRESULT Mesh::GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE])
    {
        if (!declaration)
            return D3DERR_INVALIDCALL;
        // The list and its marker fit the caller's array, because ReadDeclaration accepts no list
        // that would leave the marker without room.
        std::copy(m_elements.begin(), m_elements.end(), declaration);
        declaration[m_elements.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
        return D3D_OK;
    }

    HRESULT Mesh::GetDevice(IDirect3DDevice9** device)
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        *device = m_device.NewReference();
        return D3D_OK;
    }

    HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** mesh)
    {
        D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
        const HRESULT hr = D3DXDeclaratorFromFVF(fvf, declaration);
        if (FAILED(hr))
            return hr;
        return CloneMesh(options, declaration, device, mesh);
    }

    // Matches elements by usage and usage index, so the new layout may reorder, drop or add
    // elements. The copy goes into a new mesh on the given device, and this one is left unchanged.
    HRESULT Mesh::CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                            ID3DXMesh** out)
    {
        if (!out || !device)
            return D3DERR_INVALIDCALL;
        *out = nullptr;
        std::vector<D3DVERTEXELEMENT9> elements;
        UINT stride = 0;
        if (!ReadDeclaration(declaration, elements, stride))
            return D3DERR_INVALIDCALL;
        Mesh* clone = nullptr;
        // A 32-bit mesh stays 32-bit even if the options do not ask for it, so its indices are
        // copied without being cut.
        const HRESULT hr = Create(m_numFaces, m_numVertices, options | (m_32bit ? D3DXMESH_32BIT : 0), elements,
                                  device, &clone);
        if (FAILED(hr))
            return hr;
        const uint8_t* src = Vertices();
        uint8_t* dst = clone->Vertices();
        for (const D3DVERTEXELEMENT9& e : elements)
        {
            const D3DVERTEXELEMENT9* from = FindElement(m_elements, e.Usage, e.UsageIndex);
            if (!from)
                continue;
            const UINT size = d3d9::DeclTypeSize(e.Type);
            for (DWORD v = 0; v < m_numVertices; ++v)
            {
                const uint8_t* s = src + size_t(v) * m_stride;
                uint8_t* d = dst + size_t(v) * clone->m_stride;
                float f[4];
                // Equal types are copied byte for byte, which also carries types that are not
                // floats. Different float types go through four floats, so FLOAT2 to FLOAT4 adds 0
                // and 1; other mismatches are not converted.
                if (from->Type == e.Type)
                    std::memcpy(d + e.Offset, s + from->Offset, size);
                else if (ReadFloats(s, *from, f))
                    WriteFloats(d, e, f);
            }
        }
        for (DWORD i = 0; i < m_numFaces * 3; ++i)
            clone->SetIndex(i, Index(i));
        clone->m_attributes = m_attributes;
        // The table can be copied instead of rebuilt, since the clone has the same ids and the
        // same indices.
        clone->m_table = m_table;
        *out = clone;
        return D3D_OK;
    }

    // The caller receives a reference of its own and must release it.
    HRESULT Mesh::GetVertexBuffer(IDirect3DVertexBuffer9** buffer)
    {
        if (!buffer)
            return D3DERR_INVALIDCALL;
        *buffer = m_vb.NewReference();
        return D3D_OK;
    }

    HRESULT Mesh::GetIndexBuffer(IDirect3DIndexBuffer9** buffer)
    {
        if (!buffer)
            return D3DERR_INVALIDCALL;
        *buffer = m_ib.NewReference();
        return D3D_OK;
    }

    HRESULT Mesh::LockVertexBuffer(DWORD flags, void** data) { return m_vb->Lock(0, 0, data, flags); }
    HRESULT Mesh::UnlockVertexBuffer() { return m_vb->Unlock(); }
    HRESULT Mesh::LockIndexBuffer(DWORD flags, void** data) { return m_ib->Lock(0, 0, data, flags); }
    HRESULT Mesh::UnlockIndexBuffer() { return m_ib->Unlock(); }

    // Hands out the mesh's own array, one id per face. Edits take effect at once in the ids but
    // reach the table only through UnlockAttributeBuffer.
    HRESULT Mesh::LockAttributeBuffer(DWORD flags, DWORD** data)
    {
        if (!data)
            return D3DERR_INVALIDCALL;
        *data = m_attributes.data();
        return D3D_OK;
    }

    HRESULT Mesh::UnlockAttributeBuffer()
    {
        RebuildAttributeTable();
        return D3D_OK;
    }

    // Call it with a null table to learn the number of ranges, then with an array that has room
    // for them all.
    HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size)
    {
        if (!size)
            return D3DERR_INVALIDCALL;
        if (table)
            std::copy(m_table.begin(), m_table.end(), table);
        *size = DWORD(m_table.size());
        return D3D_OK;
    }

    // Merges vertices that lie at nearly the same place, then looks for shared edges. Without the
    // merge, faces that duplicate a corner for its normal or texture coordinates would not count
    // as neighbours.
    HRESULT Mesh::GenerateAdjacency(float epsilon, DWORD* adjacency)
    {
        if (!adjacency || epsilon < 0.0f)
            return D3DERR_INVALIDCALL;
        const D3DVERTEXELEMENT9* position = FindElement(m_elements, D3DDECLUSAGE_POSITION, 0);
        if (!position)
            return D3DERR_INVALIDCALL;
        // Point representatives: the first vertex within epsilon of each vertex.
        const uint8_t* vertices = Vertices();
        std::vector<DWORD> rep(m_numVertices);
        std::vector<std::array<float, 4>> points(m_numVertices);
        for (DWORD v = 0; v < m_numVertices; ++v)
            ReadFloats(vertices + size_t(v) * m_stride, *position, points[v].data());
        // Sorted by x, so each vertex is compared only with those whose x lies within epsilon, not
        // with all of them.
        std::multimap<float, DWORD> byX;
        for (DWORD v = 0; v < m_numVertices; ++v)
        {
            rep[v] = v;
            for (auto it = byX.lower_bound(points[v][0] - epsilon); it != byX.end() && it->first <= points[v][0] + epsilon;
                 ++it)
            {
                const auto& q = points[it->second];
                if (std::fabs(q[1] - points[v][1]) <= epsilon && std::fabs(q[2] - points[v][2]) <= epsilon)
                {
                    // Taking over the other vertex's representative gives a chain one common
                    // number. With epsilon 1 and x at 0, 0.9 and 1.8, the third vertex matches the
                    // second and so gets vertex 0, though it is 1.8 away from it.
                    rep[v] = rep[it->second];
                    break;
                }
            }
            // Added only after its own search, so a vertex can match earlier ones but not itself.
            byX.emplace(points[v][0], v);
        }
        std::vector<DWORD> indices(size_t(m_numFaces) * 3);
        for (DWORD i = 0; i < m_numFaces * 3; ++i)
            indices[i] = rep[Index(i)];
        ComputeAdjacency(indices, adjacency);
        return D3D_OK;
    }

    // Writes three entries per face, one for each edge, holding the neighbour's face number or
    // 0xFFFFFFFF. Faces (0,1,2) and (2,1,3) share the edge between 1 and 2, so entry 1 becomes 1,
    // entry 3 becomes 0 and the other four stay 0xFFFFFFFF.
    void ComputeAdjacency(const std::vector<DWORD>& indices, DWORD* adjacency)
    {
        const size_t faces = indices.size() / 3;
        std::multimap<std::pair<DWORD, DWORD>, std::pair<DWORD, DWORD>> edges;
        for (size_t f = 0; f < faces; ++f)
            for (DWORD j = 0; j < 3; ++j)
            {
                const DWORD a = indices[f * 3 + j], b = indices[f * 3 + (j + 1) % 3];
                // Ordering the two ends gives an edge the same key whichever way a face runs along
                // it.
                edges.emplace(std::make_pair(std::min(a, b), std::max(a, b)), std::make_pair(DWORD(f), j));
            }
        for (size_t f = 0; f < faces; ++f)
            for (DWORD j = 0; j < 3; ++j)
            {
                const DWORD a = indices[f * 3 + j], b = indices[f * 3 + (j + 1) % 3];
                DWORD neighbour = 0xFFFFFFFF;
                const auto range = edges.equal_range(std::make_pair(std::min(a, b), std::max(a, b)));
                for (auto it = range.first; it != range.second; ++it)
                    if (it->second.first != f && a != b)
                    {
                        neighbour = it->second.first;
                        break;
                    }
                adjacency[f * 3 + j] = neighbour;
            }
    }

    // Gives the existing vertex bytes a new meaning without moving them, so the new layout may be
    // smaller than the stride but not larger. The stride itself stays as it was.
    HRESULT Mesh::UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE])
    {
        std::vector<D3DVERTEXELEMENT9> elements;
        UINT stride = 0;
        if (!ReadDeclaration(declaration, elements, stride) || stride > m_stride)
            return D3DERR_INVALIDCALL;
        std::vector<D3DVERTEXELEMENT9> decl = elements;
        decl.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
        ComRef<IDirect3DVertexDeclaration9> created;
        const HRESULT hr = m_device->CreateVertexDeclaration(decl.data(), created.Out());
        if (FAILED(hr))
            return hr;
        // Both members change only after the device has accepted the declaration, so a failure
        // leaves the mesh as it was.
        m_declaration = std::move(created);
        m_elements = std::move(elements);
        return D3D_OK;
    }
}

HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE])
{
    std::vector<D3DVERTEXELEMENT9> elements;
    UINT size = 0;
    if (!declaration || !d3d9::FvfToElements(fvf, elements, size))
        return D3DERR_INVALIDCALL;
    std::copy(elements.begin(), elements.end(), declaration);
    declaration[elements.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
    return D3D_OK;
}

HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh)
{
    std::vector<D3DVERTEXELEMENT9> elements;
    UINT stride = 0;
    if (!mesh || !platform::mesh::ReadDeclaration(declaration, elements, stride))
        return D3DERR_INVALIDCALL;
    // Stays null if creation fails, so the caller's output is null in that case.
    platform::mesh::Mesh* created = nullptr;
    const HRESULT hr = platform::mesh::Mesh::Create(numFaces, numVertices, options, std::move(elements), device, &created);
    *mesh = created;
    return hr;
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh)
{
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    const HRESULT hr = D3DXDeclaratorFromFVF(fvf, declaration);
    if (FAILED(hr))
        return hr;
    return D3DXCreateMesh(numFaces, numVertices, options, declaration, device, mesh);
}
