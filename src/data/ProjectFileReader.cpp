/*
 * Builds the compound reads, of links, link lists and batches of attributes, from the single reads
 * and element moves that a concrete reader supplies, so overriding them is a matter of speed.
 */
#include "data/ProjectFileReader.h"

#include "data/XmlIds.h"

TLink TProjectFileReader::ReadLinkAttributes(int fieldId)
{
    TLink link;
    link.SetOwning(ReadBool(eXmlOwning, false));
    TObjectKey key;
    key.tableId = ReadInt(eXmlTableId, -1);
    key.objectId = ReadInt(eXmlObjectId, -1);
    link.SetKey(key);
    link.SetAny(ReadBool(eXmlAny, false));
    link.SetFieldId(fieldId);
    return link;
}

void TProjectFileReader::ReadLinkEntries(int fieldId, std::vector<TLink>& links)
{
    // Without a child the reader has not moved, so Parent must not be called here. Found links are
    // appended; what the vector already holds stays.
    if (!FirstChild())
        return;
    do {
        TLink link = ReadLinkAttributes(fieldId);
        if (!link.IsEmpty())
            links.push_back(link);
    } while (NextSibling());
    Parent();
}

void TProjectFileReader::ReadAttributeFields(const TAttributeField* fields, size_t count)
{
    for (const TAttributeField* field = fields; field != fields + count; ++field) {
        switch (field->type) {
        case eFieldBool: FieldValue<bool>(field->value) = ReadBool(field->id, false); break;
        case eFieldInt: FieldValue<int32_t>(field->value) = ReadInt(field->id, field->missing); break;
        case eFieldString: ReadString(field->id, FieldValue<std::string>(field->value)); break;
        // The pointer is to a plain std::string here, so it is cast directly instead of going
        // through FieldValue.
        case kStringOfItsOwn: ReadString(field->id, *static_cast<std::string*>(field->value)); break;
        case eFieldPath: ReadPath(field->id, FieldValue<TFileName>(field->value)); break;
        case eFieldFloat: FieldValue<float>(field->value) = ReadFloat(field->id, 0.0f); break;
        default: break;
        }
    }
}
