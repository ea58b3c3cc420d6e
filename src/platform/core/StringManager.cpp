// The process-wide string manager over the C run-time heap, and the shared empty string.
#include "platform/String.h"

#include <cstdlib>

namespace
{
    // The shared empty string: never freed, never written.
    struct NilBlock
    {
        StringData data;
        char zero[2];
    };

    class HeapStringManager final : public IStringManager
    {
    public:
        HeapStringManager()
        {
            m_nil.data.manager = this;
            m_nil.data.length = 0;
            m_nil.data.capacity = 0;
            m_nil.data.refs = 2;
            m_nil.zero[0] = m_nil.zero[1] = 0;
        }

        StringData* Allocate(int length) override
        {
            const int capacity = RoundCapacity(length);
            auto* data = static_cast<StringData*>(std::malloc(sizeof(StringData) + capacity + 1));
            if (!data)
                return nullptr;
            data->manager = this;
            data->length = 0;
            data->capacity = capacity;
            data->refs = 1;
            data->Chars()[0] = 0;
            return data;
        }

        void Free(StringData* data) override
        {
            if (data != &m_nil.data)
                std::free(data);
        }

        StringData* Reallocate(StringData* data, int length) override
        {
            const int capacity = RoundCapacity(length);
            auto* grown = static_cast<StringData*>(std::realloc(data, sizeof(StringData) + capacity + 1));
            if (!grown)
                return nullptr;
            grown->capacity = capacity;
            return grown;
        }

        StringData* GetNilString() override { return &m_nil.data; }
        IStringManager* Clone() override { return this; }

    private:
        static int RoundCapacity(int length) { return length < 8 ? 8 : ((length + 16) & ~15) - 1; }

        NilBlock m_nil;
    };

}

void StringData::Release()
{
    if (refs < 0 || --refs <= 0)
        manager->Free(this);
}

IStringManager* StringManager::Process()
{
    // Deliberately never destroyed: strings held by static objects of either library are released
    // after every ordinary static object has gone.
    static HeapStringManager* manager = new HeapStringManager;
    return manager;
}
