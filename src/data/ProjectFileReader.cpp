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
