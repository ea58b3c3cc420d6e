// One mounted source of files: a list of entry names fixed when it is built.
#pragma once

#include "filesystem/WildcardMatch.h"
#include "platform/String.h"

namespace Vandrel
{
    class File;

    class Archive
    {
    public:
        virtual int GetCount() = 0;
        // The first entry after 'last' (-1: from the start) whose name matches the pattern, or -1.
        virtual short FindFile(String pattern, short last) = 0;
        // The entry's name relative to the archive's root.
        virtual String GetName(short index) = 0;
        // A new file over the entry; the caller owns it.
        virtual File* OpenFile(short index) = 0;
        virtual ~Archive() = default;

    protected:
        // The FindFile walk over entries 0 to count - 1, nameOf(i) giving the i-th name.
        template <typename NameOf>
        static short FindMatch(const char* pattern, short last, int count, NameOf nameOf)
        {
            for (int i = last + 1; i < count; ++i)
                if (WildcardMatch(pattern, nameOf(i)))
                    return static_cast<short>(i);
            return -1;
        }
    };
}
