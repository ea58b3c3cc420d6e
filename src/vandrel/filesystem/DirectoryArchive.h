// A directory tree, listed once when it is mounted. Sub-directories whose names begin with '.' are
// left out.
#pragma once

#include "filesystem/Archive.h"

#include <vector>

namespace Vandrel
{
    class DirectoryArchive : public Archive
    {
    public:
        DirectoryArchive(String dir, bool recursive);

        int GetCount() override;
        short FindFile(String pattern, short last) override;
        String GetName(short index) override;
        File* OpenFile(short index) override;

    private:
        void Scan(const String& pattern, bool recursive);

        String m_root;                  // fully qualified, ending in a separator
        std::vector<String> m_names;    // relative to m_root, '/' between levels
    };
}
