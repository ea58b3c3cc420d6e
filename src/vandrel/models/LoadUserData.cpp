/*
 * Collects the bone boxes among a file's top-level objects, one table entry per matching object,
 * and lets everything else pass. An entry counts only once it has been read completely, so
 * GetCount covers valid records even after a failure.
 */
#include "models/LoadUserData.h"

#include <cstring>
#include <vector>

namespace Vandrel
{
    const GUID kBoneBoxTemplate = {0x8BB1B2DB, 0x493D, 0x4606, {0xBD, 0xA8, 0x1D, 0x37, 0x6A, 0x4C, 0x54, 0x57}};

    HRESULT LoadUserData::LoadTopLevelData(IDirectXFileData* data)
    {
        const GUID* type = nullptr;
        HRESULT hr = data->GetType(&type);
        if (FAILED(hr))
            return hr;
        // Objects of other templates are no error; a failure code would tell the loader to stop.
        if (*type != kBoneBoxTemplate)
            return S_OK;
        if (m_count == m_capacity)
            return E_FAIL;

        // The first call asks for the length only, the second fills the buffer. An unnamed object
        // leaves an empty string.
        DWORD length = 0;
        hr = data->GetName(nullptr, &length);
        if (FAILED(hr))
            return hr;
        std::vector<char> name(length + 1, '\0');
        if (length > 0)
        {
            hr = data->GetName(name.data(), &length);
            if (FAILED(hr))
                return hr;
        }

        DWORD size = 0;
        void* bytes = nullptr;
        hr = data->GetData(nullptr, &size, &bytes);
        if (FAILED(hr))
            return hr;
        // A record shorter than its layout is malformed input, never read past.
        if (size < RECORD_SIZE)
            return E_FAIL;

        BoneBoxData& record = m_records[m_count];
        record.name = name.data();
        const char* p = static_cast<const char*>(bytes);
        // The packed layout is 4 + 12 + 12 = 28 bytes, which is RECORD_SIZE.
        std::memcpy(&record.id, p, 4);
        std::memcpy(&record.min, p + 4, 12);
        std::memcpy(&record.max, p + 16, 12);
        ++m_count;
        return S_OK;
    }

    HRESULT LoadUserData::LoadFrameChildData(D3DXFRAME*, IDirectXFileData*) { return S_OK; }

    HRESULT LoadUserData::LoadMeshChildData(D3DXMESHCONTAINER*, IDirectXFileData*) { return S_OK; }
}
