// The C run time's random generator as the original run time has it: RAND_MAX is 32767 and rand
// is the classic linear congruential generator (state = state * 214013 + 2531011, result bits 16
// to 30). One state serves the whole process (both deliverables); srand(1) restores the initial
// state. Include this header rather than relying on <cstdlib>'s RAND_MAX.
#pragma once

#include <cstdlib>

#pragma GCC visibility push(default)

#undef RAND_MAX
#define RAND_MAX 32767

extern "C" int rand(void) noexcept;
extern "C" void srand(unsigned int seed) noexcept;

#pragma GCC visibility pop
