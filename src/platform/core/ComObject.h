// Inside the platform layer: the plain reference count of its COM-style objects, and holding one.
#pragma once

#include "platform/win32_types.h"

namespace platform
{
    // A COM object with a plain reference count; Release at zero deletes it.
    template <typename Interface>
    class ComObject : public Interface
    {
    public:
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return ++m_refs; }
        ULONG Release() override
        {
            const ULONG refs = --m_refs;
            if (refs == 0)
                delete this;
            return refs;
        }

    protected:
        virtual ~ComObject() = default;

    private:
        ULONG m_refs = 1;
    };

    // Makes slot hold value: a reference taken on the new object, the old one's released.
    template <typename T>
    void Hold(T*& slot, T* value)
    {
        if (value)
            value->AddRef();
        if (slot)
            slot->Release();
        slot = value;
    }
}
