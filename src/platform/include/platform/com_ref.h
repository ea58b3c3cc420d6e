// One counted reference to a COM-style object: taken when shared or copied, released when replaced
// or destroyed.
#pragma once

#include <type_traits>
#include <utility>

#pragma GCC visibility push(default)

template <typename T>
class ComRef
{
public:
    ComRef() = default;
    ComRef(std::nullptr_t) {}
    // Adopts a reference the caller already holds.
    explicit ComRef(T* object) : m_object(object) {}
    ~ComRef() { Reset(); }
    ComRef(const ComRef& other) : m_object(other.NewReference()) {}
    ComRef(ComRef&& other) noexcept : m_object(other.Detach()) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComRef(ComRef<U> other) : m_object(other.Detach())
    {
    }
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
    // A new reference for a caller that releases it (a Get... call's out pointer).
    T* NewReference() const
    {
        if (m_object)
            m_object->AddRef();
        return m_object;
    }
    // Hands the held reference to the caller and holds nothing.
    T* Detach() { return std::exchange(m_object, nullptr); }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

// A new reference to object, held.
template <typename T>
ComRef<T> ShareRef(T* object)
{
    return ComRef<T>::Share(object);
}

#pragma GCC visibility pop
