#pragma once
// The field ids whose XML names the project format uses for its own elements and
// attributes (beside the fields of the schema).

enum TXmlId : int {
    eXmlPointX = 1,
    eXmlPointY = 2,
    eXmlRectTop = 3,
    eXmlRectLeft = 4,
    eXmlRectBottom = 5,
    eXmlRectRight = 6,
    eXmlPath = 7,                    // a sprite's path; a path list's entry and its value
    eXmlSpritePosition = 8,
    eXmlSpriteTransparencyPoint = 10, // older files: the point that chose the transparency
    eXmlName = 12,
    eXmlObjectId = 13,
    eXmlIndex = 14,
    eXmlLinkListEntry = 15,
    eXmlFileVersion = 17,
    eXmlNextId = 18,
    eXmlTableId = 19,
    eXmlOwning = 21,
    eXmlRectListEntry = 22,
    eXmlPointListEntry = 24,
    eXmlStringListEntry = 25,
    eXmlStringListValue = 26,
    eXmlIntListEntry = 27,           // also its value
    eXmlSpriteListEntry = 29,
    eXmlSpritePause = 32,
    eXmlSavegameRoot = 33,
    eXmlFloatListEntry = 34,         // also its value
    eXmlAny = 36,
    eXmlSpriteMode = 50,
    eXmlSpriteColour = 51,
    eXmlTableStoredInt = 52,
    eXmlVersionPairFirst = 53,
    eXmlVersionPairSecond = 54,
    eXmlObjectStoredInt = 55,
    eXmlProjectRoot = 100,
};
