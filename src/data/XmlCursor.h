#pragma once
// A walk over one XML document with a current element: its name, its attributes by
// name, and moves to the first child, the parent and the next sibling element. Only
// elements count as nodes; text, comments and processing instructions are passed over.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TXMLAttributeList = std::vector<std::pair<std::string, std::string>>;

class TXMLCursor {
public:
    virtual ~TXMLCursor() = default;

    virtual void Close() = 0;
    // Back to the root element; false when there is none.
    virtual bool Rewind() = 0;
    // The current element's name; empty when there is none.
    virtual std::string_view Name() const = 0;
    // The current element's attribute, decoded; null when it is missing. Attributes
    // are mostly asked for in the order they stand, so each look-up starts after the
    // last one found and wraps around. The text lasts until the next call.
    virtual const char* FindAttribute(const char* name) = 0;
    // The same for the attribute of a field id, whose name is "T" and the id (given as
    // `name` too); false when it is missing. The text lasts until the next call.
    virtual bool FindFieldAttribute(int id, const char* name, std::string_view& text)
    {
        (void)id;
        const char* found = FindAttribute(name);
        if (!found)
            return false;
        text = found;
        return true;
    }
    // Whether the current element is named after a field id ("T" and the id, `name`).
    virtual bool IsFieldElement(int id, const char* name) const
    {
        (void)id;
        return Name() == name;
    }
    // Each move returns false, without moving, when there is nowhere to go.
    virtual bool FirstChild() = 0;
    virtual bool Parent() = 0;
    virtual bool NextSibling() = 0;
    // Every attribute of the current element in document order (to compare walks).
    virtual void GetAttributes(TXMLAttributeList& out) = 0;
};
