#include "PictureIOTestUtil.h"

#include <atomic>

#include "data/ComposedFile.h"
#include "data/ComposedFileManager.h"
#include "graphics/TextureSet.h"
#include "platform/Log.h"
#include "support/NotRegularFile.h"

using fixtures::Image;
using fixtures::Rgba;

using PictureIO = PictureIOFixture;

namespace {

// Every open of a picture file is a decode.
std::atomic<int> g_Opens { 0 };

bool CountingOpener(TFile& file, const TFileName& name)
{
    ++g_Opens;
    file.SetFileName(name);
    return file.OpenRead(name);
}

} // namespace

TEST_F(PictureIO, LoadsUploadsAndSharesThroughTheCache)
{
    std::string path = WritePng("door.png", fixtures::Pattern(30, 20));
    TPictureIO first(Sprite(path), false);
    ASSERT_TRUE(first.EnsureTexture(false));
    TTextureSet* set = first.GetTextureSet();
    EXPECT_EQ(first.GetWidth(), 30);
    EXPECT_EQ(first.GetHeight(), 20);
    EXPECT_FALSE(first.HasPixels()); // normal loads free the pixels
    EXPECT_EQ(first.GetTransparency(), eTransparencyNone);
    EXPECT_EQ(first.GetTextureMemorySize(), 30 * 20 * 3);
    EXPECT_EQ(set->refCount, 2); // the picture and the cache
    EXPECT_EQ(Cache().Find(first.GetCacheKey()), set);
    EXPECT_EQ(first.GetCacheKey(), path + "_0_0_0_0");

    TPictureIO second(Sprite(path, eTransparencyNone), false);
    ASSERT_TRUE(second.EnsureTexture(false));
    EXPECT_EQ(second.GetTextureSet(), set);
    EXPECT_EQ(set->refCount, 3);
    EXPECT_EQ(second.GetWidth(), 30);

    // Only the mirror flag differs: a set of its own.
    TSprite mirroredSprite = Sprite(path, eTransparencyNone);
    mirroredSprite.SetMirrored(true);
    TPictureIO mirrored(mirroredSprite, false);
    ASSERT_TRUE(mirrored.EnsureTexture(false));
    EXPECT_NE(mirrored.GetTextureSet(), set);

    second.Unload();
    EXPECT_EQ(set->refCount, 2);
    EXPECT_EQ(second.GetWidth(), 0);
}

TEST_F(PictureIO, MirroredPicturesUploadReversedRows)
{
    Image image = fixtures::Pattern(4, 2);
    TSprite sprite = Sprite(WritePng("m.png", image));
    sprite.SetMirrored(true);
    TPictureIO picture(sprite, false);
    ASSERT_TRUE(picture.EnsureTexture(false));
    const auto& pixels = graphics->lastUpload;
    ASSERT_EQ(pixels.size(), 4u * 2 * 3);
    EXPECT_EQ(pixels[0], image.At(3, 0).r);
    EXPECT_EQ(pixels[9], image.At(0, 0).r);
}

TEST_F(PictureIO, AFailedLoadIsNotRetriedUntilTheSpriteChanges)
{
    TLogCapture log;
    TSprite missing = Sprite(m_Folder + "/missing.png");
    TPictureIO picture(missing, false);
    picture.Draw(1.0f, -1);
    picture.Draw(1.0f, -1);
    EXPECT_TRUE(picture.HasLoadFailed());
    EXPECT_EQ(log.Count(eLogWarning), 1);
    EXPECT_TRUE(log.Contains("Could not open image " + m_Folder + "/missing.png"));

    picture.AssignSprite(missing); // the same sprite: still failed
    EXPECT_FALSE(picture.EnsureTexture(false));
    EXPECT_EQ(log.Count(eLogWarning), 1);

    WritePng("missing.png", fixtures::Pattern(5, 5));
    picture.Unload();
    EXPECT_TRUE(picture.EnsureTexture(false));
}

