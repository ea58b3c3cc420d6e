/*
 * Keeps callbacks paired with a user pointer and hands each SDL event to them in the order they
 * were added. The message pump does this before it translates the event.
 */
#include "platform/sdl_events.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
    std::vector<std::pair<SdlEventObserver, void*>>& Observers()
    {
        static std::vector<std::pair<SdlEventObserver, void*>> observers;
        return observers;
    }
}

void PlatformAddSdlEventObserver(SdlEventObserver observer, void* user)
{
    Observers().emplace_back(observer, user);
}

void PlatformRemoveSdlEventObserver(SdlEventObserver observer, void* user)
{
    auto& observers = Observers();
    // Both values must match. A pair added twice is removed entirely, and an unknown pair changes
    // nothing.
    observers.erase(std::remove(observers.begin(), observers.end(), std::make_pair(observer, user)), observers.end());
}

void PlatformNotifySdlEvent(const SDL_Event& event)
{
    // A copy, so an observer may register or remove observers while it runs.
    const auto observers = Observers();
    for (const auto& [observer, user] : observers)
        observer(event, user);
}
