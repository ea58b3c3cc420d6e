/*
 * Keeps the set of live objects behind the handles, guarded by one mutex. A handle is simply the
 * object's address, compared with the set before use, so a stale value is refused without being
 * dereferenced. Looking an object up does not keep it alive: it must not be closed while a caller
 * still works with the pointer.
 */
#include "KernelObjects.h"

#include <mutex>
#include <unordered_set>

namespace
{
    std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }

    // Objects live until CloseHandle; the set itself is never destroyed, so handles closed during
    // static destruction still find it.
    std::unordered_set<KernelObject*>& Live()
    {
        static auto* live = new std::unordered_set<KernelObject*>;
        return *live;
    }
}

HANDLE RegisterKernelObject(KernelObject* object)
{
    std::lock_guard<std::mutex> guard(Lock());
    Live().insert(object);
    return object;
}

KernelObject* LookupKernelObject(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Live().find(static_cast<KernelObject*>(handle));
    if (it == Live().end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return *it;
}

BOOL CloseHandle(HANDLE handle)
{
    KernelObject* object = nullptr;
    {
        std::lock_guard<std::mutex> guard(Lock());
        auto it = Live().find(static_cast<KernelObject*>(handle));
        if (it == Live().end())
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = *it;
        Live().erase(it);
    }
    // The object has left the set, so no new lookup can find it, and its destructor runs without
    // holding the lock.
    delete object;
    return TRUE;
}
