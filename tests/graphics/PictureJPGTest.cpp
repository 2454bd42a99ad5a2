/*
 * Checks the JPEG decoder through DecodeBytes, which takes the bytes of a file in memory and hands
 * back a picture together with a success flag. Test images are built as pixels, encoded by
 * MakeJpeg, in some tests damaged, and then decoded again. Good files are compared with their
 * source pixels; refused ones must clear the flag, leave no pixels and log a reason.
 */
#include <gtest/gtest.h>

#include "PictureTestUtil.h"
#include "platform/Log.h"

using fixtures::Bytes;
using fixtures::Image;
using fixtures::Rgba;

namespace {

// Flat 8 x 8 blocks survive JPEG almost unchanged, so the decode can be checked closely.
Image Blocks(int width, int height)
{
    Image image { width, height, std::vector<Rgba>(size_t(width) * height) };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The values wrap modulo 256 in wide images: bx = 5 gives 40 + 250 = 290, stored as
            // 34. Each block still has a single colour, which is all the tests need.
            int bx = x / 8, by = y / 8;
            image.At(x, y) = Rgba { uint8_t(40 + bx * 50), uint8_t(200 - by * 40),
                uint8_t(((bx + by) & 1) ? 220 : 30), 255 };
        }
    return image;
}

constexpr int kTolerance = 12;

} // namespace

TEST(JpegDecode, ColourGreyAndProgressiveFiles)
{
    const Image image = Blocks(48, 32);
    // The grey cases encode the coloured image as well, and expect its green value in all three
    // channels. The top left block (40, 200, 30) must come back as 200; a weighted brightness
    // would be about 133, far outside kTolerance.
    Image grey = image;
    for (Rgba& p : grey.pixels)
        p.r = p.b = p.g;
    struct {
        const char* name;
        fixtures::JpegSpec spec;
        const Image& expected;
    } cases[] = {
        { "baseline", { JCS_RGB, false, 100 }, image },
        { "progressive", { JCS_RGB, true, 100 }, image },
        { "grey", { JCS_GRAYSCALE, false, 100 }, grey },
        { "progressive grey", { JCS_GRAYSCALE, true, 100 }, grey },
    };
    for (auto& c : cases) {
        bool ok = false;
        auto picture = DecodeBytes(fixtures::MakeJpeg(image, c.spec), "jpg",
            eTransparencyUndefined, 0, &ok);
        ASSERT_TRUE(ok) << c.name;
        EXPECT_EQ(picture->GetBytesPerPixel(), 3) << c.name;
        EXPECT_EQ(picture->GetTransparency(), eTransparencyNone) << c.name;
        EXPECT_TRUE(PixelsMatch(*picture, c.expected, kTolerance)) << c.name;
    }
}

