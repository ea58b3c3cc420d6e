#include "core/ProgramEntry.h"

namespace
{
    // The program's instance handle stands for the program image.
    char s_image;
}

int main()
{
    return WinMain(reinterpret_cast<HINSTANCE>(&s_image), nullptr, nullptr, 5);
}
