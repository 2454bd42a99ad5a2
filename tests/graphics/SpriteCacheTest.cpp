/*
 * Checks how the sprite cache counts, trims, replaces and lists texture sets. The fixture gives
 * the cache a callback that notes each set it frees, so tests can see which sets went and when.
 * Reference counts drive the cases: a new set has one reference for its picture, Add takes
 * another, and a test lowers the count by hand to act as a picture going away. Sizes are plain
 * numbers in byteSize, with no pixels behind them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "graphics/SpriteCache.h"
#include "graphics/TextureSet.h"
#include "platform/Log.h"

namespace {

constexpr int64_t kMB = 1048576;

struct SpriteCache : ::testing::Test {
    // Declared before cache so that it is built first and destroyed last; the callback may still
    // append to it while the cache is destroyed.
    std::vector<TTextureSet*> freed;
    TSpriteCache cache { [this](TTextureSet* set) {
        freed.push_back(set);
        delete set;
    } };

    // A set as a picture holds it after the upload: one reference of its own.
    TTextureSet* NewSet(int64_t bytes)
    {
        auto* set = new TTextureSet;
        set->byteSize = bytes;
        return set;
    }
    // Compares addresses without reading through them, as the set may already be deleted.
    bool WasFreed(TTextureSet* set) const
    {
        return std::find(freed.begin(), freed.end(), set) != freed.end();
    }
};

} // namespace

TEST_F(SpriteCache, SetSizeClampsAndDerivesTheTrimTarget)
{
    // The target is nine tenths of the clamped size in whole megabytes: 21 gives 18.9 and so 18.
    // The starting values of 40 and 30 do not follow this rule.
    struct {
        int megabytes;
        int64_t maximum, target;
        const char* warning;
    } cases[] = {
        { 10, 20 * kMB, 18 * kMB, "Invalid cache size. Cache size set to minimum size of 20 MB." },
        { 600, 500 * kMB, 450 * kMB, "Invalid cache size. Cache size set to maximum size of 500 MB." },
        { 100, 100 * kMB, 90 * kMB, nullptr },
        { 21, 21 * kMB, 18 * kMB, nullptr },
    };
    EXPECT_EQ(cache.GetMaximum(), 40 * kMB);
    EXPECT_EQ(cache.GetTrimTarget(), 30 * kMB);
    for (auto c : cases) {
        TLogCapture log;
        cache.SetSize(c.megabytes);
        EXPECT_EQ(cache.GetMaximum(), c.maximum) << c.megabytes;
        EXPECT_EQ(cache.GetTrimTarget(), c.target) << c.megabytes;
        EXPECT_EQ(log.Count(eLogWarning), c.warning ? 1 : 0);
        if (c.warning) {
            EXPECT_TRUE(log.Contains(c.warning));
        }
    }
}

TEST_F(SpriteCache, TrimFreesTheOldestUnusedSetsDownToTheTarget)
{
    std::vector<TTextureSet*> sets;
    for (int i = 0; i < 41; ++i) {
        sets.push_back(NewSet(kMB));
        cache.Add("set" + std::to_string(i), sets.back());
        sets.back()->refCount--; // the picture that uploaded it is gone
    }
    TTextureSet* used = NewSet(5 * kMB);
    cache.Add("used", used); // still shown by a picture
    EXPECT_EQ(cache.GetTotal(), 46 * kMB);

    EXPECT_TRUE(cache.Trim());
    // Used sets do not count towards the limit. The 41 MB of unused sets exceed 40 and shrink to
    // the target of 30, so 11 go, and 30 + 5 MB remain in the total.
    ASSERT_EQ(freed.size(), 11u);
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(WasFreed(sets[i])) << i;
    EXPECT_EQ(cache.GetTotal(), 35 * kMB);
    EXPECT_EQ(cache.Find("set10"), nullptr);
    EXPECT_EQ(cache.Find("set11"), sets[11]);
    EXPECT_EQ(cache.Find("used"), used);
    // At or below the maximum nothing more goes.
    EXPECT_FALSE(cache.Trim());
    EXPECT_EQ(freed.size(), 11u);
    used->refCount--;
}

TEST_F(SpriteCache, SetsInUseAreNeverTrimmed)
{
    // The pictures' references are kept, so each set stays at two and none is a candidate, even at
    // 100 MB.
    for (int i = 0; i < 10; ++i)
        cache.Add("big" + std::to_string(i), NewSet(10 * kMB));
    EXPECT_EQ(cache.GetTotal(), 100 * kMB);
    EXPECT_FALSE(cache.Trim());
    EXPECT_TRUE(freed.empty());
    cache.Clear();
    EXPECT_EQ(freed.size(), 10u); // cleared whatever their references
    EXPECT_TRUE(cache.IsClearing());
}

TEST_F(SpriteCache, AddingUnderAnExistingKeyKeepsTheFirst)
{
    TTextureSet* first = NewSet(100);
    TTextureSet* second = NewSet(200);
    cache.Add("key", first);
    cache.Add("key", second);
    EXPECT_EQ(cache.Find("key"), first);
    EXPECT_EQ(first->refCount, 2);
    EXPECT_EQ(second->refCount, 1);
    EXPECT_EQ(cache.GetTotal(), 100);
    // The cache took no reference to the rejected set, so the test deletes it.
    delete second;

    // Removing drops the cache's reference; the set goes with the last one.
    EXPECT_TRUE(cache.Remove("key"));
    EXPECT_FALSE(WasFreed(first));
    EXPECT_EQ(first->refCount, 1);
    EXPECT_FALSE(cache.Remove("key"));
    // The set survived its removal with the test's reference; adding it again and dropping that
    // one makes the cache the last holder.
    cache.Add("key", first);
    first->refCount--;
    EXPECT_TRUE(cache.Remove("key"));
    EXPECT_TRUE(WasFreed(first));
    EXPECT_EQ(cache.GetTotal(), 0);
}

TEST_F(SpriteCache, DumpListsUnusedAndUsedSetsNewestFirst)
{
    TTextureSet* a = NewSet(2048);
    TTextureSet* b = NewSet(4096);
    TTextureSet* c = NewSet(10240);
    cache.Add("a", a);
    cache.Add("b", b);
    cache.Add("c", c);
    a->refCount--;
    b->refCount--;
    std::vector<std::string> lines;
    cache.Dump(lines);
    // The used figure covers a and b alone, 2 + 4 KB, and the free one is 40 * 1024 - 6 = 40954
    // KB. Set c, still referenced, counts in neither.
    std::vector<std::string> expected = { "Total number of sprites in cache: 3", "",
        "Sprites which are not used anymore but still in cache:", "Used: 6 KB, Free: 40954 KB",
        "b (4 KB)", "a (2 KB)", "", "Sprites which are currently used:", "c (10 KB)" };
    EXPECT_EQ(lines, expected);
    c->refCount--;
}