TEST(JpegDecode, ColourKeyMatchesExactColoursOnly)
{
    // Grey files decode exactly, so the key can be tested without JPEG's noise.
    Image image { 16, 8, std::vector<Rgba>(128, Rgba { 0, 0, 0 }) };
    // The halves meet at x = 8, a block border, so no block mixes black and white.
    for (int x = 8; x < 16; ++x)
        for (int y = 0; y < 8; ++y)
            image.At(x, y) = Rgba { 255, 255, 255 };
    Bytes file = fixtures::MakeJpeg(image, { JCS_GRAYSCALE, false, 100 });
    bool ok = false;
    auto picture = DecodeBytes(file, "jpg", eTransparencyColorKey, 0xffffff, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(picture->GetBytesPerPixel(), 4);
    EXPECT_EQ(PixelAt(*picture, 12, 4), (Rgba { 255, 255, 255, 0 }));
    EXPECT_EQ(PixelAt(*picture, 3, 4), (Rgba { 0, 0, 0, 255 }));
}

TEST(JpegDecode, CmykIsRefusedWithAMessage)
{
    TLogCapture log;
    // Starts as true so that a decode which never sets the flag is caught.
    bool ok = true;
    auto picture = DecodeBytes(fixtures::MakeJpeg(Blocks(16, 16), { JCS_CMYK, false, 90 }),
        "jpg", eTransparencyUndefined, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(picture->HasPixels());
    EXPECT_TRUE(log.Contains("uses CMYK colours, which are not supported"));
}

// libjpeg's default error handler calls exit, so getting back from DecodeBytes at all is part of
// the check.
TEST(JpegDecode, MalformedFilesReturnFalseInsteadOfEndingTheProcess)
{
    Bytes good = fixtures::MakeJpeg(Blocks(32, 32), { JCS_RGB, false, 90 });
    TLogCapture log;
    Bytes notJpeg = { 'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g' };
    Bytes headerOnly(good.begin(), good.begin() + 20);
    for (const Bytes* bytes : { &notJpeg, &headerOnly }) {
        bool ok = true;
        auto picture = DecodeBytes(*bytes, "jpg", eTransparencyUndefined, 0, &ok);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(picture->HasPixels());
    }
    EXPECT_TRUE(log.Contains("could not be decoded"));
}

namespace {

bool HasLine(const TLogCapture& log, int level, const std::string& fragment)
{
    for (const TLogCapture::Line& line : log.Lines())
        if (line.level == level && line.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

// Where the first scan starts (its marker).
size_t ScanStart(const Bytes& file)
{
    // Without a scan marker the loop stops at the last byte, which the caller's check of scan + 1
    // against the size catches.
    size_t at = 0;
    while (at + 1 < file.size() && !(file[at] == 0xff && file[at + 1] == 0xda))
        ++at;
    return at;
}

} // namespace

// libjpeg itself reports both a premature end and stray bytes as mere warnings, so the decoder has
// to tell them apart: the first must refuse the picture, the second must keep it.
TEST(JpegDecode, ACutFileIsRefusedAndOtherDamageIsAWarning)
{
    const Image image = Blocks(96, 96);
    for (bool progressive : { false, true }) {
        Bytes good = fixtures::MakeJpeg(image, { JCS_RGB, progressive, 90 });
        const size_t scan = ScanStart(good);
        ASSERT_LT(scan + 1, good.size());
        // Cut inside the scans the library fills the missing rows with grey; it reads
        // ahead, so a file without just its end marker looks the same to it.
        // A second start of image inside the scan data breaks the structure.
        Bytes secondStart = good;
        // Overwrites two bytes halfway through without changing the length: with the scan at 600
        // of 1600 bytes, these are 1100 and 1101.
        secondStart[scan + (good.size() - scan) / 2] = 0xff;
        secondStart[scan + (good.size() - scan) / 2 + 1] = 0xd8;
        const char* const cut = "could not be decoded: Premature end of JPEG file";
        const struct {
            Bytes bytes;
            const char* message;
        } cases[] = {
            { Bytes(good.begin(), good.begin() + scan + (good.size() - scan) / 2), cut },
            { Bytes(good.begin(), good.end() - 10), cut },
            { Bytes(good.begin(), good.end() - 2), cut },
            { secondStart, "could not be decoded: Invalid JPEG file structure: two SOI markers" },
        };
        for (auto& c : cases) {
            TLogCapture log;
            bool ok = true;
            auto picture = DecodeBytes(c.bytes, "jpg", eTransparencyUndefined, 0, &ok);
            EXPECT_FALSE(ok) << c.bytes.size() << " of " << good.size() << ", " << progressive;
            EXPECT_FALSE(picture->HasPixels());
            EXPECT_TRUE(HasLine(log, eLogWarning, c.message)) << c.message;
        }
    }
    // Stray bytes before the scan: the picture is whole, the damage is reported.
    Bytes padded = fixtures::MakeJpeg(image, { JCS_RGB, false, 90 });
    // Placed directly before the 0xff of the marker, the two bytes belong to no segment, so the
    // reader skips them to find the scan.
    padded.insert(padded.begin() + ptrdiff_t(ScanStart(padded)), { 0x12, 0x34 });
    TLogCapture log;
    bool ok = false;
    auto picture = DecodeBytes(padded, "jpg", eTransparencyUndefined, 0, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(PixelsMatch(*picture, image, kTolerance));
    EXPECT_TRUE(
        HasLine(log, eLogWarning, "Corrupt JPEG data: 2 extraneous bytes before marker 0xda"));
}
