// Writers of small pak and zip files for tests that need archives as fixtures.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <minizip/zip.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A pak file: header, the entries' data, then the directory (or the parts as a test sets them).
class PakWriter
{
public:
    void Add(const std::string& name, const std::string& data) { m_entries.emplace_back(name, data); }

    // The file's bytes. The directory follows the data; the header's fields can be overridden to
    // build broken files.
    std::string Bytes() const
    {
        std::string data;
        std::string directory;
        for (const auto& [name, bytes] : m_entries)
        {
            char record[64] = {};
            std::memcpy(record, name.data(), name.size() < 56 ? name.size() : 56);
            PutU32(record + 56, static_cast<uint32_t>(12 + data.size()));
            PutU32(record + 60, static_cast<uint32_t>(bytes.size()));
            directory.append(record, 64);
            data += bytes;
        }
        std::string header = m_id;
        header.resize(12);
        PutU32(header.data() + 4, m_dirOffset.value_or(static_cast<uint32_t>(12 + data.size())));
        PutU32(header.data() + 8, m_dirLength.value_or(static_cast<uint32_t>(directory.size())));
        return header + data + directory + m_tail;
    }

    void Write(const std::string& path) const
    {
        const std::string bytes = Bytes();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string m_id = "PACK";
    struct Optional
    {
        bool set = false;
        uint32_t value = 0;
        uint32_t value_or(uint32_t other) const { return set ? value : other; }
        Optional& operator=(uint32_t v) { set = true; value = v; return *this; }
    };
    Optional m_dirOffset, m_dirLength;
    std::string m_tail;   // bytes after the directory

    static void PutU32(char* at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

// A zip file through minizip's zip interface.
class ZipWriter
{
public:
    explicit ZipWriter(const std::string& path) : m_zip(zipOpen(path.c_str(), APPEND_STATUS_CREATE))
    {
        if (!m_zip)
            throw std::runtime_error("zipOpen failed for " + path);
    }
    ~ZipWriter() { Close(); }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A deflated entry (a name ending in '/' makes a directory entry).
    void Add(const std::string& name, const std::string& data, int level = 6)
    {
        zip_fileinfo info = {};
        Check(zipOpenNewFileInZip(m_zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  level ? Z_DEFLATED : 0, level));
        Check(zipWriteInFileInZip(m_zip, data.data(), static_cast<unsigned>(data.size())));
        Check(zipCloseFileInZip(m_zip));
    }

    // A stored entry written raw, with the CRC and uncompressed size given rather than computed.
    void AddRaw(const std::string& name, const std::string& data, uint32_t crc, uint32_t uncompressedSize)
    {
        zip_fileinfo info = {};
        Check(zipOpenNewFileInZip2(m_zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1));
        Check(zipWriteInFileInZip(m_zip, data.data(), static_cast<unsigned>(data.size())));
        Check(zipCloseFileInZipRaw(m_zip, uncompressedSize, crc));
    }

    void Close()
    {
        if (m_zip)
            zipClose(m_zip, nullptr);
        m_zip = nullptr;
    }

private:
    static void Check(int result)
    {
        if (result != ZIP_OK)
            throw std::runtime_error("zip writer failed");
    }

    zipFile m_zip;
};
