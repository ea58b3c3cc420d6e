// A class-wide list of the live instances of T (class T : public AutoList<T>), in construction
// order. An object is listed from the start of its AutoList base's construction to the end of its
// destruction.
#pragma once

#include <list>

namespace Vandrel
{
    template <typename T>
    class AutoList
    {
        using List = std::list<AutoList*>;

    public:
        // Walks the list as pointers to T (the objects are complete while they are walked).
        class Iterator
        {
        public:
            explicit Iterator(typename List::iterator at) : m_at(at) {}
            T* operator*() const { return static_cast<T*>(*m_at); }
            Iterator& operator++()
            {
                ++m_at;
                return *this;
            }
            Iterator operator++(int)
            {
                Iterator before = *this;
                ++m_at;
                return before;
            }
            bool operator==(const Iterator& other) const { return m_at == other.m_at; }
            bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

        private:
            typename List::iterator m_at;
        };

        static Iterator Begin() { return Iterator(Instances().begin()); }
        static Iterator End() { return Iterator(Instances().end()); }
        // Re-orders the list by less over T pointers; equal objects keep their order.
        template <typename Less>
        static void Sort(Less less)
        {
            Instances().sort([&](AutoList* a, AutoList* b) { return less(static_cast<T*>(a), static_cast<T*>(b)); });
        }

    protected:
        AutoList() { Instances().push_back(this); }
        AutoList(const AutoList&) { Instances().push_back(this); }
        AutoList& operator=(const AutoList&) { return *this; }
        virtual ~AutoList() { Instances().remove(this); }

    private:
        // Made before the first instance and never destroyed, so objects that outlive static
        // destruction can still leave it.
        static List& Instances()
        {
            static List* list = new List;
            return *list;
        }
    };
}
