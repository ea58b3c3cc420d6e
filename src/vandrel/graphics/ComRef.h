// One counted reference to a COM-style object of the graphics layer: released when replaced or
// destroyed.
#pragma once

#include <utility>

namespace Vandrel
{
    template <typename T>
    class ComRef
    {
    public:
        ComRef() = default;
        // Adopts a reference the caller already holds.
        explicit ComRef(T* object) : m_object(object) {}
        ~ComRef() { Reset(); }
        ComRef(const ComRef& other) : m_object(other.m_object)
        {
            if (m_object)
                m_object->AddRef();
        }
        ComRef(ComRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
        ComRef& operator=(ComRef other) noexcept
        {
            std::swap(m_object, other.m_object);
            return *this;
        }

        // Takes a new reference to object.
        static ComRef Share(T* object)
        {
            if (object)
                object->AddRef();
            return ComRef(object);
        }

        void Reset()
        {
            if (m_object)
                std::exchange(m_object, nullptr)->Release();
        }
        // The slot a creation call fills; whatever was held is released first.
        T** Out()
        {
            Reset();
            return &m_object;
        }
        T* Get() const { return m_object; }
        T* operator->() const { return m_object; }
        explicit operator bool() const { return m_object != nullptr; }

    private:
        T* m_object = nullptr;
    };
}
