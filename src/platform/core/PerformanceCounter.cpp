/*
 * Serves the Win32 performance counter from the monotonic clock, which setting the system time
 * does not move.
 */
#include "platform/win32_system.h"

#include <ctime>

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    frequency->QuadPart = PLATFORM_PERFORMANCE_FREQUENCY;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds become units of 100 ns, so the frequency must be 10,000,000.
    count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * PLATFORM_PERFORMANCE_FREQUENCY + now.tv_nsec / 100;
    return TRUE;
}
