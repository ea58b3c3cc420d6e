// Inside the D3DX layer: the mesh object over a vertex and an index buffer of the device.
#pragma once

#include "../../core/ComObject.h"

#include "platform/d3dx9mesh.h"

#include <vector>

namespace platform::mesh
{
    // The elements of a declaration up to its end marker; false for a declaration the layer cannot
    // lay out (more than one stream, unknown types, no end within MAX_FVF_DECL_SIZE).
    bool ReadDeclaration(const D3DVERTEXELEMENT9* declaration, std::vector<D3DVERTEXELEMENT9>& elements, UINT& stride);
    // The element of a usage and usage index, or null.
    const D3DVERTEXELEMENT9* FindElement(const std::vector<D3DVERTEXELEMENT9>& elements, BYTE usage, BYTE index);

    class Mesh final : public ComObject<ID3DXMesh>
    {
    public:
        // Throws nothing; Create reports failure.
        static HRESULT Create(DWORD numFaces, DWORD numVertices, DWORD options,
                              std::vector<D3DVERTEXELEMENT9> elements, IDirect3DDevice9* device, Mesh** mesh);

        HRESULT DrawSubset(DWORD attribId) override;
        DWORD GetNumFaces() override { return m_numFaces; }
        DWORD GetNumVertices() override { return m_numVertices; }
        DWORD GetFVF() override;
        HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override;
        DWORD GetNumBytesPerVertex() override { return m_stride; }
        DWORD GetOptions() override { return m_options; }
        HRESULT GetDevice(IDirect3DDevice9** device) override;
        HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** mesh) override;
        HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                          ID3DXMesh** mesh) override;
        HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) override;
        HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) override;
        HRESULT LockVertexBuffer(DWORD flags, void** data) override;
        HRESULT UnlockVertexBuffer() override;
        HRESULT LockIndexBuffer(DWORD flags, void** data) override;
        HRESULT UnlockIndexBuffer() override;
        HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override;
        HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override;
        HRESULT UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override;
        HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override;
        HRESULT UnlockAttributeBuffer() override;

        // For the layer's own builders: direct access to the CPU copies.
        uint8_t* Vertices();
        const std::vector<D3DVERTEXELEMENT9>& Elements() const { return m_elements; }
        bool Uses32BitIndices() const { return m_32bit; }
        DWORD Index(DWORD i);
        void SetIndex(DWORD i, DWORD value);
        std::vector<DWORD>& Attributes() { return m_attributes; }
        void RebuildAttributeTable();

    private:
        Mesh() = default;

        ComRef<IDirect3DDevice9> m_device;
        ComRef<IDirect3DVertexBuffer9> m_vb;
        ComRef<IDirect3DIndexBuffer9> m_ib;
        ComRef<IDirect3DVertexDeclaration9> m_declaration;
        std::vector<D3DVERTEXELEMENT9> m_elements;
        std::vector<DWORD> m_attributes;
        std::vector<D3DXATTRIBUTERANGE> m_table;
        DWORD m_numFaces = 0, m_numVertices = 0, m_options = 0;
        UINT m_stride = 0;
        bool m_32bit = false;
    };

    // Reads element e of vertex v as up to four floats (missing components 0, w 1); false for types
    // that are not floats.
    bool ReadFloats(const uint8_t* vertex, const D3DVERTEXELEMENT9& e, float out[4]);
    void WriteFloats(uint8_t* vertex, const D3DVERTEXELEMENT9& e, const float in[4]);
}

namespace platform::mesh
{
    // Three neighbours per triangle of an index list (two triangles are neighbours across an edge
    // whose two indices they share), 0xFFFFFFFF where there is none.
    void ComputeAdjacency(const std::vector<DWORD>& indices, DWORD* adjacency);
}
