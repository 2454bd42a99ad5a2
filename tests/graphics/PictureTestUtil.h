/*
 * Turns bytes into a decoded picture and checks it against a reference image, or goes the other
 * way and fills a picture from an image. DecodeBytes hands the picture to the caller, PixelsMatch
 * compares its size and then its pixels through PixelAt, and FillPicture builds one without a
 * decoder. The helpers keep no state between calls.
 */
#pragma once
// Decoding helpers shared by the picture tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PictureFixtures.h"
#include "graphics/PictureFormat.h"
#include "graphics/PictureMEM.h"

inline std::unique_ptr<TPictureMEM> DecodeBytes(const fixtures::Bytes& bytes,
    const std::string& extension, int mode = eTransparencyUndefined, int key = 0,
    bool* ok = nullptr)
{
    auto picture = std::make_unique<TPictureMEM>();
    // The transparency mode and key go in before DecodePicture runs, so they are already set on
    // the picture while it is decoded.
    picture->SetTransparency(TTransparencyMode(mode), uint32_t(key));
    TPictureStream stream(bytes, "test." + extension);
    bool result = DecodePicture(stream, extension, *picture);
    if (ok)
        *ok = result;
    // The picture comes back even when decoding failed, so a caller has to look at ok or
    // HasPixels.
    return picture;
}

inline fixtures::Rgba PixelAt(const TPictureMEM& picture, int x, int y)
{
    fixtures::Rgba c;
    picture.ReadPixel(picture.GetRow(y) + size_t(x) * picture.GetBytesPerPixel(), c.r, c.g, c.b,
        c.a);
    return c;
}

// Every pixel within tolerance; alpha only for 4-byte pictures.
inline ::testing::AssertionResult PixelsMatch(const TPictureMEM& picture,
    const fixtures::Image& expected, int tolerance = 0)
{
    if (!picture.HasPixels())
        return ::testing::AssertionFailure() << "no pixels";
    if (picture.GetPixelWidth() != expected.width || picture.GetPixelHeight() != expected.height)
        return ::testing::AssertionFailure() << "size " << picture.GetPixelWidth() << "x"
                                             << picture.GetPixelHeight();
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            fixtures::Rgba got = PixelAt(picture, x, y), want = expected.At(x, y);
            // Tolerance covers the colours of lossy formats, while alpha must be exact.
            bool alpha = picture.GetBytesPerPixel() == 4;
            if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance
                || std::abs(got.b - want.b) > tolerance || (alpha && got.a != want.a))
                return ::testing::AssertionFailure()
                    << "pixel (" << x << ", " << y << ") is " << int(got.r) << "," << int(got.g)
                    << "," << int(got.b) << "," << int(got.a) << " instead of " << int(want.r)
                    << "," << int(want.g) << "," << int(want.b) << "," << int(want.a);
        }
    }
    return ::testing::AssertionSuccess();
}

// A picture of 3 or 4 bytes a pixel holding an image.
inline void FillPicture(TPictureMEM& picture, const fixtures::Image& image, bool alpha)
{
    picture.SetSize(image.width, image.height);
    // ASSERT_TRUE leaves just this helper; the calling test runs on with an unfilled picture.
    ASSERT_TRUE(picture.ReserveBuffer(alpha));
    for (int y = 0; y < image.height; ++y) {
        // Fetching the row start anew keeps the loop independent of padding between rows.
        uint8_t* p = picture.GetRow(y);
        for (int x = 0; x < image.width; ++x) {
            const fixtures::Rgba& c = image.At(x, y);
            p = picture.WritePixel(p, c.r, c.g, c.b, c.a);
        }
    }
}
