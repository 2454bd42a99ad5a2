#pragma once
// The project reader over pugixml: parses a whole project or savegame document (from
// its open project file, a buffer or a string) and walks it with a current element.
// Only elements count as nodes; text between them is passed over.

#include <cstdint>
#include <functional>
#include <string_view>

#include <pugixml.hpp>

#include "data/MemoryBuffer.h"
#include "data/ProjectFileReader.h"

// Old sprite elements select the colour key by a pixel of their picture. The picture
// code installs the function that looks it up; without one the mode stays undecided.
using TColourKeyPicker = std::function<bool(const TSprite& sprite, int x, int y, uint32_t& colour)>;
void SetSpriteColourKeyPicker(TColourKeyPicker picker);

class TXMLFileReader : public TQmdFileProjectFile<TProjectFileReader> {
public:
    TXMLFileReader() = default;
    ~TXMLFileReader() override;

    void Close() override;
    bool OpenFromString(std::string_view text) override;
    // Reads the open file (a plain file or a container entry), deciphers and inflates
    // it as its flags say, and parses it.
    bool OpenFromFile();
    // Parses a byte buffer (UTF-8, or with a byte-order mark UTF-16 or UTF-32).
    bool OpenFromBuffer(const void* data, size_t size);
    bool IsOpen() const { return !m_Document.document_element().empty(); }

    bool Rewind() override;
    TProjectFileValue ReadValue(int attributeId, const TProjectFileValue& defaultValue) override;
    int32_t ReadInt(int attributeId, int32_t defaultValue) override;
    bool ReadBool(int attributeId, bool defaultValue) override;
    float ReadFloat(int attributeId, float defaultValue) override;
    void ReadString(int attributeId, std::string& out) override;
    void ReadPath(int attributeId, TFileName& out) override;
    bool IsElement(int id) override;
    bool FirstChild() override;
    bool Parent() override;
    bool NextSibling() override;

    bool ReadStringList(int id, TStringList& list) override;
    bool ReadSpriteList(int id, TSpriteList& list) override;
    bool ReadRectList(int id, TRectList& list) override;
    bool ReadPointList(int id, TPointList& list) override;
    bool ReadPathList(int id, TPathList& list) override;
    bool ReadFloatList(int id, TFloatList& list) override;
    bool ReadIntList(int id, TIntList& list) override;
    bool ReadSprite(int id, TSprite& sprite) override;
    bool ReadRect(int id, TRect& rect) override;
    bool ReadPoint(int id, TPoint& point) override;

private:
    static constexpr size_t kLargeDocumentBytes = size_t(16) << 20;

    bool Parse(void* data, size_t size, bool inPlace);
    void MoveTo(pugi::xml_node node);
    // The text of the current element's attribute; null when it is missing or empty.
    const char* FindAttributeText(int attributeId);
    void ReadPointHere(TPoint& point);
    void ReadRectHere(TRect& rect);
    void ReadSpriteHere(TSprite& sprite);
    // When the current element is named after the id, reads it with `read`; then moves
    // on to the next sibling.
    template <typename TReadHere>
    bool ReadElement(int id, TReadHere read);
    // Reads every child of the current element with `read`, then returns to it.
    template <typename TList, typename TReadOne>
    bool ReadList(int id, TList& list, TReadOne read);

    // The file's bytes, parsed in place, when it was opened from a file.
    TMemoryBuffer m_Source;
    size_t m_SourceBytes = 0;
    pugi::xml_document m_Document;
    pugi::xml_node m_Current;
    // Attributes are asked for in the order they were written; the hint makes each
    // look-up start where the last one ended.
    pugi::xml_attribute m_AttributeHint;
};
