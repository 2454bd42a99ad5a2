#pragma once
// A small project of test tables for the object model's tests: a game object with
// settings and owning lists, scenes that own items, characters with every value type,
// items, and a savegame-only table of active items.

#include <memory>

#include "data/Quistralen.h"
#include "data/QuistralenObject.h"
#include "data/QuistralenObjectList.h"
#include "data/Table.h"
#include "data/TableDescriptor.h"

namespace testschema {

constexpr int kCurrentVersion = 151;

enum : int {
    kScenes = 0,
    kCharacters = 1,
    kItems = 2,
    kActiveItems = 3,
    kTableCount = 4,
};

// Game object (descriptor 116).
enum : int {
    kGameDescriptor = 116,
    kGameScenes = 117,     // owning link list of scenes
    kGameCharacters = 118, // owning link list of characters
    kGameStart = 121,      // referencing link to a scene
    kGameTitle = 124,      // string
    kGameVolume = 125,     // int
    kGameSaveText = 126,   // string, savegames only
    kGameCounter = 127,    // int, both kinds
    kGameOptional = 662,   // int list, may be missing from older files
};

// Scenes (table element 201, objects 202).
enum : int {
    kScenesTable = 201,
    kSceneObject = 202,
    kSceneItems = 203,      // owning link list of items
    kSceneSize = 204,       // rect
    kSceneEntry = 205,      // point
    kSceneBackground = 206, // sprite
    kSceneVisited = 207,    // bool, both kinds
    kSceneScale = 208,      // float
    kSceneMusic = 209,      // path
    kSceneOld = 210,        // int, versions 99 to 119 only
    kSceneNew = 211,        // int, from version 140 on
    kSceneAreas = 212,      // rect list
    kSceneOldName = 213,    // string, versions 99 to 119 only
};

// Characters (221, 222).
enum : int {
    kCharactersTable = 221,
    kCharacterObject = 222,
    kCharacterScene = 223,      // referencing link to a scene, both kinds
    kCharacterFrames = 224,     // sprite list
    kCharacterPath = 225,       // point list
    kCharacterNumbers = 226,    // int list
    kCharacterSpeeds = 227,     // float list
    kCharacterLines = 228,      // string list
    kCharacterSounds = 229,     // path list
    kCharacterFavourites = 230, // referencing link list of items
    kCharacterOutfit = 231,     // owning link to one item
    kCharacterNote = 232,       // string
    kCharacterPosition = 233,   // point, both kinds
};

// Items (241, 242).
enum : int {
    kItemsTable = 241,
    kItemObject = 242,
    kItemWeight = 243, // int
    kItemLabel = 244,  // string
    kItemOwners = 245, // referencing link list of characters, both kinds
    kItemSecret = 246, // int, savegames only
};

// ActiveItems (251, 252), savegames only.
enum : int {
    kActiveItemsTable = 251,
    kActiveItemObject = 252,
    kActiveItemOf = 253,    // the item this is the running state of
    kActiveItemCount = 254, // int
};

class TTestProject : public TQuistralen {
public:
    TTestProject();
    ~TTestProject() override;
    void BuildSchema(int fileVersion, int currentVersion) override;
    int GetBuildCount() const { return m_BuildCount; }

    // Creates a scene under the game object, an item under a scene, a character.
    TQuistralenObject AddScene(const std::string& name);
    TQuistralenObject AddItem(const TQuistralenObject& scene, const std::string& name);
    TQuistralenObject AddCharacter(const std::string& name);

private:
    int m_BuildCount = 0;
};

TTableDescriptor& GameDescriptor();
TTableDescriptor& Descriptor(int table);

// Registers the XML names of every field id once per process.
void EnsureXMLNames();

} // namespace testschema
