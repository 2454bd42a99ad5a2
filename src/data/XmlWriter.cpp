#include "data/XmlWriter.h"

#include "data/XmlNames.h"

namespace {

constexpr size_t kInitialCapacity = 4 * 1024 * 1024;
constexpr const char* kLineEnd = "\r\n";

constexpr int kPointX = 1;
constexpr int kPointY = 2;
constexpr int kRectTop = 3;
constexpr int kRectLeft = 4;
constexpr int kRectBottom = 5;
constexpr int kRectRight = 6;
constexpr int kPath = 7;
constexpr int kSpritePosition = 8;
constexpr int kName = 12;
constexpr int kRectListEntry = 22;
constexpr int kPointListEntry = 24;
constexpr int kStringListEntry = 25;
constexpr int kStringListValue = 26;
constexpr int kIntListEntry = 27;
constexpr int kSpriteListEntry = 29;
constexpr int kSpritePause = 32;
constexpr int kFloatListEntry = 34;
constexpr int kSpriteMode = 50;
constexpr int kSpriteColour = 51;

} // namespace

TXMLWriter::TXMLWriter()
{
    SetWriting(true);
    m_Buffer.reserve(kInitialCapacity);
    m_Buffer += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
    m_Buffer += kLineEnd;
}

void TXMLWriter::Indent()
{
    m_Buffer.append(static_cast<size_t>(m_Depth), '\t');
}

void TXMLWriter::BeginElementNamed(const std::string& name)
{
    Indent();
    m_Buffer += '<';
    m_Buffer += name;
}

void TXMLWriter::BeginElement(int id)
{
    BeginElementNamed(GetXMLName(id));
}

void TXMLWriter::BeginListElement(int id)
{
    BeginElement(id);
    EndAttributes(true);
}

void TXMLWriter::WriteAttribute(int id, const TProjectFileValue& value)
{
    m_Buffer += ' ';
    m_Buffer += GetXMLName(id);
    m_Buffer += "=\"";
    m_Buffer += value.ToText();
    m_Buffer += '"';
}

void TXMLWriter::EndAttributes(bool hasChildren)
{
    if (hasChildren) {
        m_Buffer += '>';
        ++m_Depth;
    } else {
        m_Buffer += "/>";
    }
    m_Buffer += kLineEnd;
}

void TXMLWriter::EndElement(int id)
{
    if (m_Depth > 0)
        --m_Depth;
    Indent();
    m_Buffer += "</";
    m_Buffer += GetXMLName(id);
    m_Buffer += '>';
    m_Buffer += kLineEnd;
}

void TXMLWriter::WriteValueElement(int elementId, int attributeId, const TProjectFileValue& value)
{
    BeginElement(elementId);
    WriteAttribute(attributeId, value);
    EndAttributes(false);
}

void TXMLWriter::WriteStringList(int id, const TStringList& list)
{
    BeginListElement(id);
    for (const std::string& value : list)
        WriteValueElement(kStringListEntry, kStringListValue, TProjectFileValue(value));
    EndElement(id);
}

void TXMLWriter::WriteFloatList(int id, const TFloatList& list)
{
    BeginListElement(id);
    for (float value : list)
        WriteValueElement(kFloatListEntry, kFloatListEntry, TProjectFileValue(value));
    EndElement(id);
}

void TXMLWriter::WriteIntList(int id, const TIntList& list)
{
    BeginListElement(id);
    for (int32_t value : list)
        WriteValueElement(kIntListEntry, kIntListEntry, TProjectFileValue(value));
    EndElement(id);
}

void TXMLWriter::WritePointList(int id, const TPointList& list)
{
    BeginListElement(id);
    for (const TPoint& point : list)
        WritePoint(kPointListEntry, point);
    EndElement(id);
}

void TXMLWriter::WritePathList(int id, const TPathList& list)
{
    BeginListElement(id);
    for (const TFileName& path : list) {
        BeginElement(kPath);
        WritePathAttribute(kPath, path);
        EndAttributes(false);
    }
    EndElement(id);
}

void TXMLWriter::WriteSpriteList(int id, const TSpriteList& list)
{
    BeginListElement(id);
    for (const TSprite& sprite : list)
        WriteSprite(kSpriteListEntry, sprite);
    EndElement(id);
}

void TXMLWriter::WriteRectList(int id, const TRectList& list)
{
    BeginListElement(id);
    for (const TRect& rect : list)
        WriteRect(kRectListEntry, rect);
    EndElement(id);
}

void TXMLWriter::WriteSprite(int id, const TSprite& sprite)
{
    BeginElement(id);
    WriteAttribute(kName, TProjectFileValue(sprite.GetName()));
    WriteAttribute(kSpritePause, TProjectFileValue(int32_t(sprite.GetPause())));
    WritePathAttribute(kPath, sprite.GetPath());
    WriteAttribute(kSpriteMode, TProjectFileValue(int32_t(sprite.GetTransparency())));
    if (sprite.GetTransparency() == eTransparencyColorKey)
        WriteAttribute(kSpriteColour, TProjectFileValue(static_cast<int32_t>(sprite.GetTransparencyColor())));
    EndAttributes(true);
    WritePoint(kSpritePosition, sprite.GetPosition());
    EndElement(id);
}

void TXMLWriter::WriteRect(int id, const TRect& rect)
{
    BeginElement(id);
    WriteAttribute(kRectTop, TProjectFileValue(rect.y));
    WriteAttribute(kRectLeft, TProjectFileValue(rect.x));
    WriteAttribute(kRectBottom, TProjectFileValue(rect.GetBottom()));
    WriteAttribute(kRectRight, TProjectFileValue(rect.GetRight()));
    EndAttributes(false);
}

void TXMLWriter::WritePoint(int id, const TPoint& point)
{
    BeginElement(id);
    WriteAttribute(kPointX, TProjectFileValue(point.x));
    WriteAttribute(kPointY, TProjectFileValue(point.y));
    EndAttributes(false);
}

void TXMLWriter::WritePathAttribute(int id, const TFileName& path)
{
    WriteAttribute(id, TProjectFileValue(path));
}
