/*
 * Pins the seeded generator to its known first values and range, and checks that a scoped source
 * feeds GameRandom until its scope ends.
 */
#include <gtest/gtest.h>

#include "platform/Random.h"

TEST(Random, ClassicGeneratorSequenceAndRange)
{
    // The first values of the classic generator seeded with 1.
    TLcgRandom r(1);
    EXPECT_EQ(r.Next(), 41);
    EXPECT_EQ(r.Next(), 18467);
    EXPECT_EQ(r.Next(), 6334);
    EXPECT_EQ(r.Next(), 26500);
    for (int i = 0; i < 100000; ++i) {
        int v = r.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRandomMax);
    }
}

TEST(Random, InstalledSourceReplacesTheGameGenerator)
{
    struct TFixed : TRandomSource {
        int Next() override { return 7; }
    } fixed;
    {
        TScopedRandomSource use(fixed);
        EXPECT_EQ(GameRandom(), 7);
    }
    // Seeding here makes the expected 41 independent of earlier draws.
    SeedGameRandom(1);
    EXPECT_EQ(GameRandom(), 41);
}
