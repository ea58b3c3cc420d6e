#include "RuntimeDirectory.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::string PlatformRuntimeDirectory()
{
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && *runtime && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        dir = std::string(runtime) + "/vandrel";
    else
        dir = "/tmp/vandrel-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    return dir;
}
