/*
 * Builds the descriptors of the game's data tables from schema rows, for one pair of file and
 * program versions. A definition empties the field registry, then takes the tables in definer
 * order: fields are declared, plain default and after-load texts are parsed into a cache, and then
 * callbacks and savegame link limits are set. The callbacks fill objects when they are created or
 * loaded, and look the cached values up by table index. Descriptors and cache last for the whole
 * process and are refilled by the next definition, so redefining changes what later objects
 * receive.
 */
#include "data/GameSchema.h"

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/ActionViews.h"
#include "data/FieldRegistry.h"
#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenObject.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/TableDescriptor.h"
#include "data/TextViews.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace {

// Number of entries in each curve list that ParticleDefaults fills, both the float curves and the
// int lists beside them.
constexpr int kParticleCurveLength = 100;

// A plain value of a row (its default or its value after loading), parsed once per
// definition so creating and loading objects does no text work.
struct TRowValue {
    // The type decides which one of the three values below is meaningful; the other two keep their
    // zero defaults.
    int fieldId;
    int type;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
};

// The parsed rows of one table. A field whose text is absent or can't be parsed has no entry, so
// applying the lists leaves that field alone.
struct TTableValues {
    std::vector<TRowValue> defaults;
    std::vector<TRowValue> afterLoad;
};

// The index is shifted by one so that -1 is usable too: -1 lands in slot 0, 0 in slot 1, and
// kSchemaTableCount - 1 in the last slot. There is no range check, so a caller must stay within
// those bounds.
TTableValues& ValuesOf(int tableIndex)
{
    // Kept for the process and never destroyed, like the descriptors below.
    static TTableValues* values = new TTableValues[kSchemaTableCount + 1];
    return values[tableIndex + 1];
}

// Registry generation noted at the end of the last DefineGameSchema; -1 until the first one has
// run.
int gInstalledGeneration = -1;

// Digit groups may be separated by blanks ("16 384").
bool ParseRowValue(const char* text, int type, TRowValue& out)
{
    // Returns false when the text gives no single plain value. The out value may already have been
    // written by then, so a caller must use it only after true.
    std::string compact;
    for (const char* p = text; *p; ++p) {
        if (*p != ' ')
            compact += *p;
    }
    // Text made of blanks alone ends up empty here and counts as no value, not as zero.
    if (compact.empty() || compact.find(';') != std::string::npos)
        return false; // alternatives depend on where the object is made: the callbacks set them
    char* end = nullptr;
    switch (type) {
    case kSchemaBool:
        // The spelling must match exactly, in lower case; any other word gives the field no value
        // rather than false.
        if (compact != "true" && compact != "false")
            return false;
        out.boolValue = compact == "true";
        return true;
    case kSchemaInt:
        out.intValue = static_cast<int32_t>(std::strtol(compact.c_str(), &end, 10));
        // The whole text must be consumed: "16 384" was compacted to "16384" and yields 16384,
        // while "12x" stops at the x and is refused.
        return end && *end == '\0';
    case kSchemaFloat:
        out.floatValue = std::strtof(compact.c_str(), &end);
        return end && *end == '\0';
    // Fields of other types, such as points, strings and lists, can't take their value from row
    // text; the table callbacks set those by hand.
    default:
        return false;
    }
}

// Refills the cached values of one table. It asks the descriptor which fields exist, so the fields
// must have been added first; run earlier, it would find no entries and leave both lists empty.
void CollectRowValues(const TSchemaTableInfo& info, const TTableDescriptor& descriptor)
{
    TTableValues& values = ValuesOf(info.index);
    // The lists outlive a definition, so without clearing them a second one would append to the
    // values of the first.
    values.defaults.clear();
    values.afterLoad.clear();
    for (int i = 0; i < info.fieldCount; ++i) {
        const TSchemaFieldRow& row = info.fields[i];
        const TFieldEntry* entry = descriptor.FindFieldEntry(row.id);
        if (!entry || entry->obsolete)
            continue; // only the fields of this program's version get values
        // A fresh value is made for each text, so a failed parse can't leave anything behind for
        // the next one.
        TRowValue value{row.id, row.type};
        if (row.defaultText && ParseRowValue(row.defaultText, row.type, value))
            values.defaults.push_back(value);
        TRowValue loaded{row.id, row.type};
        if (row.afterLoadText && ParseRowValue(row.afterLoadText, row.type, loaded))
            values.afterLoad.push_back(loaded);
    }
}

