#pragma once
// The cursor that reads a UTF-8 document straight from its bytes, without a tree: it
// keeps only the path of open elements from the root to the current one and the
// current element's attributes. Moves scan forward from where the path stands; going
// back to an element already passed (a rewind, a second look at children) scans again
// from its start tag; an element left without a look at its children is passed over by
// counting tags only. Opening checks the whole document once, so a malformed one is
// refused before anything is read from it; or, when asked, the check goes along with
// the reading (each tag is checked when a walk first meets it in document order, the
// rest at the end), so that the bytes are scanned once; once that check fails the
// cursor moves no further. What it accepts and how it decodes attribute values
// follows pugixml's default parse.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/XmlCursor.h"

// The keys of field ids (see TXMLPullCursor::FieldKeyOfId), those of the short ids
// worked out once at compile time.
namespace XmlPullCursorDetail {
constexpr uint32_t ComputeFieldKey(int id)
{
    if (id <= 0 || id > 9999)
        return 0;
    char digits[4] = {};
    int count = 0;
    for (int rest = id; rest > 0; rest /= 10)
        digits[count++] = char('0' + rest % 10);
    uint32_t key = 0;
    for (int i = 0; i < count; ++i)
        key |= uint32_t(uint8_t(digits[count - 1 - i])) << (8 * i);
    return key;
}
constexpr int kKeyedIds = 1024;
struct TFieldKeys {
    uint32_t keys[kKeyedIds] = {};
    constexpr TFieldKeys()
    {
        for (int id = 0; id < kKeyedIds; ++id)
            keys[id] = ComputeFieldKey(id);
    }
};
inline constexpr TFieldKeys kFieldKeys{};
} // namespace XmlPullCursorDetail

class TXMLPullCursor : public TXMLCursor {
public:
    // Elements passed over are skimmed with the processor's wider instructions where it
    // has them; tests run the skim on the baseline ones too.
    static void UseBaselineSkim(bool baseline);
    enum TOpenResult { eOpened, eMalformed, eTreeNeeded };
    enum TCheckMode { eCheckFirst, eCheckWhileReading };

    // Whether the bytes are UTF-8 as pugixml would detect them (no UTF-16 or UTF-32
    // pattern, no Latin-1 declaration).
    static bool IsUtf8(const void* data, size_t size);

    // Checks the document and goes to its root. The bytes are not changed and must
    // outlive the cursor. eTreeNeeded: not UTF-8, or with a document type
    // declaration; the tree cursor reads those. Why a document is malformed is left
    // to the tree cursor to say. With eCheckWhileReading only the way to the root is
    // checked here: what a walk reads can come from a malformed document until
    // CheckRest says otherwise.
    // `nulFree`: how many bytes from the start the caller knows to hold no NUL byte.
    TOpenResult Open(const void* data, size_t size, TCheckMode mode = eCheckFirst, size_t nulFree = 0);
    bool IsOpen() const { return m_Begin != nullptr; }
    // Checks what no walk has checked yet, to the end of the document: eOpened when
    // the whole document is well-formed; eTreeNeeded when a document type declaration
    // leaves it to the tree cursor to decide.
    TOpenResult CheckRest();

