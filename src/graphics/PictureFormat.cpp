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
    if (count > m_Bytes.size() - std::min(m_Position, m_Bytes.size())) {
        m_Position = m_Bytes.size();
        return false;
    }
    m_Position += count;
    return true;
}

bool TPictureStream::Seek(size_t position)
{
    if (position > m_Bytes.size())
        return false;
    m_Position = position;
    return true;
}

std::unique_ptr<TPictureFormat> TPictureFormat::Create(const std::string& extension)
{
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
    m_Red = key & 0xff;
    m_Green = (key >> 8) & 0xff;
    m_Blue = (key >> 16) & 0xff;
}

bool DecodePicture(TPictureStream& file, const std::string& extension, TPictureMEM& picture)
{
    std::unique_ptr<TPictureFormat> format = TPictureFormat::Create(extension);
    if (!format) {
        LogWarning("Image %s has no supported picture format", file.GetName().c_str());
        return false;
    }
    int width = 0, height = 0;
    if (!format->ReadHeader(file, width, height)) {
        format->Finish();
        LogWarning("Error reading data from image %s", file.GetName().c_str());
        return false;
    }
    bool alpha = format->HasAlpha();
    picture.SetHasAlpha(alpha);
    int mode = picture.GetTransparency();
    if (mode == eTransparencyUndefined)
        picture.SetTransparency(alpha ? eTransparencyAlpha : eTransparencyNone, 0);
    else if (mode == eTransparencyAlpha && !alpha)
        picture.SetTransparency(eTransparencyNone, 0);
    picture.SetSize(width, height);

    bool keyed = picture.GetTransparency() == eTransparencyColorKey;
    bool ok = picture.ReserveBuffer(alpha || keyed);
    if (ok && !format->ReadPixels(file, picture)) {
        LogWarning("Error reading data from image %s", file.GetName().c_str());
        ok = false;
    }
    format->Finish();
    if (!ok)
        picture.FreeBuffer();
    return ok;
}
