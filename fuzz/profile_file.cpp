// An ini file through the profile functions: the section list, each section's key list and every
// value, read into buffers of every small size, then one key written back.
#include "FuzzSupport.h"
#include "platform/win32_profile.h"

#include <string>
#include <vector>

// Lists sections and keys through a 4096-byte buffer, and repeats reads with a size of 0 to 15
// taken from the input's last byte, so that answers have to be cut short. Names are copied out of
// the shared buffer before the next call overwrites it. The writes come last because they change
// the file that the reads depend on.
VANDREL_FUZZ_QUIET()

namespace
{
    // The zero-separated list of a profile answer.
    std::vector<std::string> Split(const std::vector<char>& buffer, DWORD length)
    {
        std::vector<std::string> names;
        for (DWORD i = 0; i < length;)
        {
            const std::string name(&buffer[i]);
            // An empty name ends the list, even if the length says more follows.
            if (name.empty())
                break;
            names.push_back(name);
            // Steps over the name and its zero: for "ab\0c\0", of length 5, i goes 0, 3, 5.
            i += static_cast<DWORD>(name.size()) + 1;
        }
        return names;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = VandrelFuzz::WriteTempFile(data, size, ".ini");
    VandrelFuzz::Tail tail(data, size);
    const DWORD small = tail.Take<uint8_t>() % 16;
    std::vector<char> buffer(4096);
    const DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer.data(), 4096, path.c_str());
    const std::vector<std::string> sections = Split(buffer, n);
    for (size_t s = 0; s < sections.size() && s < 16; ++s)
    {
        const DWORD k = GetPrivateProfileStringA(sections[s].c_str(), nullptr, "", buffer.data(), 4096, path.c_str());
        const std::vector<std::string> keys = Split(buffer, k);
        for (size_t i = 0; i < keys.size() && i < 8; ++i)
        {
            GetPrivateProfileStringA(sections[s].c_str(), keys[i].c_str(), "d", buffer.data(), 4096, path.c_str());
            // One byte more than the size passed below, so that the vector has storage even when
            // small is 0.
            std::vector<char> tiny(small + 1);
            GetPrivateProfileStringA(sections[s].c_str(), keys[i].c_str(), "default", tiny.data(), small, path.c_str());
        }
        GetPrivateProfileStringA(sections[s].c_str(), nullptr, "", buffer.data(), small, path.c_str());
    }
    GetPrivateProfileStringA(nullptr, nullptr, "", buffer.data(), small, path.c_str());
    const char* section = sections.empty() ? "Keys" : sections[0].c_str();
    // Adds the key, then removes it (null value), then removes the whole section (null key).
    WritePrivateProfileStringA(section, "fuzz", "value", path.c_str());
    WritePrivateProfileStringA(section, "fuzz", nullptr, path.c_str());
    WritePrivateProfileStringA(section, nullptr, nullptr, path.c_str());
    return 0;
}
