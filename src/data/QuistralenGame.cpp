/*
 * Ties the general project container to the game's own schema: it registers the tables, keeps the
 * field layout at the current data version, and turns files into a usable project. A project load
 * runs in two passes over one reader, a preload pass and then the full one, after which the
 * version upgrade and the load fix-ups run. Savegames take a separate path, which reads them into
 * the project already loaded and patches running state that older versions lack. All of this
 * shares the game's table descriptors, which a file of another version re-lays, so loads bring the
 * current layout back once the old fields have been read.
 */
#include "data/QuistralenGame.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "data/ActionViews.h"
#include "data/CharacterViews.h"
#include "data/DataGroup.h"
#include "data/File.h"
#include "data/GameFields.h"
#include "data/GameSchema.h"
#include "data/ProjectUpgrade.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/Table.h"
#include "data/TableDescriptor.h"
#include "data/XmlFileReader.h"
#include "data/XmlNames.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"

namespace {

// The ids of a table's objects, in its order.
std::vector<int> ObjectIds(const TQuistralen& project, int tableIndex)
{
    // The ids are copied so that a caller can remove objects while it walks them; a table that
    // does not exist gives an empty list.
    std::vector<int> ids;
    if (const TTable* table = project.FindTable(tableIndex)) {
        ids.reserve(table->GetObjectVector().size());
        for (const auto& object : table->GetObjectVector())
            ids.push_back(object->GetKey().objectId);
    }
    return ids;
}

// The real object a link field names, found without making a handle of it; null for an
// empty link, an any-link, or a field that holds no link (as GetLink finds none).
TQuistralenObject* LinkedRealObject(const TQuistralenObject& object, int fieldId)
{
    // The field type is tested before the value is fetched, since the slot is then read as a TLink
    // whatever it holds.
    if (object.IsInvalid() || object.GetFieldType(fieldId) != eFieldLink)
        return nullptr;
    void* slot = object.GetValue(fieldId, eFieldLink);
    if (!slot)
        return nullptr;
    const TLink& link = FieldValue<TLink>(slot);
    if (link.IsAny() || link.IsEmpty())
        return nullptr;
    // A key that names no object also comes back as null, so callers have a single test for all
    // these cases.
    return object.GetOwner()->FindRealObject(link.GetKey());
}

void SortAnimationList(TQuistralenObject& outfit, int fieldId)
{
    TQuistralenObjectList animations;
    if (!outfit.GetLinks(fieldId, 0, animations))
        return;
    // Positions are sorted instead of the handles. With directions 4, 0, 4 and ids 7, 9, 3 the
    // order becomes 1, 2, 0, so id 9 gets index 0, id 3 index 1 and id 7 index 2.
    std::vector<size_t> order(animations.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        int directionA = animations[a].GetInt(kFieldAnimationDirection);
        int directionB = animations[b].GetInt(kFieldAnimationDirection);
        if (directionA != directionB)
            return directionA < directionB;
        // Ids break ties, so the result does not depend on the order in which the links were held.
        return animations[a].GetKey().objectId < animations[b].GetKey().objectId;
    });
    for (size_t position = 0; position < order.size(); ++position)
        animations[order[position]].SetIndex(static_cast<int>(position));
}

// A project or savegame of a newer data version is read with the fields this player knows.
void WarnOfNewerVersion(const char* kind, int version)
{
    LogWarning("The %s has data version %d, newer than this player's %d; what the player does not know is left out",
        kind, version, TQuistralenGame::kCurrentVersion);
}

} // namespace

// The order of the steps matters: names and tables come first, then the field layout, and last the
// reset, which applies the game object's defaults and so needs the layout in place.
TQuistralenGame::TQuistralenGame() : TQuistralen(&GetGameObjectDescriptor(), kCurrentVersion)
{
    InitXMLNames();
    SetTableCount(kSchemaTableCount);
    // Loadings first, so the loading screen is read before everything else.
    std::vector<int> order = {eTableLoadings};
    // Loadings is already at the front of the list, so it is passed over here and not added a
    // second time.
    for (int index = 0; index < kSchemaTableCount; ++index) {
        if (index != eTableLoadings)
            order.push_back(index);
    }
    for (int index : order) {
        const TSchemaTableInfo& info = *GetSchemaTableInfo(index);
        AddTable(info.elementId, info.index, info.eName, info.singular, info.plural, GetGameTableDescriptor(index),
            info.activeLink, info.preLoad);
    }
    EnsureCurrentSchema();
    ResetToNewGame();
}

TQuistralenGame::~TQuistralenGame() = default;

void TQuistralenGame::BuildSchema(int fileVersion, int currentVersion)
{
    DefineGameSchema(fileVersion, currentVersion);
}