// Writes a parsed list into an object in row order. ParseRowValue accepts only bool, int and
// float, so the default branch has nothing to set.
void ApplyValues(TQuistralenObject& object, const std::vector<TRowValue>& values)
{
    for (const TRowValue& value : values) {
        switch (value.type) {
        case kSchemaBool: object.SetBool(value.fieldId, value.boolValue, eChangeQuietlyIfDifferent); break;
        case kSchemaInt: object.SetInt(value.fieldId, value.intValue, eChangeQuietlyIfDifferent); break;
        case kSchemaFloat: object.SetFloat(value.fieldId, value.floatValue, eChangeQuietlyIfDifferent); break;
        default: break;
        }
    }
}

// Looks the list up at the time of the call, so the object gets the values of the latest
// definition.
void ApplyDefaultValues(TQuistralenObject& object, int tableIndex)
{
    ApplyValues(object, ValuesOf(tableIndex).defaults);
}

void ApplyLoadedValues(TQuistralenObject& object, int tableIndex)
{
    ApplyValues(object, ValuesOf(tableIndex).afterLoad);
}

// Makes a child of the parent under the given field, through the project that owns the parent.
// When the parent has no owner, nothing is made and a default-constructed object comes back.
TQuistralenObject Create(TQuistralenObject& parent, int tableIndex, int fieldId)
{
    TQuistralen* project = parent.GetOwner();
    return project ? project->CreateObject(tableIndex, parent, fieldId) : TQuistralenObject();
}

// Fills a new game with its loading object, row values, one language and five interface classes.
// InterfaceDefaults later reads those classes from the game, so they belong here and not with the
// interfaces.
void GameDefaults(TQuistralenObject& game)
{
    Create(game, eTableLoadings, kFieldGameLoading);
    ApplyDefaultValues(game, eTableGame);
    game.SetPoint(kFieldGameResolution, TPoint(640, 480), eChangeQuietlyIfDifferent);
    TQuistralenObject language = Create(game, eTableLanguages, kFieldGameLanguages);
    // The language just made is also the current one, so a new game starts with that link set.
    game.SetLink(kFieldGameCurrentLanguage, language, false);
    static const char* const kClassNames[] = {
        "MainInterface", "Inventory", "SecondaryInterface", "OptionsInterface", "Miscellaneous"};
    for (const char* name : kClassNames) {
        TQuistralenObject interfaceClass = Create(game, eTableInterfaceClasses, kFieldGameInterfaceClasses);
        interfaceClass.SetString(kFieldInterfaceClassName, name, eChangeQuietlyIfDifferent);
    }
    // The editor marks every new game with a random number; seeded from the clock as
    // it always was.
    SeedGameRandom(static_cast<uint32_t>(std::time(nullptr)));
    game.SetString(kFieldGameRandomText, std::to_string(GameRandom()), eChangeQuietlyIfDifferent);
}

// Puts fields back to their after-load values, replacing what they held. The video position is a
// point, which row text can't express, so it is set separately.
void GameLoaded(TQuistralenObject& game)
{
    ApplyLoadedValues(game, eTableGame);
    game.SetPoint(kFieldGameVideoPosition, TPoint(-1, -1), eChangeQuietlyIfDifferent);
}

// The outfit is created first because the current outfit link needs an object to name; a new
// character thus starts with one outfit, already chosen.
void CharacterDefaults(TQuistralenObject& character)
{
    Create(character, eTableTexts, kFieldCharacterNameText);
    TQuistralenObject outfit = Create(character, eTableOutfits, kFieldCharacterOutfits);
    character.SetLink(kFieldCharacterCurrentOutfit, outfit, false);
    ApplyDefaultValues(character, eTableCharacters);
    character.SetPoint(kFieldCharacterApproachPoint, TPoint(-1, -1), eChangeQuietlyIfDifferent);
}

