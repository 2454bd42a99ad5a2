#pragma once
// The project reader: walks a project or savegame document (from its open project
// file, a buffer or a string) with a current element. UTF-8 documents are read
// straight from their bytes without building a tree, which keeps a large project's
// load within a few times its file's size; other encodings and documents with a
// document type declaration go through pugixml's tree.

#include <cstdint>
#include <functional>
#include <string_view>

#include <string>

#include "data/MemoryBuffer.h"
#include "data/ProjectFileReader.h"
#include "data/XmlPullCursor.h"
#include "data/XmlTreeCursor.h"

// Old sprite elements select the colour key by a pixel of their picture. The picture
// code installs the function that looks it up; without one the mode stays undecided.
using TColourKeyPicker = std::function<bool(const TSprite& sprite, int x, int y, uint32_t& colour)>;
void SetSpriteColourKeyPicker(TColourKeyPicker picker);

class TXMLFileReader final : public TQmdFileProjectFile<TProjectFileReader> {
public:
    TXMLFileReader() = default;
    ~TXMLFileReader() override;

    void Close() override;
    bool OpenFromString(std::string_view text) override;
    // Reads the open file (a plain file or a container entry), deciphers and inflates
    // it as its flags say, and parses it. `checkWhileReading` leaves the check of a
    // UTF-8 document to the walk (one pass over the bytes instead of two): the load
    // must then end with CheckDocument, and a malformed document is only refused
    // there, after part of it may have been read.
    bool OpenFromFile(bool checkWhileReading = false);
    // Parses a byte buffer (UTF-8, or with a byte-order mark UTF-16 or UTF-32).
    bool OpenFromBuffer(const void* data, size_t size);
    bool IsOpen() const { return m_Cursor != nullptr; }
    // Reads every document through pugixml's tree, to compare the two ways.
    void SetTreeOnly(bool treeOnly) { m_TreeOnly = treeOnly; }
    bool IsReadFromTree() const { return m_Cursor == &m_Tree; }

    bool Rewind() override;
    bool CheckDocument() override;
    TProjectFileValue ReadValue(int attributeId, const TProjectFileValue& defaultValue) override;
    int32_t ReadInt(int attributeId, int32_t defaultValue) override;
    bool ReadBool(int attributeId, bool defaultValue) override;
    float ReadFloat(int attributeId, float defaultValue) override;
    void ReadString(int attributeId, std::string& out) override;
    void ReadPath(int attributeId, TFileName& out) override;
    void ReadAttributeFields(const TAttributeField* fields, size_t count) override;
    bool IsElement(int id) override;
    TLink ReadLinkAttributes(int fieldId) override;
    void ReadLinkEntries(int fieldId, std::vector<TLink>& links) override;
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
    // Opens the bytes, which the reader owns, with the cursor that reads them.
    bool Parse(char* data, size_t size, bool checkWhileReading = false, size_t nulFree = 0);
    // Logs why pugixml refuses the bytes (as the player has always logged it).
    void LogTreeError(const std::string& error);
    // The text of the current element's attribute; empty when it is missing or empty.
    std::string_view FindAttributeText(int attributeId);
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

    // The document's bytes: the file's as read, or a copy of a buffer's. The cursors
    // read them in place.
    TMemoryBuffer m_Source;
    std::string m_Copy;
    TXMLPullCursor m_Pull;
    TXMLTreeCursor m_Tree;
    TXMLCursor* m_Cursor = nullptr;
    bool m_TreeOnly = false;
    // The pull cursor checks the document along with the reading; the verdict once
    // the rest is checked.
    bool m_CheckingWhileReading = false;
    bool m_Malformed = false;
    const char* m_Data = nullptr;
    size_t m_Size = 0;
};