void TQuistralenGame::InitXMLNames()
{
    RegisterBaseXMLNames();
    RegisterXMLNamesUpTo(kSchemaMaxFieldId);
    // The count has to match the highest field id exactly. A gap or an extra name would shift
    // names against ids, so the program ends here instead of reading files with them.
    if (GetXMLNameCount() != kSchemaMaxFieldId) {
        LogError("TQuistralenGame: Problem with Creating the XML Names ");
        std::exit(-1);
    }
}

// Cheap to call before and after each load: it rebuilds when no schema is installed, when fields
// are shuffled, or when the game descriptor was laid out for another pair of versions.
void TQuistralenGame::EnsureCurrentSchema()
{
    const TTableDescriptor& game = GetGameObjectDescriptor();
    // Fields shuffled while the load-and-save switch was on stay so until a rebuild.
    bool shuffled = false;
    // With the load-and-save switch on the loop does not run at all, so a shuffled layout counts
    // as current and is kept.
    for (int index = 0; index < kSchemaTableCount && !GetLoadSaveSwitch(); ++index)
        shuffled = shuffled || GetGameTableDescriptor(index)->IsShuffled();
    if (IsGameSchemaInstalled() && !shuffled && game.GetFileVersion() == kCurrentVersion &&
        game.GetCurrentVersion() == kCurrentVersion)
        return;
    BuildSchema(kCurrentVersion, kCurrentVersion);
}

// Runs the preload pass of a project file, with no upgrade and no fix-ups. The reader must be an
// XML one, as LoadFromFile opens the file through it; LoadProject can then go on with the same
// reader.
bool TQuistralenGame::ReadVersion(const TFileName& projectFile, TProjectFileReader& reader)
{
    auto* xmlReader = dynamic_cast<TXMLFileReader*>(&reader);
    if (!xmlReader) {
        LogError("The project file %s needs an XML project reader", projectFile.GetFullPath().c_str());
        return false;
    }
    EnsureCurrentSchema();
    bool ok = LoadFromFile(projectFile, *xmlReader, nullptr, false, true);
    // A file of another version left its layout behind: back to this version's.
    EnsureCurrentSchema();
    FreeObsoleteBlocks();
    return ok;
}

bool TQuistralenGame::LoadProject(
    TProjectFileReader& reader, bool unresolved, TSignalSlot* progress, const TLoadSaveProgressHandler* events)
{
    EnsureCurrentSchema();
    int version = -1;
    bool ok = LoadFromReader(reader, &version, false, false, false, progress, events);
    // The upgrade reads the obsolete fields, so the layout changes back only after it.
    if (ok)
        ok = UpdateVersion(version, unresolved);
    // Reached after a failed read or upgrade too, so a refused file does not leave its own layout
    // installed.
    EnsureCurrentSchema();
    FreeObsoleteBlocks();
    return ok;
}

bool TQuistralenGame::LoadSavegame(const TFileName& savegame, const TFileName& folder, int* outVersion)
{
    (void)folder; // savegames name nothing relative to their folder
    // The savegame is read over the loaded project, so the layout has to be the current one before
    // the read starts.
    EnsureCurrentSchema();
    // Stays at -1 if the read reports no version, which MigrateSavegame takes as a savegame to be
    // left as it stands.
    int version = -1;
    if (!ReadSavegame(savegame, 1, &version))
        return false;
    if (outVersion)
        *outVersion = version;
    return MigrateSavegame(version);
}

bool TQuistralenGame::UpdateVersion(int fileVersion, bool unresolved)
{
    if (fileVersion < kOldestVersion) {
        LogError("only games in Version >= 99 are supported... (please convert your game from 2.x to 3.0 with the "
                 "converter tool)");
        return false;
    }
    // A file of the current version skips both branches and goes straight to the fix-ups, which
    // run for older and newer files as well.
    if (fileVersion < kCurrentVersion)
        TProjectUpgrade(*this).Run(fileVersion);
    else if (fileVersion > kCurrentVersion)
        WarnOfNewerVersion("project", fileVersion);
    return RunLoadFixUps(unresolved);
}

