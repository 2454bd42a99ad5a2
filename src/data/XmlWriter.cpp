/*
 * Builds an XML document as text in one growing string. An element is begun, given its attributes,
 * then closed by EndAttributes: false finishes it on the spot, true opens a level that EndElement
 * must close with the same id once the children are written. The list, sprite, rectangle and point
 * writers are made of these calls, and the shared depth sets the tabs in front of their tags.
 */
#include "data/XmlWriter.h"

#include "data/XmlIds.h"
#include "data/XmlNames.h"

namespace {

// Reserved up front, so a document under 4 MiB never makes the string reallocate and copy itself.
constexpr size_t kInitialCapacity = 4 * 1024 * 1024;
constexpr const char* kLineEnd = "\r\n";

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

// Leaves the start tag open: only attributes may follow until EndAttributes closes it.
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

// The tag is closed as one with children before the entries are known, so an empty list still gets
// separate start and end tags and needs its EndElement.
void TXMLWriter::BeginListElement(int id)
{
    BeginElement(id);
    EndAttributes(true);
}

// Nothing is escaped here: the text from ToText must already be fit to stand between double
// quotes.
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
    // Lowered before indenting, so the end tag lines up with its start tag: a list begun at depth
    // 1 has its entries at two tabs and its end tag at one. The depth stops at 0, as a negative
    // one would turn into a huge tab count in Indent.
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
        WriteValueElement(eXmlStringListEntry, eXmlStringListValue, TProjectFileValue(value));
    EndElement(id);
}

void TXMLWriter::WriteFloatList(int id, const TFloatList& list)
{
    BeginListElement(id);
    // The entry element and its single attribute share one id and so one name, unlike string
    // lists, which use two.
    for (float value : list)
        WriteValueElement(eXmlFloatListEntry, eXmlFloatListEntry, TProjectFileValue(value));
    EndElement(id);
}

void TXMLWriter::WriteIntList(int id, const TIntList& list)
{
    BeginListElement(id);
    for (int32_t value : list)
        WriteValueElement(eXmlIntListEntry, eXmlIntListEntry, TProjectFileValue(value));
    EndElement(id);
}

void TXMLWriter::WritePointList(int id, const TPointList& list)
{
    BeginListElement(id);
    for (const TPoint& point : list)
        WritePoint(eXmlPointListEntry, point);
    EndElement(id);
}

void TXMLWriter::WritePathList(int id, const TPathList& list)
{
    BeginListElement(id);
    for (const TFileName& path : list) {
        BeginElement(eXmlPath);
        WritePathAttribute(eXmlPath, path);
        EndAttributes(false);
    }
    EndElement(id);
}

void TXMLWriter::WriteSpriteList(int id, const TSpriteList& list)
{
    BeginListElement(id);
    for (const TSprite& sprite : list)
        WriteSprite(eXmlSpriteListEntry, sprite);
    EndElement(id);
}

void TXMLWriter::WriteRectList(int id, const TRectList& list)
{
    BeginListElement(id);
    for (const TRect& rect : list)
        WriteRect(eXmlRectListEntry, rect);
    EndElement(id);
}

void TXMLWriter::WriteSprite(int id, const TSprite& sprite)
{
    BeginElement(id);
    WriteAttribute(eXmlName, TProjectFileValue(sprite.GetName()));
    WriteAttribute(eXmlSpritePause, TProjectFileValue(int32_t(sprite.GetPause())));
    WritePathAttribute(eXmlPath, sprite.GetPath());
    WriteAttribute(eXmlSpriteMode, TProjectFileValue(int32_t(sprite.GetTransparency())));
    // Only the colour-key mode writes a colour; in other modes the attribute is absent, not zero.
    if (sprite.GetTransparency() == eTransparencyColorKey)
        WriteAttribute(eXmlSpriteColour, TProjectFileValue(static_cast<int32_t>(sprite.GetTransparencyColor())));
    // The position is a child element, so all attributes must be written before this closes the
    // start tag.
    EndAttributes(true);
    WritePoint(eXmlSpritePosition, sprite.GetPosition());
    EndElement(id);
}

// Stored as four edges, not as a position and a size.
void TXMLWriter::WriteRect(int id, const TRect& rect)
{
    BeginElement(id);
    WriteAttribute(eXmlRectTop, TProjectFileValue(rect.y));
    WriteAttribute(eXmlRectLeft, TProjectFileValue(rect.x));
    WriteAttribute(eXmlRectBottom, TProjectFileValue(rect.GetBottom()));
    WriteAttribute(eXmlRectRight, TProjectFileValue(rect.GetRight()));
    EndAttributes(false);
}

void TXMLWriter::WritePoint(int id, const TPoint& point)
{
    BeginElement(id);
    WriteAttribute(eXmlPointX, TProjectFileValue(point.x));
    WriteAttribute(eXmlPointY, TProjectFileValue(point.y));
    EndAttributes(false);
}

// Sprites and path lists both write their paths through here, so they share one text form.
void TXMLWriter::WritePathAttribute(int id, const TFileName& path)
{
    WriteAttribute(id, TProjectFileValue(path));
}