TEST_F(PictureIO, ExtensionsAndAlphaResolution)
{
    Image image = fixtures::Pattern(6, 6);
    TLogCapture log;
    TPictureIO upper(Sprite(WritePng("upper.Png", image)), false);
    EXPECT_TRUE(upper.EnsureTexture(false));
    TPictureIO jpeg(Sprite(WriteFile("photo.jpeg", fixtures::MakeJpeg(image, {}))), false);
    EXPECT_FALSE(jpeg.EnsureTexture(false));
    EXPECT_TRUE(log.Contains("no supported picture format"));

    // A PNG without alpha whose sprite asks for alpha is shown opaque.
    TPictureIO opaque(Sprite(WritePng("opaque.png", image), eTransparencyAlpha), false);
    ASSERT_TRUE(opaque.EnsureTexture(false));
    EXPECT_EQ(opaque.GetTransparency(), eTransparencyNone);
    EXPECT_EQ(opaque.GetTextureMemorySize(), 6 * 6 * 3);
    TPictureIO alpha(Sprite(WritePng("alpha.png", image, true)), false);
    ASSERT_TRUE(alpha.EnsureTexture(false));
    EXPECT_EQ(alpha.GetTransparency(), eTransparencyAlpha);
    EXPECT_TRUE(alpha.HasAlpha());
    EXPECT_EQ(alpha.GetTextureMemorySize(), 6 * 6 * 4);
}

TEST_F(PictureIO, KeptPixelsAreHeldToThePictureBufferSize)
{
    // Kept pixels lie on the heap, but no larger than the drawing object's picture
    // buffer (8192 KB here) would take them.
    TLogCapture log;
    struct {
        int width;
        bool fits;
    } cases[] = { { 2000, true }, { 3000, false } };
    for (auto& c : cases) {
        Image image { c.width, 1000, std::vector<Rgba>(size_t(c.width) * 1000, Rgba { 1, 2, 3 }) };
        std::string path = WritePng("wide" + std::to_string(c.width) + ".png", image);
        TPictureIO picture(Sprite(path), false);
        EXPECT_EQ(picture.EnsureTexture(true), c.fits) << c.width;
        EXPECT_EQ(picture.HasPixels(), c.fits) << c.width;
    }
    EXPECT_TRUE(log.Contains("Could not reserve memory (8789 KB)"));
    EXPECT_TRUE(log.Contains("Largest available memory block is 8192 KB."));
}

TEST_F(PictureIO, KeptPixelsSurviveTheNextLoad)
{
    // Kept pixels (an upload that keeps them, a light map decoded on the main thread)
    // must not lie in the shared picture buffer that the next load overwrites.
    Image first = fixtures::Pattern(16, 16);
    Image other { 16, 16, std::vector<Rgba>(256, Rgba { 1, 2, 3 }) };
    std::string firstPath = WritePng("first.png", first);
    TPictureIO kept(Sprite(firstPath), false);
    ASSERT_TRUE(kept.EnsureTexture(true));
    TPictureIO lightMap;
    ASSERT_TRUE(lightMap.Load(TFileName(firstPath), ePictureLoadDecodeOnly));
    EXPECT_FALSE(kept.IsInBlock());
    EXPECT_FALSE(lightMap.IsInBlock());

    TPictureIO next(Sprite(WritePng("next.png", other)), false);
    ASSERT_TRUE(next.EnsureTexture(false));
    EXPECT_TRUE(PixelsMatch(kept, first));
    EXPECT_TRUE(PixelsMatch(lightMap, first));
    EXPECT_EQ(lightMap.GetPixelColour(3, 2), first.At(3, 2).r | (first.At(3, 2).g << 8) | (first.At(3, 2).b << 16));
}

TEST_F(PictureIO, CacheHitsCarryTheOpacityMaskWhateverTheLoadOrder)
{
    Image image { 8, 8, std::vector<Rgba>(64, Rgba { 10, 10, 10 }) };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.At(x, y) = Rgba { 255, 0, 255 };
    std::string path = WritePng("keyed.png", image);
    const uint32_t key = 0xff00ff;
    // The picture that does not ask for a mask uploads first.
    TPictureIO plain(Sprite(path, eTransparencyColorKey, key), false);
    ASSERT_TRUE(plain.EnsureTexture(false));
    TPictureIO hitTested(Sprite(path, eTransparencyColorKey, key), true);
    ASSERT_TRUE(hitTested.EnsureTexture(false));
    ASSERT_EQ(hitTested.GetTextureSet(), plain.GetTextureSet());
    EXPECT_TRUE(hitTested.IsTransparentAt({ 1, 1 }));
    EXPECT_TRUE(hitTested.IsTransparentAt({ 3, 3 }));
    EXPECT_FALSE(hitTested.IsTransparentAt({ 4, 1 }));
    EXPECT_FALSE(hitTested.IsTransparentAt({ 5, 6 }));
    EXPECT_FALSE(hitTested.IsTransparentAt({ 8, 0 }));
    EXPECT_FALSE(hitTested.IsTransparentAt({ -1, 0 }));
    EXPECT_FALSE(hitTested.IsTransparentAt({ 0, 800 }));

    TPictureIO opaque(Sprite(WritePng("opaque.png", image), eTransparencyNone), true);
    ASSERT_TRUE(opaque.EnsureTexture(false));
    EXPECT_FALSE(opaque.IsTransparentAt({ 1, 1 }));
}

