/*
 * Compresses pixels to DXT5 through libsquish, which reads 4 bytes a texel; RGB input is therefore
 * widened into a temporary copy, while RGBA is read straight from the caller's buffer.
 */
#include "graphics/Texture.h"

#include <squish.h>

int SquishFlagsForQuality(int quality)
{
    switch (quality) {
    case eCompressionLow:
        return squish::kDxt5 | squish::kColourRangeFit;
    case eCompressionHigh:
        return squish::kDxt5 | squish::kColourIterativeClusterFit;
    // Medium and any value outside the enum land here.
    default:
        return squish::kDxt5 | squish::kColourClusterFit;
    }
}

bool CompressDxt5(const uint8_t* pixels, bool expand, int width, int height, int quality,
    std::vector<uint8_t>& out)
{
    // Cleared before the checks, so a failed call leaves no old data behind.
    out.clear();
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    const int flags = SquishFlagsForQuality(quality);
    const uint8_t* rgba = pixels;
    std::vector<uint8_t> expanded;
    if (expand) {
        const size_t count = static_cast<size_t>(width) * height;
        expanded.resize(count * 4);
        for (size_t i = 0; i < count; ++i) {
            expanded[i * 4 + 0] = pixels[i * 3 + 0];
            expanded[i * 4 + 1] = pixels[i * 3 + 1];
            expanded[i * 4 + 2] = pixels[i * 3 + 2];
            expanded[i * 4 + 3] = 255;
        }
        rgba = expanded.data();
    }
    // DXT5 takes 16 bytes for each 4x4 block, partial blocks included: 5x4 texels need 32.
    out.resize(static_cast<size_t>(squish::GetStorageRequirements(width, height, flags)));
    squish::CompressImage(rgba, width, height, out.data(), flags);
    return true;
}
