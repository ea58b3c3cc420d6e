/*
 * A linear congruential generator with one shared state: the same seed repeats the same sequence.
 */
#include "platform/crt.h"

namespace
{
    unsigned int s_state = 1;
}

extern "C" int rand(void) noexcept
{
    s_state = s_state * 214013u + 2531011u;
    return static_cast<int>((s_state >> 16) & 0x7FFF);
}

extern "C" void srand(unsigned int seed) noexcept
{
    s_state = seed;
}
