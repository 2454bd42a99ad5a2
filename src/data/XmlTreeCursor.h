#pragma once
// The cursor over a whole parsed tree (pugixml). It reads every encoding pugixml knows
// (UTF-16 and UTF-32 by their byte-order mark, Latin-1 by its declaration) and
// documents with a document type declaration.

#include <cstddef>
#include <string>

#include <pugixml.hpp>

#include "data/XmlCursor.h"

class TXMLTreeCursor : public TXMLCursor {
public:
    // Parses the bytes, in place when asked (they must then outlive the cursor); on a
    // failure `error` says why and where.
    bool Open(void* data, size_t size, bool inPlace, std::string& error);
    bool IsOpen() const { return !m_Document.document_element().empty(); }

    void Close() override;
    bool Rewind() override;
    std::string_view Name() const override;
    const char* FindAttribute(const char* name) override;
    bool FirstChild() override;
    bool Parent() override;
    bool NextSibling() override;
    void GetAttributes(TXMLAttributeList& out) override;

private:
    void MoveTo(pugi::xml_node node);

    pugi::xml_document m_Document;
    pugi::xml_node m_Current;
    pugi::xml_attribute m_AttributeHint;
};
