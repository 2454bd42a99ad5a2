#include "graphics/PicturePCX.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "graphics/PictureFormat.h"
#include "graphics/PictureMEM.h"
#include "platform/Log.h"

namespace {

int ReadU16LE(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

constexpr uint8_t kPaletteMarker = 12;
constexpr size_t kPaletteTrailer = 769; // marker byte and 256 RGB triples

} // namespace

bool TPicturePCX::ReadHeader(TPictureStream& file, int& width, int& height)
{
    if (!file.Seek(0) || file.Read(m_Header, sizeof m_Header) != sizeof m_Header) {
        LogWarning("PCX file %s is too short", file.GetName().c_str());
        return false;
    }
    width = ReadU16LE(m_Header + 8) - ReadU16LE(m_Header + 4) + 1;
    height = ReadU16LE(m_Header + 10) - ReadU16LE(m_Header + 6) + 1;
    m_BytesPerLine = ReadU16LE(m_Header + 66);
    if (width <= 0 || height <= 0) {
        LogWarning("PCX file %s has an invalid size", file.GetName().c_str());
        return false;
    }
    // Shorter lines would leave columns unset and a line of 0 would never end a row.
    if (m_BytesPerLine <= 0 || m_BytesPerLine < width) {
        LogWarning("PCX file %s has an invalid line length %d for width %d",
            file.GetName().c_str(), m_BytesPerLine, width);
        return false;
    }
    m_HasPalette = m_Header[65] == 1;
    if (m_HasPalette) {
        std::span<const uint8_t> bytes = file.GetBytes();
        if (bytes.size() < sizeof m_Header + kPaletteTrailer
            || bytes[bytes.size() - kPaletteTrailer] != kPaletteMarker) {
            LogWarning("PCX file %s has no palette", file.GetName().c_str());
            return false;
        }
        const uint8_t* rgb = bytes.data() + bytes.size() - kPaletteTrailer + 1;
        for (int i = 0; i < 256; ++i, rgb += 3)
            m_Palette[i] = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
    }
    return true;
}

namespace {

// A row of a 24-bit file from its three plane lines, the key deciding the alpha.
template <int Out, bool Rgb>
void PutPlaneRow(uint8_t* out, const uint8_t* reds, const uint8_t* greens, const uint8_t* blues, int width,
    const TColourKey& key)
{
    for (int x = 0; x < width; ++x, out += Out)
        PutPixel<Out, Rgb>(out, reds[x], greens[x], blues[x], key.Alpha(reds[x], greens[x], blues[x]));
}

void PutPlaneRow(uint8_t* out, const uint8_t* lines, int lineLength, int width, int bytesPerPixel, bool rgbOrder,
    const TColourKey& key)
{
    const uint8_t* greens = lines + lineLength;
    const uint8_t* blues = greens + lineLength;
    if (bytesPerPixel == 4)
        rgbOrder ? PutPlaneRow<4, true>(out, lines, greens, blues, width, key)
                 : PutPlaneRow<4, false>(out, lines, greens, blues, width, key);
    else
        rgbOrder ? PutPlaneRow<3, true>(out, lines, greens, blues, width, key)
                 : PutPlaneRow<3, false>(out, lines, greens, blues, width, key);
}

// Palette files with no keyed colour: each row's run-length code into a line of indices,
// then the line through the palette. False when the data ends before the last row.
bool ReadIndexRows(const uint8_t* in, const uint8_t* const end, int lineLength, TPictureMEM& picture,
    const TPixelPalette& palette)
{
    // A run is written as 64 bytes at once (it has at most 63): the line has room for it.
    constexpr int kRunBlock = 64;
    constexpr int kOnStack = 4096;
    uint8_t onStack[kOnStack + kRunBlock];
    std::vector<uint8_t> onHeap;
    uint8_t* line = onStack;
    if (lineLength > kOnStack) {
        onHeap.resize(size_t(lineLength) + kRunBlock);
        line = onHeap.data();
    }
    const int width = picture.GetPixelWidth(), height = picture.GetPixelHeight();
    const int bytesPerPixel = picture.GetBytesPerPixel();
    for (int y = 0; y < height; ++y) {
        // A run that goes past the line's end is cut there.
        for (int x = 0; x < lineLength;) {
            if (in == end || (*in >= 192 && end - in < 2))
                return false;
            if (*in < 192) {
                line[x++] = *in++;
                continue;
            }
            std::memset(line + x, in[1], kRunBlock);
            x += std::min(*in & 63, lineLength - x);
            in += 2;
        }
        palette.PutRow(picture.GetRow(y), line, width, bytesPerPixel);
    }
    return true;
}

} // namespace

bool TPicturePCX::ReadPixels(TPictureStream& file, TPictureMEM& picture)
{
    if (!picture.HasPixels() || !file.Seek(sizeof m_Header))
        return false;
    const TColourKey key(picture);
    const int width = picture.GetPixelWidth();
    const int height = picture.GetPixelHeight();
    const int bytesPerPixel = picture.GetBytesPerPixel();
    const bool rgbOrder = picture.IsRgbOrder();
    const int lineLength = m_BytesPerLine;
    const std::span<const uint8_t> bytes = file.GetBytes();
    const uint8_t* in = bytes.data() + sizeof m_Header;
    const uint8_t* const end = bytes.data() + bytes.size();
    auto endsEarly = [&] {
        LogWarning("PCX file %s ends before its last row", file.GetName().c_str());
        return false;
    };

    const TPixelPalette palette(m_Palette, picture, key);
    if (m_HasPalette && !palette.keyed)
        return ReadIndexRows(in, end, lineLength, picture, palette) || endsEarly();
    // Each palette entry as a run gives it: keyed pixels that come from a run are
    // written black, as the games were made with.
    uint32_t runPixels[256];
    for (int i = 0; i < 256 && m_HasPalette; ++i) {
        const int colour = m_Palette[i];
        const bool keyed = key.Matches(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
        runPixels[i] = keyed ? 0 : palette.pixels[i];
    }
    // 24-bit files: one line of each plane, written as a row once the third is full.
    const int planes = m_HasPalette ? 1 : 3;
    std::vector<uint8_t> planeLines(m_HasPalette ? 0 : size_t(lineLength) * 3);
    int x = 0, y = 0, plane = 0;
    uint8_t* row = picture.GetRow(0);
    while (y < height) {
        if (in == end || (*in >= 192 && end - in < 2))
            return endsEarly();
        const bool run = *in >= 192;
        int count = run ? *in & 63 : 1;
        const uint8_t value = run ? in[1] : in[0];
        in += run ? 2 : 1;
        // A run fills what is left of its line and goes on into the next plane's line;
        // it ends with its row.
        while (count > 0) {
            const int n = count < lineLength - x ? count : lineLength - x;
            if (m_HasPalette) {
                const uint32_t pixel = run ? runPixels[value] : palette.pixels[value];
                uint8_t* out = row + size_t(x) * size_t(bytesPerPixel);
                for (int i = std::min(x + n, width) - x; i > 0; --i, out += bytesPerPixel)
                    std::memcpy(out, &pixel, size_t(bytesPerPixel));
            } else {
                std::memset(planeLines.data() + size_t(plane) * size_t(lineLength) + size_t(x), value, size_t(n));
            }
            count -= n;
            x += n;
            if (x < lineLength)
                break;
            x = 0;
            if (++plane < planes)
                continue;
            plane = 0;
            if (!m_HasPalette)
                PutPlaneRow(row, planeLines.data(), lineLength, width, bytesPerPixel, rgbOrder, key);
            if (++y < height)
                row = picture.GetRow(y);
            break;
        }
    }
    return true;
}
