#include "graphics/PicturePCX.h"

#include <vector>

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

bool TPicturePCX::ReadPixels(TPictureStream& file, TPictureMEM& picture)
{
    if (!picture.HasPixels() || !file.Seek(sizeof m_Header))
        return false;
    const TColourKey key(picture);
    const int width = picture.GetPixelWidth();
    const int height = picture.GetPixelHeight();
    const int bytesPerPixel = picture.GetBytesPerPixel();
    const int lineLength = m_BytesPerLine;
    // 24-bit files: one line of each plane, written as a row once the third is full.
    const int planes = m_HasPalette ? 1 : 3;
    std::vector<uint8_t> planeLines(m_HasPalette ? 0 : size_t(lineLength) * 3);

    int x = 0, y = 0, plane = 0;
    while (y < height) {
        uint8_t code;
        if (!file.ReadByte(code)) {
            LogWarning("PCX file %s ends before its last row", file.GetName().c_str());
            return false;
        }
        int count = 1;
        uint8_t value = code;
        bool run = code >= 192;
        if (run) {
            count = code & 63;
            if (!file.ReadByte(value)) {
                LogWarning("PCX file %s ends before its last row", file.GetName().c_str());
                return false;
            }
        }
        for (; count > 0 && y < height; --count) {
            if (m_HasPalette) {
                if (x < width) {
                    int colour = m_Palette[value];
                    uint8_t red = colour & 0xff, green = (colour >> 8) & 0xff,
                            blue = (colour >> 16) & 0xff;
                    uint8_t alpha = key.Alpha(red, green, blue);
                    // Keyed pixels that come from a run are written black, as the
                    // games were made with.
                    if (alpha == 0 && run)
                        red = green = blue = 0;
                    picture.WritePixel(picture.GetRow(y) + size_t(x) * bytesPerPixel, red,
                        green, blue, alpha);
                }
            } else {
                planeLines[size_t(plane) * lineLength + x] = value;
            }
            if (++x < lineLength)
                continue;
            x = 0;
            if (++plane < planes)
                continue;
            plane = 0;
            if (!m_HasPalette) {
                uint8_t* out = picture.GetRow(y);
                const uint8_t* reds = planeLines.data();
                const uint8_t* greens = reds + lineLength;
                const uint8_t* blues = greens + lineLength;
                for (int column = 0; column < width; ++column)
                    out = picture.WritePixel(out, reds[column], greens[column], blues[column],
                        key.Alpha(reds[column], greens[column], blues[column]));
            }
            ++y;
            // A run ends with its row.
            break;
        }
    }
    return true;
}