// Besides its row values, an interface gets a class from the game object. Without an owning
// project there is no game to ask, and the class stays unset.
void InterfaceDefaults(TQuistralenObject& interface)
{
    ApplyDefaultValues(interface, eTableInterfaces);
    TQuistralen* project = interface.GetOwner();
    if (!project)
        return;
    TQuistralenObjectList classes;
    // The front of the list is read only when GetLinks reports success; otherwise the interface
    // keeps no class from here.
    if (project->GetGameObject().GetLinks(kFieldGameInterfaceClasses, 1, classes))
        interface.SetLink(kFieldInterfaceClass, classes.Front(), false);
}

// A button starts with a name text and two separate picture sprites, each under its own field.
void ButtonDefaults(TQuistralenObject& button)
{
    Create(button, eTableTexts, kFieldButtonNameText);
    Create(button, eTableSprites, kFieldButtonPicture1);
    Create(button, eTableSprites, kFieldButtonPicture2);
    ApplyDefaultValues(button, eTableButtons);
}

void FontDefaults(TQuistralenObject& font)
{
    font.SetString(kFieldFontAlphabet, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
        eChangeQuietlyIfDifferent);
    ApplyDefaultValues(font, eTableFonts);
}

void SceneDefaults(TQuistralenObject& scene)
{
    Create(scene, eTableTexts, kFieldSceneNameText);
    ApplyDefaultValues(scene, eTableScenes);
}

void ObjectDefaults(TQuistralenObject& object)
{
    Create(object, eTableTexts, kFieldObjectNameText);
    Create(object, eTableSprites, kFieldObjectPicture);
    ApplyDefaultValues(object, eTableObjects);
}

// The defaults depend on where the action hangs, so its parent must already be set when this runs.
// No row values are applied here, unlike in most of the other callbacks.
void ActionDefaults(TQuistralenObject& action)
{
    TQuistralenObject parent = action.GetParent();
    int parentField = action.GetParentField();
    // An action without a valid parent gets -2, which lies outside the table indexes in use (-1
    // upwards), so neither table test below can match.
    int parentTable = parent.IsValid() ? parent.GetKey().tableId : -2;
    if (parentTable == eTableCharacters || parentField == kFieldGameRightClickAction ||
        parentField == kFieldGameNewGameAction)
        action.SetName("Action");
    if (parentTable == eTableObjects)
        action.SetInt(kFieldActionExecutionType, 6, eChangeQuietlyIfDifferent);
}

void AnimationDefaults(TQuistralenObject& animation)
{
    animation.SetPoint(kFieldAnimationPosition, TPoint(0, 0), eChangeQuietlyIfDifferent);
    ApplyDefaultValues(animation, eTableAnimations);
}

void DialogPartDefaults(TQuistralenObject& part)
{
    ApplyDefaultValues(part, eTableDialogParts);
    Create(part, eTableTexts, kFieldDialogPartText);
    Create(part, eTableTexts, kFieldDialogPartText2);
    Create(part, eTableTexts, kFieldDialogPartLineText);
}

void CursorDefaults(TQuistralenObject& cursor)
{
    Create(cursor, eTableAnimations, kFieldCursorActiveAnimation);
    Create(cursor, eTableAnimations, kFieldCursorInactiveAnimation);
}

// Gives a new outfit eight animations: four directions in the walking list, then the same four in
// the standing list.
void OutfitDefaults(TQuistralenObject& outfit)
{
    outfit.SetInt(kFieldOutfitWalkSpeed, 350, eChangeQuietlyIfDifferent);
    static const char* const kNames[] = {"front", "back", "left", "right"};
    // Paired with kNames by position: front is 270, back 90, left 180 and right 0. Reordering one
    // array without the other would give animations the wrong direction.
    static const int kDirections[] = {270, 90, 180, 0};
    for (int list : {kFieldOutfitWalkAnimations, kFieldOutfitStandAnimations}) {
        for (int i = 0; i < 4; ++i) {
            TQuistralenObject animation = Create(outfit, eTableAnimations, list);
            animation.SetName(kNames[i]);
            animation.SetInt(kFieldAnimationDirection, kDirections[i], eChangeQuietlyIfDifferent);
        }
    }
    ApplyDefaultValues(outfit, eTableOutfits);
}

void CommentSetEntryDefaults(TQuistralenObject& entry)
{
    Create(entry, eTableTexts, kFieldCommentSetEntryText);
}

