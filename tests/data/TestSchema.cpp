/*
 * Builds the small project that the data tests work on: a game object and four tables for scenes,
 * characters, items and active items. The descriptors are static and shared by all TTestProject
 * objects, while the constructor registers the tables, builds the schema, creates the game object
 * and applies its defaults, in that order. BuildSchema can be called again with another file
 * version to imitate loading an older or newer file. The Add helpers then create named objects
 * under the right parent list.
 */
#include "TestSchema.h"

#include "data/FieldRegistry.h"
#include "data/FieldValue.h"
#include "data/XmlNames.h"

namespace testschema {

// Created on first use and kept until the program ends, so its address can be given to the base
// class before the constructor body runs.
TTableDescriptor& GameDescriptor()
{
    static TTableDescriptor descriptor(kGameDescriptor, -1, -1, -1);
    return descriptor;
}

TTableDescriptor& Descriptor(int table)
{
    static TTableDescriptor scenes(kSceneObject, kScenes, -1, -1);
    static TTableDescriptor characters(kCharacterObject, kCharacters, -1, -1);
    // Items are stored in projects and savegames, the latter from version 100. The next descriptor
    // is for savegames only, which keeps its fields out of a project pass even where they are
    // declared for both.
    static TTableDescriptor items(kItemObject, kItems, eStoredInBoth, -1, -1, 100, -1);
    static TTableDescriptor activeItems(kActiveItemObject, kActiveItems, eStoredInSavegame, -1, -1, -1, -1);
    switch (table) {
    case kScenes: return scenes;
    case kCharacters: return characters;
    case kItems: return items;
    // Any other number also ends here, so a mistyped table is not reported but gets the active
    // items descriptor.
    default: return activeItems;
    }
}

void EnsureXMLNames()
{
    RegisterXMLNamesUpTo(kMaxFieldId);
}

TTestProject::TTestProject() : TQuistralen(&GameDescriptor(), kCurrentVersion)
{
    EnsureXMLNames();
    SetTableCount(kTableCount);
    AddTable(kScenesTable, kScenes, "eScenes", "Scene", "Scenes", &Descriptor(kScenes), -1, false);
    AddTable(kCharactersTable, kCharacters, "eCharacters", "Character", "Characters", &Descriptor(kCharacters), -1,
        false);
    AddTable(kItemsTable, kItems, "eItems", "Item", "Items", &Descriptor(kItems), -1, true);
    // Only this table names a link field, which ties an active object to its item. The other three
    // pass -1 and so cannot be searched by data object.
    AddTable(kActiveItemsTable, kActiveItems, "eActiveItems", "ActiveItem", "ActiveItems", &Descriptor(kActiveItems),
        kActiveItemOf, false);
    // The schema must be complete before New creates the game object, because objects take their
    // field offsets from the descriptors.
    BuildSchema(kCurrentVersion, kCurrentVersion);
    New();
    TQuistralenObject game = GetGameObject();
    GameDescriptor().ApplyDefaults(game);
    // Comes last, so that a new project counts as unmodified whatever the creation and the
    // defaults did before.
    SetModified(false);
}

TTestProject::~TTestProject() = default;

// Defines all fields again for a file of the given version. The descriptors are shared, so this
// changes the layout for all living projects, not only for this one. Objects that already exist
// stay usable because the current layout does not depend on fileVersion.
void TTestProject::BuildSchema(int fileVersion, int currentVersion)
{
    ++m_BuildCount;
    // The old entries have to go before the same ids are declared again below.
    ClearFieldRegistry();
    const int both = eStoredInBoth;
    const int savegame = eStoredInSavegame;

    TTableDescriptor& game = GameDescriptor();
    game.BeginDefinition(fileVersion, currentVersion);
    // With five arguments the third is the table the link points to, and the two -1 values leave
    // the version window open at both ends.
    game.AddField(TFieldDeclaration(kGameScenes, eFieldLinkList, kScenes, -1, -1));
    game.AddField(TFieldDeclaration(kGameCharacters, eFieldLinkList, kCharacters, -1, -1));
    game.AddField(TFieldDeclaration(kGameStart, eFieldLink, kScenes, -1, -1));
    game.AddField(TFieldDeclaration(kGameTitle, eFieldString, -1, -1));
    game.AddField(TFieldDeclaration(kGameVolume, eFieldInt, -1, -1));
    // With seven arguments the third is the storage kind, followed by the project window and the
    // savegame window. This field is never part of a project file.
    game.AddField(TFieldDeclaration(kGameSaveText, eFieldString, savegame, -1, -1, -1, -1));
    game.AddField(TFieldDeclaration(kGameCounter, eFieldInt, both, -1, -1, -1, -1));
    game.AddField(TFieldDeclaration(kGameOptional, eFieldIntList, 99, -1));
    // The callback sets what a new object should start with. It captures nothing and looks up the
    // field by id, so it stays valid across rebuilds.
    game.SetDefaultsCallback([](TQuistralenObject& object) { object.SetInt(kGameVolume, 80, 2); });

    TTableDescriptor& scenes = Descriptor(kScenes);
    scenes.BeginDefinition(fileVersion, currentVersion);
    scenes.AddField(TFieldDeclaration(kSceneItems, eFieldLinkList, kItems, -1, -1));
    scenes.AddField(TFieldDeclaration(kSceneSize, eFieldRect, -1, -1));
    scenes.AddField(TFieldDeclaration(kSceneEntry, eFieldPoint, -1, -1));
    scenes.AddField(TFieldDeclaration(kSceneBackground, eFieldSprite, -1, -1));
    scenes.AddField(TFieldDeclaration(kSceneVisited, eFieldBool, both, -1, -1, -1, -1));
    scenes.AddField(TFieldDeclaration(kSceneScale, eFieldFloat, -1, -1));
    scenes.AddField(TFieldDeclaration(kSceneMusic, eFieldPath, -1, -1));
    // The end of the window is exclusive, so files of versions 99 to 119 contain the field. For
    // such a file it becomes obsolete and goes into a separate block; for a file of version 130 it
    // is not defined at all.
    scenes.AddField(TFieldDeclaration(kSceneOld, eFieldInt, 99, 120));
    scenes.AddField(TFieldDeclaration(kSceneNew, eFieldInt, 140, -1));
    scenes.AddField(TFieldDeclaration(kSceneAreas, eFieldRectList, -1, -1));
    // A second obsolete field, this time a string, so that the separate block also holds a value
    // with memory of its own.
    scenes.AddField(TFieldDeclaration(kSceneOldName, eFieldString, 99, 120));
    scenes.SetDefaultsCallback([](TQuistralenObject& object) { object.SetFloat(kSceneScale, 1.0f, 2); });

    TTableDescriptor& characters = Descriptor(kCharacters);
    characters.BeginDefinition(fileVersion, currentVersion);
    // Eight arguments combine both forms: first the linked table, then the storage kind and the
    // two version windows.
    characters.AddField(TFieldDeclaration(kCharacterScene, eFieldLink, kScenes, both, -1, -1, -1, -1));
    characters.AddField(TFieldDeclaration(kCharacterFrames, eFieldSpriteList, -1, -1));
    characters.AddField(TFieldDeclaration(kCharacterPath, eFieldPointList, -1, -1));
    characters.AddField(TFieldDeclaration(kCharacterNumbers, eFieldIntList, -1, -1));
    characters.AddField(TFieldDeclaration(kCharacterSpeeds, eFieldFloatList, -1, -1));
    characters.AddField(TFieldDeclaration(kCharacterLines, eFieldStringList, -1, -1));
    characters.AddField(TFieldDeclaration(kCharacterSounds, eFieldPathList, -1, -1));
    characters.AddField(TFieldDeclaration(kCharacterFavourites, eFieldLinkList, kItems, -1, -1));
    characters.AddField(TFieldDeclaration(kCharacterOutfit, eFieldLink, kItems, -1, -1));
    characters.AddField(TFieldDeclaration(kCharacterNote, eFieldString, -1, -1));
    characters.AddField(TFieldDeclaration(kCharacterPosition, eFieldPoint, both, -1, -1, -1, -1));

    TTableDescriptor& items = Descriptor(kItems);
    items.BeginDefinition(fileVersion, currentVersion);
    items.AddField(TFieldDeclaration(kItemWeight, eFieldInt, -1, -1));
    items.AddField(TFieldDeclaration(kItemLabel, eFieldString, -1, -1));
    // Links back from items to characters, while characters list items as favourites, so the two
    // tables refer to each other and loading must cope with a target that comes later.
    items.AddField(TFieldDeclaration(kItemOwners, eFieldLinkList, kCharacters, both, -1, -1, -1, -1));
    items.AddField(TFieldDeclaration(kItemSecret, eFieldInt, savegame, -1, -1, -1, -1));

    TTableDescriptor& active = Descriptor(kActiveItems);
    active.BeginDefinition(fileVersion, currentVersion);
    // This must be the same field that the constructor passes to AddTable, since GetActiveObject
    // finds an active object by the item it links to.
    active.AddField(TFieldDeclaration(kActiveItemOf, eFieldLink, kItems, both, -1, -1, -1, -1));
    active.AddField(TFieldDeclaration(kActiveItemCount, eFieldInt, both, -1, -1, -1, -1));
}

TQuistralenObject TTestProject::AddScene(const std::string& name)
{
    // The list field decides where the scene is attached and also how its index is chosen, so it
    // has to be a field of the parent object.
    TQuistralenObject scene = CreateObject(kScenes, GetGameObject(), kGameScenes);
    scene.SetName(name);
    return scene;
}

TQuistralenObject TTestProject::AddItem(const TQuistralenObject& scene, const std::string& name)
{
    TQuistralenObject item = CreateObject(kItems, scene, kSceneItems);
    // Creation can fail when the table has run out of ids. The name is set all the same, and the
    // caller learns of the failure from the invalid object returned.
    item.SetName(name);
    return item;
}

TQuistralenObject TTestProject::AddCharacter(const std::string& name)
{
    TQuistralenObject character = CreateObject(kCharacters, GetGameObject(), kGameCharacters);
    character.SetName(name);
    return character;
}

} // namespace testschema
