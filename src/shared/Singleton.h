// Allows one live instance of T at a time: class T : public Singleton<T>. It only guards; each
// owner keeps its own pointer to the instance.
#pragma once

#include <cassert>

template <typename T>
class Singleton
{
protected:
    Singleton()
    {
        assert(!s_instantiated && "Improper use of Singleton class. Only 1 object can be instantiated.");
        s_instantiated = true;
    }
    ~Singleton() { s_instantiated = false; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

private:
    static inline bool s_instantiated = false;
};