// The execution type is set after the action has been created, so it replaces whatever value
// creation gave that field.
void AreaActionDefaults(TQuistralenObject& areaAction)
{
    TQuistralenObject action = Create(areaAction, eTableActions, kFieldAreaActionAction);
    action.SetInt(kFieldActionExecutionType, 29, eChangeQuietlyIfDifferent);
    areaAction.SetLinkAny(kFieldAreaActionCharacter, false);
}

void ValueDefaults(TQuistralenObject& value)
{
    // A new value holds 0, as the editor shows it, rather than the int type's -1.
    value.SetInt(kFieldValueValue, 0, eChangeQuietlyIfDifferent);
}

// Fills the curves as well as the row values, since row text can't hold lists. The four colour
// curves and the frame curve start at 0 throughout, the size curve at 1 throughout.
void ParticleDefaults(TQuistralenObject& particle)
{
    particle.SetPath(kFieldParticlePicture, TFileName(), eChangeQuietlyIfDifferent);
    ApplyDefaultValues(particle, eTableParticles);
    TFloatList zeros(kParticleCurveLength, 0.0f);
    TFloatList ones(kParticleCurveLength, 1.0f);
    // Holds 1 at the first and last positions, 0 and 99, and 0 at the 98 between. The same list
    // goes to all six int fields, one for each float curve.
    TIntList ends(kParticleCurveLength, 0);
    ends.front() = 1;
    ends.back() = 1;
    for (int id : {kFieldParticleColourCurve0, kFieldParticleColourCurve1, kFieldParticleColourCurve2,
             kFieldParticleColourCurve3, kFieldParticleFrameCurve})
        particle.SetFloatList(id, zeros, eChangeQuietlyIfDifferent);
    particle.SetFloatList(kFieldParticleSizeCurve, ones, eChangeQuietlyIfDifferent);
    for (int id : {kFieldParticleColourCurveInts0, kFieldParticleColourCurveInts1, kFieldParticleColourCurveInts2,
             kFieldParticleColourCurveInts3, kFieldParticleSizeCurveInts, kFieldParticleFrameCurveInts})
        particle.SetIntList(id, ends, eChangeQuietlyIfDifferent);
}

void ActiveTextDefaults(TQuistralenObject& activeText)
{
    activeText.SetBool(kFieldActiveTextRunning, false, eChangeQuietlyIfDifferent);
}

// Tables whose defaults are their rows' plain values and nothing else.
TTableDescriptor::TObjectCallback RowDefaults(int tableIndex)
{
    // Captures only the index, not the values, so a callback stays usable after the cached lists
    // are refilled.
    return [tableIndex](TQuistralenObject& object) { ApplyDefaultValues(object, tableIndex); };
}

TTableDescriptor::TObjectCallback RowLoaded(int tableIndex)
{
    return [tableIndex](TQuistralenObject& object) { ApplyLoadedValues(object, tableIndex); };
}