// Brings loaded data into the state the game expects: empty pictures go, missing walk-to points
// are filled in, random values are set and follow borders derived. Mirrored animations and the
// start character are handled last, and not at all when unresolved is set.
bool TQuistralenGame::RunLoadFixUps(bool unresolved)
{
    // Every object of a large project passes here: they are walked by id and used as
    // they are, not through a list of handles, and one removed on the way is not found.
    for (int id : ObjectIds(*this, eTableObjects)) {
        const TObjectKey key(id, eTableObjects);
        TQuistralenObject* real = FindRealObject(key);
        if (!real)
            continue;
        TQuistralenObject* picture = LinkedRealObject(*real, kFieldObjectPicture);
        if (picture && picture->IsValid() && picture->GetSprite(kFieldSpritePicture).IsEmpty()) {
            // Removal can take the holder along, so the pointer in real must not be used again
            // until the key has been looked up anew.
            TQuistralenObject(picture).Remove();
            // Gone with the picture when the picture owned it.
            real = FindRealObject(key);
            if (!real)
                continue;
            // The holder outlived its picture, so its link is emptied and does not go on naming a
            // removed object.
            real->ClearLink(kFieldObjectPicture, false);
        }
        TQuistralenObject& object = *real;
        // A walk-to of (-1, -1) means not set. Items and objects with a point of their own are
        // left alone.
        if (object.GetBool(kFieldObjectIsItem) || object.GetPoint(kFieldObjectWalkTo) != TPoint(-1, -1))
            continue;
        // The fallback is the first point of the active way system of the object's parent. When
        // GetLinks returns false, the walk-to stays at (-1, -1).
        TQuistralenObject waySystem = object.GetParent().GetLink(kFieldSceneActiveWaySystem);
        TQuistralenObjectList points;
        if (waySystem.GetLinks(kFieldWaySystemPoints, 0, points))
            object.SetPoint(kFieldObjectWalkTo, points.Front().GetPoint(kFieldPointPosition), eChangeQuietlyIfDifferent);
    }

    TQuistralenObjectList values;
    GetObjects(eTableValues, values, false);
    for (TQuistralenObject& value : values) {
        if (value.GetBool(kFieldValueRandom))
            TTValue(value).SetRandomValue(value.GetInt(kFieldValueMin), value.GetInt(kFieldValueMax));
    }

    TQuistralenObject game = GetGameObject();
    TPoint resolution = game.GetPoint(kFieldGameResolution);
    // The borders follow the resolution by integer division: 1920 x 1080 gives 320 and 67. A
    // resolution with a side below 1 gets the fixed 100 and 30.
    bool sized = resolution.x >= 1 && resolution.y >= 1;
    game.SetInt(kFieldGameFollowBorderX, sized ? resolution.x / 6 : 100, eChangeQuietlyIfDifferent);
    game.SetInt(kFieldGameFollowBorderY, sized ? resolution.y / 16 : 30, eChangeQuietlyIfDifferent);

    // Links between animations stay as the file has them, and a missing start character is no
    // error in this mode.
    if (unresolved)
        return true;

    TQuistralenObjectList animations;
    GetObjects(eTableAnimations, animations, false);
    for (TQuistralenObject& animation : animations) {
        TQuistralenObject source = animation.GetLink(kFieldAnimationMirrors);
        if (source.IsInvalid())
            continue;
        bool itself = source == animation;
        if (itself)
            LogWarning("The animation '%s' (id: %d) mirrors itself.", animation.GetName().c_str(),
                animation.GetKey().objectId);
        // Kept aside because CopyFieldsFrom overwrites it with the source's direction, while a
        // mirrored animation has to keep its own.
        int direction = animation.GetInt(kFieldAnimationDirection);
        animation.CopyFieldsFrom(source, false);
        animation.SetInt(kFieldAnimationDirection, direction, eChangeQuietlyIfDifferent);
        TTAnimation(animation).SetFramesMirrored(true);
        // Taking its own frame objects would delete them (they are owned there).
        if (!itself) {
            TQuistralenObjectList frames;
            source.GetLinksSorted(kFieldAnimationFrameObjects, frames);
            animation.SetLinkList(kFieldAnimationFrameObjects, frames, true);
        }
    }

    // A project without scenes may lack a start character, such as one just begun; with at least
    // one scene the load fails.
    if (GetTableSize(eTableScenes) > 0 && game.GetLink(kFieldGameStartCharacter).IsInvalid()) {
        LogError("The game must have one character activated as first character in the game settings");
        return false;
    }
    return true;
}

