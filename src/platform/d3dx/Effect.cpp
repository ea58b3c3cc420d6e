// Effects: their making from effect text or a file, their lifetime, and finding parameters and
// techniques by handle, name and semantic.
#include "Effect.h"

#include "platform/win32_files.h"

#include <cstring>
#include <new>
#include <string>
#include <strings.h>

namespace d3dx
{
    namespace
    {
    // Empty text leaves the caller's pointer null. The extra byte carries the terminating zero, so
    // the buffer can be read as a C string. If the buffer cannot be made, the message is dropped
    // and the caller's result code stands.
    void WriteErrors(const std::string& text, ID3DXBuffer** errors)
    {
        if (!errors)
            return;
        *errors = nullptr;
        if (text.empty() || FAILED(D3DXCreateBuffer(DWORD(text.size() + 1), errors)))
            return;
        std::memcpy((*errors)->GetBufferPointer(), text.c_str(), text.size() + 1);
    }

    HRESULT Create(IDirect3DDevice9* device, const std::string& text, const std::string& fileName,
                   const D3DXMACRO* defines, ID3DXInclude* include, ID3DXEffectPool* pool, ID3DXEffect** effect,
                   ID3DXBuffer** errors)
    {
        // Both outputs are cleared before the work that can fail, so that no caller mistakes an
        // old pointer for a result.
        if (errors)
            *errors = nullptr;
        if (!device || !effect)
            return D3DERR_INVALIDCALL;
        *effect = nullptr;
        // Macros and includes are refused, because ignoring them would build a different effect
        // from the one asked for.
        if (defines || include)
            return E_NOTIMPL;
        EffectSource::File file;
        // Parse errors and exhausted memory during parsing are turned into result codes here, so
        // they do not cross the D3DX interface as exceptions.
        try
        {
            file = EffectSource::Parse(text, fileName);
        }
        catch (const EffectSource::ParseError& e)
        {
            WriteErrors(std::string(e.what()) + "\n", errors);
            return D3DXERR_INVALIDDATA;
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
        // The reference destroys a half-built effect if Build fails. The cast relies on the pool
        // being this library's own EffectPool.
        ComRef<Effect> made(new Effect(device, static_cast<EffectPool*>(pool)));
        std::string error, log;
        if (!made->Build(file, fileName, error, log))
        {
            WriteErrors(log + error + "\n", errors);
            return D3DXERR_INVALIDDATA;
        }
        // A successful build can still carry a log about techniques that failed, so a non-null
        // error buffer does not mean failure.
        WriteErrors(log, errors);
        *effect = made.Detach();
        return D3D_OK;
    }
    }

    HRESULT Effect::GetDevice(IDirect3DDevice9** device)
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        *device = m_device.NewReference();
        return D3D_OK;
    }

    HRESULT Effect::GetPool(ID3DXEffectPool** pool)
    {
        if (!pool)
            return D3DERR_INVALIDCALL;
        *pool = m_pool.NewReference();
        return D3D_OK;
    }

    Effect::~Effect()
    {
        // The pool knows parameters by the addresses of their records. These must be withdrawn
        // before m_params frees them, or the pool would keep handles to dead records.
        if (m_pool)
            for (auto& p : m_params)
                m_pool->RemoveHandle(HandleOf(p.get()));
    }

    D3DXHANDLE Effect::GetParameterByName(D3DXHANDLE parent, const char* name)
    {
        // Parameters have no children here, so any parent finds nothing. Names are matched with
        // case.
        if (parent || !name)
            return nullptr;
        for (const auto& p : m_params)
            if (p->value->declaration.name == name)
                return HandleOf(p.get());
        return nullptr;
    }

    D3DXHANDLE Effect::GetParameterBySemantic(D3DXHANDLE parent, const char* semantic)
    {
        if (parent || !semantic)
            return nullptr;
        // Semantics are matched without regard to case, unlike names. Parameters lacking one are
        // skipped, so an empty string finds none.
        for (const auto& p : m_params)
            if (!p->value->declaration.semantic.empty() &&
                strcasecmp(p->value->declaration.semantic.c_str(), semantic) == 0)
                return HandleOf(p.get());
        return nullptr;
    }

    D3DXHANDLE Effect::GetTechnique(UINT index)
    {
        return index < m_techniques.size() ? HandleOf(m_techniques[index].get()) : nullptr;
    }

    D3DXHANDLE Effect::GetTechniqueByName(const char* name)
    {
        if (!name)
            return nullptr;
        for (const auto& t : m_techniques)
            if (t->name == name)
                return HandleOf(t.get());
        return nullptr;
    }

    // Handles are compared, not dereferenced, so an unknown one simply yields null. This effect's
    // own records are tried first.
    Param* Effect::FindParam(D3DXHANDLE handle) const
    {
        if (!handle)
            return nullptr;
        for (const auto& p : m_params)
            if (HandleOf(p.get()) == handle)
                return p.get();
        // A handle from another effect in the pool leads to the shared value; the record here that
        // holds the same value is the answer.
        if (ParamValue* value = m_pool ? m_pool->ValueOfHandle(handle) : nullptr)
            for (const auto& p : m_params)
                if (p->value.get() == value)
                    return p.get();
        return nullptr;
    }

    // Techniques are not shared through the pool, so only this effect's handles match.
    TechniqueRecord* Effect::FindTechnique(D3DXHANDLE handle) const
    {
        for (const auto& t : m_techniques)
            if (handle && HandleOf(t.get()) == handle)
                return t.get();
        return nullptr;
    }
}

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT bytes, const D3DXMACRO* defines,
                         ID3DXInclude* include, DWORD, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** errors)
{
    if (!data && bytes)
        return D3DERR_INVALIDCALL;
    // The length comes from bytes, so the data needs no terminating zero. Null data with zero
    // bytes counts as empty text.
    const std::string text = data ? std::string(static_cast<const char*>(data), bytes) : std::string();
    return d3dx::Create(device, text, "memory", defines, include, pool, effect, errors);
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* path, const D3DXMACRO* defines,
                                  ID3DXInclude* include, DWORD, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors)
{
    // Create clears this too, but the returns below come before it is reached.
    if (errors)
        *errors = nullptr;
    if (!path || !device || !effect)
        return D3DERR_INVALIDCALL;
    std::FILE* file = NativeFileOpen(path, "rb");
    if (!file)
    {
        d3dx::WriteErrors(std::string(path) + ": cannot open the effect file\n", errors);
        return D3DERR_NOTFOUND;
    }
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    // A short read ends the loop for both end of file and failure; only ferror tells them apart,
    // and it must be asked before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        d3dx::WriteErrors(std::string(path) + ": cannot read the effect file\n", errors);
        return D3DERR_NOTFOUND;
    }
    return d3dx::Create(device, text, path, defines, include, pool, effect, errors);
}
