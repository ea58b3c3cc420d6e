/*
 * Takes the same named mutex twice under two settings of the environment and checks whether the
 * second attempt meets the first. Both attempts happen in this process, so TakeAt changes the
 * variables just before it creates the mutex. A table pairs the places and says whether they share
 * a lock, and EnvOverride puts the environment back at the end.
 */
#include "ScratchDir.h"

#include "platform/win32_error.h"
#include "platform/win32_handle.h"
#include "platform/win32_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
    // Sets an environment variable for the test's lifetime, then puts the old value back.
    class EnvOverride
    {
    public:
        // Only the pointer to the name is kept, so the name has to outlive the object; the
        // literals used here do.
        EnvOverride(const char* name, const std::string& value) : m_name(name)
        {
            // The old value is copied before Set runs, because setenv may invalidate what getenv
            // returned. m_had tells a variable that was empty from one that was not set.
            if (const char* old = std::getenv(name))
                m_old = old, m_had = true;
            Set(value);
        }
        ~EnvOverride()
        {
            if (m_had)
                setenv(m_name, m_old.c_str(), 1);
            else
                unsetenv(m_name);
        }
        // An empty value removes the variable, so "" in the table below means not set.
        void Set(const std::string& value) const
        {
            if (value.empty())
                unsetenv(m_name);
            else
                setenv(m_name, value.c_str(), 1);
        }

    private:
        const char* m_name;
        std::string m_old;
        bool m_had = false;
    };

    struct Place
    {
        std::string session, display, scope;
    };

    // Takes the named mutex at a place: the handle and whether another holder already had it.
    HANDLE TakeAt(const Place& place, const EnvOverride& session, const EnvOverride& display,
                  const EnvOverride& scope, bool& taken)
    {
        session.Set(place.session);
        display.Set(place.display);
        scope.Set(place.scope);
        HANDLE mutex = CreateMutexA(nullptr, TRUE, "Vandrel");
        // Creating a mutex that exists still gives a valid handle; only the last error tells the
        // difference, so it is read before any other call can change it.
        taken = GetLastError() == ERROR_ALREADY_EXISTS;
        return mutex;
    }
}

TEST(InstanceScope, TheSingleInstanceMutexIsOnePerSessionDisplayAndScope)
{
    // Declared before the overrides and therefore destroyed after them: the directory is still
    // there while the environment points to it.
    ScratchDir dir;
    const EnvOverride runtime("XDG_RUNTIME_DIR", dir.Path());
    const EnvOverride session("XDG_SESSION_ID", ""), display("DISPLAY", ""), scope("VANDREL_INSTANCE_SCOPE", "");
    // With a 1 or 2 appended, two scopes differ only in character 201, so a scope cut short would
    // wrongly share the lock.
    const std::string longScope(200, 'x');
    struct Case
    {
        Place first, second;
        // True when the second attempt must find the mutex taken. Displays :1 and :10 are expected
        // to differ, so a common prefix is not enough.
        bool sharedLock;
    } cases[] = {
        {{"", ":1", ""}, {"", ":1", ""}, true},
        {{"", ":1", ""}, {"", ":2", ""}, false},
        {{"", ":1", ""}, {"", ":10", ""}, false},
        {{"3", ":1", ""}, {"4", ":1", ""}, false},
        {{"3", ":1", "a"}, {"3", ":1", "a"}, true},
        {{"", ":1", "a"}, {"", ":1", "b"}, false},
        {{"", ":1", ""}, {"", ":1", "a"}, false},
        {{"", ":1", longScope + "1"}, {"", ":1", longScope + "2"}, false},
        {{"", ":1", longScope}, {"", ":1", longScope}, true},
        {{"", "", ""}, {"", "", ""}, true},
        {{"", "", ""}, {"", ":0", ""}, false},
    };
    for (const Case& c : cases)
    {
        // Scopes are cut to 8 characters to keep the trace readable.
        SCOPED_TRACE(c.first.session + "|" + c.first.display + "|" + c.first.scope.substr(0, 8) + " then " +
                     c.second.session + "|" + c.second.display + "|" + c.second.scope.substr(0, 8));
        bool firstFound = true, secondFound = false;
        HANDLE first = TakeAt(c.first, session, display, scope, firstFound);
        ASSERT_NE(first, nullptr);
        EXPECT_FALSE(firstFound);
        HANDLE second = TakeAt(c.second, session, display, scope, secondFound);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(secondFound, c.sharedLock);
        // The mutex lasts until its last handle is closed, so both are closed before the place is
        // tried again and before the next case.
        CloseHandle(second);
        CloseHandle(first);

        // Closed, the lock is free again at the first place.
        HANDLE again = TakeAt(c.first, session, display, scope, firstFound);
        EXPECT_FALSE(firstFound);
        CloseHandle(again);
    }
}
