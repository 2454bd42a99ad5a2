/*
 * Checks how the in-memory picture reserves, lays out, reads, mirrors, masks, resizes and borrows
 * pixels. Where content matters, a test writes a known Image into a TPictureMEM with FillPicture
 * and compares through PixelAt or PixelsMatch, so row direction and byte order do not disturb the
 * comparison. SetPicturePixelFormat changes state held outside the picture, so the test that uses
 * it sets RGB, top-down again. Refusals show up as a false result, in some tests together with
 * text gathered by a TLogCapture, which has to exist before the failing call.
 */
#include <gtest/gtest.h>

#include "PictureTestUtil.h"
#include "platform/Log.h"

using fixtures::Image;
using fixtures::Rgba;

TEST(PictureMEM, ReserveRefusesSidesAbove100000)
{
    TLogCapture log;
    TPictureMEM picture;
    picture.SetPath(TFileName("pics/wide.png"));
    // One pixel over the side limit with a height of 1: the buffer would need only about 300 KB,
    // so the side alone causes the refusal.
    picture.SetSize(100001, 1);
    EXPECT_FALSE(picture.ReserveBuffer(false));
    EXPECT_TRUE(log.Contains("Image size of pics/wide.png is invalid"));
    EXPECT_FALSE(picture.HasPixels());

    picture.SetSize(100000, 1);
    EXPECT_TRUE(picture.ReserveBuffer(false));
    // 100000 pixels of 3 bytes, because false asks for a buffer without alpha.
    EXPECT_EQ(picture.GetRowSize(), 300000);

    picture.SetSize(-1, 5);
    EXPECT_FALSE(picture.ReserveBuffer(false));
}

TEST(PictureMEM, ReserveComputesSizesIn64Bits)
{
    // 100000 x 100000 x 4 overflows 32 bits; it must be refused, not wrapped.
    TLogCapture log;
    TPictureMEM picture;
    // Each side is at its allowed maximum, so only the product can be refused. The 40000000000
    // bytes would wrap to 1345294336 in 32 bits, a positive number that looks like a usable size.
    picture.SetSize(100000, 100000);
    EXPECT_FALSE(picture.ReserveBuffer(true));
    EXPECT_TRUE(log.Contains("is invalid"));
    // 65536 x 16385 x 3 is 3221422080 bytes: it still fits an unsigned 32-bit number but turns
    // negative in a signed one.
    picture.SetSize(65536, 16385);
    EXPECT_FALSE(picture.ReserveBuffer(false));
}

TEST(PictureMEM, ReserveInATooSmallBlockNamesBothSizes)
{
    TLogCapture log;
    // Declared before the picture and so destroyed after it, because the picture's pixels will lie
    // inside this block.
    TPictureMemoryBlock block;
    ASSERT_TRUE(block.Reserve(16384 * 1024));
    TPictureMEM picture;
    picture.SetPath(TFileName("big.png"));
    picture.SetMemoryBlock(&block);
    picture.SetSize(4000, 1280); // 20000 KB with alpha
    EXPECT_FALSE(picture.ReserveBuffer(true));
    EXPECT_TRUE(log.Contains("Could not reserve memory (20000 KB) for image 'big.png'. Largest "
                             "available memory block is 16384 KB. Please increase the memory "
                             "size in the project settings (fields GamePreloadedPicBufferSize/"
                             "GamePicBufferSize"));

    // 4000 x 1000 x 4 is 16000000 bytes and fits the block's 16777216. The earlier refusal must
    // not stop the same picture from reserving again.
    picture.SetSize(4000, 1000);
    ASSERT_TRUE(picture.ReserveBuffer(true));
    EXPECT_EQ(picture.GetPixels(), block.GetData());
    EXPECT_TRUE(picture.IsInBlock());
    picture.FreeBuffer(); // must not free the block's bytes
    EXPECT_FALSE(picture.HasPixels());
}

TEST(PictureMEM, RowsFollowTheLayout)
{
    TPictureMEM picture;
    Image image = fixtures::Pattern(3, 4);
    SetPicturePixelFormat(false, true); // BGR, bottom-up
    FillPicture(picture, image, false);
    // The format changes back before the checks, which shows that a picture keeps the layout it
    // was filled with whatever the current setting is.
    SetPicturePixelFormat(true, false);
    EXPECT_TRUE(picture.IsBottomUp());
    EXPECT_FALSE(picture.IsRgbOrder());
    // Row 0 is stored last; blue is the first byte.
    const uint8_t* last = picture.GetPixels() + 3 * picture.GetRowSize();
    EXPECT_EQ(picture.GetRow(0), last);
    EXPECT_EQ(last[0], image.At(0, 0).b);
    EXPECT_EQ(last[2], image.At(0, 0).r);
    // Four rows are numbered 0 to 3; a row outside them gives null, not an address beyond the
    // buffer.
    EXPECT_EQ(picture.GetRow(4), nullptr);
    EXPECT_EQ(picture.GetRow(-1), nullptr);
    EXPECT_TRUE(PixelsMatch(picture, image));
}