// Chooses the callbacks of one table. A table whose defaults need child objects, links, points or
// lists has its own function, and the simpler ones share RowDefaults. After-load values take
// effect only for tables given a loaded callback here, so adding such text to a row of another
// table isn't enough.
void InstallCallbacks(TTableDescriptor& descriptor, int tableIndex)
{
    TTableDescriptor::TObjectCallback defaults;
    TTableDescriptor::TObjectCallback loaded;
    TTableDescriptor::TNameCallback name;
    switch (tableIndex) {
    case eTableGame:
        defaults = GameDefaults;
        loaded = GameLoaded;
        break;
    case eTableCharacters:
        defaults = CharacterDefaults;
        loaded = RowLoaded(tableIndex);
        break;
    case eTableInterfaces:
        defaults = InterfaceDefaults;
        loaded = RowLoaded(tableIndex);
        break;
    case eTableButtons: defaults = ButtonDefaults; break;
    case eTableFonts: defaults = FontDefaults; break;
    case eTableScenes:
        defaults = SceneDefaults;
        loaded = RowLoaded(tableIndex);
        break;
    case eTableObjects:
        defaults = ObjectDefaults;
        loaded = RowLoaded(tableIndex);
        break;
    case eTableActions: defaults = ActionDefaults; break;
    case eTableActionParts:
        defaults = RowDefaults(tableIndex);
        name = [](TQuistralenObject& object) { return TTActionPart(object).Describe(); };
        break;
    case eTableAnimations: defaults = AnimationDefaults; break;
    case eTableDialogParts:
        defaults = DialogPartDefaults;
        loaded = RowLoaded(tableIndex);
        break;
    case eTableTexts:
        // A text has no row values applied; its defaults come wholly from creating its language
        // entries.
        defaults = [](TQuistralenObject& object) { TTText(object).CreateTextLanguages(); };
        name = [](TQuistralenObject& object) { return TTText(object).DescribeText(); };
        break;
    case eTableCursors: defaults = CursorDefaults; break;
    case eTableOutfits: defaults = OutfitDefaults; break;
    case eTableValues: defaults = ValueDefaults; break;
    case eTableParticles: defaults = ParticleDefaults; break;
    case eTableActiveTexts: defaults = ActiveTextDefaults; break;
    case eTableCommentSetEntries: defaults = CommentSetEntryDefaults; break;
    case eTableAreaActions: defaults = AreaActionDefaults; break;
    // These tables need nothing beyond their row values, so one shared callback, told apart by the
    // index, serves them all.
    case eTableConditions:
    case eTableParticleContainers:
    case eTableActiveActions:
    case eTableActiveAnimations:
    case eTableAnimationFrames:
    case eTableScripts:
        defaults = RowDefaults(tableIndex);
        break;
    default: break; // no callbacks
    }
    // All three are set each time, even when empty. The descriptor is reused between definitions,
    // and this hands it the full set for the current one.
    descriptor.SetDefaultsCallback(std::move(defaults));
    descriptor.SetLoadedCallback(std::move(loaded));
    descriptor.SetNameCallback(std::move(name));
}

// The tables whose objects a link that a savegame gives a field may name: what the
// restore makes of that link. Any other is dropped on reading with a warning, where it
// would otherwise be read as an object of the wrong kind at each use. Not listed, and so
// not checked: the retired fields (478, 598, 608), 482, which nothing reads, and 735,
// which savegames of one version hold and which names objects of more than one kind.
struct TSavegameLinkRow {
    // The field that holds the link, followed by the tables it may name. An initializer_list
    // doesn't own its elements: the rows stay valid because they are brace-initialised directly in
    // a namespace-scope array, which keeps the element arrays alive as long as the rows. A row
    // copied out of a temporary would be left pointing at dead storage.
    int fieldId;
    std::initializer_list<int> tables;
};
const TSavegameLinkRow kSavegameLinkRows[] = {
    {kFieldGameCurrentLanguage, {eTableLanguages}},
    {kFieldGameCurrentCharacter, {eTableCharacters}},
    {kFieldGameShownScene, {eTableScenes}},
    {kFieldGameRunningDialog, {eTableDialogs}},
    {kFieldGameActiveText, {eTableActiveTexts}},
    {kFieldGameDialogAction, {eTableActions}},
    {kFieldGamePendingCommand, {eTableButtons}},
    {kFieldGamePendingUsedItem, {eTableObjects}},
    // The data objects of what can be under the cursor.
    {kFieldGameRememberedObject, {eTableObjects, eTableCharacters, eTableButtons}},
    {kFieldGameObjectUnderCursor, {eTableObjects, eTableCharacters, eTableButtons}},
    {kFieldGameFollowedCharacter, {eTableCharacters}},
    {kFieldGameDialogAside, {eTableDialogs}},
    {kFieldGameSelectedCommand, {eTableButtons}},
    {kFieldGameActionTextFont, {eTableFonts}},
    {kFieldGameCutsceneAction, {eTableActiveActions}},
    {kFieldGameUsedItem, {eTableObjects}},
    {kFieldCharacterCurrentOutfit, {eTableOutfits}},
    {kFieldCharacterCommentSet, {eTableCommentSets}},
    {kFieldCharacterScene, {eTableScenes}},
    {kFieldCharacterFollowing, {eTableCharacters}},
    {kFieldCharacterApproaching, {eTableCharacters}},
    {kFieldCharacterReachedAction, {eTableActions}},
    {kFieldCharacterWalkObject, {eTableObjects}},
    {kFieldCharacterCurrentCommand, {eTableButtons}},
    {kFieldCharacterItems, {eTableObjects}},
    {kFieldInterfaceDefaultCommand, {eTableButtons}},
    {kFieldInterfaceCurrentCommand, {eTableButtons}},
    {kFieldSceneActiveWaySystem, {eTableWaySystems}},
    {kFieldActiveTextText, {eTableTexts}},
    {kFieldActiveTextFont, {eTableFonts}},
    {kFieldActiveTextOldOwner, {eTableCharacters, eTableObjects}},
    {kFieldActiveTextOwner, {eTableCharacters, eTableObjects}},
    {kFieldActiveActionAction, {eTableActions}},
    {kFieldActiveAnimationAnimation, {eTableAnimations}},
    {kFieldScriptVariableMembers, {eTableScriptVariables}},
};

