/*
 * Checks PNG decoding and encoding on small pictures built in memory. For decoding, MakeCase
 * derives both a file and its expected pixels from the same pattern for one colour type and bit
 * depth, and the parameterised test compares them; separate tests cover the transparency modes,
 * enciphered header sizes and damaged files. For encoding, the bytes from TPicturePNG are
 * inspected directly at fixed header offsets and in the text chunks, then decoded again and
 * compared with the source. The round trips therefore rely on the decoder that the first half
 * checks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PictureTestUtil.h"
#include "graphics/PicturePNG.h"
#include "platform/Log.h"

using fixtures::Bytes;
using fixtures::Image;
using fixtures::Rgba;

namespace {

// Neither side is a multiple of 8. At 1, 2 and 4 bits a row takes 13, 26 and 52 bits and ends
// inside a byte, and interlacing has to cope with incomplete 8 x 8 tiles.
constexpr int kWidth = 13, kHeight = 11;

struct PngCase {
    // Becomes the suffix of the test name, so GoogleTest needs it to be unique and made of
    // letters, digits or underscores.
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced;
    bool transparency; // palette with tRNS
};

// The 8-bit value of channel c of a pixel, before it is stored at the file's depth.
uint8_t Channel(int x, int y, int c)
{
    const Rgba p = fixtures::Pattern(kWidth, kHeight).At(x, y);
    return c == 0 ? p.r : c == 1 ? p.g : c == 2 ? p.b : p.a;
}

// Turns an 8-bit value into the sample written to the file. At 16 bits the low byte gets a filler
// that depends on x, so the decoder must drop it rather than round: 100 at x = 12 is stored as
// 25756, which has to come back as 100, not 101.
int Stored(uint8_t value, int depth, int x)
{
    if (depth == 16)
        return value * 256 + ((x * 13) & 255);
    return value >> (8 - depth);
}

// The value a decoder should return after the loss of low bits in Stored. The remaining bits are
// stretched to the full range: at depth 2, 180 becomes 2, and 2 * 255 / 3 gives 170. At 16 bits
// the high byte is the original value, so nothing changes.
uint8_t Expanded(uint8_t value, int depth)
{
    if (depth >= 8)
        return value;
    int v = value >> (8 - depth);
    return uint8_t(v * 255 / ((1 << depth) - 1));
}

// Green is 255 - i, so no two entries share a colour even where red wraps past 255.
Rgba PaletteColour(int i)
{
    return Rgba { uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3), 255 };
}

// The remainder keeps the index inside a palette of 2^depth entries. At depth 8 it has no effect,
// as the largest index is 12 + 10 * 3 = 42.
int PaletteIndex(int x, int y, int depth)
{
    return (x + y * 3) % (1 << depth);
}

struct Fixture {
    Bytes file;
    Image expected;
    bool alpha;
};

// Builds the expected image first and then the file, both from Channel or PaletteIndex. The two
// paths meet only in those sources, so a decoder error shows up as a difference between them.
Fixture MakeCase(const PngCase& c)
{
    fixtures::PngSpec spec;
    spec.colourType = c.colourType;
    spec.bitDepth = c.bitDepth;
    spec.interlaced = c.interlaced;
    if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < (1 << c.bitDepth); ++i)
            spec.palette.push_back(PaletteColour(i));
        // Entries 0 and 2 become fully transparent and entry 1 half transparent, and the pattern
        // uses all three.
        if (c.transparency)
            spec.transparency = { 0, 128, 0 };
    }
    Fixture f;
    // Only colour types with an alpha channel count. A palette with transparency entries is still
    // expected as opaque 3-byte pixels, so the decoder has to ignore those entries.
    f.alpha = c.colourType == PNG_COLOR_TYPE_RGBA || c.colourType == PNG_COLOR_TYPE_GA;
    f.expected = Image { kWidth, kHeight, std::vector<Rgba>(kWidth * kHeight) };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            Rgba& e = f.expected.At(x, y);
            switch (c.colourType) {
            case PNG_COLOR_TYPE_PALETTE:
                e = PaletteColour(PaletteIndex(x, y, c.bitDepth));
                break;
            case PNG_COLOR_TYPE_GRAY:
            case PNG_COLOR_TYPE_GA: {
                // Grey files carry the red channel of the pattern, reduced to the file's depth and
                // expanded again.
                uint8_t g = Expanded(Channel(x, y, 0), c.bitDepth);
                e = Rgba { g, g, g, c.colourType == PNG_COLOR_TYPE_GA ? Channel(x, y, 3) : uint8_t(255) };
                break;
            }
            default:
                e = Rgba { Channel(x, y, 0), Channel(x, y, 1), Channel(x, y, 2),
                    c.colourType == PNG_COLOR_TYPE_RGBA ? Channel(x, y, 3) : uint8_t(255) };
            }
            // Applied after the colour is worked out, because the file itself still holds the
            // original colour under alpha 0.
            if (f.alpha && e.a == 0)
                e.r = e.g = e.b = 0; // fully transparent pixels are stored black
        }
    }
    f.file = fixtures::MakePng(kWidth, kHeight, spec, [&](int x, int y) {
        switch (c.colourType) {
        case PNG_COLOR_TYPE_PALETTE:
            // The index is already within the bit depth, so it does not pass through Stored, which
            // would shift it.
            return std::vector<int> { PaletteIndex(x, y, c.bitDepth) };
        case PNG_COLOR_TYPE_GRAY:
            return std::vector<int> { Stored(Channel(x, y, 0), c.bitDepth, x) };
        case PNG_COLOR_TYPE_GA:
            return std::vector<int> { Stored(Channel(x, y, 0), c.bitDepth, x),
                Stored(Channel(x, y, 3), c.bitDepth, x) };
        default: {
            std::vector<int> v;
            for (int ch = 0; ch < 4; ++ch)
                v.push_back(Stored(Channel(x, y, ch), c.bitDepth, x));
            return v;
        }
        }
    });
    return f;
}

class PngDecode : public ::testing::TestWithParam<PngCase> { };

} // namespace

TEST_P(PngDecode, GivesTheStoredPixels)
{
    Fixture f = MakeCase(GetParam());
    // Stops if the fixture produced no bytes, so that this is not mistaken for a decoder failure.
    ASSERT_FALSE(f.file.empty());
    bool ok = false;
    auto picture = DecodeBytes(f.file, "png", eTransparencyUndefined, 0, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(picture->GetBytesPerPixel(), f.alpha ? 4 : 3);
    EXPECT_EQ(picture->HasAlpha(), f.alpha);
    // With the mode left undefined, the file decides: an alpha channel selects alpha mode,
    // anything else none.
    EXPECT_EQ(picture->GetTransparency(), f.alpha ? eTransparencyAlpha : eTransparencyNone);
    EXPECT_TRUE(PixelsMatch(*picture, f.expected));
}

// These instances run as ColourTypesAndDepths/PngDecode, so the plain tests below can use the
// suite name PngDecode without sharing its fixture class. A new case needs only a row here, as
// long as MakeCase handles its colour type.
INSTANTIATE_TEST_SUITE_P(ColourTypesAndDepths, PngDecode,
    ::testing::Values(PngCase { "grey1", PNG_COLOR_TYPE_GRAY, 1, false, false },
        PngCase { "grey2", PNG_COLOR_TYPE_GRAY, 2, false, false },
        PngCase { "grey4", PNG_COLOR_TYPE_GRAY, 4, false, false },
        PngCase { "grey8", PNG_COLOR_TYPE_GRAY, 8, false, false },
        PngCase { "grey16", PNG_COLOR_TYPE_GRAY, 16, false, false },
        PngCase { "greyAlpha8", PNG_COLOR_TYPE_GA, 8, false, false },
        PngCase { "greyAlpha16", PNG_COLOR_TYPE_GA, 16, false, false },
        PngCase { "rgb8", PNG_COLOR_TYPE_RGB, 8, false, false },
        PngCase { "rgb16", PNG_COLOR_TYPE_RGB, 16, false, false },
        PngCase { "rgba8", PNG_COLOR_TYPE_RGBA, 8, false, false },
        PngCase { "rgba16", PNG_COLOR_TYPE_RGBA, 16, false, false },
        PngCase { "palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false },
        PngCase { "palette2", PNG_COLOR_TYPE_PALETTE, 2, false, false },
        PngCase { "palette4", PNG_COLOR_TYPE_PALETTE, 4, false, false },
        PngCase { "palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false },
        PngCase { "paletteWithTransparency", PNG_COLOR_TYPE_PALETTE, 8, false, true },
        PngCase { "interlacedGrey2", PNG_COLOR_TYPE_GRAY, 2, true, false },
        PngCase { "interlacedRgb8", PNG_COLOR_TYPE_RGB, 8, true, false },
        PngCase { "interlacedRgba16", PNG_COLOR_TYPE_RGBA, 16, true, false },
        PngCase { "interlacedPalette4", PNG_COLOR_TYPE_PALETTE, 4, true, false }),
    [](const ::testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

TEST(PngDecode, ColourKeyGivesAlphaAndIgnoresTheFilesAlpha)
{
    Image image = fixtures::Pattern(6, 5);
    const Rgba key = image.At(2, 3);
    const int keyColour = key.r | (key.g << 8) | (key.b << 16);
    // The result must be the same whether or not the file has alpha of its own.
    for (bool fileAlpha : { false, true }) {
        bool ok = false;
        auto picture = DecodeBytes(fixtures::MakePng(image, fileAlpha), "png",
            eTransparencyColorKey, keyColour, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(picture->GetBytesPerPixel(), 4);
        Image expected = image;
        // Alpha depends on the key alone: 0 on a match in all three channels, 255 otherwise.
        // Colours stay as they are, even where the file's alpha is 0, unlike in alpha mode.
        for (Rgba& p : expected.pixels)
            p.a = (p.r == key.r && p.g == key.g && p.b == key.b) ? 0 : 255;
        EXPECT_TRUE(PixelsMatch(*picture, expected)) << "file alpha " << fileAlpha;
    }
}

TEST(PngDecode, AlphaModeWithoutAlphaChannelBecomesOpaque)
{
    Image image = fixtures::Pattern(4, 4);
    bool ok = false;
    auto picture = DecodeBytes(fixtures::MakePng(image, false), "png", eTransparencyAlpha, 0, &ok);
    ASSERT_TRUE(ok);
    // Asking for alpha does not create it: the picture falls back to no transparency and 3-byte
    // pixels.
    EXPECT_EQ(picture->GetTransparency(), eTransparencyNone);
    EXPECT_EQ(picture->GetBytesPerPixel(), 3);
}

TEST(PngDecode, EncipheredHeaderSizesAreDecipheredWithTheFileName)
{
    Image image = fixtures::Pattern(9, 7);
    Bytes plain = fixtures::MakePng(image, false);
    // Any keyed stream will do for the plumbing: the real one comes from the containers.
    TPictureCipher cipher = [](uint8_t* bytes, size_t count, const std::string& key) {
        for (size_t i = 0; i < count; ++i)
            bytes[i] ^= uint8_t(key[i % key.size()]);
    };
    Bytes stored = plain;
    // Offset 16 follows the 8-byte signature and the length and type of the first chunk. The 8
    // bytes there are width and height; the rest of the file stays plain.
    cipher(stored.data() + 16, 8, "door");

    // Gives the picture on success and null on failure, so the checks below need only the pointer.
    auto decode = [&](const Bytes& bytes, const std::string& key) {
        auto picture = std::make_unique<TPictureMEM>();
        TPictureStream stream(bytes, "door.png");
        stream.SetEncipheredPngHeader(key, cipher);
        bool ok = DecodePicture(stream, "png", *picture);
        return ok ? std::move(picture) : nullptr;
    };
    auto picture = decode(stored, "door");
    ASSERT_TRUE(picture);
    EXPECT_TRUE(PixelsMatch(*picture, image));
    // Without a name the header is taken as it stands.
    picture = decode(plain, "");
    ASSERT_TRUE(picture);
    EXPECT_TRUE(PixelsMatch(*picture, image));
    TLogCapture log;
    // The header checksum was computed over the plain sizes, so the enciphered ones do not agree
    // with it when no name is given.
    EXPECT_FALSE(decode(stored, ""));
}

TEST(PngDecode, MalformedFilesFailCleanly)
{
    Image image = fixtures::Pattern(16, 16);
    Bytes good = fixtures::MakePng(image, true);
    TLogCapture log;
    std::vector<std::pair<const char*, Bytes>> cases;
    cases.push_back({ "empty", {} });
    cases.push_back({ "signature only", Bytes(good.begin(), good.begin() + 8) });
    // Ends after the width, before the height is complete.
    cases.push_back({ "truncated in the header", Bytes(good.begin(), good.begin() + 20) });
    // Here the header is intact and decoding can begin, so this case also shows that rows read
    // before the failure are discarded.
    cases.push_back({ "truncated in the data", Bytes(good.begin(), good.begin() + good.size() / 2) });
    Bytes badCrc = good;
    // The header data starts at 16 and is 13 bytes long, which puts its checksum at 29.
    badCrc[29] ^= 0xff; // IHDR CRC
    cases.push_back({ "bad header checksum", badCrc });
    Bytes huge = good;
    // Byte 16 is the top byte of the width, so 16 becomes 2130706448. The checksum is not updated,
    // so this file is wrong in two ways.
    huge[16] = 0x7f; // width 2^30 and more
    cases.push_back({ "huge width", huge });
    for (auto& [name, bytes] : cases) {
        bool ok = true;
        auto picture = DecodeBytes(bytes, "png", eTransparencyUndefined, 0, &ok);
        EXPECT_FALSE(ok) << name;
        EXPECT_FALSE(picture->HasPixels()) << name;
    }
    EXPECT_TRUE(log.Contains("Error reading data from image test.png"));
}

TEST(PngDecode, MissingEndChunkKeepsThePixels)
{
    Image image = fixtures::Pattern(8, 8);
    Bytes bytes = fixtures::MakePng(image, false);
    // The end chunk has no data: 4 bytes each for length, type and checksum. All pixel data comes
    // before it, so its absence costs nothing, unlike a cut in the data.
    bytes.resize(bytes.size() - 12); // IEND
    bool ok = false;
    auto picture = DecodeBytes(bytes, "png", eTransparencyUndefined, 0, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(PixelsMatch(*picture, image));
}

// ---------------------------------------------------------------- writer

namespace {

// Gives exactly count different colours: red holds the low byte of x and green the high byte, so x
// = 256 becomes (0, 1, 7). The second row repeats them in reverse, so that colours already seen
// return in another order.
Image ColourCount(int count)
{
    Image image { count, 2, std::vector<Rgba>(size_t(count) * 2) };
    for (int x = 0; x < count; ++x)
        image.At(x, 0) = Rgba { uint8_t(x), uint8_t(x >> 8), 7, 255 };
    for (int x = 0; x < count; ++x)
        image.At(x, 1) = image.At(count - 1 - x, 0);
    return image;
}

// Byte 24 of a PNG is the bit depth and byte 25 the colour type; a file too short to hold it gives
// -1.
int ColourTypeOf(const Bytes& png)
{
    return png.size() > 25 ? png[25] : -1;
}

// Collects keyword and text of each tEXt chunk. It expects a well-formed file, as it follows the
// stored chunk lengths.
std::map<std::string, std::string> TextsOf(const Bytes& bytes)
{
    std::map<std::string, std::string> texts;
    // Walk the chunks for tEXt.
    for (size_t pos = 8; pos + 8 <= bytes.size();) {
        // PNG lengths are stored with the highest byte first and count only the chunk's data.
        uint32_t length = (bytes[pos] << 24) | (bytes[pos + 1] << 16) | (bytes[pos + 2] << 8) | bytes[pos + 3];
        std::string type(bytes.begin() + pos + 4, bytes.begin() + pos + 8);
        if (type == "tEXt") {
            std::string body(bytes.begin() + pos + 8, bytes.begin() + pos + 8 + length);
            // A zero byte separates the keyword from its text.
            size_t zero = body.find('\0');
            texts[body.substr(0, zero)] = body.substr(zero + 1);
        }
        // The 12 bytes are length, type and checksum around the data.
        pos += 12 + length;
    }
    return texts;
}

} // namespace

TEST(PngWrite, FewColoursGiveAPalettePng)
{
    struct {
        int colours;
        int colourType;
    } cases[] = { { 1, PNG_COLOR_TYPE_PALETTE }, { 200, PNG_COLOR_TYPE_PALETTE },
        { 255, PNG_COLOR_TYPE_PALETTE }, { 256, PNG_COLOR_TYPE_RGB }, { 300, PNG_COLOR_TYPE_RGB } };
    for (auto c : cases) {
        Image image = ColourCount(c.colours);
        TPictureMEM picture;
        FillPicture(picture, image, false);
        Bytes png;
        ASSERT_TRUE(TPicturePNG::Encode(picture, png));
        EXPECT_EQ(ColourTypeOf(png), c.colourType) << c.colours << " colours";
        auto back = DecodeBytes(png, "png");
        EXPECT_TRUE(PixelsMatch(*back, image)) << c.colours << " colours";
    }
}

TEST(PngWrite, KeyedPictureGivesRgbaWithItsAlpha)
{
    Image image = fixtures::Pattern(7, 6);
    TPictureMEM picture;
    // The key is set before filling, but the alpha values come from the pattern. The encoder has
    // to write those and not work alpha out from the key.
    picture.SetTransparency(eTransparencyColorKey, 0x123456);
    FillPicture(picture, image, true);
    Bytes png;
    ASSERT_TRUE(TPicturePNG::Encode(picture, png));
    EXPECT_EQ(ColourTypeOf(png), PNG_COLOR_TYPE_RGBA);
    auto back = DecodeBytes(png, "png", eTransparencyUndefined);
    Image expected = image;
    // Pixels with alpha 0 come back black, so the comparison gives up their colour.
    for (Rgba& p : expected.pixels)
        if (p.a == 0)
            p.r = p.g = p.b = 0;
    EXPECT_TRUE(PixelsMatch(*back, expected));
}

TEST(PngWrite, WritesTextChunksAndReplacesTheFileWhole)
{
    std::string dir = ::testing::TempDir() + "qz_png_write";
    std::filesystem::create_directories(dir);
    std::string path = dir + "/shot.png";
    {
        std::ofstream old(path);
        old << "old";
    }
    TPictureMEM picture;
    FillPicture(picture, fixtures::Pattern(20, 10), false);
    ASSERT_TRUE(TPicturePNG::Write(path, picture));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto texts = TextsOf(bytes);
    // Looking up a missing keyword yields an empty string, so an absent chunk fails the comparison
    // instead of stopping the test.
    EXPECT_EQ(texts["Title"], "Quistralen");
    EXPECT_EQ(texts["Author"], "Quistralen Team");
    EXPECT_EQ(texts["Description"], kPngDescription);
    EXPECT_TRUE(PixelsMatch(*DecodeBytes(bytes, "png"), fixtures::Pattern(20, 10)));
    // Only the file itself remains: no temporary beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    TLogCapture log;
    // The missing directory is not created for the caller: Write returns false and logs the full
    // path.
    EXPECT_FALSE(TPicturePNG::Write(dir + "/missing/shot.png", picture));
    EXPECT_TRUE(log.Contains("Could not create png-file " + dir + "/missing/shot.png"));
    TPictureMEM empty;
    // The path is valid this time, so the failure comes from the picture having no pixels, and it
    // is logged with a different message.
    EXPECT_FALSE(TPicturePNG::Write(path, empty));
    EXPECT_TRUE(log.Contains("Error writing png-file"));
    std::filesystem::remove_all(dir);
}