TEST(PictureMEM, PixelColourAndFactor)
{
    TPictureMEM picture;
    // A picture without pixels answers 0, so callers may ask before anything is loaded.
    EXPECT_EQ(picture.GetPixelColour(0, 0), 0);
    Image image { 2, 1, { Rgba { 200, 100, 50 }, Rgba { 1, 2, 3 } } };
    FillPicture(picture, image, false);
    // Colours are packed with red in the lowest byte, then green, then blue.
    EXPECT_EQ(picture.GetPixelColour(0, 0), 200 | (100 << 8) | (50 << 16));
    EXPECT_EQ(picture.GetPixelColour(0, 0, 0.5), 100 | (50 << 8) | (25 << 16));
    // A factor above 1 does not brighten: the colour comes back unchanged.
    EXPECT_EQ(picture.GetPixelColour(0, 0, 2.0), 200 | (100 << 8) | (50 << 16));
    // x = 2 and y = 1 are the first positions past the 2 x 1 picture; both give 0, as an empty
    // picture does.
    EXPECT_EQ(picture.GetPixelColour(2, 0), 0);
    EXPECT_EQ(picture.GetPixelColour(0, 1), 0);
}

TEST(PictureMEM, MirrorRowsReversesEachRow)
{
    TPictureMEM picture;
    Image image = fixtures::Pattern(5, 3);
    FillPicture(picture, image, true);
    picture.MirrorRows();
    Image mirrored = image;
    // With an odd width, column 2 maps to itself while 0 and 4 change places. The expectation
    // reads from the untouched image, so swapped pixels are not read again.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            mirrored.At(x, y) = image.At(4 - x, y);
    EXPECT_TRUE(PixelsMatch(picture, mirrored));
}

TEST(PictureMEM, OpacityMaskTestsOnePixelOfEachBlock)
{
    // 5 x 5: 2 x 2 bits, stride 1; only (0,0), (4,0), (0,4) and (4,4) count.
    Image image { 5, 5, std::vector<Rgba>(25, Rgba { 9, 9, 9, 255 }) };
    const Rgba key { 10, 20, 30, 0 };
    // Keys the inner 3 x 3 pixels. If the mask looked at whole blocks, these would change the bits
    // expected below.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (x != 0 && x != 4 && y != 0 && y != 4)
                image.At(x, y) = key; // never tested
    image.At(4, 0) = key;
    image.At(0, 4) = key;
    TPictureMEM picture;
    FillPicture(picture, image, true);
    std::vector<uint8_t> mask;
    int stride = 0;
    ASSERT_TRUE(picture.BuildOpacityMask(10 | (20 << 8) | (30 << 16), eTransparencyColorKey,
        mask, stride));
    EXPECT_EQ(stride, 1);
    ASSERT_EQ(mask.size(), 2u);
    // A set bit marks a block whose tested pixel is transparent, lowest bit first. Pixel (4,0)
    // belongs to column 1, giving 0x02; pixel (0,4) belongs to row 1, column 0, giving 0x01 in the
    // next byte.
    EXPECT_EQ(mask[0], 0x02);
    EXPECT_EQ(mask[1], 0x01);

    ASSERT_TRUE(picture.BuildOpacityMask(0, eTransparencyAlpha, mask, stride));
    EXPECT_EQ(mask[0], 0x02); // the key pixels have alpha 0
    EXPECT_EQ(mask[1], 0x01);

    TPictureMEM opaque;
    FillPicture(opaque, image, false);
    // Alpha mode needs an alpha channel; on a picture filled without one, no mask is built and the
    // call returns false.
    EXPECT_FALSE(opaque.BuildOpacityMask(0, eTransparencyAlpha, mask, stride));

    // 40 pixels wide: 10 columns of blocks need two bytes a row.
    TPictureMEM wide;
    FillPicture(wide, Image { 40, 1, std::vector<Rgba>(40, Rgba { 1, 1, 1, 0 }) }, true);
    ASSERT_TRUE(wide.BuildOpacityMask(0, eTransparencyAlpha, mask, stride));
    EXPECT_EQ(stride, 2);
    EXPECT_EQ(mask, (std::vector<uint8_t> { 0xff, 0x03 }));
}

