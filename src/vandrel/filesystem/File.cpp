/*
 * Turns a short read into an error, for callers that need every byte.
 */
#include "filesystem/File.h"

#include "core/Check.h"

namespace Vandrel
{
    void ReadExact(File* file, void* buffer, unsigned size)
    {
        VCHECK(file->Read(buffer, size) == size) << "File read operation failed to fill the entire buffer.";
    }
}
