/*
 * Runs the GIF decoder on files built in memory and compares the pixels with a picture worked out
 * straight from the palette and indices. Palette and Indices supply the input, MakeGif codes it,
 * and Expected gives the result to match. Cases that MakeGif does not write itself are made by
 * patching bytes of a finished file or by spelling the file out. The patched offsets rest on a
 * 13-byte header, a 16-colour global palette and no extensions, so a change to any of these moves
 * them. Later tests cover data that ends early or runs on, and the memory taken for a huge claimed
 * size.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "PictureTestUtil.h"
#include "platform/Log.h"

using fixtures::Bytes;
using fixtures::Image;
using fixtures::Rgba;

namespace {

// Green falls by one per entry, so up to 256 colours all differ even though red and blue wrap.
std::vector<Rgba> Palette(int count)
{
    std::vector<Rgba> palette;
    for (int i = 0; i < count; ++i)
        palette.push_back(Rgba { uint8_t(i * 5), uint8_t(255 - i), uint8_t(i * 11), 255 });
    return palette;
}

// Indices with runs and repeats, so the code table fills and grows.
std::vector<uint8_t> Indices(int width, int height, int colours)
{
    // Each index spans three columns and each row moves on by 7: pixel (4, 2) gets 1 + 14 = 15,
    // before the modulo.
    std::vector<uint8_t> indices(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices[size_t(y) * width + x] = uint8_t(((x / 3) + y * 7) % colours);
    return indices;
}

// Looks the colours up without going through the GIF coder. An index past the palette gives opaque
// black, and there must be no more indices than pixels.
Image Expected(int width, int height, const std::vector<uint8_t>& indices,
    const std::vector<Rgba>& palette)
{
    Image image { width, height, std::vector<Rgba>(size_t(width) * height) };
    for (size_t i = 0; i < indices.size(); ++i)
        image.pixels[i] = indices[i] < palette.size() ? palette[indices[i]] : Rgba {};
    return image;
}

} // namespace

// Compares whole pictures over a range of code sizes and heights. A single interlaced row leaves
// three of the four passes empty. With 256 colours, clear and end take two more codes and 3838
// remain for strings, which is what the 300 x 200 picture is there to use up.
TEST(GifDecode, DecodesPlainAndInterlacedFiles)
{
    struct {
        const char* name;
        int width, height, colours, minCodeSize;
        bool interlaced;
    } cases[] = {
        { "256 colours", 37, 23, 256, 8, false },
        { "4 colours, code size 2", 31, 9, 4, 2, false },
        { "interlaced", 17, 10, 16, 4, true },
        { "interlaced, one row", 9, 1, 16, 4, true },
        { "interlaced, odd height", 5, 13, 16, 4, true },
        { "table fills and restarts", 300, 200, 256, 8, false },
    };
    for (auto& c : cases) {
        fixtures::GifSpec spec;
        spec.minCodeSize = c.minCodeSize;
        spec.interlaced = c.interlaced;
        spec.globalPalette = Palette(c.colours);
        std::vector<uint8_t> indices = Indices(c.width, c.height, c.colours);
        // Starts as the opposite of the expected result, so a call that left it untouched would
        // fail the test.
        bool ok = false;
        auto picture = DecodeBytes(fixtures::MakeGif(c.width, c.height, indices, spec), "gif",
            eTransparencyUndefined, 0, &ok);
        ASSERT_TRUE(ok) << c.name;
        EXPECT_EQ(picture->GetBytesPerPixel(), 3);
        EXPECT_TRUE(PixelsMatch(*picture, Expected(c.width, c.height, indices,
                        spec.globalPalette)))
            << c.name;
    }
}

// Checks the row order against a list written by hand. MakeGif's own reordering is bypassed, since
// a mistake shared by coder and decoder would cancel out in the other interlaced cases.
TEST(GifDecode, InterlacedRowsGoToTheirPasses)
{
    // Each stored row has its own colour: the picture shows where each went.
    const int height = 10;
    fixtures::GifSpec spec;
    spec.minCodeSize = 4;
    spec.globalPalette = Palette(16);
    std::vector<uint8_t> stored(size_t(2) * height);
    for (int row = 0; row < height; ++row)
        stored[row * 2] = stored[row * 2 + 1] = uint8_t(row);
    // Written as a plain file of stored rows, then marked interlaced.
    Bytes file = fixtures::MakeGif(2, height, stored, spec);
    // 13 header bytes and 48 palette bytes put the image descriptor at 61. Its packed byte is 9
    // further on, and 0x40 in it marks interlacing.
    size_t descriptor = 13 + 16 * 3;
    ASSERT_EQ(file[descriptor], 0x2C);
    file[descriptor + 9] |= 0x40;
    auto picture = DecodeBytes(file, "gif");
    ASSERT_TRUE(picture->HasPixels());
    // Entry i is the display row of stored row i: the second stored row, in colour 1, has to
    // appear at row 8.
    const int order[] = { 0, 8, 4, 2, 6, 1, 3, 5, 7, 9 };
    for (int row = 0; row < height; ++row)
        EXPECT_EQ(PixelAt(*picture, 1, order[row]), spec.globalPalette[row]) << "stored row " << row;
}

// Puts three kinds of extension before the image, which a decoder has to pass by following block
// lengths. The pixels must come out as if the extensions were not there.
TEST(GifDecode, ExtensionsAreSkippedByTheirLengths)
{
    // A comment and an application block full of 0x2C: scanning for the first 0x2C
    // would take one of them for the image.
    Bytes extensions = { 0x21, 0xF9, 4, 0x01, 0x2C, 0x2C, 0x2C, 0 };
    // Two data blocks of 6 and 3 bytes: the chain has to be followed to its zero length, not left
    // after the first block.
    extensions.insert(extensions.end(), { 0x21, 0xFE, 6, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C,
                                            3, 0x2C, 0x2C, 0x2C, 0 });
    extensions.insert(extensions.end(), { 0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                            '2', '.', '0', 3, 1, 0x2C, 0x2C, 0 });
    fixtures::GifSpec spec;
    spec.globalPalette = Palette(256);
    spec.extensions = extensions;
    std::vector<uint8_t> indices = Indices(12, 8, 256);
    bool ok = false;
    auto picture = DecodeBytes(fixtures::MakeGif(12, 8, indices, spec), "gif",
        eTransparencyUndefined, 0, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(PixelsMatch(*picture, Expected(12, 8, indices, spec.globalPalette)));
}

TEST(GifDecode, LocalAndShortColourTables)
{
    std::vector<uint8_t> indices = Indices(10, 6, 16);
    fixtures::GifSpec local;
    local.minCodeSize = 4;
    local.globalPalette = Palette(256);
    local.localPalette = Palette(16);
    // The first 16 global colours equal the local ones, so blue is set to 1, a value none of them
    // has. Using the wrong table then shows.
    for (Rgba& c : local.localPalette)
        c.b = 1;
    auto picture = DecodeBytes(fixtures::MakeGif(10, 6, indices, local), "gif");
    EXPECT_TRUE(PixelsMatch(*picture, Expected(10, 6, indices, local.localPalette)));

    // Indices past a short table are black, not whatever the table held before.
    fixtures::GifSpec shortTable;
    // Code size 4 allows indices up to 15 while the table has 4 colours, so 4 to 15 fall past it.
    shortTable.minCodeSize = 4;
    shortTable.globalPalette = Palette(4);
    picture = DecodeBytes(fixtures::MakeGif(10, 6, indices, shortTable), "gif");
    EXPECT_TRUE(PixelsMatch(*picture, Expected(10, 6, indices, shortTable.globalPalette)));
}

// Passes a colour key and expects alpha 0 where the palette colour equals it and 255 elsewhere.
// The key 0xff00ff reads the same in either byte order, so this does not test the order of red and
// blue.
TEST(GifDecode, ColourKeyGivesAlpha)
{
    fixtures::GifSpec spec;
    spec.minCodeSize = 2;
    spec.globalPalette = { Rgba { 255, 0, 255 }, Rgba { 1, 2, 3 }, Rgba { 4, 5, 6 }, Rgba {} };
    std::vector<uint8_t> indices = { 0, 1, 2, 0, 0, 1 };
    bool ok = false;
    auto picture = DecodeBytes(fixtures::MakeGif(3, 2, indices, spec), "gif",
        eTransparencyColorKey, 0xff00ff, &ok);
    ASSERT_TRUE(ok);
    Image expected = Expected(3, 2, indices, spec.globalPalette);
    // The comparison includes alpha and runs before the assignment, while each pixel still has the
    // palette's 255.
    for (Rgba& p : expected.pixels)
        p.a = p == Rgba { 255, 0, 255 } ? 0 : 255;
    EXPECT_TRUE(PixelsMatch(*picture, expected));
}

// Damages one good file in a different way per entry and expects failure with no pixels left in
// the picture. Each entry starts from its own copy, so the faults do not add up.
TEST(GifDecode, MalformedFilesFailCleanly)
{
    fixtures::GifSpec spec;
    spec.minCodeSize = 4;
    spec.globalPalette = Palette(16);
    std::vector<uint8_t> indices = Indices(20, 20, 16);
    const Bytes good = fixtures::MakeGif(20, 20, indices, spec);
    // The descriptor at 61 is 10 bytes long without a local palette, so the code size is at 71,
    // the first block length at 72 and the code data from 73.
    const size_t codeSizeAt = 13 + 16 * 3 + 10;
    ASSERT_EQ(good[codeSizeAt], 4);

    TLogCapture log;
    std::vector<std::pair<std::string, Bytes>> bad;
    for (int size : { 0, 1, 9, 10, 12 }) {
        Bytes b = good;
        b[codeSizeAt] = uint8_t(size);
        bad.push_back({ "code size " + std::to_string(size), b });
    }
    bad.push_back({ "no signature", Bytes { 'G', 'I', 'X', '8', '9', 'a' } });
    bad.push_back({ "truncated palette", Bytes(good.begin(), good.begin() + 30) });
    bad.push_back({ "truncated data", Bytes(good.begin(), good.begin() + good.size() - 20) });
    Bytes noImage(good.begin(), good.begin() + 13 + 16 * 3);
    noImage.push_back(0x3B);
    bad.push_back({ "trailer only", noImage });
    Bytes openExtension(good.begin(), good.begin() + 13 + 16 * 3);
    // The block claims 200 bytes and has one.
    openExtension.insert(openExtension.end(), { 0x21, 0xFE, 200, 'x' });
    bad.push_back({ "extension runs past the end", openExtension });
    Bytes zeroSize = good;
    // Width is at bytes 5 and 6 of the descriptor, after the separator and the left and top
    // positions.
    zeroSize[13 + 16 * 3 + 5] = zeroSize[13 + 16 * 3 + 6] = 0;
    bad.push_back({ "zero width", zeroSize });
    // A first data code that is not clear but far above the table.
    Bytes badCode = good;
    // Codes are 5 bits wide here, so the first one reads as 31, while the colours end at 15 and
    // clear and end are 16 and 17.
    badCode[codeSizeAt + 2] = 0xff;
    badCode[codeSizeAt + 3] = 0xff;
    bad.push_back({ "code above the next free code", badCode });
    for (auto& [name, bytes] : bad) {
        bool ok = true;
        auto picture = DecodeBytes(bytes, "gif", eTransparencyUndefined, 0, &ok);
        EXPECT_FALSE(ok) << name;
        EXPECT_FALSE(picture->HasPixels()) << name;
    }
    // Looked up after the loop, so this shows that some file gave the message, not which one.
    EXPECT_TRUE(log.Contains("invalid code size"));
    EXPECT_TRUE(log.Contains("ends before its last row"));
}

// An end code before the last row counts as success. The checks cover both decoded pixels, the
// rest of their row and a row that was never reached.
TEST(GifDecode, EarlyEndCodeKeepsWhatWasDecoded)
{
    // Clear, two pixels, end: the rest of the 4 x 2 picture stays zero.
    Bytes file = { 'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0x81, 0, 0 };
    fixtures::GifPalette(file, { Rgba { 9, 8, 7 }, Rgba { 1, 2, 3 }, Rgba {}, Rgba {} });
    file.insert(file.end(), { 0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0, 2 });
    // Codes of 3 bits: 4 (clear), 1, 0, 5 (end) -> bits 100 001 000 101
    file.insert(file.end(), { 2, 0x0C, 0x0A, 0, 0x3B });
    bool ok = false;
    auto picture = DecodeBytes(file, "gif", eTransparencyUndefined, 0, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(PixelAt(*picture, 0, 0), (Rgba { 1, 2, 3, 255 }));
    EXPECT_EQ(PixelAt(*picture, 1, 0), (Rgba { 9, 8, 7, 255 }));
    EXPECT_EQ(PixelAt(*picture, 2, 0), (Rgba { 0, 0, 0, 255 }));
    EXPECT_EQ(PixelAt(*picture, 3, 1), (Rgba { 0, 0, 0, 255 }));
}

// Codes the picture with its full number of rows and then lowers the height in the headers. In
// flat colour the strings grow by one pixel each: for 7 x 2 = 14 pixels the first four cover 10,
// and the fifth runs to 15, one past the end.
TEST(GifDecode, DataPastTheLastRowIsDropped)
{
    // Files coded with more rows than their header gives: the last string in the
    // picture runs past its end. Flat colour makes long strings.
    struct {
        const char* name;
        int width, height, codedHeight;
        bool flat;
    } cases[] = {
        { "flat, strings of up to 6", 7, 2, 5, true },
        { "flat, strings of up to 15", 37, 3, 6, true },
        { "pattern", 30, 4, 7, false },
    };
    for (auto& c : cases) {
        fixtures::GifSpec spec;
        spec.minCodeSize = 4;
        spec.globalPalette = Palette(16);
        std::vector<uint8_t> coded = c.flat ? std::vector<uint8_t>(size_t(c.width) * c.codedHeight, 3)
                                            : Indices(c.width, c.codedHeight, 16);
        Bytes file = fixtures::MakeGif(c.width, c.codedHeight, coded, spec);
        const size_t descriptor = 13 + 16 * 3;
        ASSERT_EQ(file[descriptor], 0x2C);
        // Byte 8 is the screen height and descriptor + 7 the image height. Patching the low bytes
        // is enough, as the coded heights are below 256.
        file[8] = file[descriptor + 7] = uint8_t(c.height);
        bool ok = false;
        auto picture = DecodeBytes(file, "gif", eTransparencyUndefined, 0, &ok);
        ASSERT_TRUE(ok) << c.name;
        // Drops the surplus rows, so only those the header still claims are compared.
        coded.resize(size_t(c.width) * c.height);
        EXPECT_TRUE(PixelsMatch(*picture, Expected(c.width, c.height, coded, spec.globalPalette)))
            << c.name;
    }
}

namespace {

// Resident bytes of this process.
int64_t ResidentBytes()
{
    // The second number in statm is the resident size in pages. If the file cannot be opened or
    // parsed the result is 0.
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(statm);
    return int64_t(resident) * sysconf(_SC_PAGESIZE);
}

} // namespace

// The claimed size must be refused before memory is taken for it. 16384 x 16384 x 3 bytes are the
// 786432 KB in the message, and the growth limit of 64 MB lies between the 40000 KB cap and that.
TEST(GifDecode, AHugeClaimedSizeIsHeldToTheBufferCapOnTheHeap)
{
    // 35 bytes claiming 16384 x 16384 (768 MB of pixels) that end at once.
    Bytes file = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255 };
    // The 16384 is in the image descriptor, as 0x4000 low byte first; the screen size in the
    // header is 1 x 1.
    file.insert(file.end(), { 0x2C, 0, 0, 0, 0, 0, 0x40, 0, 0x40, 0, 2 });
    // Codes of 3 bits: 4 (clear), 5 (end).
    file.insert(file.end(), { 2, 0x2C, 0, 0, 0x3B });
    ASSERT_EQ(file.size(), 35u);
    TLogCapture log;
    const int64_t before = ResidentBytes();
    bool ok = true;
    auto picture = DecodeBytes(file, "gif", eTransparencyUndefined, 0, &ok);
    const int64_t grown = ResidentBytes() - before;
    EXPECT_FALSE(ok);
    EXPECT_FALSE(picture->HasPixels());
    EXPECT_LT(grown, int64_t(64) << 20);
    // Without a drawing object the cap is the default picture buffer.
    EXPECT_TRUE(log.Contains("Could not reserve memory (786432 KB) for image"));
    EXPECT_TRUE(log.Contains("Largest available memory block is 40000 KB."));
}

// Decodes into memory filled with 0xAA, so a pixel that is neither decoded nor cleared shows up as
// a mismatch. The 14 pixels fill three rows and half of a fourth.
TEST(GifDecode, AnEarlyEndClearsWhatWasNeverWritten)
{
    // 14 pixels of a 4 x 10 picture, decoded into a block full of old bytes: the
    // rest of the partly written row and the rows never reached come out clear.
    const int width = 4, height = 10, given = 14;
    fixtures::GifSpec spec;
    spec.minCodeSize = 4;
    spec.globalPalette = Palette(16);
    for (Rgba& c : spec.globalPalette)
        c.r |= 1; // no palette colour is clear
    std::vector<uint8_t> stored(given);
    for (int i = 0; i < given; ++i)
        stored[i] = uint8_t(i % 16);
    const int passOrder[height] = { 0, 8, 4, 2, 6, 1, 3, 5, 7, 9 };
    for (bool interlaced : { false, true }) {
        // MakeGif gets just 14 indices, which works because the file is built as a plain one;
        // interlacing is marked afterwards in the descriptor.
        Bytes file = fixtures::MakeGif(width, height, stored, spec);
        if (interlaced)
            file[13 + 16 * 3 + 9] |= 0x40;
        // Declared before the picture that is given its address, so it is destroyed after the
        // picture.
        TPictureMemoryBlock block;
        ASSERT_TRUE(block.Reserve(4096));
        std::memset(block.GetData(), 0xAA, block.GetSize());
        TPictureMEM picture;
        picture.SetMemoryBlock(&block);
        TPictureStream stream(file, "early.gif");
        ASSERT_TRUE(DecodePicture(stream, "gif", picture)) << interlaced;
        Image expected { width, height,
            std::vector<Rgba>(size_t(width) * height, Rgba { 0, 0, 0 }) };
        for (int i = 0; i < given; ++i) {
            // Pixel 13 is in stored row 3, column 1. That is display row 3 in a plain file and row
            // 2 in an interlaced one.
            int row = interlaced ? passOrder[i / width] : i / width;
            expected.At(i % width, row) = spec.globalPalette[stored[i]];
        }
        EXPECT_TRUE(PixelsMatch(picture, expected)) << interlaced;
    }
}
