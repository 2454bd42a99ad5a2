#include "graphics/PictureGIF.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "graphics/PictureMEM.h"
#include "platform/Log.h"

namespace {

constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kTrailer = 0x3B;
constexpr int kMaxCodeSize = 12;
constexpr int kTableSize = 4097;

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

namespace {

// Copies a string of earlier output in whole 16-byte blocks. The source ends where the
// destination starts or before, so the bytes that matter are never overwritten before
// they are read; what a block writes past the string is overwritten by the next one.
inline void CopyEarlier(uint8_t* to, const uint8_t* from, size_t count)
{
    for (size_t i = 0; i < count; i += 16) {
        // Through a local: a block may overlap the bytes it is copied to.
        uint8_t block[16];
        std::memcpy(block, from + i, 16);
        std::memcpy(to + i, block, 16);
    }
}

} // namespace

bool TPictureGIF::ReadPixels(TPictureStream& file, TPictureMEM& picture)
{
    if (!picture.HasPixels() || m_MinCodeSize == 0)
        return false;
    const char* name = file.GetName().c_str();
    const int width = std::min(m_Width, picture.GetPixelWidth());
    const int height = std::min(m_Height, picture.GetPixelHeight());
    const int bytesPerPixel = picture.GetBytesPerPixel();
    const TPixelPalette palette(m_Palette, picture, TColourKey(picture));

    // The indices in the order they are stored, so that a code's string is a copy of
    // output made before: rows go to the picture as they fill.
    const size_t total = size_t(m_Width) * size_t(m_Height);
    constexpr size_t kSlack = 16;
    constexpr size_t kOnStack = 16384;
    uint8_t onStack[kOnStack + kSlack];
    std::unique_ptr<uint8_t[]> onHeap;
    uint8_t* indices = onStack;
    if (total > kOnStack) {
        onHeap.reset(new (std::nothrow) uint8_t[total + kSlack]);
        if (!onHeap) {
            LogWarning("GIF file %s is too large to decode", name);
            return false;
        }
        indices = onHeap.get();
    }
    // Each code above the roots as where its string was written and its length.
    uint32_t stringStart[kTableSize];
    uint16_t stringLength[kTableSize];

    // Sub-blocks of data read as one run of bits.
    const std::span<const uint8_t> bytes = file.GetBytes();
    const uint8_t* in = bytes.data() + std::min(file.Tell(), bytes.size());
    const uint8_t* const end = bytes.data() + bytes.size();
    uint32_t bits = 0;
    int bitCount = 0, blockLeft = 0, codeSize = 0;
    bool dataEnded = false;
    // Next code of the current size; false at the end of the data.
    auto readCode = [&](int& code) {
        while (bitCount < codeSize) {
            if (blockLeft == 0) {
                if (dataEnded || in == end || *in == 0) {
                    dataEnded = true;
                    return false;
                }
                blockLeft = *in++;
            }
            if (in == end) {
                dataEnded = true;
                return false;
            }
            --blockLeft;
            bits |= uint32_t(*in++) << bitCount;
            bitCount += 8;
        }
        code = int(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        return true;
    };

    const int clearCode = 1 << m_MinCodeSize;
    const int endCode = clearCode + 1;
    const int firstFree = clearCode + 2;
    int limit = 0, nextCode = 0;
    auto resetTable = [&] {
        codeSize = m_MinCodeSize + 1;
        limit = 1 << codeSize;
        nextCode = firstFree;
    };
    resetTable();

    // Stored rows go to their picture rows (by the passes when interlaced); complete
    // once every row of every pass has been passed.
    size_t made = 0, rowEnd = size_t(m_Width);
    int y = 0, pass = 0;
    bool complete = false;
    auto nextRow = [&] {
        if (!m_Interlaced) {
            ++y;
        } else {
            y += kPassStep[pass];
            while (y >= m_Height && pass < 3) {
                ++pass;
                y = kPassStart[pass];
            }
        }
        return y < m_Height;
    };
    auto putRows = [&] {
        while (made >= rowEnd && !complete) {
            if (y < height)
                palette.PutRow(picture.GetRow(y), indices + rowEnd - size_t(m_Width), width, bytesPerPixel);
            rowEnd += size_t(m_Width);
            complete = !nextRow();
        }
    };

    // The previous code's string.
    size_t oldStart = 0;
    int oldLength = 0;
    int code = 0;
    bool started = false, ended = false;
    while (!complete) {
        if (!readCode(code))
            break;
        if (code == endCode) {
            ended = true;
            break;
        }
        if (code == clearCode || !started) {
            if (code == clearCode) {
                resetTable();
                do {
                    if (!readCode(code))
                        break;
                } while (code == clearCode);
                if (dataEnded)
                    break;
                if (code == endCode) {
                    ended = true;
                    break;
                }
            }
            if (code >= nextCode)
                code = 0;
            started = true;
            indices[made] = uint8_t(code);
            oldStart = made++;
            oldLength = 1;
            putRows();
            continue;
        }
        if (code > nextCode) {
            LogWarning("GIF file %s has an invalid code", name);
            return false;
        }
        // Past the last row the rest of a string is dropped.
        const size_t room = total - made;
        int length;
        if (code < clearCode) {
            indices[made] = uint8_t(code);
            length = 1;
        } else if (code == nextCode) {
            // The previous string and its own first index.
            CopyEarlier(indices + made, indices + oldStart, std::min(size_t(oldLength), room));
            if (size_t(oldLength) < room)
                indices[made + size_t(oldLength)] = indices[oldStart];
            length = oldLength + 1;
        } else {
            length = stringLength[code];
            CopyEarlier(indices + made, indices + stringStart[code], std::min(size_t(length), room));
        }
        // The new code is the previous string and this one's first index, which
        // follows the previous string in the output.
        if (nextCode < limit) {
            stringStart[nextCode] = uint32_t(oldStart);
            stringLength[nextCode] = uint16_t(oldLength + 1);
            ++nextCode;
        }
        if (nextCode >= limit && codeSize < kMaxCodeSize) {
            limit <<= 1;
            ++codeSize;
        }
        oldStart = made;
        oldLength = length;
        made += std::min(size_t(length), room);
        putRows();
    }
    // An end code may close a picture early (its rest stays clear); running out
    // of data may not.
    if (!complete && !ended) {
        LogWarning("GIF file %s ends before its last row", name);
        return false;
    }
    if (complete)
        return true;
    // The row being filled keeps what it has; it and the rows never reached are clear.
    const size_t kept = std::min(made - (rowEnd - size_t(m_Width)), size_t(width));
    auto clearFrom = [&](size_t from) {
        uint8_t* row = picture.GetRow(y);
        std::memset(row + from * size_t(bytesPerPixel), 0, size_t(picture.GetRowSize()) - from * size_t(bytesPerPixel));
    };
    if (y < height) {
        palette.PutRow(picture.GetRow(y), indices + rowEnd - size_t(m_Width), int(kept), bytesPerPixel);
        clearFrom(kept);
    }
    while (nextRow())
        if (y < height)
            clearFrom(0);
    return true;
}
