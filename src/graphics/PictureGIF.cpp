#include "graphics/PictureGIF.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/PictureMEM.h"
#include "platform/Log.h"

namespace {

constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kTrailer = 0x3B;
constexpr int kMaxCodeSize = 12;
constexpr int kTableSize = 4097;

constexpr uint16_t kCodeMasks[13] = { 0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095 };

// Where the rows of an interlaced picture go: first row and step of each pass.
constexpr int kPassStart[4] = { 0, 4, 2, 1 };
constexpr int kPassStep[4] = { 8, 8, 4, 2 };

} // namespace

bool TPictureGIF::ReadColourTable(TPictureStream& file, int packed)
{
    int count = 1 << ((packed & 7) + 1);
    uint8_t rgb[256 * 3];
    if (file.Read(rgb, size_t(count) * 3) != size_t(count) * 3)
        return false;
    for (int i = 0; i < count; ++i)
        m_Palette[i] = rgb[i * 3] | (rgb[i * 3 + 1] << 8) | (rgb[i * 3 + 2] << 16);
    return true;
}

bool TPictureGIF::SkipExtension(TPictureStream& file)
{
    uint8_t label, length;
    if (!file.ReadByte(label))
        return false;
    // Sub-blocks until the empty one; their contents may hold any byte, 0x2C too.
    while (file.ReadByte(length)) {
        if (length == 0)
            return true;
        if (!file.Skip(length))
            return false;
    }
    return false;
}

bool TPictureGIF::ReadHeader(TPictureStream& file, int& width, int& height)
{
    const char* name = file.GetName().c_str();
    uint8_t signature[6];
    if (!file.Seek(0) || file.Read(signature, 6) != 6 || std::memcmp(signature, "GIF", 3) != 0) {
        LogWarning("GIF file %s has no GIF signature", name);
        return false;
    }
    uint8_t screen[7];
    if (file.Read(screen, 7) != 7) {
        LogWarning("GIF file %s is too short", name);
        return false;
    }
    // Colours a short table leaves out are black.
    std::memset(m_Palette, 0, sizeof m_Palette);
    if ((screen[4] & 0x80) && !ReadColourTable(file, screen[4])) {
        LogWarning("GIF file %s is too short", name);
        return false;
    }
    for (;;) {
        uint8_t introducer;
        if (!file.ReadByte(introducer)) {
            LogWarning("GIF file %s has no image", name);
            return false;
        }
        if (introducer == kImageSeparator)
            break;
        if (introducer == kTrailer) {
            LogWarning("GIF file %s has no image", name);
            return false;
        }
        if (introducer == kExtensionIntroducer && !SkipExtension(file)) {
            LogWarning("GIF file %s ends inside an extension block", name);
            return false;
        }
        // Any other byte is stray padding between blocks and is passed over.
    }
    uint8_t descriptor[9];
    if (file.Read(descriptor, 9) != 9) {
        LogWarning("GIF file %s is too short", name);
        return false;
    }
    m_Width = descriptor[4] | (descriptor[5] << 8);
    m_Height = descriptor[6] | (descriptor[7] << 8);
    m_Interlaced = (descriptor[8] & 0x40) != 0;
    if ((descriptor[8] & 0x80) && !ReadColourTable(file, descriptor[8])) {
        LogWarning("GIF file %s is too short", name);
        return false;
    }
    uint8_t minCodeSize;
    if (!file.ReadByte(minCodeSize)) {
        LogWarning("GIF file %s is too short", name);
        return false;
    }
    // Above 8 the root codes would index past the 256 palette colours.
    if (minCodeSize < 2 || minCodeSize > 8) {
        LogWarning("GIF file %s has an invalid code size %d", name, minCodeSize);
        return false;
    }
    if (m_Width == 0 || m_Height == 0) {
        LogWarning("GIF file %s has an invalid size", name);
        return false;
    }
    m_MinCodeSize = minCodeSize;
    width = m_Width;
    height = m_Height;
    return true;
}

bool TPictureGIF::ReadCode(TPictureStream& file, int& code)
{
    while (m_BitCount < m_CodeSize) {
        if (m_BlockLeft == 0) {
            uint8_t length;
            if (m_DataEnded || !file.ReadByte(length) || length == 0) {
                m_DataEnded = true;
                return false;
            }
            m_BlockLeft = length;
        }
        uint8_t byte;
        if (!file.ReadByte(byte)) {
            m_DataEnded = true;
            return false;
        }
        --m_BlockLeft;
        m_Bits |= uint32_t(byte) << m_BitCount;
        m_BitCount += 8;
    }
    code = int(m_Bits & kCodeMasks[m_CodeSize]);
    m_Bits >>= m_CodeSize;
    m_BitCount -= m_CodeSize;
    return true;
}

