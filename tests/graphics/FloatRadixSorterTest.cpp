/*
 * Checks a sorter that ranks float keys lying a fixed stride apart in one array. Prepare sets the
 * capacity, the count and the stride. Sort then orders the ranks and leaves the storage as it is:
 * each rank is the index of a key in the storage, and so a multiple of the stride. The ranks are
 * kept from one sort to the next until Prepare resets them, so sorting unchanged keys again takes
 * no pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "graphics/FloatRadixSorter.h"
#include "platform/Log.h"

namespace {

// n keys one stride apart; the floats in between hold garbage the sort must not read.
std::vector<float> Strided(const std::vector<float>& keys, int stride)
{
    std::vector<float> storage(keys.size() * size_t(stride), 12345.0f);
    for (size_t i = 0; i < keys.size(); ++i)
        storage[i * size_t(stride)] = keys[i];
    return storage;
}

// Reads the keys in the order of their ranks. A rank already includes the stride and indexes the
// storage directly.
std::vector<float> RankedKeys(const TFloatRadixSorter& sorter, const std::vector<float>& storage, int n)
{
    std::vector<float> keys;
    for (int i = 0; i < n; ++i)
        keys.push_back(storage[sorter.GetRanks()[i]]);
    return keys;
}

// Ordered keys alone would not be enough, as one key ranked twice could pass. So the ranks, once
// sorted, must also be exactly 0, stride, 2 * stride and so on.
void ExpectSortedPermutation(const TFloatRadixSorter& sorter, const std::vector<float>& storage, int n, int stride)
{
    std::vector<uint32_t> ranks(sorter.GetRanks(), sorter.GetRanks() + n);
    const std::vector<float> keys = RankedKeys(sorter, storage, n);
    for (int i = 1; i < n; ++i)
        ASSERT_FALSE(keys[size_t(i)] < keys[size_t(i) - 1]) << "at rank " << i;
    std::sort(ranks.begin(), ranks.end());
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(ranks[size_t(i)], uint32_t(i * stride));
}

TEST(FloatRadixSorterTest, RandomKeysOfEveryKindSortAtEveryStride)
{
    // The fixed seed gives the same keys in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> wide(-1000.0f, 1000.0f);
    // Floats between -4 and -2 share their sign and the upper exponent bits, so the top byte is
    // 0xC0 for all of these and the order rests on the lower bytes.
    std::uniform_real_distribution<float> narrowNegative(-3.9f, -2.1f); // one top byte
    struct Case {
        const char* name;
        std::function<float(int)> key;
    };
    const Case cases[] = {
        {"mixed signs", [&](int) { return wide(random); }},
        {"all negative, one top byte", [&](int) { return narrowNegative(random); }},
        {"all equal", [](int) { return 2.5f; }},
        {"plus and minus zero", [](int i) { return i % 3 == 0 ? -0.0f : (i % 3 == 1 ? 0.0f : -1.0f); }},
        {"already ordered", [](int i) { return float(i) - 500.0f; }},
        {"descending", [](int i) { return 500.0f - float(i); }},
        {"tiny and huge", [&](int i) { return i % 2 ? wide(random) * 1e-30f : wide(random) * 1e30f; }},
    };
    for (const Case& c : cases) {
        for (int stride : {5, 7, 8, 10}) {
            SCOPED_TRACE(std::string(c.name) + ", stride " + std::to_string(stride));
            const int n = 1000;
            std::vector<float> keys;
            for (int i = 0; i < n; ++i)
                keys.push_back(c.key(i));
            const std::vector<float> storage = Strided(keys, stride);
            TFloatRadixSorter sorter;
            EXPECT_TRUE(sorter.Prepare(n, n, stride));
            ASSERT_TRUE(sorter.Sort(storage.data(), n));
            ExpectSortedPermutation(sorter, storage, n, stride);
            const std::vector<uint32_t> first(sorter.GetRanks(), sorter.GetRanks() + n);

            // Nothing changed: one walk, no pass, the same ranks.
            EXPECT_FALSE(sorter.Prepare(n, n, stride));
            ASSERT_TRUE(sorter.Sort(storage.data(), n));
            EXPECT_EQ(sorter.GetLastPassCount(), 0);
            EXPECT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + n), first);
        }
    }
}

TEST(FloatRadixSorterTest, PassesRunOnlyForBytesTheKeysDoNotShare)
{
    struct Case {
        std::vector<float> keys;
        std::vector<float> expected;
        int passes;
    };
    // In the first case the keys are 0xBF800000, 0x40000000, 0xC0400000 and 0x3F000000, which
    // differ in bytes 2 and 3, so two passes run. In the second case the top byte is 0xBF
    // throughout: byte 2 takes one pass, and turning the negative keys round, as larger bits mean
    // a smaller value, counts as the other.
    const Case cases[] = {
        {{-1.0f, 2.0f, -3.0f, 0.5f}, {-3.0f, -1.0f, 0.5f, 2.0f}, 2}, // bytes 0 and 1 are 0
        {{-1.5f, -1.25f, -1.75f}, {-1.75f, -1.5f, -1.25f}, 2}, // byte 2 and the reversal
        {{3.0f, 1.0f, 2.0f}, {1.0f, 2.0f, 3.0f}, 2}, // bytes 2 and 3
        {{1.0f, 0.0f, -0.0f}, {-0.0f, 0.0f, 1.0f}, 2}, // minus zero is negative
        {{0.0f, -0.0f}, {0.0f, -0.0f}, 0}, // equal keys count as in order
    };
    for (const Case& c : cases) {
        const int n = int(c.keys.size());
        const std::vector<float> storage = Strided(c.keys, 5);
        TFloatRadixSorter sorter;
        sorter.Prepare(8, n, 5);
        ASSERT_TRUE(sorter.Sort(storage.data(), n));
        const std::vector<float> ranked = RankedKeys(sorter, storage, n);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(ranked[size_t(i)], c.expected[size_t(i)]) << "rank " << i;
            // Minus zero and zero compare as equal, so the sign bit is checked as well to tell
            // which of them came first.
            EXPECT_EQ(std::signbit(ranked[size_t(i)]), std::signbit(c.expected[size_t(i)])) << "rank " << i;
        }
        EXPECT_EQ(sorter.GetLastPassCount(), c.passes) << c.keys[0];
    }
}

TEST(FloatRadixSorterTest, PrepareResetsOnlyWhatChanged)
{
    const std::vector<float> storage = Strided({4.0f, 3.0f, 2.0f, 1.0f}, 5);
    TFloatRadixSorter sorter;
    EXPECT_FALSE(sorter.Prepare(0, 0, 5)) << "no capacity, nothing to do";
    EXPECT_TRUE(sorter.Prepare(10, 4, 5));
    ASSERT_TRUE(sorter.Sort(storage.data(), 4));
    // The keys descend, so the smallest is the last one, at index 3 * 5 = 15.
    EXPECT_EQ(sorter.GetRanks()[0], 15u);
    EXPECT_FALSE(sorter.Prepare(10, 4, 5)) << "same count: the order is kept";
    EXPECT_EQ(sorter.GetRanks()[0], 15u);
    EXPECT_FALSE(sorter.Prepare(4, 4, 5)) << "a smaller capacity fits in the buffers";
    EXPECT_TRUE(sorter.Prepare(10, 3, 5)) << "another count: storage order again";
    EXPECT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + 3), (std::vector<uint32_t>{0, 5, 10}));
    EXPECT_TRUE(sorter.Prepare(4, 3, 7)) << "another stride";
    EXPECT_EQ(sorter.GetCapacity(), 10) << "the larger capacity is kept";
    EXPECT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + 3), (std::vector<uint32_t>{0, 7, 14}));
    // Count and stride are unchanged here. Growing past the capacity of 10 is enough by itself to
    // make Prepare return true.
    EXPECT_TRUE(sorter.Prepare(20, 3, 7));
    EXPECT_EQ(sorter.GetCapacity(), 20);
}

TEST(FloatRadixSorterTest, FewKeysChangeNothingAndTooManyAreRefused)
{
    const std::vector<float> storage = Strided({2.0f, 1.0f, 0.0f}, 5);
    TFloatRadixSorter sorter;
    sorter.Prepare(2, 2, 5);
    // The keys in storage descend, but with one key or none there is nothing to order, so the
    // ranks 0 and 5 set by Prepare have to stay.
    ASSERT_TRUE(sorter.Sort(storage.data(), 1));
    ASSERT_TRUE(sorter.Sort(storage.data(), 0));
    EXPECT_EQ(sorter.GetRanks()[0], 0u);
    EXPECT_EQ(sorter.GetRanks()[1], 5u);
    TLogCapture log;
    // Three keys are more than the two prepared for. The refusal is logged and leaves the ranks as
    // they were.
    EXPECT_FALSE(sorter.Sort(storage.data(), 3));
    EXPECT_TRUE(log.Contains("Depth sort of 3 keys refused"));
    EXPECT_EQ(sorter.GetRanks()[0], 0u);
    // A sorter that was never prepared has no room for keys and refuses them too.
    TFloatRadixSorter empty;
    EXPECT_FALSE(empty.Sort(storage.data(), 3));
}

} // namespace
