// Resources shared by name: one object per name, made only through Get, dropped by the
// mark-and-purge pass around a level load unless it was asked for with the keep flag.
#pragma once

#include "platform/String.h"

#include <boost/shared_ptr.hpp>

#include <cassert>
#include <map>

namespace Vandrel
{
    template <typename T>
    class Cached
    {
    public:
        enum State : unsigned
        {
            Used = 0,
            Kept = 1,
            Marked = 2,
        };

        // The object of that name, made on first use. A constructor that throws leaves the cache
        // as it was.
        static T* Get(const char* name, bool keep)
        {
            auto found = Map().find(String(name));
            if (found == Map().end())
            {
                boost::shared_ptr<T> object;
                s_inGet = true;
                try
                {
                    object.reset(new T(name));
                }
                catch (...)
                {
                    s_inGet = false;
                    throw;
                }
                s_inGet = false;
                object->m_state = keep ? Kept : Used;
                Map().emplace(String(name), object);
                return object.get();
            }
            T* object = found->second.get();
            if (keep && object->m_state != Kept)
                object->m_state = Kept;
            else if (object->m_state == Marked)
                object->m_state = Used;
            return object;
        }

        static void MarkUnused()
        {
            for (auto& [name, object] : Map())
                if (object->m_state != Kept)
                    object->m_state = Marked;
        }

        static void PurgeMarked()
        {
            for (auto it = Map().begin(); it != Map().end();)
            {
                if (it->second->m_state == Marked)
                    it = Map().erase(it);
                else
                    ++it;
            }
        }

        // Drops every entry, kept ones too (the engine's shutdown, before the device goes).
        static void Clear() { Map().clear(); }

        static size_t Count() { return Map().size(); }
        // True only while Get constructs an object.
        static bool IsConstructing() { return s_inGet; }
        unsigned GetCacheState() const { return m_state; }

    protected:
        Cached()
        {
            assert(s_inGet && "Improper use of Cached object. Use Get() to create.");
        }
        ~Cached() = default;

    private:
        // Names compare byte by byte, so case matters.
        static std::map<String, boost::shared_ptr<T>>& Map()
        {
            static std::map<String, boost::shared_ptr<T>> map;
            return map;
        }

        static inline bool s_inGet = false;
        unsigned m_state = Used;
    };
}