// The steps are cumulative and run from oldest to newest, each for savegames below its own
// version. One of version 45 skips the first step and takes all those from 47 on; one of version
// 130 takes just the last.
bool TQuistralenGame::MigrateSavegame(int savegameVersion)
{
    if (savegameVersion < 0) {
        LogWarning("The savegame names no data version; it is read as it stands");
        return true;
    }
    // As a project of a newer version: read with what this player knows of it.
    if (savegameVersion > kCurrentVersion) {
        WarnOfNewerVersion("savegame", savegameVersion);
        return true;
    }
    TQuistralenObject game = GetGameObject();
    if (savegameVersion < 42) {
        // Such savegames lack the running animation's direction and random-cycle
        // counter: the direction comes from the animation's old backward switch when
        // the project still holds it.
        TQuistralenObjectList animations;
        GetObjects(eTableActiveAnimations, animations, false);
        for (TQuistralenObject& active : animations) {
            TQuistralenObject animation = active.GetLink(kFieldActiveAnimationAnimation);
            const TTableDescriptor* descriptor = animation.GetDescriptor();
            // The old switch exists just in some layouts, and its value in the obsolete block.
            // Both are tested before it is read, and without either the animation counts as
            // running forward.
            const TFieldEntry* backward = descriptor ? descriptor->FindFieldEntry(kFieldAnimationOldBackward) : nullptr;
            bool reversed = backward && animation.GetDataGroup()->HasObsoleteBlock() &&
                animation.GetBool(kFieldAnimationOldBackward);
            active.SetBool(kFieldActiveAnimationBackward, reversed, eChangeQuietlyIfDifferent);
            active.SetInt(kFieldActiveAnimationRandomCycleFrames, 0, eChangeQuietlyIfDifferent);
        }
    }
    if (savegameVersion < 47) {
        TQuistralenObjectList characters;
        GetObjects(eTableCharacters, characters, false);
        for (TQuistralenObject& character : characters) {
            character.SetInt(kFieldCharacterOldInt553, 100, eChangeQuietlyIfDifferent);
            character.SetInt(kFieldCharacterOldInt554, 100, eChangeQuietlyIfDifferent);
            character.SetInt(kFieldCharacterOldInt555, 0, eChangeQuietlyIfDifferent);
        }
        game.SetInt(kFieldGameOldInt556, 100, eChangeQuietlyIfDifferent);
    }
    if (savegameVersion < 50)
        game.SetBool(kFieldGameFollowCharacter, true, eChangeQuietlyIfDifferent);
    if (savegameVersion < 59)
        game.SetInt(kFieldGameCharacterSpeechMode, 0, eChangeQuietlyIfDifferent);
    if (savegameVersion < 125) {
        // The owner moves from the old field to the one in use now; the old field is not changed.
        TQuistralenObjectList texts;
        GetObjects(eTableActiveTexts, texts, false);
        for (TQuistralenObject& text : texts)
            text.SetLink(kFieldActiveTextOwner, text.GetLink(kFieldActiveTextOldOwner), false);
    }
    if (savegameVersion < 133) {
        TQuistralenObjectList animations;
        GetObjects(eTableActiveAnimations, animations, false);
        for (TQuistralenObject& animation : animations)
            animation.SetBool(kFieldActiveAnimationExplicit, true, eChangeQuietlyIfDifferent);
    }
    return true;
}

bool TQuistralenGame::SortOutfitAnimations()
{
    TQuistralenObjectList outfits;
    GetObjects(eTableOutfits, outfits, false);
    for (TQuistralenObject& outfit : outfits) {
        // Each of the three lists is numbered from 0 on its own.
        for (int fieldId : {kFieldOutfitWalkAnimations, kFieldOutfitTalkAnimations, kFieldOutfitStandAnimations})
            SortAnimationList(outfit, fieldId);
    }
    return true;
}

bool TQuistralenGame::ResetToNewGame()
{
    // The running state lives in savegame-only fields, which emptying the project
    // leaves alone: a new game starts without the last one's.
    TQuistralenObject game = GetGameObject();
    if (TDataGroup* group = game.GetDataGroup()) {
        GetGameObjectDescriptor().BuildPassList(true, false, false);
        group->Reset();
    }
    New();
    // Fetched again because New() has emptied the project since the first handle was taken. The
    // defaults go in after it, so that emptying cannot undo them.
    game = GetGameObject();
    GetGameObjectDescriptor().ApplyDefaults(game);
    return true;
}

bool TQuistralenGame::LoadProjectFile(const TFileName& path)
{
    TXMLFileReader reader;
    // A failed preload pass stops the load before the full pass. The full one runs with unresolved
    // off, so mirrors are copied and the start character is checked.
    return ReadVersion(path, reader) && LoadProject(reader, false);
}

// The whole project is built as text in memory first, so a failure in Save happens before any file
// is opened.
bool TQuistralenGame::SaveProjectFile(const TFileName& path)
{
    TXMLWriter writer;
    if (!Save(false, writer))
        return false;
    TFile file;
    const std::string& text = writer.GetText();
    // Write takes its length as an int, so a text of INT32_MAX bytes or more is refused before the
    // casts below could change its size.
    bool ok = text.size() < size_t(INT32_MAX) && file.OpenWriteBeside(path);
    ok = ok && file.Write(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    // Commit is reached just after a complete write; a short write counts as a failure and is
    // never committed.
    if (!ok || !file.Commit()) {
        LogError("The project could not be written to %s", path.GetFullPath().c_str());
        return false;
    }
    return true;
}
