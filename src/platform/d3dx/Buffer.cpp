// A plain block of bytes with a reference count.
#include "../core/ComObject.h"

#include "platform/d3dx9core.h"

#include <new>
#include <vector>

namespace
{
    class Buffer final : public platform::ComObject<ID3DXBuffer>
    {
    public:
        // The vector fills the block with zeros, and nothing here resizes it later.
        explicit Buffer(DWORD bytes) : m_bytes(bytes) {}

        // Spelled out because data() on an empty vector need not be null.
        void* GetBufferPointer() override { return m_bytes.empty() ? nullptr : m_bytes.data(); }
        DWORD GetBufferSize() override { return DWORD(m_bytes.size()); }

    private:
        std::vector<unsigned char> m_bytes;
    };
}

HRESULT D3DXCreateBuffer(DWORD bytes, ID3DXBuffer** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    // Covers the object and its bytes; on failure *buffer keeps its old value.
    try
    {
        *buffer = new Buffer(bytes);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
