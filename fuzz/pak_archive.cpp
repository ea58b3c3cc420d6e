// A pak archive: mounted from the input, then walked.
#include "FuzzSupport.h"
#include "archive_common.h"
#include "filesystem/PakArchive.h"

#include <exception>

// Goes through a temporary file because the archive is opened by path; a standard exception from
// mounting or walking it simply ends the input.
VANDREL_FUZZ_QUIET()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = VandrelFuzz::WriteTempFile(data, size, ".pak");
    try
    {
        Vandrel::PakArchive archive(path.c_str());
        VandrelFuzz::WalkArchive(archive);
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
