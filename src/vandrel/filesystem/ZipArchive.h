// A zip file read through minizip; each entry is inflated whole into a memory file when opened.
#pragma once

#include "filesystem/Archive.h"

#include <minizip/unzip.h>
#include <vector>

namespace Vandrel
{
    class ZipArchive : public Archive
    {
    public:
        explicit ZipArchive(String path);
        ~ZipArchive() override;

        ZipArchive(const ZipArchive&) = delete;
        ZipArchive& operator=(const ZipArchive&) = delete;

        int GetCount() override;
        short FindFile(String pattern, short last) override;
        String GetName(short index) override;
        File* OpenFile(short index) override;

    private:
        void ListEntries(const String& path);

        unzFile m_zip;
        std::vector<unz_file_info> m_info;
        std::vector<String> m_names;
        // Where each entry stands in the zip, so that an entry is opened by its place and not by a
        // name that another entry may share.
        std::vector<unz_file_pos> m_positions;
    };
}
