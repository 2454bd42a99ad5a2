/*
 * Decodes PCX files assembled in memory and compares the pixels with an image worked out
 * independently from the same indices and palette. Palette, Indices and Expected supply that pair,
 * and DecodeBytes runs the decoder chosen by the extension and reports success through its last
 * argument. Hand-written files cover single run-length cases, and damaged copies of good files
 * cover the refusals. The last two tests go beyond PCX: one runs GIF and PCX palettes through each
 * pixel layout, the other checks how an extension selects a format.
 */
#include <gtest/gtest.h>

#include "PictureTestUtil.h"
#include "platform/Log.h"

using fixtures::Bytes;
using fixtures::Image;
using fixtures::Rgba;

namespace {

// Red equals the index, so the 256 colours are all different and a wrong index always shows as a
// wrong colour, although green wraps (index 100 gives 300 - 256 = 44).
std::vector<Rgba> Palette()
{
    std::vector<Rgba> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back(Rgba { uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 255 });
    return palette;
}

// The left half of a row holds one value and gives runs; the right half changes from pixel to
// pixel. At width 130 the left half is 65 pixels, more than the 63 one PCX run can hold. Row 5 has
// index 200, which cannot be stored as a plain byte because its two top bits mark a run.
std::vector<uint8_t> Indices(int width, int height)
{
    std::vector<uint8_t> indices(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices[size_t(y) * width + x] = uint8_t(x < width / 2 ? y * 40 : x * 17 + y);
    return indices;
}

// Needs exactly width * height indices, since each one is written to the pixel at the same
// position.
Image Expected(int width, int height, const std::vector<uint8_t>& indices)
{
    Image image { width, height, std::vector<Rgba>(size_t(width) * height) };
    for (size_t i = 0; i < indices.size(); ++i)
        image.pixels[i] = Palette()[indices[i]];
    return image;
}

} // namespace

TEST(PcxDecode, PaletteAnd24BitFiles)
{
    // 4100: lines longer than the decoder keeps on its stack.
    for (int width : { 1, 7, 64, 130, 4100 }) {
        const int height = 9;
        std::vector<uint8_t> indices = Indices(width, height);
        bool ok = false;
        auto picture = DecodeBytes(fixtures::MakePcxPalette(width, height, indices, Palette()),
            "pcx", eTransparencyUndefined, 0, &ok);
        ASSERT_TRUE(ok) << width;
        // Without a transparency mode both kinds of file give 3 bytes a pixel.
        EXPECT_EQ(picture->GetBytesPerPixel(), 3);
        EXPECT_TRUE(PixelsMatch(*picture, Expected(width, height, indices))) << width;

        Image image = fixtures::Pattern(width, height);
        picture = DecodeBytes(fixtures::MakePcx24(image), "PCX", eTransparencyUndefined, 0, &ok);
        ASSERT_TRUE(ok) << width;
        EXPECT_TRUE(PixelsMatch(*picture, image)) << width;
    }
}

TEST(PcxDecode, RunCrossingTheLineEndIsCut)
{
    // 2 x 2, lines of 2: a run of 3 in row 0 loses its third pixel; row 1 is literal.
    Bytes file = fixtures::PcxHeader(2, 2, 1, 2);
    // 0xC3 means a run of 3 and 5 is its value. If the surplus pixel were carried over, row 1
    // would read 5, 6 instead of 6, 7.
    file.insert(file.end(), { 0xC3, 5, 6, 7 });
    // The byte 12 announces the palette, 256 colours of 3 bytes, which ends the file.
    file.push_back(12);
    std::vector<Rgba> palette = Palette();
    for (int i = 0; i < 256; ++i)
        file.insert(file.end(), { palette[i].r, palette[i].g, palette[i].b });
    bool ok = false;
    auto picture = DecodeBytes(file, "pcx", eTransparencyUndefined, 0, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(PixelsMatch(*picture, Image { 2, 2, { palette[5], palette[5], palette[6], palette[7] } }));
}

TEST(PcxDecode, ColourKeyBlackensKeyedRunsOnly)
{
    // Key = palette 5. Row 0: run of two 5s; row 1: literal 5 then literal 6.
    Bytes file = fixtures::PcxHeader(2, 2, 1, 2);
    // 0xC2 5 is the run for row 0; 5 and 6 are below 0xC0 and so stand for themselves in row 1.
    file.insert(file.end(), { 0xC2, 5, 5, 6 });
    file.push_back(12);
    std::vector<Rgba> palette = Palette();
    for (int i = 0; i < 256; ++i)
        file.insert(file.end(), { palette[i].r, palette[i].g, palette[i].b });
    // The key has red in the low byte. Palette entry 5 is (5, 15, 250).
    const int key = palette[5].r | (palette[5].g << 8) | (palette[5].b << 16);
    bool ok = false;
    auto picture = DecodeBytes(file, "pcx", eTransparencyColorKey, key, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(picture->GetBytesPerPixel(), 4);
    EXPECT_EQ(PixelAt(*picture, 0, 0), (Rgba { 0, 0, 0, 0 }));
    EXPECT_EQ(PixelAt(*picture, 1, 0), (Rgba { 0, 0, 0, 0 }));
    // A keyed pixel stored as a literal keeps its colour and only loses its alpha, whereas the
    // keyed run above is zeroed completely.
    Rgba literal = palette[5];
    literal.a = 0;
    EXPECT_EQ(PixelAt(*picture, 0, 1), literal);
    EXPECT_EQ(PixelAt(*picture, 1, 1), palette[6]);

    Image image = fixtures::Pattern(4, 3);
    // The key is taken from the picture itself, so at least pixel (1, 1) must match it.
    const Rgba k = image.At(1, 1);
    picture = DecodeBytes(fixtures::MakePcx24(image), "pcx", eTransparencyColorKey,
        k.r | (k.g << 8) | (k.b << 16), &ok);
    ASSERT_TRUE(ok);
    Rgba keyed = k;
    keyed.a = 0;
    EXPECT_EQ(PixelAt(*picture, 1, 1), keyed); // 24-bit keeps the colour
}

TEST(PcxDecode, MalformedFilesFailCleanly)
{
    std::vector<uint8_t> indices = Indices(16, 16);
    const Bytes palette = fixtures::MakePcxPalette(16, 16, indices, Palette());
    const Bytes rgb = fixtures::MakePcx24(fixtures::Pattern(16, 16));
    TLogCapture log;
    std::vector<std::pair<std::string, Bytes>> bad;
    // A PCX header has 128 bytes; 100 end inside it.
    bad.push_back({ "short header", Bytes(palette.begin(), palette.begin() + 100) });
    Bytes marker = palette;
    // The marker stands 769 bytes before the end: itself plus 768 bytes of palette.
    marker[marker.size() - 769] = 11;
    bad.push_back({ "palette marker not 12", marker });
    Bytes zeroLine = rgb;
    // Bytes 66 and 67 hold the bytes per line, low byte first.
    zeroLine[66] = zeroLine[67] = 0;
    bad.push_back({ "line length 0", zeroLine });
    Bytes shortLine = rgb;
    shortLine[66] = 15;
    bad.push_back({ "line shorter than the width", shortLine });
    bad.push_back({ "24-bit data cut short", Bytes(rgb.begin(), rgb.end() - 10) });
    // 4097 rows claimed: the data runs on into the palette and ends there.
    Bytes tall = palette;
    // Bytes 10 and 11 are the last row number, low byte first: 16 * 256 = 4096, hence 4097 rows
    // counted from 0.
    tall[10] = 0;
    tall[11] = 16;
    bad.push_back({ "palette data cut short", tall });
    Bytes negative = rgb;
    // The last column is 15, so the width comes out as 15 - 20 + 1 = -4.
    negative[4] = 20; // Xmin above Xmax
    bad.push_back({ "negative width", negative });
    // Keeps the bare header and adds the start of a run of 5, so the file ends where the run's
    // value is due.
    Bytes cutRun(rgb.begin(), rgb.begin() + 128);
    cutRun.push_back(0xC5);
    bad.push_back({ "run without its value", cutRun });
    for (auto& [name, bytes] : bad) {
        // Starts as true, so that the false checked below has to come from the decoder.
        bool ok = true;
        auto picture = DecodeBytes(bytes, "pcx", eTransparencyUndefined, 0, &ok);
        EXPECT_FALSE(ok) << name;
        // A failed decode must not leave a half-filled picture, even when some rows were already
        // read.
        EXPECT_FALSE(picture->HasPixels()) << name;
    }
    EXPECT_TRUE(log.Contains("ends before its last row"));
    EXPECT_TRUE(log.Contains("invalid line length"));
}

TEST(PaletteDecode, EveryLayoutAndPixelSize)
{
    // An odd width: a 3-byte row's last pixel is written on its own.
    const int width = 13, height = 5;
    const std::vector<uint8_t> indices = Indices(width, height);
    fixtures::GifSpec spec;
    spec.globalPalette = Palette();
    const struct {
        const char* extension;
        Bytes file;
    } files[] = { { "gif", fixtures::MakeGif(width, height, indices, spec) },
        { "pcx", fixtures::MakePcxPalette(width, height, indices, Palette()) } };
    // No palette colour is this key: 4 bytes a pixel, all opaque.
    const int unusedKey = 0x000100;
    for (const auto& f : files)
        for (bool rgbOrder : { true, false })
            for (bool bottomUp : { false, true })
                for (bool keyed : { false, true }) {
                    // The decoder picks up the format when it creates the picture, so it has to be
                    // set before each decode.
                    SetPicturePixelFormat(rgbOrder, bottomUp);
                    bool ok = false;
                    auto picture = DecodeBytes(f.file, f.extension,
                        keyed ? eTransparencyColorKey : eTransparencyUndefined, unusedKey, &ok);
                    // Restored before the ASSERT below, which leaves the test on failure and would
                    // otherwise pass a changed format on to later tests.
                    SetPicturePixelFormat(true, false);
                    const std::string name = std::string(f.extension) + (rgbOrder ? " RGB" : " BGR")
                        + (bottomUp ? " bottom-up" : "") + (keyed ? " keyed" : "");
                    ASSERT_TRUE(ok) << name;
                    EXPECT_EQ(picture->GetBytesPerPixel(), keyed ? 4 : 3) << name;
                    EXPECT_EQ(picture->IsRgbOrder(), rgbOrder) << name;
                    EXPECT_TRUE(PixelsMatch(*picture, Expected(width, height, indices))) << name;
                }
}

TEST(PictureFormat, ExtensionsChooseTheDecoder)
{
    struct {
        const char* extension;
        // Case does not matter, and "pngx" is accepted because its first three letters match.
        // "jpeg" fails since it starts with "jpe", and "pn" is too short.
        int kind;
    } cases[] = { { "png", ePictureFormatPNG }, { "Png", ePictureFormatPNG },
        { "JPG", ePictureFormatJPEG }, { "gif", ePictureFormatGIF }, { "pcx", ePictureFormatPCX },
        { "pngx", ePictureFormatPNG }, { "jpeg", -1 }, { "bmp", -1 }, { "", -1 }, { "pn", -1 } };
    for (auto c : cases) {
        auto format = TPictureFormat::Create(c.extension);
        // An unknown extension gives a null format, recorded here as -1.
        EXPECT_EQ(format ? format->GetKind() : -1, c.kind) << c.extension;
    }
}
