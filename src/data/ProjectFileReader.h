#pragma once
// The reading interface the data model reads projects and savegames through. A reader
// walks a document with a current element: the model asks whether the current element
// is the one it expects, reads its attributes, moves into children and on to siblings.

#include <string>
#include <string_view>
#include <vector>

#include "data/FieldValue.h"
#include "data/ProjectFile.h"
#include "data/ProjectFileValue.h"

class TProjectFileReader : public TProjectFile {
public:
    virtual void Close() = 0;
    virtual bool OpenFromString(std::string_view text) = 0;
    // Back to the root element; false when nothing is open.
    virtual bool Rewind() = 0;
    // The current element's attribute named after the id, parsed by the default's
    // kind; the default when it is missing.
    virtual TProjectFileValue ReadValue(int attributeId, const TProjectFileValue& defaultValue) = 0;
    // The same read for one kind, straight into its value: a string or path missing or
    // empty comes out empty.
    virtual int32_t ReadInt(int attributeId, int32_t defaultValue)
    {
        return ReadValue(attributeId, TProjectFileValue(defaultValue)).GetInt();
    }
    virtual bool ReadBool(int attributeId, bool defaultValue)
    {
        return ReadValue(attributeId, TProjectFileValue(defaultValue)).GetBool();
    }
    virtual float ReadFloat(int attributeId, float defaultValue)
    {
        return ReadValue(attributeId, TProjectFileValue(defaultValue)).GetFloat();
    }
    virtual void ReadString(int attributeId, std::string& out)
    {
        out = ReadValue(attributeId, TProjectFileValue(std::string())).GetString();
    }
    virtual void ReadPath(int attributeId, TFileName& out)
    {
        out = ReadValue(attributeId, TProjectFileValue(TFileName())).GetPath();
    }
    // One attribute field of an object to read: its value's kind (eFieldBool, Int,
    // Float, String or Path), where the value is, and what an int is when missing.
    // Plain, so that a batch of them can be declared without writing every entry: a
    // braced entry that leaves out `missing` gets 0.
    struct TAttributeField {
        int id;
        int type;
        void* value;
        int32_t missing;
    };
    // A type of TAttributeField: a std::string of its own, not a field's value.
    static constexpr int kStringOfItsOwn = -1;
    // Reads each field as the single reads above do, a missing one as false, `missing`,
    // 0.0 or empty. Every attribute of every object is read here: a reader may do it in
    // one go.
    virtual void ReadAttributeFields(const TAttributeField* fields, size_t count);
    // A reader may check the document along with the reading (see
    // TXMLFileReader::OpenFromFile): then the part no walk has checked is checked
    // here, after a whole read, or when a read fails, before the failure is reported
    // (the document's damage is then the reason). False, after logging why (once),
    // when the document is malformed.
    virtual bool CheckDocument() { return true; }
    virtual bool IsElement(int id) = 0;
    // The current element's attributes as a link of the field `fieldId`: whether it
    // owns, the table and object it names, whether it stands for any object. Read once
    // for every link of a project: a reader may do it in one go.
    virtual TLink ReadLinkAttributes(int fieldId);
    // The entries of the current link-list element as links of the field, empty links
    // left out; the reader stays on the element.
    virtual void ReadLinkEntries(int fieldId, std::vector<TLink>& links);
    // Moves to the first child element; false, without moving, when there is none.
    virtual bool FirstChild() = 0;
    // Moves to the parent element; false, without moving, at the root.
    virtual bool Parent() = 0;
    // Moves to the next sibling element; false, without moving, when there is none.
    virtual bool NextSibling() = 0;

    // Element readers: when the current element is named after the id its value is
    // read and the result is true; in every case the reader then moves on to the next
    // sibling.
    virtual bool ReadStringList(int id, TStringList& list) = 0;
    virtual bool ReadSpriteList(int id, TSpriteList& list) = 0;
    virtual bool ReadRectList(int id, TRectList& list) = 0;
    virtual bool ReadPointList(int id, TPointList& list) = 0;
    virtual bool ReadPathList(int id, TPathList& list) = 0;
    virtual bool ReadFloatList(int id, TFloatList& list) = 0;
    virtual bool ReadIntList(int id, TIntList& list) = 0;
    virtual bool ReadSprite(int id, TSprite& sprite) = 0;
    virtual bool ReadRect(int id, TRect& rect) = 0;
    virtual bool ReadPoint(int id, TPoint& point) = 0;
};