bool TPictureGIF::ReadPixels(TPictureStream& file, TPictureMEM& picture)
{
    if (!picture.HasPixels() || m_MinCodeSize == 0)
        return false;
    const char* name = file.GetName().c_str();
    const TColourKey key(picture);
    const int width = std::min(m_Width, picture.GetPixelWidth());
    const int height = std::min(m_Height, picture.GetPixelHeight());
    const int bytesPerPixel = picture.GetBytesPerPixel();

    struct Tables {
        uint8_t stack[kTableSize];
        uint8_t suffix[kTableSize];
        uint16_t prefix[kTableSize];
    };
    auto tables = std::make_unique<Tables>();
    uint8_t* stack = tables->stack;
    uint8_t* suffix = tables->suffix;
    uint16_t* prefix = tables->prefix;

    m_ClearCode = 1 << m_MinCodeSize;
    m_EndCode = m_ClearCode + 1;
    m_FirstFree = m_ClearCode + 2;
    auto resetTable = [&] {
        m_CodeSize = m_MinCodeSize + 1;
        m_Limit = 1 << m_CodeSize;
        m_NextCode = m_FirstFree;
    };
    resetTable();
    m_BitCount = 0;
    m_Bits = 0;
    m_BlockLeft = 0;
    m_DataEnded = false;

    // Output position; complete once every row of every pass has been passed.
    int x = 0, y = 0, pass = 0;
    bool complete = false;
    uint8_t* out = picture.GetRow(0);
    // Rows the data has filled, so that only the others are cleared when an end code
    // closes the picture early: clearing all first would touch every page twice.
    std::vector<bool> rowDone(size_t(picture.GetPixelHeight()), false);
    // Each palette entry once as its pixel in the buffer's layout, keyed or not.
    uint8_t entries[256][4];
    for (int i = 0; i < 256; ++i) {
        const int colour = m_Palette[i];
        const uint8_t red = colour & 0xff, green = (colour >> 8) & 0xff, blue = (colour >> 16) & 0xff;
        picture.WritePixel(entries[i], red, green, blue, key.Alpha(red, green, blue));
    }
    auto put = [&](uint8_t index) {
        // Sizes known when compiled: a copy of a run-time size is a call per pixel.
        if (x < width && y < height) {
            if (bytesPerPixel == 4)
                std::memcpy(out + size_t(x) * 4, entries[index], 4);
            else
                std::memcpy(out + size_t(x) * 3, entries[index], 3);
        }
        if (++x < m_Width)
            return;
        x = 0;
        if (y < height)
            rowDone[size_t(y)] = true;
        if (!m_Interlaced) {
            ++y;
        } else {
            y += kPassStep[pass];
            while (y >= m_Height && pass < 3) {
                ++pass;
                y = kPassStart[pass];
            }
        }
        if (y >= m_Height)
            complete = true;
        else
            out = picture.GetRow(y);
    };

    int code, oldCode = 0, firstChar = 0;
    bool started = false, ended = false;
    while (!complete && !ended) {
        if (!ReadCode(file, code))
            break;
        if (code == m_EndCode) {
            ended = true;
            break;
        }
        if (code == m_ClearCode || !started) {
            if (code == m_ClearCode) {
                resetTable();
                do {
                    if (!ReadCode(file, code))
                        break;
                } while (code == m_ClearCode);
                if (m_DataEnded)
                    break;
                if (code == m_EndCode) {
                    ended = true;
                    break;
                }
            }
            if (code >= m_NextCode)
                code = 0;
            oldCode = code;
            firstChar = code;
            started = true;
            put(uint8_t(code));
            continue;
        }
        int in = code;
        int top = 0;
        if (code > m_NextCode) {
            LogWarning("GIF file %s has an invalid code", name);
            return false;
        }
        if (code == m_NextCode) {
            stack[top++] = uint8_t(firstChar);
            code = oldCode;
        }
        while (code >= m_FirstFree) {
            if (top >= kTableSize - 1) {
                LogWarning("GIF file %s has an invalid code", name);
                return false;
            }
            stack[top++] = suffix[code];
            code = prefix[code];
        }
        stack[top++] = uint8_t(code);
        if (m_NextCode < m_Limit) {
            suffix[m_NextCode] = uint8_t(code);
            prefix[m_NextCode] = uint16_t(oldCode);
            ++m_NextCode;
        }
        if (m_NextCode >= m_Limit && m_CodeSize < kMaxCodeSize) {
            m_Limit <<= 1;
            ++m_CodeSize;
        }
        firstChar = code;
        oldCode = in;
        while (top > 0 && !complete)
            put(stack[--top]);
    }
    // An end code may close a picture early (its rest stays clear); running out
    // of data may not.
    if (!complete && !ended) {
        LogWarning("GIF file %s ends before its last row", name);
        return false;
    }
    // Pictures closed early show clear pixels where data is missing.
    for (int row = 0; row < picture.GetPixelHeight(); ++row) {
        if (rowDone[size_t(row)])
            continue;
        size_t from = row == y && !complete ? size_t(std::min(x, width)) * bytesPerPixel : 0;
        std::memset(picture.GetRow(row) + from, 0, size_t(picture.GetRowSize()) - from);
    }
    return true;
}
