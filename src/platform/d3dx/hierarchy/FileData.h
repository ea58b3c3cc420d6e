// Inside the D3DX layer: one data object of a parsed .x file handed to the user-data callbacks.
#pragma once

#include "../../core/ComObject.h"
#include "../xfile/XDocument.h"

#include "platform/dxfile.h"

namespace platform::hierarchy
{
    class FileData final : public ComObject<IDirectXFileData>
    {
    public:
        // Packs the object's data at once (throws XFileError on values that do not parse).
        // The object's name, type and bytes are copied: a callback may keep the object.
        FileData(const xfile::Document& document, const xfile::Object& object)
            : m_name(object.name), m_type(object.tmpl->guid), m_bytes(document.Pack(object))
        {
        }

        HRESULT GetName(char* name, DWORD* length) override;
        HRESULT GetType(const GUID** type) override;
        HRESULT GetData(const char* member, DWORD* size, void** data) override;

    private:
        std::string m_name;
        GUID m_type;
        std::vector<uint8_t> m_bytes;
    };
}
