// What the drawing interface's base class does on its own: atlas statistics, the debug
// view of a texture, the picture service slots and the memory blocks.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "RecordingGraphics.h"

namespace {

// The expected figures count a one-pixel border round the first two pictures: 100 x 50 at 3 bytes
// uses 102 * 52 * 3 = 15912 bytes of a 256 x 256 texture (196608), which is 8.09326 %. The
// pictures uploaded with true have none, so 64 x 64 fills its texture.
TEST(GraphicsInterfaceTest, TextureStatisticsCountUsedAndUnusedTextures)
{
    RecordingGraphics graphics(640, 480);
    TTextureSet* small3 = nullptr;
    TTextureSet* big4 = nullptr;
    TTextureSet* exact4 = nullptr;
    TTextureSet* gone = nullptr;
    std::vector<uint8_t> pixels(256 * 256 * 4);
    ASSERT_TRUE(graphics.UploadPicture(small3, pixels.data(), 100, 50, 3, 300, false));
    ASSERT_TRUE(graphics.UploadPicture(big4, pixels.data(), 200, 200, 4, 800, false));
    ASSERT_TRUE(graphics.UploadPicture(exact4, pixels.data(), 64, 64, 4, 256, true));
    ASSERT_TRUE(graphics.UploadPicture(gone, pixels.data(), 10, 10, 4, 40, true));
    // The freed slot stays in the count, which is why four textures are reported with one unused.
    graphics.FreeTextureSet(gone);
    EXPECT_EQ(graphics.GetTextureCount(), 4);

    std::vector<std::string> lines;
    graphics.DumpTextureStatistics(lines);
    // Kilobytes are cut, not rounded: the 4-byte textures use 202 * 202 * 4 + 64 * 64 * 4 = 179600
    // bytes, 175.39 KB, shown as 175. The first block sums the two below it, 192 + 272 = 464 KB.
    const std::vector<std::string> want = {
        "Total Number Of Used Textures: 3 (Unused: 1)",
        "Total Needed Texture Size: 464 KB",
        "Total Used Texture Size: 190 KB",
        "Average Fill Ratio: 41.1486 %",
        "",
        "Textures With 3 Byte/Texel: 1",
        "Total Needed Texture Size: 192 KB",
        "Total Used Texture Size: 15 KB",
        "Average Fill Ratio: 8.09326 %",
        "",
        "Textures With 4 Byte/Texel: 2",
        "Total Needed Texture Size: 272 KB",
        "Total Used Texture Size: 175 KB",
        "Average Fill Ratio: 64.4818 %",
    };
    EXPECT_EQ(lines, want);

    graphics.log.clear();
    // The call moves position.y down by the texture's height, so that a following texture can be
    // drawn below this one. The frame is a filled rectangle one pixel larger on each side, (9,19)
    // and 258 wide for a texture at (10,20); the given alpha applies to it and not to the texture.
    TPoint position{10, 20};
    std::string text;
    ASSERT_TRUE(graphics.DrawTextureInfo(1, position, 0x00FF00, 0.5f, text));
    EXPECT_EQ(text, "Ratio: 62.262%, Memory Size: 159/256 KB, Byte/Texel: 4");
    EXPECT_EQ(position.y, 20 + 256);
    const std::vector<std::string> drawn = {"Fill (9,19,258,258) c=65280 a=0.500",
        "Draw 256x256 (0,0,256,256)->(10,20,256,256) a=1.000 c=-1"};
    EXPECT_EQ(graphics.log, drawn);
    EXPECT_FALSE(graphics.DrawTextureInfo(3, position, 0, 1.0f, text)) << "a free slot";
    // One past the last slot, then a negative index: both are refused like the free slot.
    EXPECT_FALSE(graphics.DrawTextureInfo(4, position, 0, 1.0f, text));
    EXPECT_FALSE(graphics.DrawTextureInfo(-1, position, 0, 1.0f, text));

    // The sets belong to the caller and go back while the drawing object still exists.
    graphics.FreeTextureSet(small3);
    graphics.FreeTextureSet(big4);
    graphics.FreeTextureSet(exact4);
}

// The coverage byte every back end gives the driver for an alpha, the recording one
// too (the savegame fuzzer draws through it): any float a fade may hold gives a byte.
TEST(GraphicsInterfaceTest, EveryAlphaGivesACoverageByte)
{
    // The product with 255 is cut: 0.5 gives 127.5 and so 127. Converting a float beyond the int
    // range, or NaN, to an integer is undefined in C++, so the range has to be settled before the
    // conversion.
    struct Case {
        float alpha;
        int byte;
    } cases[] = {
        {0.0f, 0}, {1.0f, 255}, {0.5f, 127}, {0.4f, 102}, {-0.001f, 0}, {1.5f, 255},
        {-5.47608e+09f, 0}, {5.47608e+09f, 255}, {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::infinity(), 255}, {std::nanf(""), 0},
        {std::numeric_limits<float>::max(), 255}, {std::numeric_limits<float>::lowest(), 0},
    };
    RecordingGraphics graphics(640, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        EXPECT_EQ(AlphaByte(c.alpha), c.byte);
        // Set to a value no alpha gives, so a draw that records nothing fails instead of passing
        // on the byte of the call before.
        graphics.lastAlphaByte = -1;
        graphics.DrawTextureSet(nullptr, {0, 0, 1, 1}, {0, 0, 1, 1}, c.alpha, -1);
        EXPECT_EQ(graphics.lastAlphaByte, c.byte);
        graphics.lastAlphaByte = -1;
        graphics.FillRect({0, 0, 1, 1}, -1, c.alpha);
        EXPECT_EQ(graphics.lastAlphaByte, c.byte);
    }
}

// A tile of 256 x 256 picture pixels placed at (33, 65) of a 1024 x 512 texture with a
// border column on its left: the part of it a source rectangle takes lands on the
// destination, also where the rectangle reaches the ends of the int range.
TEST(GraphicsInterfaceTest, ATileLandsWhereItsPartOfTheSourceIsDrawn)
{
    // The left border occupies column 32, so the picture starts at u = 33. There is no top border,
    // so v starts at 65 itself.
    TTileRecord tile;
    tile.sourceLeft = 256;
    tile.sourceTop = 0;
    tile.sourceRight = 512;
    tile.sourceBottom = 256;
    tile.x = 32.0f;
    tile.y = 65.0f;
    tile.borderFlags = eTileBorderLeft;
    constexpr int kMax = 2147483647;
    // Rectangles are x, y, width, height, while the quad holds edges. In the second case the tile
    // starts 256 into a source 512 wide, so it lands on the right half; the source starts 128 rows
    // down, so v starts at 65 + 128 = 193. In the int range case x + width no longer fits an int:
    // 512 - 300 = 212 source columns remain, from u = 33 + 44 = 77.
    struct Case {
        const char* title;
        TRect source, destination;
        bool placed;
        TTileQuad quad;
    } cases[] = {
        {"the whole tile at twice its size", {256, 0, 256, 256}, {10, 20, 512, 512}, true,
            {10, 20, 522, 532, 33 / 1024.0f, 65 / 512.0f, 289 / 1024.0f, 321 / 512.0f}},
        {"its right half of a wider source", {0, 128, 512, 128}, {0, 0, 512, 128}, true,
            {256, 0, 512, 128, 33 / 1024.0f, 193 / 512.0f, 289 / 1024.0f, 321 / 512.0f}},
        {"a source left of it", {0, 0, 256, 256}, {0, 0, 256, 256}, false, {}},
        {"a source past the end of the int range", {300, 0, kMax, 256}, {0, 0, 640, 480}, true,
            {0, 0, 640.0f * 212 / kMax, 480, 77 / 1024.0f, 65 / 512.0f, 289 / 1024.0f, 321 / 512.0f}},
        {"a source starting at the far end", {kMax, kMax, kMax, kMax}, {0, 0, 640, 480}, false, {}},
        {"a source at the near end", {-kMax - 1, -kMax - 1, kMax, kMax}, {0, 0, 640, 480}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TTileQuad quad;
        ASSERT_EQ(PlaceTile(tile, c.source, c.destination, 1024.0f, 512.0f, quad), c.placed);
        // A tile outside the source has no quad to compare.
        if (!c.placed)
            continue;
        EXPECT_FLOAT_EQ(quad.left, c.quad.left);
        EXPECT_FLOAT_EQ(quad.top, c.quad.top);
        EXPECT_FLOAT_EQ(quad.right, c.quad.right);
        EXPECT_FLOAT_EQ(quad.bottom, c.quad.bottom);
        EXPECT_FLOAT_EQ(quad.uLeft, c.quad.uLeft);
        EXPECT_FLOAT_EQ(quad.vTop, c.quad.vTop);
        EXPECT_FLOAT_EQ(quad.uRight, c.quad.uRight);
        EXPECT_FLOAT_EQ(quad.vBottom, c.quad.vBottom);
    }
}

// With no textures the ratio would be zero divided by zero; it has to print as 0. The report keeps
// its 14 lines, so both byte-per-texel blocks appear even when empty.
TEST(GraphicsInterfaceTest, EmptyAtlasStatistics)
{
    RecordingGraphics graphics(640, 480);
    std::vector<std::string> lines;
    graphics.DumpTextureStatistics(lines);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "Total Number Of Used Textures: 0 (Unused: 0)");
    EXPECT_EQ(lines[3], "Average Fill Ratio: 0 %");
}

// A count of zero or less changes nothing. With 2 and 1 the slots add up to 3 before any picture
// is uploaded.
TEST(GraphicsInterfaceTest, PreallocationNeedsACount)
{
    RecordingGraphics graphics(640, 480);
    graphics.PreallocateTextures(0, -1);
    EXPECT_FALSE(graphics.GetAtlas().IsPreallocated());
    EXPECT_EQ(graphics.GetTextureCount(), 0);
    graphics.PreallocateTextures(2, 1);
    EXPECT_TRUE(graphics.GetAtlas().IsPreallocated());
    EXPECT_EQ(graphics.GetTextureCount(), 3);
}

// A cache just large enough to show that calls arrive. It does not own the texture sets, and its
// destructor raises the caller's flag, which must therefore outlive it. GetTotal gives the number
// of entries, not bytes, and Trim returns true to differ from the false given when no cache is
// installed.
class MapCache : public TSpriteCacheBase {
public:
    explicit MapCache(bool& destroyed) : m_Destroyed(destroyed) {}
    ~MapCache() override { m_Destroyed = true; }
    TTextureSet* Find(const std::string& key) override
    {
        auto it = sets.find(key);
        return it == sets.end() ? nullptr : it->second;
    }
    // emplace keeps the first set if the key is already there.
    void Add(const std::string& key, TTextureSet* set) override { sets.emplace(key, set); }
    bool Trim() override { return true; }
    bool Remove(const std::string& key) override { return sets.erase(key) > 0; }
    void Dump(std::vector<std::string>& lines) override { lines.push_back("dump"); }
    void SetSize(int megabytes) override { size = megabytes; }
    void Clear() override { sets.clear(); }
    int64_t GetTotal() const override { return int64_t(sets.size()); }
    std::map<std::string, TTextureSet*> sets;
    int size = 0;

private:
    bool& m_Destroyed;
};

TEST(GraphicsInterfaceTest, CacheOperationsForwardToTheInstalledCache)
{
    RecordingGraphics graphics(640, 480);
    // A set on the stack will do, since MapCache stores the pointer and never frees it.
    TTextureSet set;
    EXPECT_EQ(graphics.CacheFind("a"), nullptr) << "no cache installed yet";
    graphics.CacheAdd("a", &set);
    EXPECT_FALSE(graphics.CacheTrim());

    // The flag is declared after graphics and so dies before it; the cache has to be uninstalled
    // within the test, or its destructor would write to a dead variable.
    bool destroyed = false;
    auto cache = std::make_unique<MapCache>(destroyed);
    // Good until the cache is replaced, as the drawing object owns it from the install on.
    MapCache* raw = cache.get();
    graphics.InstallSpriteCache(std::move(cache));
    graphics.CacheAdd("a", &set);
    EXPECT_EQ(graphics.CacheFind("a"), &set);
    EXPECT_EQ(graphics.GetCacheTotal(), 1);
    EXPECT_TRUE(graphics.CacheTrim());
    graphics.SetCacheSize(64);
    EXPECT_EQ(raw->size, 64);
    std::vector<std::string> lines;
    graphics.CacheDump(lines);
    EXPECT_EQ(lines, std::vector<std::string>{"dump"});
    EXPECT_TRUE(graphics.CacheRemove("a"));
    // The removal above emptied the cache, so Clear needs a new entry to show an effect.
    graphics.CacheAdd("b", &set);
    graphics.CacheClear();
    EXPECT_EQ(graphics.GetCacheTotal(), 0);
    EXPECT_FALSE(destroyed);
    // Installing null destroys the cache at once.
    graphics.InstallSpriteCache(nullptr);
    EXPECT_TRUE(destroyed);
}

TEST(GraphicsInterfaceTest, SettingsAndBlocksTakeTheirDefaults)
{
    struct Case {
        int pictureKB, threads, preloaderKB;
        size_t wantPicture;
        int wantThreads;
        size_t wantPreloader;
    };
    // Zero and negative settings fall back to the defaults; positive ones are taken as kilobytes,
    // so 100 gives 102400 bytes.
    const Case cases[] = {
        {0, 0, 0, 40000u * 1024u, 3, 16384u * 1024u},
        {-5, -1, -1, 40000u * 1024u, 3, 16384u * 1024u},
        {100, 2, 50, 100u * 1024u, 2, 50u * 1024u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pictureKB);
        RecordingGraphics graphics(320, 200, true, c.pictureKB, c.threads, c.preloaderKB);
        EXPECT_EQ(graphics.GetPictureBuffer().GetSize(), c.wantPicture);
        EXPECT_EQ(graphics.GetScratchBlock().GetSize(), 16u * 1024u * 1024u);
        EXPECT_FALSE(graphics.GetCaptureBlock().IsReserved());
        EXPECT_EQ(graphics.GetPreloaderThreadCount(), c.wantThreads);
        EXPECT_EQ(graphics.GetPreloaderBlockBytes(), c.wantPreloader);
        // Both start as the opposite of what is expected, so the call must write both.
        bool rgb = false, bottomUp = true;
        graphics.GetPixelFormat(rgb, bottomUp);
        EXPECT_TRUE(rgb);
        EXPECT_FALSE(bottomUp);
    }
}

// The inner scope ends the object's life before the second check. A pointer left behind would
// dangle for later users of GetGraphicsInterface.
TEST(GraphicsInterfaceTest, TheProgramWidePointerIsClearedWithItsObject)
{
    {
        RecordingGraphics graphics(320, 200);
        SetGraphicsInterface(&graphics);
        EXPECT_EQ(GetGraphicsInterface(), &graphics);
    }
    EXPECT_EQ(GetGraphicsInterface(), nullptr);
}

} // namespace
