/*
 * Turns a document's bytes into typed values. Opening puts the bytes in m_Source or m_Copy, and
 * Parse points m_Cursor at the pull cursor or, when that one declines, at the tree. Attribute
 * reads leave the current element where it is, while ReadElement and the list, point, rectangle
 * and sprite reads built on it step to the next sibling, so callers ask for child fields in
 * document order. An open that leaves the check to the walk has to be concluded by CheckDocument,
 * which can still refuse the document.
 */
#include "data/XmlFileReader.h"

#include <cstring>
#include <type_traits>

#include "data/ListScratch.h"
#include "data/MemoryBuffer.h"
#include "data/XmlIds.h"
#include "data/XmlNames.h"
#include "platform/Log.h"

namespace {

// A function-local static exists from its first use, so the picker can be installed even during
// static initialisation.
TColourKeyPicker& ColourKeyPicker()
{
    static TColourKeyPicker picker;
    return picker;
}

// Keeps the low 32 bits, so a size worked out in 64 bits wraps around instead of overflowing a
// signed int: 2147483648 becomes -2147483648.
int32_t Wrap(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

} // namespace

void SetSpriteColourKeyPicker(TColourKeyPicker picker)
{
    ColourKeyPicker() = std::move(picker);
}

TXMLFileReader::~TXMLFileReader()
{
    Close();
}

// The cursors point into the bytes, so they are closed before the bytes are freed. m_TreeOnly is a
// setting and outlives the document.
void TXMLFileReader::Close()
{
    m_Cursor = nullptr;
    m_CheckingWhileReading = false;
    m_Malformed = false;
    m_Data = nullptr;
    m_Size = 0;
    m_Pull.Close();
    m_Tree.Close();
    m_Source.Free();
    // Swapping with a temporary gives the memory back; clear() could keep the capacity of a large
    // document.
    std::string().swap(m_Copy);
}

bool TXMLFileReader::OpenFromString(std::string_view text)
{
    return OpenFromBuffer(text.data(), text.size());
}

bool TXMLFileReader::OpenFromFile(bool checkWhileReading)
{
    Close();
    // The number of leading bytes known to hold no NUL: the pull cursor starts its search for one
    // after them, and 0 makes it search from the start.
    size_t nulFree = 0;
    if (!ReadAllDecoded(m_Source, &nulFree)) {
        m_Source.Free();
        LogError("The project file %s could not be read", GetFileName().GetFullPath().c_str());
        return false;
    }
    return Parse(reinterpret_cast<char*>(m_Source.Data()), static_cast<size_t>(m_Source.GetLength()),
        checkWhileReading, nulFree);
}

bool TXMLFileReader::OpenFromBuffer(const void* data, size_t size)
{
    // `data` must not point into this reader's own bytes, since they are freed here before the
    // copy is made.
    Close();
    // The cursors read the bytes as long as the document is open: they are kept.
    m_Copy.assign(static_cast<const char*>(data), size);
    return Parse(m_Copy.data(), size);
}

// With eCheckFirst the pull cursor has verified the whole document when this succeeds; with
// eCheckWhileReading only the way to the root element. Every result but eOpened, malformed
// included, goes on to the tree, whose answer is final.
bool TXMLFileReader::Parse(char* data, size_t size, bool checkWhileReading, size_t nulFree)
{
    auto mode = checkWhileReading ? TXMLPullCursor::eCheckWhileReading : TXMLPullCursor::eCheckFirst;
    if (!m_TreeOnly && m_Pull.Open(data, size, mode, nulFree) == TXMLPullCursor::eOpened) {
        m_Cursor = &m_Pull;
        m_CheckingWhileReading = checkWhileReading;
        // Kept for CheckDocument, which parses the bytes again when the late check fails.
        m_Data = data;
        m_Size = size;
        return true;
    }
    // The tree reads what the pull cursor leaves to it, and says why a malformed
    // document is refused and at which byte of the file.
    std::string error;
    if (m_Tree.Open(data, size, true, error)) {
        m_Cursor = &m_Tree;
        return true;
    }
    LogTreeError(error);
    Close();
    return false;
}

void TXMLFileReader::LogTreeError(const std::string& error)
{
    // The case is recognised by the exact text of the tree cursor's error, so the two have to
    // change together.
    if (error == "no root element")
        LogError("The project file has no root element");
    else
        LogError("The project file is not well-formed XML: %s", error.c_str());
}

// Checks from the farthest place the walk has verified to the end of the document. One already
// checked at opening, or read from the tree, is answered at once, and a repeated call repeats the
// first verdict through m_Malformed.
bool TXMLFileReader::CheckDocument()
{
    if (!m_CheckingWhileReading)
        return !m_Malformed;
    m_CheckingWhileReading = false;
    TXMLPullCursor::TOpenResult result = m_Pull.CheckRest();
    if (result == TXMLPullCursor::eOpened)
        return true;
    // pugixml decides a document type declaration after the root, and says why the
    // document is refused: parsing a copy in place, as the bytes were parsed before
    // (the pull cursor still reads them).
    std::string copy(m_Data, m_Size);
    // Declared after `copy`, so that it is destroyed before the bytes it reads.
    TXMLTreeCursor tree;
    std::string error;
    bool treeOpens = tree.Open(copy.data(), copy.size(), true, error);
    if (treeOpens && result == TXMLPullCursor::eTreeNeeded)
        return true;
    if (treeOpens)
        LogError("The project file could not be read: its reader refuses what pugixml reads");
    else
        LogTreeError(error);
    // From here on reads give their defaults and moves return false, but the bytes stay allocated
    // until Close.
    m_Malformed = true;
    m_Pull.Close();
    m_Cursor = nullptr;
    return false;
}

bool TXMLFileReader::Rewind()
{
    return m_Cursor && m_Cursor->Rewind();
}

// The view may point into the document or into the cursor's decoding buffer, so it has to be used
// or copied before the next look-up. As an empty value looks like a missing one, the numeric reads
// give their default for both.
std::string_view TXMLFileReader::FindAttributeText(int attributeId)
{
    std::string_view text;
    if (m_Cursor == &m_Pull) {
        // Every registered id is named "T" and the id, which is what the pull cursor
        // matches without the name.
        if (attributeId <= 0 || attributeId > GetXMLNameCount() || !m_Pull.FindFieldAttribute(attributeId, nullptr, text))
            return {};
        return text;
    }
    if (!m_Cursor)
        return text;
    const char* name = GetXMLNameA(attributeId);
    // An unregistered id has an empty name, not a null one, and is turned away before the cursor
    // is asked.
    if (!*name || !m_Cursor->FindFieldAttribute(attributeId, name, text))
        return {};
    return text;
}

TProjectFileValue TXMLFileReader::ReadValue(int attributeId, const TProjectFileValue& defaultValue)
{
    // The view need not end in a NUL, as it can lie inside the document; the copy supplies one for
    // c_str().
    std::string text(FindAttributeText(attributeId));
    return TProjectFileValue(text.c_str(), defaultValue);
}

int32_t TXMLFileReader::ReadInt(int attributeId, int32_t defaultValue)
{
    std::string_view text = FindAttributeText(attributeId);
    return text.empty() ? defaultValue : ParseAttributeInt(text);
}

bool TXMLFileReader::ReadBool(int attributeId, bool defaultValue)
{
    return ParseAttributeBool(FindAttributeText(attributeId), defaultValue);
}

float TXMLFileReader::ReadFloat(int attributeId, float defaultValue)
{
    std::string_view text = FindAttributeText(attributeId);
    return text.empty() ? defaultValue : ParseAttributeFloat(text);
}

// A missing attribute clears `out`, so a string reused from element to element does not keep the
// previous text.
void TXMLFileReader::ReadString(int attributeId, std::string& out)
{
    std::string_view text = FindAttributeText(attributeId);
    if (!text.empty())
        AttributeTextToString(text, out);
    else
        out.clear();
}

void TXMLFileReader::ReadPath(int attributeId, TFileName& out)
{
    std::string_view text = FindAttributeText(attributeId);
    if (!text.empty())
        AttributeTextToPath(text, out);
    else
        out.Clear();
}

void TXMLFileReader::ReadAttributeFields(const TAttributeField* fields, size_t count)
{
    if (m_Cursor != &m_Pull) {
        TProjectFileReader::ReadAttributeFields(fields, count);
        return;
    }
    // The single reads, without a call through the interface for each.
    const int names = GetXMLNameCount();
    for (const TAttributeField* field = fields; field != fields + count; ++field) {
        std::string_view text;
        if (field->id <= 0 || field->id > names || !m_Pull.FindFieldAttribute(field->id, nullptr, text))
            text = {};
        // Only integers take field->missing. Without text a float becomes 0, strings and paths are
        // cleared, and a bool is parsed with false as its default; a type not listed leaves its
        // target untouched.
        switch (field->type) {
        case eFieldBool: FieldValue<bool>(field->value) = ParseAttributeBool(text, false); break;
        case eFieldInt:
            FieldValue<int32_t>(field->value) = text.empty() ? field->missing : ParseAttributeInt(text);
            break;
        case eFieldString:
        case kStringOfItsOwn: {
            std::string& value = field->type == eFieldString ? FieldValue<std::string>(field->value)
                                                             : *static_cast<std::string*>(field->value);
            if (text.empty())
                value.clear();
            else
                AttributeTextToString(text, value);
            break;
        }
        case eFieldPath:
            if (text.empty())
                FieldValue<TFileName>(field->value).Clear();
            else
                AttributeTextToPath(text, FieldValue<TFileName>(field->value));
            break;
        case eFieldFloat: FieldValue<float>(field->value) = text.empty() ? 0.0f : ParseAttributeFloat(text); break;
        default: break;
        }
    }
}

// On the pull cursor links are appended without clearing the vector, empty ones are dropped, and
// the current element is the same afterwards as before.
void TXMLFileReader::ReadLinkEntries(int fieldId, std::vector<TLink>& links)
{
    if (m_Cursor != &m_Pull) {
        TProjectFileReader::ReadLinkEntries(fieldId, links);
        return;
    }
    // Entries written empty, as the player writes them, are read without moving to
    // each; from an entry with content on, by the moves.
    auto take = [&] {
        TLink link = ReadLinkAttributes(fieldId);
        if (!link.IsEmpty())
            links.push_back(link);
    };
    if (!m_Pull.ReadEmptyChildren(take))
        return;
    // The cursor now stands on a child not yet read, so it is taken before the first move.
    do
        take();
    while (m_Pull.NextSibling());
    // Only this route went down to a child, so only it has to climb back.
    m_Pull.Parent();
}

TLink TXMLFileReader::ReadLinkAttributes(int fieldId)
{
    // eXmlAny, 36, is the highest of the four ids used here. Ids are registered without gaps, so
    // 36 names mean that all four are known.
    if (m_Cursor == &m_Pull && GetXMLNameCount() >= eXmlAny) {
        TLink link;
        // A key part whose attribute is missing stays -1.
        TObjectKey key(-1, -1);
        // Bits 1, 2, 4 and 8: owning, object, table, any.
        auto take = [&](unsigned bit, std::string_view text) {
            if (bit == 1)
                link.SetOwning(ParseAttributeBool(text, false));
            else if (bit == 2)
                key.objectId = text.empty() ? -1 : ParseAttributeInt(text);
            else if (bit == 4)
                key.tableId = text.empty() ? -1 : ParseAttributeInt(text);
            else
                link.SetAny(ParseAttributeBool(text, false));
        };
        // As written: the four in their order.
        static constexpr int kWritten[4] = {eXmlOwning, eXmlObjectId, eXmlTableId, eXmlAny};
        std::string_view texts[4];
        // The texts come in the order of kWritten, so entry i belongs to bit 1 << i: entry 2 is
        // the table id, bit 4.
        if (m_Pull.HasPlainFieldAttributes(kWritten, texts)) {
            for (unsigned i = 0; i < 4; ++i)
                take(1u << i, texts[i]);
        } else {
            // One walk over the attributes; the first of a name counts, as in the tree.
            unsigned seen = 0;
            m_Pull.ForEachFieldAttribute([&](int id, std::string_view text) {
                unsigned bit = 0;
                switch (id) {
                case eXmlOwning: bit = 1; break;
                case eXmlObjectId: bit = 2; break;
                case eXmlTableId: bit = 4; break;
                case eXmlAny: bit = 8; break;
                default: return true;
                }
                if (seen & bit)
                    return true;
                seen |= bit;
                take(bit, text);
                // 15 is 1 + 2 + 4 + 8: once all four are seen, the walk over the attributes can
                // stop.
                return seen != 15;
            });
        }
        link.SetKey(key);
        link.SetFieldId(fieldId);
        return link;
    }
    return TProjectFileReader::ReadLinkAttributes(fieldId);
}

// Asks without moving. The range test makes both cursors agree: with 99 names registered, id 500
// matches nothing, not even an element called T500.
bool TXMLFileReader::IsElement(int id)
{
    if (m_Cursor == &m_Pull)
        return id > 0 && id <= GetXMLNameCount() && m_Pull.IsFieldElement(id, nullptr);
    const char* name = GetXMLNameA(id);
    return *name && m_Cursor && m_Cursor->IsFieldElement(id, name);
}

bool TXMLFileReader::FirstChild()
{
    // A call on the member object itself needs no virtual dispatch, which counts for moves made
    // once per element.
    if (m_Cursor == &m_Pull)
        return m_Pull.FirstChild();
    return m_Cursor && m_Cursor->FirstChild();
}

bool TXMLFileReader::Parent()
{
    if (m_Cursor == &m_Pull)
        return m_Pull.Parent();
    return m_Cursor && m_Cursor->Parent();
}

bool TXMLFileReader::NextSibling()
{
    if (m_Cursor == &m_Pull)
        return m_Pull.NextSibling();
    return m_Cursor && m_Cursor->NextSibling();
}

// A missing coordinate reads as -1, so an element with neither gives (-1, -1), which
// ReadSpriteHere takes as no transparency.
void TXMLFileReader::ReadPointHere(TPoint& point)
{
    int32_t x = -1, y = -1;
    const TAttributeField fields[] = {{eXmlPointX, eFieldInt, &x, -1}, {eXmlPointY, eFieldInt, &y, -1}};
    TXMLFileReader::ReadAttributeFields(fields, 2);
    point = TPoint(x, y);
}

void TXMLFileReader::ReadRectHere(TRect& rect)
{
    int32_t top = -1, left = -1, bottom = -1, right = -1;
    const TAttributeField fields[] = {{eXmlRectTop, eFieldInt, &top, -1}, {eXmlRectLeft, eFieldInt, &left, -1},
        {eXmlRectBottom, eFieldInt, &bottom, -1}, {eXmlRectRight, eFieldInt, &right, -1}};
    TXMLFileReader::ReadAttributeFields(fields, 4);
    // The file stores inclusive edges, hence the + 1: left 10 and right 19 give a width of 10, and
    // right = left - 1 gives 0. The subtraction is done in 64 bits, as the edges may be far apart.
    rect = TRect(left, top, Wrap(int64_t(right) - left + 1), Wrap(int64_t(bottom) - top + 1));
}

// Reads the attributes while the sprite's own element is current, then its optional children, and
// ends on the sprite's element again.
void TXMLFileReader::ReadSpriteHere(TSprite& sprite)
{
    sprite.Reset();
    std::string name;
    ReadString(eXmlName, name);
    sprite.SetName(std::move(name));
    sprite.SetPause(ReadInt(eXmlSpritePause, -1));
    TFileName path;
    ReadPath(eXmlPath, path);
    sprite.SetPath(std::move(path));
    auto mode = static_cast<TTransparencyMode>(ReadInt(eXmlSpriteMode, -1));
    // Only the colour key mode looks at the colour attribute. The cast keeps the bits, so a
    // missing colour, -1, becomes 0xFFFFFFFF.
    if (mode == eTransparencyColorKey)
        sprite.SetTransparency(mode, static_cast<uint32_t>(ReadInt(eXmlSpriteColour, -1)));
    else
        sprite.SetTransparency(mode, 0);
    if (!FirstChild())
        return;
    if (IsElement(eXmlSpritePosition)) {
        TPoint position;
        // This also steps to the next sibling, which the test below then looks at. If there is
        // none, the position stays current and that test fails.
        ReadPoint(eXmlSpritePosition, position);
        sprite.SetPosition(position);
    }
    // Overrides the mode taken from the attributes. The picker gets a sprite that already has its
    // path. A point such as (-1, 5) fits no case and, like a pixel without a picker or one the
    // picker declines, leaves the mode undefined.
    if (IsElement(eXmlSpriteTransparencyPoint)) {
        // Older files chose the transparency by a point: (-1, -1) none, (-2, -2)
        // alpha, a pixel position the colour key of that pixel.
        TPoint point;
        ReadPointHere(point);
        uint32_t colour = 0;
        if (point == TPoint(-1, -1))
            sprite.SetTransparency(eTransparencyNone);
        else if (point == TPoint(-2, -2))
            sprite.SetTransparency(eTransparencyAlpha);
        else if (point.x >= 0 && point.y >= 0 && ColourKeyPicker() && ColourKeyPicker()(sprite, point.x, point.y, colour))
            sprite.SetTransparency(eTransparencyColorKey, colour);
        else
            sprite.SetTransparency(eTransparencyUndefined);
    }
    Parent();
}

// `read` must return to the element it started on, or the step to the next sibling starts from the
// wrong place.
template <typename TReadHere>
bool TXMLFileReader::ReadElement(int id, TReadHere read)
{
    bool found = IsElement(id);
    if (found)
        read();
    // Done without a match too, so asking for an absent field uses up the element that stands
    // there. On the last sibling nothing moves, and the next call tests the same element again.
    NextSibling();
    return found;
}

bool TXMLFileReader::ReadPoint(int id, TPoint& point)
{
    return ReadElement(id, [&] { ReadPointHere(point); });
}

bool TXMLFileReader::ReadRect(int id, TRect& rect)
{
    return ReadElement(id, [&] { ReadRectHere(rect); });
}

bool TXMLFileReader::ReadSprite(int id, TSprite& sprite)
{
    return ReadElement(id, [&] { ReadSpriteHere(sprite); });
}

// The list is replaced only when the element matches; otherwise it keeps its contents. Each child
// element counts as one entry, whatever its name, and an element without children gives an empty
// list and true.
template <typename TList, typename TReadOne>
bool TXMLFileReader::ReadList(int id, TList& list, TReadOne read)
{
    return ReadElement(id, [&] {
        list.clear();
        if (!FirstChild())
            return;
        using TValue = typename TList::value_type;
        if constexpr (std::is_trivially_copyable_v<TValue>) {
            // The count is not written: plain values are gathered where the room is
            // kept from list to list, and the list is allocated once at its size.
            TListScratch<TValue> scratch;
            do {
                scratch.values.emplace_back();
                read(scratch.values.back());
            } while (NextSibling());
            list.assign(scratch.values.begin(), scratch.values.end());
        } else {
            do {
                list.emplace_back();
                read(list.back());
            } while (NextSibling());
        }
        // Back on the list's own element, so that ReadElement steps to its sibling and not among
        // the entries.
        Parent();
    });
}

bool TXMLFileReader::ReadStringList(int id, TStringList& list)
{
    return ReadList(id, list, [&](std::string& value) {
        ReadString(eXmlStringListValue, value);
    });
}

bool TXMLFileReader::ReadSpriteList(int id, TSpriteList& list)
{
    // ReadSprite would step to the next sibling itself and, with the step in ReadList, pass over
    // every second entry; hence the reads that stay in place.
    return ReadList(id, list, [&](TSprite& sprite) { ReadSpriteHere(sprite); });
}

bool TXMLFileReader::ReadRectList(int id, TRectList& list)
{
    return ReadList(id, list, [&](TRect& rect) { ReadRectHere(rect); });
}

bool TXMLFileReader::ReadPointList(int id, TPointList& list)
{
    return ReadList(id, list, [&](TPoint& point) { ReadPointHere(point); });
}

bool TXMLFileReader::ReadPathList(int id, TPathList& list)
{
    return ReadList(id, list, [&](TFileName& path) {
        ReadPath(eXmlPath, path);
    });
}

bool TXMLFileReader::ReadFloatList(int id, TFloatList& list)
{
    return ReadList(id, list, [&](float& value) {
        // An entry without a value still takes its place as 0, so later entries keep their
        // indices.
        value = ReadFloat(eXmlFloatListEntry, 0.0f);
    });
}

bool TXMLFileReader::ReadIntList(int id, TIntList& list)
{
    return ReadList(id, list, [&](int32_t& value) { value = ReadInt(eXmlIntListEntry, 0); });
}
