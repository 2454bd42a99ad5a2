/*
 * Gives the time from the installed clock or, without one, from the system's monotonic clock, and
 * sleeps in real time.
 */
#include "platform/Clock.h"

#include <time.h>

namespace {
std::atomic<TClock*> g_Clock {nullptr};
}

int64_t NowMilliseconds()
{
    if (TClock* clock = g_Clock.load(std::memory_order_acquire))
        return clock->NowMilliseconds();
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SetClock(TClock* clock) { g_Clock.store(clock, std::memory_order_release); }

void SleepMilliseconds(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    timespec ts {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep writes the remaining time back into ts, so the loop sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}
