// "input.ini": the mouse settings read through the ini file and every binding record of the
// mapping section parsed; a record that parses must read back the same from its own text.
#include "FuzzSupport.h"
#include "IniFile.h"
#include "core/KeyBinding.h"
#include "platform/win32_profile.h"

#include <cstring>
#include <string>
#include <vector>

VANDREL_FUZZ_QUIET()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = VandrelFuzz::WriteTempFile(data, size, ".ini");
    Vandrel::IniFile file(path.c_str());
    file.SetSection("Mouse");
    float sensitivity;
    bool smoothing, invert;
    file.Read(sensitivity, "Sensitivity", 10.0f);
    file.Read(smoothing, "Smoothing", false);
    file.Read(invert, "Invert Y Axis", false);

    std::vector<char> keys(8192);
    const DWORD n = GetPrivateProfileStringA("SAVED MAPPING", nullptr, "", keys.data(), 8192, path.c_str());
    int records = 0;
    for (DWORD i = 0; i < n && keys[i] && records < 64; i += DWORD(std::strlen(&keys[i])) + 1, ++records)
    {
        char buffer[512];
        const DWORD length = GetPrivateProfileStringA("SAVED MAPPING", &keys[i], "", buffer, sizeof buffer, path.c_str());
        KeyBinding binding{}, again{};
        if (!KeyBinding::Parse(std::string(buffer, length), binding))
            continue;
        if (!KeyBinding::Parse(binding.ToText(), again) || std::memcmp(&again.device, &binding.device, sizeof(GUID)) != 0 ||
            again.object != binding.object)
            __builtin_trap();   // a record that does not read back from its own text
    }
    return 0;
}
