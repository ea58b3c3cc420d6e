/*
 * Answers queries for a parsed object's name, type and bytes out of the object's own copies, so
 * the type and data pointers it hands out last only as long as the object.
 */
#include "FileData.h"

#include <cstring>

namespace platform::hierarchy
{
    HRESULT FileData::GetName(char* name, DWORD* length)
    {
        if (!length)
            return E_INVALIDARG;
        const DWORD needed = DWORD(m_name.size() + 1);
        // A null buffer asks for the size: "Arm" reports 4, terminator included.
        if (!name)
        {
            *length = needed;
            return S_OK;
        }
        if (*length < needed)
            return E_INVALIDARG;
        std::memcpy(name, m_name.c_str(), needed);
        *length = needed;
        return S_OK;
    }

    HRESULT FileData::GetType(const GUID** type)
    {
        if (!type)
            return E_INVALIDARG;
        *type = &m_type;
        return S_OK;
    }

    HRESULT FileData::GetData(const char* member, DWORD* size, void** data)
    {
        if (member || !size || !data)
            return E_INVALIDARG;
        *size = DWORD(m_bytes.size());
        *data = m_bytes.empty() ? nullptr : m_bytes.data();
        return S_OK;
    }
}
