// Inside the platform layer: the plain reference count of its COM-style objects.
#pragma once

#include "platform/com_ref.h"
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
}
