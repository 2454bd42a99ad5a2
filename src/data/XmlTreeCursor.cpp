/*
 * Walks a parsed pugixml tree one element at a time: Open parses and lands on the root, and the
 * moves then step over text and comments. A step to a child, parent or sibling that finds no
 * element leaves the cursor where it was. Successful moves go through MoveTo, which also resets
 * the attribute hint to the new element's first attribute.
 */
#include "data/XmlTreeCursor.h"

#include <cstdio>
#include <cstring>

namespace {

pugi::xml_node FirstElement(pugi::xml_node node)
{
    while (node && node.type() != pugi::node_element)
        node = node.next_sibling();
    return node;
}

} // namespace

bool TXMLTreeCursor::Open(void* data, size_t size, bool inPlace, std::string& error)
{
    Close();
    pugi::xml_parse_result result = inPlace
        ? m_Document.load_buffer_inplace(data, size, pugi::parse_default, pugi::encoding_auto)
        : m_Document.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto);
    if (!result) {
        char where[32];
        std::snprintf(where, sizeof where, "%lld", static_cast<long long>(result.offset));
        error = std::string(result.description()) + " at byte " + where;
        Close();
        return false;
    }
    if (!IsOpen()) {
        error = "no root element";
        return false;
    }
    return Rewind();
}

void TXMLTreeCursor::Close()
{
    m_Document.reset();
    // Node handles point into the document's memory, which the reset has just freed, so both are
    // cleared.
    MoveTo(pugi::xml_node());
}

void TXMLTreeCursor::MoveTo(pugi::xml_node node)
{
    m_Current = node;
    m_AttributeHint = m_Current.first_attribute();
}

bool TXMLTreeCursor::Rewind()
{
    MoveTo(m_Document.document_element());
    return !m_Current.empty();
}

std::string_view TXMLTreeCursor::Name() const
{
    return m_Current.type() == pugi::node_element ? std::string_view(m_Current.name()) : std::string_view();
}

const char* TXMLTreeCursor::FindAttribute(const char* name)
{
    if (!m_Current)
        return nullptr;
    // The hint is the attribute after the last one found, so look-ups in document order match at
    // once. Otherwise the search runs from the hint to the end and wraps round: with a, b, c and
    // the hint at c, asking for a still finds it and leaves the hint at b.
    pugi::xml_attribute attribute = m_AttributeHint;
    if (!attribute || std::strcmp(attribute.name(), name) != 0)
        attribute = m_Current.attribute(name, m_AttributeHint);
    if (!attribute)
        return nullptr;
    m_AttributeHint = attribute.next_attribute();
    return attribute.value();
}

bool TXMLTreeCursor::FirstChild()
{
    pugi::xml_node child = FirstElement(m_Current.first_child());
    if (!child)
        return false;
    MoveTo(child);
    return true;
}

bool TXMLTreeCursor::Parent()
{
    // The root's parent is the document node, not an element, so the walk up stops at the root.
    pugi::xml_node parent = m_Current.parent();
    if (!parent || parent.type() != pugi::node_element)
        return false;
    MoveTo(parent);
    return true;
}

bool TXMLTreeCursor::NextSibling()
{
    pugi::xml_node next = FirstElement(m_Current.next_sibling());
    if (!next)
        return false;
    MoveTo(next);
    return true;
}

void TXMLTreeCursor::GetAttributes(TXMLAttributeList& out)
{
    out.clear();
    for (pugi::xml_attribute attribute : m_Current.attributes())
        out.emplace_back(attribute.name(), attribute.value());
}