TEST_F(PictureIO, AnUndefinedModeFindsTheSetOfTheModeItResolvesTo)
{
    // The file decides between alpha and none; a set cached under the mode it would
    // resolve to spares the decode, whether it was loaded as undefined or named.
    // A set made with mode none from a file with alpha does not show as alpha.
    struct {
        const char* name;
        TTransparencyMode firstMode;
        bool fileAlpha;
        bool shared;
        TTransparencyMode resolved;
    } cases[] = {
        { "undefined, opaque file", eTransparencyUndefined, false, true, eTransparencyNone },
        { "undefined, alpha file", eTransparencyUndefined, true, true, eTransparencyAlpha },
        { "alpha, alpha file", eTransparencyAlpha, true, true, eTransparencyAlpha },
        { "none, opaque file", eTransparencyNone, false, true, eTransparencyNone },
        { "alpha, opaque file", eTransparencyAlpha, false, true, eTransparencyNone },
        { "none, alpha file", eTransparencyNone, true, false, eTransparencyAlpha },
    };
    SetPictureFileOpener(CountingOpener);
    int index = 0;
    for (auto& c : cases) {
        std::string path = WritePng("p" + std::to_string(index++) + ".png",
            fixtures::Pattern(12, 7), c.fileAlpha);
        TPictureIO first(Sprite(path, c.firstMode), false);
        ASSERT_TRUE(first.EnsureTexture(false)) << c.name;
        g_Opens = 0;
        for (bool queued : { false, true }) {
            TPictureIO again(Sprite(path), false);
            if (queued)
                Queue().AddPictures({ &again });
            ASSERT_TRUE(again.EnsureTexture(false)) << c.name;
            EXPECT_EQ(again.GetTextureSet() == first.GetTextureSet(), c.shared) << c.name;
            EXPECT_EQ(again.GetTransparency(), c.resolved) << c.name;
            EXPECT_EQ(again.HasAlpha(), c.fileAlpha) << c.name;
            EXPECT_EQ(again.GetWidth(), 12) << c.name;
            EXPECT_EQ(again.GetHeight(), 7) << c.name;
        }
        // Unshared, the first load decodes and caches under the resolved mode.
        EXPECT_EQ(g_Opens, c.shared ? 0 : 1) << c.name;
    }
}

