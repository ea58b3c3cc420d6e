// Console input: the first byte picks the console's size, then the rest is both typed key by key
// (editing, history, completion) and run line by line as commands on bound functions and variables.
#include "FuzzSupport.h"
#include "ConsoleFunc0.h"
#include "ConsoleFunc1.h"
#include "ConsoleVar.h"
#include "console/ConsoleBase.h"
#include "platform/win32_window.h"

#include <exception>
#include <string>

// Builds a fresh console for each input, bound to the values and methods of a local object, then
// drives it twice with the same text: first as key messages, then as whole lines. The second pass
// starts from whatever the first left in the console and the object. A standard exception out of
// either pass, or out of reading the text back, stops the process.
VANDREL_FUZZ_QUIET()

namespace
{
    // Holds an int, a float, a bool and a String behind getter and setter pairs, and has functions
    // taking a String, an int or nothing, so that bindings of each of these forms are exercised.
    struct Target
    {
        int GetCount() { return m_count; }
        void SetCount(int count) { m_count = count; }
        float GetScale() { return m_scale; }
        void SetScale(float scale) { m_scale = scale; }
        bool IsOn() { return m_on; }
        void SetOn(bool on) { m_on = on; }
        String GetName() { return m_name; }
        void SetName(String name) { m_name = name; }
        void Map(String name) { m_name = name; }
        void Give(int count) { m_count += count; }
        void Reset() { m_count = 0; }

        int m_count = 0;
        float m_scale = 1;
        bool m_on = false;
        String m_name;
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Declared before the console, which is given its address, so that it is destroyed after it.
    Target target;
    Vandrel::ConsoleBase console;
    console.AddVariable("count", Vandrel::CreateConsoleVar(&target, &Target::GetCount, &Target::SetCount));
    console.AddVariable("scale", Vandrel::CreateConsoleVar(&target, &Target::GetScale, &Target::SetScale));
    console.AddVariable("on", Vandrel::CreateConsoleVar(&target, &Target::IsOn, &Target::SetOn));
    console.AddVariable("name", Vandrel::CreateConsoleVar(&target, &Target::GetName, &Target::SetName));
    console.AddFunction("map", Vandrel::CreateConsoleFunc(&target, &Target::Map));
    console.AddFunction("give", Vandrel::CreateConsoleFunc(&target, &Target::Give));
    console.AddFunction("reset", Vandrel::CreateConsoleFunc(&target, &Target::Reset));
    // Gives 80 to 143 by 25 to 56: a first byte of 200 makes 88 by 50.
    console.Resize(80 + data[0] % 64, 25 + data[0] / 8);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try
    {
        // As unsigned char, bytes from 0x80 up stay positive when passed on as a message
        // parameter.
        for (unsigned char c : text)
        {
            if (c == 0x01)
                console.HandleMessage(WM_KEYDOWN, VK_UP, 0);
            else if (c == 0x02)
                console.HandleMessage(WM_KEYDOWN, VK_DOWN, 0);
            else
                console.HandleMessage(WM_CHAR, c, 0);
        }
        size_t begin = 0;
        // The <= also runs the empty line after a final newline: "a\n" gives "a" and "", and an
        // empty text gives one empty line.
        while (begin <= text.size())
        {
            size_t end = text.find('\n', begin);
            if (end == std::string::npos)
                end = text.size();
            console.ExecuteLine(String(text.data() + begin, static_cast<int>(end - begin)));
            begin = end + 1;
        }
        console.GetText(static_cast<int>(console.GetHeight()) - 1, static_cast<int>(console.GetHeight()));
    }
    catch (const std::exception&)
    {
        // The console reports what it cannot run; nothing may escape it but the allocator's failure.
        __builtin_trap();
    }
    return 0;
}
