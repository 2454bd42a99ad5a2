/*
 * Checks elapsed time exactly on a manual clock moved by hand; the last test installs none and can
 * only bound the values.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/Stopwatch.h"

TEST(Stopwatch, MeasuresShiftsAndRestartsOnTheInstalledClock)
{
    TManualClock clock;
    TScopedClock use(clock);
    TStopwatch watch;
    EXPECT_EQ(watch.GetElapsed(), 0);
    clock.Advance(200);
    EXPECT_EQ(watch.GetElapsed(), 200);
    watch.ShiftStart(500);
    // 200 elapsed less a shift of 500 gives -300: a start in the future reads as negative.
    EXPECT_EQ(watch.GetElapsed(), -300);
    int64_t start = watch.Restart();
    EXPECT_EQ(start, clock.NowMilliseconds());
    EXPECT_EQ(watch.GetElapsed(), 0);
}

TEST(Stopwatch, ElapsedWrapsAt32Bits)
{
    TManualClock clock(0);
    TScopedClock use(clock);
    TStopwatch watch;
    clock.Advance(int64_t(1) << 31); // 2^31 ms
    EXPECT_EQ(watch.GetElapsed(), INT32_MIN);
    // The second 2^31 completes 2^32, a full turn of 32 bits.
    clock.Advance(int64_t(1) << 31);
    EXPECT_EQ(watch.GetElapsed(), 0);
}

TEST(Stopwatch, SystemClockIsMonotonicAndStartsAtZero)
{
    TStopwatch watch;
    int32_t first = watch.GetElapsed();
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 1000);
    SleepMilliseconds(5);
    EXPECT_GE(watch.GetElapsed(), first);
}
