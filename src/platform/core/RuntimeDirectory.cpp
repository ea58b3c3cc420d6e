/*
 * Builds the directory paths by which running copies find each other. PlatformInstanceDirectory
 * joins the runtime directory with a name made from the environment, so processes meet only when
 * their variables yield the same name. Calls can be repeated: mkdir leaves an existing directory
 * as it is.
 */
#include "RuntimeDirectory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // A file-name part made of the text's letters, digits, '.', ':' and '-'; others become '_'.
    std::string Part(const char* text)
    {
        std::string part;
        for (const char* p = text; p && *p; ++p)
        {
            const char c = *p;
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                               c == ':' || c == '-';
            part += plain ? c : '_';
        }
        return part;
    }
}

std::string PlatformRuntimeDirectory()
{
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    // The variable counts only when it names an existing directory.
    if (runtime && *runtime && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        dir = std::string(runtime) + "/vandrel";
    else
        dir = "/tmp/vandrel-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    return dir;
}

std::string PlatformInstanceScopeName(const char* session, const char* display, const char* scope)
{
    // Session "2" on display ":0" gives "session-2+display-:0". Part turns '+' into '_', so a '+'
    // in the uncut name always starts a new field.
    std::string name = "session-" + Part(session) + "+display-" + Part(display);
    if (scope && *scope)
        name += "+scope-" + Part(scope);
    // Socket addresses are short: a long name is cut and told apart by a hash of the whole.
    constexpr size_t kLongest = 48;
    if (name.size() > kLongest)
    {
        // FNV-1a over the full name, taken before the cut.
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : name)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        char suffix[18];
        std::snprintf(suffix, sizeof suffix, "+%016llx", static_cast<unsigned long long>(hash));
        // The suffix is '+' and 16 hex digits, 17 characters, so 31 of the name remain and the
        // result has exactly 48.
        name = name.substr(0, kLongest - 17) + suffix;
    }
    return name;
}

std::string PlatformInstanceDirectory()
{
    const std::string dir = PlatformRuntimeDirectory() + "/" +
                            PlatformInstanceScopeName(std::getenv("XDG_SESSION_ID"), std::getenv("DISPLAY"),
                                                      std::getenv("VANDREL_INSTANCE_SCOPE"));
    mkdir(dir.c_str(), 0700);
    return dir;
}