// Passes every row to the descriptor without checking which table the field belongs to, so the
// descriptor also receives ids of fields that aren't its own.
void SetSavegameLinkTables(TTableDescriptor& descriptor)
{
    for (const TSavegameLinkRow& row : kSavegameLinkRows) {
        // One bit per allowed table: tables 3 and 5 would give 8 + 32 = 40. A table index used in
        // the rows must therefore be from 0 to 63, as a shift outside that range is undefined.
        uint64_t tables = 0;
        for (int table : row.tables)
            tables |= uint64_t(1) << table;
        descriptor.SetSavegameLinkTables(row.fieldId, tables);
    }
}

TTableDescriptor& DescriptorOf(const TSchemaTableInfo& info)
{
    // Made on first use from the table rows and kept for the process, like the schema;
    // never destroyed, so that objects an exit() leaves behind can still be torn down
    // or read whatever order other files' globals go in.
    static auto* descriptors = new std::unique_ptr<TTableDescriptor>[kSchemaTableCount + 1];
    // Uses the same shift by one as ValuesOf. Once made, a descriptor is never replaced, so
    // references and pointers to it stay good across definitions.
    std::unique_ptr<TTableDescriptor>& slot = descriptors[info.index + 1];
    if (!slot) {
        slot = std::make_unique<TTableDescriptor>(info.descriptorId, info.index, info.kind, info.projectFirst,
            info.projectLast, info.savegameFirst, info.savegameLast);
    }
    return *slot;
}

// Redefines one table in place. The order matters: the definition is begun before fields are
// added, and the fields are added before their values are collected, because CollectRowValues
// looks each one up in the descriptor.
void DefineTable(const TSchemaTableInfo& info, int fileVersion, int currentVersion)
{
    TTableDescriptor& descriptor = DescriptorOf(info);
    descriptor.BeginDefinition(fileVersion, currentVersion);
    for (int i = 0; i < info.fieldCount; ++i) {
        const TSchemaFieldRow& row = info.fields[i];
        descriptor.AddField(TFieldDeclaration(row.id, row.type, row.linkedTable, row.kind, row.first, row.last,
            row.savegameFirst, row.savegameLast));
    }
    CollectRowValues(info, descriptor);
    InstallCallbacks(descriptor, info.index);
    SetSavegameLinkTables(descriptor);
}

} // namespace

// Works before any definition too, but the descriptor then has had no fields added to it.
TTableDescriptor& GetGameObjectDescriptor()
{
    return DescriptorOf(GetSchemaGameInfo());
}

// Serves the tables numbered from 0; any other index, -1 included, gives null. The game object's
// descriptor has its own function above.
TTableDescriptor* GetGameTableDescriptor(int tableIndex)
{
    if (tableIndex < 0 || tableIndex >= kSchemaTableCount)
        return nullptr;
    return &DescriptorOf(*GetSchemaTableInfo(tableIndex));
}

// Replaces the whole schema for the given versions. The registry is cleared before the first table
// is defined, so that no field of an earlier definition remains in it.
void DefineGameSchema(int fileVersion, int currentVersion)
{
    ClearFieldRegistry();
    for (const TSchemaTableInfo* info : GetSchemaDefinerOrder())
        DefineTable(*info, fileVersion, currentVersion);
    // Noted last, after the clearing and all the tables, so that the number stands for the
    // finished registry and not for a state on the way to it.
    gInstalledGeneration = GetFieldRegistryGeneration();
}

// True as long as the registry's generation is the one noted by the last DefineGameSchema. Once
// that number moves on through some other change, the answer is false until the schema is defined
// again.
bool IsGameSchemaInstalled()
{
    return gInstalledGeneration == GetFieldRegistryGeneration();
}