namespace {

// Which target pixels the resize took unchanged from the nearest source pixel.
void ExpectNearestAt(int sourceSide, int targetSide, const std::vector<int>& nearest)
{
    // A checkerboard: any cubic mix of it differs from every single source pixel.
    Image image { sourceSide, sourceSide, std::vector<Rgba>(size_t(sourceSide) * sourceSide) };
    for (int y = 0; y < sourceSide; ++y)
        for (int x = 0; x < sourceSide; ++x)
            image.At(x, y) = (x + y) % 2 ? Rgba { 250, 250, 250 } : Rgba { 10, 10, 10 };
    TPictureMEM source, target;
    FillPicture(source, image, false);
    ASSERT_TRUE(target.ResizeImage(source, targetSide, targetSide, false, false));
    // Source pixels per target pixel. Truncating i * ratio gives the nearest source position: at
    // 640 to 160 the ratio is 4, so column 3 reads source column 12.
    double ratio = double(sourceSide) / targetSide;
    for (int i = 0; i < targetSide; ++i) {
        bool expectNearest
            = std::find(nearest.begin(), nearest.end(), i) != nearest.end();
        // Walks one column index along the middle row, and below the same index down the middle
        // column. The middle itself must lie in the cubic area, or the other axis would force
        // nearest everywhere.
        Rgba got = PixelAt(target, i, targetSide / 2);
        Rgba src = image.At(int(i * ratio), int((targetSide / 2) * ratio));
        EXPECT_EQ(got == src, expectNearest) << "column " << i;
        got = PixelAt(target, targetSide / 2, i);
        src = image.At(int((targetSide / 2) * ratio), int(i * ratio));
        EXPECT_EQ(got == src, expectNearest) << "row " << i;
    }
}

} // namespace

TEST(PictureMEM, ResizeIsCubicInsideAndNearestAtTheEdges)
{
    // Even at ratio 1 the inside is a mix, not a copy. Columns 0, 8 and 9 fit a neighbourhood from
    // one pixel before to two after: column 8 would need source column 10, which does not exist.
    ExpectNearestAt(10, 10, { 0, 8, 9 });
    // The last target column, 159, reads around source column 636, and its neighbours up to 638
    // exist, so only column 0 falls back to nearest.
    ExpectNearestAt(640, 160, { 0 });
}

TEST(PictureMEM, ResizeKeepsTheLayoutItIsGiven)
{
    TPictureMEM source, target;
    FillPicture(source, Image { 2, 2, std::vector<Rgba>(4, Rgba { 1, 2, 3 }) }, true);
    // The two flags ask for blue first and bottom-up. The result has 3-byte pixels although the
    // source was filled with alpha.
    ASSERT_TRUE(target.ResizeImage(source, 4, 3, true, true));
    EXPECT_EQ(target.GetBytesPerPixel(), 3);
    EXPECT_FALSE(target.IsRgbOrder());
    EXPECT_TRUE(target.IsBottomUp());
    EXPECT_EQ(target.GetWidth(), 4);
    EXPECT_EQ(target.GetHeight(), 3);
    EXPECT_EQ(PixelAt(target, 3, 2), (Rgba { 1, 2, 3, 255 }));
    EXPECT_EQ(target.GetPixels()[0], 3); // blue first
}

TEST(PictureMEM, ResizeLeavesKeyColouredPixelsOutOfTheMix)
{
    const Rgba key { 255, 0, 255 };
    const int keyColour = 255 | (255 << 16);
    Image image { 8, 8, std::vector<Rgba>(64, Rgba { 100, 100, 100 }) };
    image.At(3, 3) = key; // centre of target (3, 3) at ratio 1
    image.At(5, 4) = key; // a neighbour of target (4, 4)
    TPictureMEM source, target;
    source.SetTransparency(eTransparencyColorKey, keyColour);
    target.SetTransparency(eTransparencyColorKey, keyColour);
    FillPicture(source, image, false);
    ASSERT_TRUE(target.ResizeImage(source, 8, 8, false, false));
    // When the centre pixel has the key colour, the target pixel becomes exactly the key, so it
    // stays transparent.
    EXPECT_EQ(PixelAt(target, 3, 3), key);
    // Without the key pixel the weights no longer add up to 1: darker, never pink.
    Rgba mixed = PixelAt(target, 4, 4);
    EXPECT_EQ(mixed.r, mixed.b);
    EXPECT_EQ(mixed.r, mixed.g);
    EXPECT_LT(mixed.r, 100);

    // This target has no transparency set, while the source still has its key. The key colour is
    // now mixed in, so it is the target's setting that keeps it out.
    TPictureMEM plain;
    FillPicture(source, image, false);
    ASSERT_TRUE(plain.ResizeImage(source, 8, 8, false, false));
    EXPECT_GT(PixelAt(plain, 4, 4).r, PixelAt(plain, 4, 4).g); // pink bled in
}

TEST(PictureMEM, AttachPixelsShowsExternalPixels)
{
    uint8_t pixels[2 * 2 * 4] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    {
        TPictureMEM picture;
        picture.AttachPixels(pixels, 2, 2, true, true, false);
        EXPECT_EQ(picture.GetWidth(), 2);
        EXPECT_EQ(picture.GetTransparency(), eTransparencyAlpha);
        // Pixel (1, 1) starts at byte 1 * 8 + 1 * 4 = 12, which holds 13. Rows run top-down with
        // red first.
        EXPECT_EQ(PixelAt(picture, 1, 1), (Rgba { 13, 14, 15, 16 }));
    }
    EXPECT_EQ(pixels[0], 1); // not freed by the picture
}
