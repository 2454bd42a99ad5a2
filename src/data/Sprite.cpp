/*
 * Holds the value side of a picture reference: defaults, copying, comparison, a text form for
 * output, and scaled sizes. Both constructors go through Reset, and copying goes through Assign,
 * which leaves m_Size alone, so a new field has to be added to Reset, Assign and, if it counts for
 * equality, operator==.
 */
#include "data/Sprite.h"

#include "data/PathValue.h"
#include "platform/StringUtil.h"

TSprite::TSprite()
{
    Reset();
}

TSprite::TSprite(const TSprite& other)
{
    Reset();
    // During construction this runs TSprite::Assign even when a derived picture is being built, so
    // an override in a derived class takes no part here.
    Assign(other);
}

void TSprite::Assign(const TSprite& other)
{
    m_Position = other.m_Position;
    m_Scale = other.m_Scale;
    m_Path = other.m_Path;
    m_TransparencyColor = other.m_TransparencyColor;
    m_Transparency = other.m_Transparency;
    m_Mirrored = other.m_Mirrored;
    m_Pause = other.m_Pause;
    m_HasAlpha = other.m_HasAlpha;
    m_Name = other.m_Name;
}

void TSprite::Reset()
{
    m_Position = TPoint(0, 0);
    m_Scale = 100;
    m_Path.Clear();
    m_Transparency = eTransparencyUndefined;
    m_TransparencyColor = 0;
    m_Pause = -1;
    m_HasAlpha = false;
    m_Mirrored = false;
    m_Name.clear();
}

bool TSprite::operator==(const TSprite& other) const
{
    if (m_Transparency != other.m_Transparency || m_Pause != other.m_Pause)
        return false;
    if (m_Position != other.m_Position || !SamePathValue(m_Path, other.m_Path))
        return false;
    if (m_Mirrored != other.m_Mirrored || m_Name != other.m_Name)
        return false;
    if (m_Transparency == eTransparencyColorKey && m_TransparencyColor != other.m_TransparencyColor)
        return false;
    return true;
}

const char* TransparencyModeName(int mode)
{
    switch (mode) {
    case eTransparencyNone:
        return "eTransparencyNone";
    case eTransparencyColorKey:
        return "eTransparencyColorKey";
    case eTransparencyAlpha:
        return "eTransparencyAlpha";
    default:
        return "eTransparencyUndefined";
    }
}

std::string TSprite::ToString() const
{
    // The path's c_str() stays valid until the full expression ends, which is after Format has
    // returned.
    return Format("{path='%s',position={x=%d,y=%d},transparency=%s,transpcolor=%d,pause=%d}",
        m_Path.GetFullPath().c_str(), m_Position.x, m_Position.y, TransparencyModeName(m_Transparency),
        static_cast<int>(m_TransparencyColor), m_Pause);
}

int TSprite::GetScaledWidth() const
{
    // Adding 50 before dividing rounds to the nearest pixel: a width of 15 at 50 percent gives
    // (750 + 50) / 100 = 8. The product is taken in 64 bits so that a large width cannot overflow
    // int.
    return static_cast<int>((int64_t(m_Scale) * m_Size.width + 50) / 100);
}

int TSprite::GetScaledHeight() const
{
    return static_cast<int>((int64_t(m_Scale) * m_Size.height + 50) / 100);
}

void TSprite::SetPosition(const TPoint& position, int16_t scale)
{
    m_Position = position;
    if (scale > 0)
        m_Scale = scale;
}

void TSprite::SetTransparency(TTransparencyMode mode, uint32_t colour)
{
    m_Transparency = mode;
    // Other modes leave an earlier key colour stored, which operator== then ignores.
    if (mode == eTransparencyColorKey)
        m_TransparencyColor = colour;
}