// The rectangle is in the control's content coordinates, clipped to the visible part
// of the content (scroll, view size) and drawn at its place in the window (offset).
TEST_F(PictureIO, DrawRectanglesFollowTheScrollTheirParallaxAndScale)
{
    TSprite sprite = Sprite(WritePng("p.png", fixtures::Pattern(100, 50)));
    TPictureIO picture(sprite, false);
    ASSERT_TRUE(picture.EnsureTexture(false));
    const TPoint at(200, 100);
    struct {
        const char* name;
        TPaintView view;
        TPoint position;
        int factorX, factorY, scale;
        TRect screen, source, destination;
    } cases[] = {
        { "still", { { 0, 0 }, { 0, 0 }, 640, 480 }, at, 0, 0, 100, { 200, 100, 100, 50 },
            { 0, 0, 100, 50 }, { 200, 100, 100, 50 } },
        { "factor 0 scrolls with the scene", { { 150, 70 }, { 0, 0 }, 640, 480 }, at, 0, 0, 100,
            { 200, 100, 100, 50 }, { 0, 0, 100, 50 }, { 50, 30, 100, 50 } },
        { "-50 follows half the scroll", { { 100, 40 }, { 0, 0 }, 640, 480 }, at, -50, -50, 100,
            { 250, 120, 100, 50 }, { 0, 0, 100, 50 }, { 150, 80, 100, 50 } },
        { "-100 stays at its place in the window", { { 150, 70 }, { 0, 0 }, 640, 480 }, at, -100, -100, 100,
            { 350, 170, 100, 50 }, { 0, 0, 100, 50 }, { 200, 100, 100, 50 } },
        { "clipped on the left", { { 250, 0 }, { 0, 0 }, 640, 480 }, at, 0, 0, 100,
            { 200, 100, 100, 50 }, { 50, 0, 50, 50 }, { 0, 100, 50, 50 } },
        { "control offset and view", { { 0, 0 }, { 10, 20 }, 250, 140 }, at, 0, 0, 100,
            { 200, 100, 100, 50 }, { 0, 0, 50, 40 }, { 210, 120, 50, 40 } },
        { "offset, view and scroll", { { 30, 10 }, { 10, 20 }, 250, 140 }, at, 0, 0, 100,
            { 200, 100, 100, 50 }, { 0, 0, 80, 50 }, { 180, 110, 80, 50 } },
        { "scaled to 200%", { { 0, 0 }, { 0, 0 }, 300, 480 }, at, 0, 0, 200,
            { 200, 100, 200, 100 }, { 0, 0, 50, 50 }, { 200, 100, 100, 100 } },
        { "outside", { { 0, 0 }, { 0, 0 }, 100, 100 }, at, 0, 0, 100, { 200, 100, 100, 50 },
            { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        // A crafted savegame: no overflow, the rectangle ends at the range's edge.
        { "beyond the largest position", { { 10, 0 }, { 0, 0 }, 640, 480 }, { INT32_MAX - 2, 100 }, -100, 0, 100,
            { INT32_MAX, 100, 100, 50 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { "beyond the smallest position", { { 10, 0 }, { 0, 0 }, 640, 480 }, { INT32_MIN + 2, 100 }, 100, 0, 100,
            { INT32_MIN, 100, 100, 50 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { "a huge factor", { { INT32_MAX, 0 }, { 0, 0 }, 640, 480 }, at, INT32_MIN, 0, 100,
            { INT32_MAX, 100, 100, 50 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { "the largest view", { { INT32_MAX - 50, 0 }, { INT32_MAX, 0 }, INT32_MAX, 480 },
            { INT32_MAX - 100, 100 }, 0, 0, 100, { INT32_MAX - 100, 100, 100, 50 }, { 50, 0, 50, 50 },
            { INT32_MAX, 100, 50, 50 } },
    };
    for (auto& c : cases) {
        TestPaintView() = c.view;
        picture.SetScrollFactor(c.factorX, c.factorY);
        picture.SetPosition(c.position, int16_t(c.scale));
        TRect source, destination;
        picture.ComputeDrawRects(source, destination);
        EXPECT_EQ(picture.GetScreenRect(), c.screen) << c.name;
        EXPECT_EQ(source, c.source) << c.name;
        EXPECT_EQ(destination, c.destination) << c.name;
    }
}

TEST_F(PictureIO, DrawOperationsDrawTheirParts)
{
    TSprite sprite = Sprite(WritePng("glyphs.png", fixtures::Pattern(64, 16)));
    sprite.SetPosition(TPoint(10, 20), 100);
    TPictureIO picture(sprite, false);
    graphics->log.clear();
    picture.Draw(0.5f, -1);
    picture.DrawPart(TRect(16, 0, 8, 16), 1.0f, 0x0000ff);
    picture.DrawStretched(TRect(0, 0, 640, 480), 1.0f, -1);
    std::vector<std::string> draws;
    for (auto& line : graphics->log)
        if (line.rfind("Draw", 0) == 0)
            draws.push_back(line);
    std::vector<std::string> expected = {
        "Draw 64x16 (0,0,64,16)->(10,20,64,16) a=0.500 c=-1",
        "Draw 64x16 (16,0,8,16)->(10,20,8,16) a=1.000 c=255",
        "Draw 64x16 (0,0,64,16)->(0,0,640,480) a=1.000 c=-1",
    };
    EXPECT_EQ(draws, expected);
    EXPECT_EQ(picture.GetWidth(), 64); // DrawPart puts the size back

    SetPaintViewProvider(nullptr); // no control is painting: nothing is drawn
    graphics->log.clear();
    picture.Draw(1.0f, -1);
    EXPECT_TRUE(graphics->log.empty());
}

TEST_F(PictureIO, RenderTextureAndSaving)
{
    TPictureIO target;
    EXPECT_EQ(target.CreateRenderTexture(64, 32, true), -1); // the recording back end has no GL names
    EXPECT_EQ(target.GetWidth(), 64);
    ASSERT_NE(target.GetTextureSet(), nullptr);
    EXPECT_EQ(graphics->log.back(), "Upload 64x32x4 stride 256 exact 1");
    target.ReleaseTexture();

    Image image = fixtures::Pattern(12, 9);
    TPictureIO picture(Sprite(WritePng("src.png", image)), false);
    ASSERT_TRUE(picture.EnsureTexture(true));
    std::string out = m_Folder + "/saved.png";
    ASSERT_TRUE(picture.SaveAsPNG(TFileName(out)));
    TPictureIO back(Sprite(out), false);
    ASSERT_TRUE(back.Load(TFileName(out), ePictureLoadDecodeOnly));
    EXPECT_TRUE(PixelsMatch(back, image));
}

TEST_F(PictureIO, UploadFailureMarksThePictureFailed)
{
    graphics->failUploads = true;
    TPictureIO picture(Sprite(WritePng("x.png", fixtures::Pattern(8, 8))), false);
    EXPECT_FALSE(picture.EnsureTexture(false));
    EXPECT_TRUE(picture.HasLoadFailed());
    EXPECT_EQ(Cache().GetCount(), 0u);
}

TEST_F(PictureIO, PicturesComeFromContainerEntries)
{
    // Entries as a game ships them: a PNG with its size enciphered, a compressed and
    // enciphered PNG, a plain GIF.
    Image image = fixtures::Pattern(21, 13);
    std::string sizeKeyed = WritePng("door.png", image);
    std::string packed = WritePng("wall.png", image, true);
    fixtures::GifSpec spec;
    spec.minCodeSize = 2;
    spec.globalPalette = { Rgba { 1, 2, 3 }, Rgba { 4, 5, 6 }, Rgba { 7, 8, 9 }, Rgba {} };
    std::string gif = WriteFile("sign.gif", fixtures::MakeGif(3, 1, { 0, 1, 2 }, spec));
    TComposedFile writer;
    writer.Create(-1, eComposedSavegame, true);
    TFileName sizeKeyedName, packedName, gifName;
    ASSERT_TRUE(writer.AddFile(TFileName(sizeKeyed), &sizeKeyedName, eEntryPngSizeEnciphered, false));
    ASSERT_TRUE(writer.AddFile(TFileName(packed), &packedName, eEntryCompressed | eEntryEnciphered, false));
    ASSERT_TRUE(writer.AddFile(TFileName(gif), &gifName, 0, false));
    std::string container = m_Folder + "/pictures.dat";
    ASSERT_TRUE(writer.Write(TFileName(container), "secret"));
    std::filesystem::remove(sizeKeyed);
    std::filesystem::remove(packed);
    std::filesystem::remove(gif);
    ASSERT_TRUE(TComposedFileManager::OpenGFile(TFileName(container), "secret"));

    TPictureIO door, wall, sign;
    ASSERT_TRUE(door.Load(sizeKeyedName, ePictureLoadDecodeOnly));
    EXPECT_TRUE(PixelsMatch(door, image));
    ASSERT_TRUE(wall.Load(packedName, ePictureLoadDecodeOnly));
    Image withAlpha = image;
    for (Rgba& p : withAlpha.pixels)
        if (p.a == 0)
            p.r = p.g = p.b = 0;
    EXPECT_TRUE(PixelsMatch(wall, withAlpha));
    ASSERT_TRUE(sign.Load(gifName, ePictureLoadDecodeOnly));
    EXPECT_EQ(PixelAt(sign, 2, 0), (Rgba { 7, 8, 9, 255 }));
    // The uploaded form is keyed by the virtual name.
    TPictureIO shown(Sprite(sizeKeyedName.GetFullPath()), false);
    ASSERT_TRUE(shown.EnsureTexture(false));
    EXPECT_EQ(shown.GetWidth(), 21);
    TComposedFileManager::Reset();
}

// A picture a game names that is a FIFO, a folder or a file the player may not read
// fails at once, says why, and is not tried again.
class PictureIONamed : public PictureIOFixture, public ::testing::WithParamInterface<TNotRegularKind> {};

TEST_P(PictureIONamed, ThatIsNoRegularFileFailsWithTheReason)
{
    const std::string path = m_Folder + "/door.png";
    TNotRegularFile named(GetParam(), path);
    if (!named.SkipReason().empty())
        GTEST_SKIP() << named.SkipReason();
    TLogCapture log;
    TPictureIO picture(Sprite(path), false);
    EXPECT_FALSE(picture.EnsureTexture(false));
    EXPECT_TRUE(picture.HasLoadFailed());
    picture.Draw(1.0f, -1);
    EXPECT_EQ(log.Count(eLogWarning), 1);
    EXPECT_TRUE(log.Contains("Could not open image " + path + ". " + NotRegularReason(GetParam())));
    EXPECT_EQ(Cache().GetCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PictureIONamed, QZ_NOT_REGULAR_KINDS);

// What a character's scale table needs of a scene that is not shown: the background's
// size without its pixels, from the file's header, from a container entry whose size
// is enciphered, or from the picture already in the cache without opening the file.
TEST_F(PictureIO, ReadSizeGivesThePictureSizeWithoutLoadingIt)
{
    const Image image = fixtures::Pattern(21, 13);
    const std::string plain = WritePng("harbour.png", image);
    const std::string sizeKeyed = WritePng("lighthouse.png", image);
    TComposedFile writer;
    writer.Create(-1, eComposedSavegame, true);
    TFileName sizeKeyedName;
    ASSERT_TRUE(writer.AddFile(TFileName(sizeKeyed), &sizeKeyedName, eEntryPngSizeEnciphered, false));
    const std::string container = m_Folder + "/pictures.dat";
    ASSERT_TRUE(writer.Write(TFileName(container), "secret"));
    std::filesystem::remove(sizeKeyed);
    ASSERT_TRUE(TComposedFileManager::OpenGFile(TFileName(container), "secret"));

    TLogCapture log;
    for (const std::string& path : {plain, sizeKeyedName.GetFullPath()}) {
        SCOPED_TRACE(path);
        TSprite sprite = Sprite(path);
        sprite.SetPosition(TPoint(0, 0), 150);
        TPictureIO picture(sprite, false);
        ASSERT_TRUE(picture.ReadSize());
        EXPECT_EQ(picture.GetWidth(), 21);
        EXPECT_EQ(picture.GetHeight(), 13);
        EXPECT_EQ(picture.GetScaledHeight(), 20);
        EXPECT_FALSE(picture.HasPixels());
        EXPECT_EQ(picture.GetTextureSet(), nullptr);
    }
    EXPECT_EQ(log.Count(eLogWarning), 0);

    // Shown once, the picture's size comes from the cache: its file is not read again.
    TPictureIO shown(Sprite(plain), false);
    ASSERT_TRUE(shown.EnsureTexture(false));
    SetPictureFileOpener(CountingOpener);
    g_Opens = 0;
    TPictureIO cached(Sprite(plain), false);
    EXPECT_TRUE(cached.ReadSize());
    EXPECT_EQ(cached.GetHeight(), 13);
    EXPECT_EQ(g_Opens, 0);
    SetPictureFileOpener(nullptr);

    // A missing or broken file says why; a sprite without a file has no size, silently.
    TPictureIO missing(Sprite(m_Folder + "/missing.png"), false);
    EXPECT_FALSE(missing.ReadSize());
    EXPECT_EQ(missing.GetHeight(), 0);
    EXPECT_TRUE(log.Contains("Could not open image " + m_Folder + "/missing.png"));
    TPictureIO broken(Sprite(WriteFile("broken.png", fixtures::Bytes(40, 7))), false);
    EXPECT_FALSE(broken.ReadSize());
    EXPECT_EQ(broken.GetHeight(), 0);
    EXPECT_EQ(log.Count(eLogWarning), 3); // the missing file, the broken header and its read
    TPictureIO none(TSprite(), false);
    EXPECT_FALSE(none.ReadSize());
    EXPECT_EQ(log.Count(eLogWarning), 3);
    TComposedFileManager::Reset();
}