    void Close() override;
    bool Rewind() override;
    std::string_view Name() const override;
    const char* FindAttribute(const char* name) override;
    // Both called for every field a load reads: kept where they inline.
    bool FindFieldAttribute(int id, const char* name, std::string_view& text) override
    {
        (void)name;
        if (m_Path.size() < 2 || id < 0)
            return false;
        const uint32_t key = FieldKeyOfId(id);
        if (!key)
            return FindLongFieldAttribute(id, text);
        const TAttribute* attribute = FindLoaded([key](const TAttribute& a) { return a.fieldKey == key; });
        if (!attribute)
            return false;
        text = Value(*attribute);
        return true;
    }
    // Calls take(id, text) for each attribute of the current element named after a
    // field id, in the order they stand; reading stops where take returns false.
    template <typename TTake>
    void ForEachFieldAttribute(TTake take)
    {
        if (m_Path.size() < 2)
            return;
        if (!m_AttributesLoaded)
            LoadAttributes();
        for (const TAttribute& attribute : m_Attributes) {
            const int32_t id = FieldIdOf(attribute);
            if (id >= 0 && !take(id, Value(attribute)))
                return;
        }
    }
    // Whether the current element's attributes are exactly those named after `ids`,
    // in that order, none of whose values needs decoding; `texts` then holds them.
    template <size_t N>
    bool HasPlainFieldAttributes(const int (&ids)[N], std::string_view (&texts)[N])
    {
        if (m_Path.size() < 2)
            return false;
        if (!m_AttributesLoaded)
            LoadAttributes();
        if (m_Attributes.size() != N)
            return false;
        const TAttribute* attributes = m_Attributes.begin();
        for (size_t i = 0; i < N; ++i) {
            const uint32_t key = FieldKeyOfId(ids[i]);
            if (!key || attributes[i].fieldKey != key || !attributes[i].plain)
                return false;
            texts[i] = std::string_view(attributes[i].value, attributes[i].valueLength);
        }
        return true;
    }
    bool IsFieldElement(int id, const char* name) const override
    {
        (void)name;
        if (m_Path.size() < 2 || id < 0)
            return false;
        const uint32_t key = FieldKeyOfId(id);
        return key ? m_Path.back().fieldKey == key : IsLongFieldElement(id);
    }
    bool FirstChild() override;
    // Reads the current element's children in order while they are written empty
    // (<name .../>): take() is called for each with its attributes loaded, as the
    // current element's are, and the cursor stays on the element. At the first child
    // with content the cursor moves to that child and true is returned, for the moves
    // to go on from there; false once every child was read so.
    template <typename TTake>
    bool ReadEmptyChildren(TTake take)
    {
        if (m_Path.size() < 2 || m_Path.back().empty)
            return false;
        const char* p = m_Path.back().content;
        for (;;) {
            TTag tag;
            const TToken token = ScanTag(p, tag, &m_Attributes);
            if (token != eStartTag) {
                // As FirstChild and NextSibling leave it, then Parent.
                TFrame& frame = m_Path.back();
                frame.end = token == eEndTag ? tag.next : m_End;
                frame.resume = p;
                ForgetAttributes();
                return false;
            }
            m_AttributesLoaded = true;
            m_AttributeHint = 0;
            if (!tag.empty) {
                m_Path.back().resume = p;
                TFrame child;
                MakeChild(tag, child);
                Enter(child);
                return true;
            }
            take();
            p = tag.next;
        }
    }
    bool Parent() override;
    bool NextSibling() override;
    void GetAttributes(TXMLAttributeList& out) override;

private:
    struct TFrame {
        const char* tag = nullptr; // its '<'; null for the document
        const char* name = nullptr;
        uint32_t nameLength = 0;
        uint32_t fieldKey = 0; // as an attribute's
        bool empty = false; // written <name/>
        const char* content = nullptr; // after the start tag
        // In the content, after the last child known to end: scanning on starts here.
        const char* resume = nullptr;
        const char* end = nullptr; // after the end tag; null while not yet found
    };
    struct TAttribute {
        const char* name;
        uint32_t nameLength;
        // A field's name ("T" and its id) of up to four digits as a key (see
        // FieldKeyOfId); 0 for other names, whose ids are read from the name.
        uint32_t fieldKey;
        const char* value;
        uint32_t valueLength;
        bool plain; // no reference or white space to convert
    };
    // The attributes of one start tag. Read a window of the tag at a time, they are
    // written in place of room asked for beforehand and counted once the window is read.
    class TAttributeList {
    public:
        using value_type = TAttribute;
        void clear() { m_Size = 0; }
        size_t size() const { return m_Size; }
        TAttribute& operator[](size_t i) { return m_Items[i]; }
        const TAttribute* begin() const { return m_Items.get(); }
        const TAttribute* end() const { return m_Items.get() + m_Size; }
        void push_back(const TAttribute& attribute)
        {
            *Room(1) = attribute;
            ++m_Size;
        }
        // Where `count` more attributes can be written; Commit says where they end.
        TAttribute* Room(size_t count)
        {
            if (m_Capacity - m_Size < count)
                Grow(m_Size + count);
            return m_Items.get() + m_Size;
        }
        void Commit(const TAttribute* end) { m_Size = size_t(end - m_Items.get()); }

