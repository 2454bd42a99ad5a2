/*
 * Decodes image files held in memory into a picture's pixel buffer. DecodePixels picks a decoder
 * by file extension, lets it read the header, settles the transparency, reserves the buffer and
 * then has the pixels read; DecodePicture also applies the decoded header. The decoders draw their
 * bytes from TPictureStream, whose reads are checked against the end of the data. TColourKey and
 * TPixelPalette turn colours into finished pixels, with alpha 0 marking a keyed one.
 */
#include "graphics/PictureFormat.h"

#include <algorithm>
#include <cstring>

#include "graphics/PictureGIF.h"
#include "graphics/PictureJPG.h"
#include "graphics/PictureMEM.h"
#include "graphics/PicturePCX.h"
#include "graphics/PicturePNG.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"

// Near the end this delivers fewer bytes than asked for and leaves the rest of the destination
// untouched, so callers must compare the returned count.
size_t TPictureStream::Read(void* destination, size_t count)
{
    size_t available = m_Position < m_Bytes.size() ? m_Bytes.size() - m_Position : 0;
    size_t n = std::min(count, available);
    if (n > 0)
        std::memcpy(destination, m_Bytes.data() + m_Position, n);
    m_Position += n;
    return n;
}

bool TPictureStream::ReadByte(uint8_t& value)
{
    if (m_Position >= m_Bytes.size())
        return false;
    value = m_Bytes[m_Position++];
    return true;
}

bool TPictureStream::Skip(size_t count)
{
    // Compares with the bytes that remain instead of adding to the position, so a huge count from
    // a damaged file cannot wrap around. A failed skip ends at the end of the data, whereas a
    // failed Seek doesn't move.
    if (count > m_Bytes.size() - std::min(m_Position, m_Bytes.size())) {
        m_Position = m_Bytes.size();
        return false;
    }
    m_Position += count;
    return true;
}

bool TPictureStream::Seek(size_t position)
{
    // The position just past the last byte is allowed; the next read there yields nothing.
    if (position > m_Bytes.size())
        return false;
    m_Position = position;
    return true;
}

std::unique_ptr<TPictureFormat> TPictureFormat::Create(const std::string& extension)
{
    // Only the first three characters count, in either case: "PNG" and "png8" both match, but
    // ".png" with its dot does not.
    std::string prefix = ToLowerAscii(extension.substr(0, 3));
    if (prefix == "png")
        return std::make_unique<TPicturePNG>();
    if (prefix == "jpg")
        return std::make_unique<TPictureJPG>();
    if (prefix == "gif")
        return std::make_unique<TPictureGIF>();
    if (prefix == "pcx")
        return std::make_unique<TPicturePCX>();
    return nullptr;
}

TColourKey::TColourKey(const TPictureMEM& picture)
{
    if (picture.GetTransparency() != eTransparencyColorKey)
        return;
    int key = picture.GetTransparencyColor();
    m_Active = true;
    // Red sits in the lowest byte, so 0x0000FF is pure red here, unlike the colours MixColour
    // handles.
    m_Red = key & 0xff;
    m_Green = (key >> 8) & 0xff;
    m_Blue = (key >> 16) & 0xff;
}

// Needs 256 readable colours, with red in the low byte. Building each pixel once, in the picture's
// channel order, leaves PutRow with plain copies.
TPixelPalette::TPixelPalette(const int* colours, const TPictureMEM& picture, const TColourKey& key)
{
    const bool rgbOrder = picture.IsRgbOrder();
    for (int i = 0; i < 256; ++i) {
        const uint8_t red = colours[i] & 0xff, green = (colours[i] >> 8) & 0xff, blue = (colours[i] >> 16) & 0xff;
        const uint8_t alpha = key.Alpha(red, green, blue);
        keyed = keyed || alpha == 0;
        uint8_t pixel[4];
        if (rgbOrder)
            PutPixel<4, true>(pixel, red, green, blue, alpha);
        else
            PutPixel<4, false>(pixel, red, green, blue, alpha);
        std::memcpy(&pixels[i], pixel, 4);
    }
}

void TPixelPalette::PutRow(uint8_t* out, const uint8_t* indices, int width, int bytesPerPixel) const
{
    // Without this, a width of 0 would reach the last line and read indices[-1].
    if (width <= 0)
        return;
    if (bytesPerPixel == 4) {
        for (int x = 0; x < width; ++x, out += 4)
            std::memcpy(out, &pixels[indices[x]], 4);
        return;
    }
    // Four bytes a pixel, each store overlapping the next pixel; the last one takes three.
    for (int x = 0; x < width - 1; ++x, out += 3)
        std::memcpy(out, &pixels[indices[x]], 4);
    // Three bytes only, to stay inside the row: at width 2 the stores cover bytes 0 to 3 and then
    // 3 to 5.
    std::memcpy(out, &pixels[indices[width - 1]], 3);
}

bool DecodePixels(TPictureStream& file, const std::string& extension, TPictureMEM& picture)
{
    picture.FreeBuffer();
    std::unique_ptr<TPictureFormat> format = TPictureFormat::Create(extension);
    if (!format) {
        LogWarning("Image %s has no supported picture format", file.GetName().c_str());
        return false;
    }
    TDecodedHeader header;
    if (!format->ReadHeader(file, header.width, header.height)) {
        // Once a decoder exists, each way out calls Finish, including the one for a bad header.
        format->Finish();
        LogWarning("Error reading data from image %s", file.GetName().c_str());
        return false;
    }
    header.alpha = format->HasAlpha();
    header.transparency = picture.GetTransparency();
    // An undefined setting follows the file, and alpha asked of a file without it becomes none. A
    // colour key or an explicit none stays as set.
    if (header.transparency == eTransparencyUndefined
        || (header.transparency == eTransparencyAlpha && !header.alpha))
        header.transparency = header.alpha ? eTransparencyAlpha : eTransparencyNone;

    bool keyed = header.transparency == eTransparencyColorKey;
    // A colour key needs the alpha channel too, even when the file has none, because keyed pixels
    // are marked there.
    bool ok = picture.ReserveDecodeBuffer(header.width, header.height, header.alpha || keyed);
    if (ok) {
        // Must come before ReadPixels, which is handed the picture but not the header.
        picture.SetDecodedHeader(header);
        if (!format->ReadPixels(file, picture)) {
            LogWarning("Error reading data from image %s", file.GetName().c_str());
            ok = false;
        }
    }
    format->Finish();
    // A decode that breaks off halfway leaves no partly filled buffer behind.
    if (!ok)
        picture.FreeBuffer();
    return ok;
}

bool DecodePicture(TPictureStream& file, const std::string& extension, TPictureMEM& picture)
{
    if (!DecodePixels(file, extension, picture))
        return false;
    // Reached only with complete pixels; whoever calls DecodePixels directly has to do this step
    // itself.
    picture.ApplyDecodedHeader();
    return true;
}
