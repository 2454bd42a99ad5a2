#pragma once
// Walks a document with a cursor and writes down every step (element names, attributes,
// look-ups, moves), so that two cursors over the same bytes can be compared step by step.

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/XmlCursor.h"

namespace xmlwalk {

inline void NoteElement(TXMLCursor& cursor, std::string& out)
{
    out += '<';
    out += cursor.Name();
    TXMLAttributeList attributes;
    cursor.GetAttributes(attributes);
    for (const auto& [name, value] : attributes)
        out += ' ' + name + "=\"" + value + '"';
    out += ">\n";
}

inline void NoteLookUp(TXMLCursor& cursor, const std::string& name, std::string& out)
{
    const char* value = cursor.FindAttribute(name.c_str());
    out += name + (value ? "=" + std::string(value) : std::string(" missing")) + '\n';
}

// Every element depth first; at each its attributes are also looked up by name from
// the last to the first, and one that is not there.
inline std::string WalkAll(TXMLCursor& cursor, size_t stepLimit = size_t(1) << 22)
{
    std::string out;
    if (!cursor.Rewind())
        return "no root\n";
    size_t depth = 0;
    for (size_t step = 0; step < stepLimit; ++step) {
        NoteElement(cursor, out);
        TXMLAttributeList attributes;
        cursor.GetAttributes(attributes);
        for (size_t i = attributes.size(); i-- > 0;)
            NoteLookUp(cursor, attributes[i].first, out);
        NoteLookUp(cursor, "absent", out);
        if (cursor.FirstChild()) {
            ++depth;
            continue;
        }
        while (!cursor.NextSibling()) {
            if (depth == 0)
                return out;
            bool up = cursor.Parent();
            out += up ? "</>\n" : "no parent\n";
            --depth;
        }
        out += "next\n";
    }
    return out;
}

// A walk steered by bytes: each byte is a move or a look-up.
inline std::string WalkByScript(TXMLCursor& cursor, const uint8_t* script, size_t size)
{
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        uint8_t op = script[i];
        switch (op % 8) {
        case 0: out += cursor.FirstChild() ? "child " : "no child "; break;
        case 1: out += cursor.NextSibling() ? "next " : "no next "; break;
        case 2: out += cursor.Parent() ? "parent " : "no parent "; break;
        case 3: out += cursor.Rewind() ? "rewound " : "no root "; break;
        case 4: out += std::string(cursor.Name()) + ' '; break;
        case 5:
        case 6: {
            TXMLAttributeList attributes;
            cursor.GetAttributes(attributes);
            NoteLookUp(cursor, attributes.empty() ? "a" : attributes[(op / 8) % attributes.size()].first, out);
            break;
        }
        default: NoteElement(cursor, out); break;
        }
    }
    return out;
}

} // namespace xmlwalk