    private:
        void Grow(size_t least);
        std::unique_ptr<TAttribute[]> m_Items;
        size_t m_Size = 0;
        size_t m_Capacity = 0;
    };
    // The field names of ids 1 to 9999 as keys: the digits of the name as bytes, the
    // first lowest; 0 for other ids. Comparing keys spares reading every attribute's
    // name as a number.
    static uint32_t FieldKeyOfId(int id)
    {
        using namespace XmlPullCursorDetail;
        return id >= 0 && id < kKeyedIds ? kFieldKeys.keys[id] : ComputeFieldKey(id);
    }
    static int32_t FieldIdOf(const TAttribute& attribute);
    // Look-ups by ids too long for a key.
    bool FindLongFieldAttribute(int id, std::string_view& text);
    bool IsLongFieldElement(int id) const;
    enum TToken { eStartTag, eEndTag, eFinished, eError, eDocumentType };
    enum TCheckState : uint8_t { eCheckDone, eChecking, eCheckFailed, eCheckNeedsTree };
    struct TTag {
        const char* begin;
        const char* name;
        uint32_t nameLength;
        bool empty;
        const char* next; // after the tag
    };

    // The next start or end tag from `p` on, passing over text, comments, CDATA and
    // processing instructions; attributes go to `attributes` when given.
    TToken NextTag(const char* p, TTag& tag, TAttributeList* attributes);
    // NextTag for the moves: a tag met first in document order is checked on the way.
    TToken ScanTag(const char* p, TTag& tag, TAttributeList* attributes);
    // Checks the next tag in document order (or the document's end, or an error).
    void CheckToken(TToken token, const TTag& tag);
    // After the end tag of the element whose content starts at p, found by counting
    // start and end tags only: right for a well-formed document; m_End when none.
    const char* SkipContent(const char* p) const;
    TToken ReadStartTag(const char* p, TTag& tag, TAttributeList* attributes);
    // Whether the tag closes with `c` at q; at the text's end the file's last byte
    // closes it.
    bool ClosesWith(const char* q, char c) const;
    const char* After(const char* q) const;
    // After the first `terminator` from p on; null when there is none.
    const char* FindClose(const char* p, const char* terminator) const;
    // The first child element of `frame` from `from` (in its content) on; when there
    // is none the frame's end is found.
    bool FindChild(TFrame& frame, const char* from, TFrame& child);
    void FindEnd(TFrame& frame);
    static void MakeChild(const TTag& tag, TFrame& child);
    void Enter(const TFrame& frame);
    // The attributes are read again from the start tag at the next look-up.
    void ForgetAttributes();
    void LoadAttributes();
    // The first loaded attribute that matches, from the one after the last found on
    // (attributes are mostly asked for in their order).
    template <typename TMatch>
    const TAttribute* FindLoaded(TMatch match)
    {
        if (!m_AttributesLoaded)
            LoadAttributes();
        const size_t count = m_Attributes.size();
        size_t i = m_AttributeHint;
        for (size_t n = 0; n < count; ++n, ++i) {
            if (i >= count)
                i -= count;
            if (match(m_Attributes[i])) {
                m_AttributeHint = i + 1;
                return &m_Attributes[i];
            }
        }
        return nullptr;
    }
    // The decoded text of an attribute (in the document when nothing needs decoding).
    std::string_view Value(const TAttribute& attribute)
    {
        return attribute.plain ? std::string_view(attribute.value, attribute.valueLength) : Decoded(attribute);
    }
    std::string_view Decoded(const TAttribute& attribute);

    const char* m_Begin = nullptr; // after a byte-order mark
    const char* m_End = nullptr;   // before the last byte, or at the first NUL byte
    char m_EndChar = '\0';          // the last byte
    std::vector<TFrame> m_Path;    // the document, then the root down to the current element
    // The start tag and the end of each child of the root, in document order.
    std::vector<std::pair<const char*, const char*>> m_RootChildEnds;
    TAttributeList m_Attributes;
    bool m_AttributesLoaded = false;
    size_t m_AttributeHint = 0;
    std::string m_Value;
    // The check: every tag before m_CheckFrom is checked, with the names of the
    // elements open there.
    TCheckState m_CheckState = eCheckDone;
    const char* m_CheckFrom = nullptr;
    std::vector<std::pair<const char*, uint32_t>> m_CheckOpen;
    bool m_CheckSawElement = false;
};
