/*
 * Pins the game's schema against literals: which fields each table's pass lists hold at a given
 * version, which values and child objects a new object starts with, and what loading a project
 * resets. The pass list tests build a list inside a descriptor and then read it back from there,
 * so the build must directly precede the read. The other tests create objects in a game local to
 * the test, follow their links and compare. A change to the field tables therefore has to be
 * repeated in the numbers here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "GameTestUtil.h"
#include "data/GameFields.h"
#include "data/GameSchema.h"
#include "data/QuistralenObjectList.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "data/TableDescriptor.h"

namespace {

// The fields of every table's read and write passes at data version 151, in order,
// taken from the schema's field tables: project files hold the fields stored in
// projects (or both) that exist in 151; savegames the fields stored in savegames (or
// both) whose savegame window holds 151, so retired savegame fields are left out.
struct TPassListCase {
    // One of the eTable constants. The game's own row uses eTableGame, which the tests look up
    // through a separate function.
    int table;
    std::vector<int> project;
    // An empty list is a real expectation: the table must have no savegame fields at this version,
    // as with the buttons. It does not mean that the table goes unchecked.
    std::vector<int> savegame;
};

// One row for the game and one for each schema table. The ids stand in pass order, not in numeric
// order (the game's savegame list starts 537, 244, 234), and the comparison is element by element,
// so a moved field fails just like a missing one. A field stored in both kinds of file, such as
// 244, appears in both lists.
const TPassListCase kPassLists[] = {
    {eTableGame,
        {370, 117, 118, 662, 120, 259, 121, 349, 358, 124, 125, 126, 215, 224, 244, 234, 246, 247, 303, 304, 305,
            306, 318, 368, 337, 369, 377, 378, 379, 380, 381, 385, 386, 448, 547, 548, 549, 628, 562, 563, 565, 578,
            582, 616, 617, 618, 619, 620, 621, 622, 627, 588, 589, 590, 629, 592, 593, 642, 643, 651, 661, 669, 670,
            671, 682, 683, 685, 699, 700, 701, 731, 732, 733, 735, 736, 737, 738, 739, 740},
        {537, 244, 234, 246, 304, 305, 306, 377, 378, 380, 385, 547, 468, 469, 470, 471, 472, 473, 474, 476,
            477, 628, 479, 480, 481, 482, 483, 484, 485, 615, 486, 561, 611, 565, 578, 579, 583, 610,
            588, 589, 630, 631, 592, 593, 633, 646, 667, 668, 686, 687, 689, 690, 702, 730}},
    {eTableCharacters,
        {271, 272, 585, 275, 276, 277, 283, 278, 280, 281, 282, 311, 334, 331, 456, 457, 581, 458, 459, 460, 461,
            462, 463, 464, 566, 734},
        {272, 276, 277, 502, 503, 504, 505, 506, 507, 508, 599, 511, 512, 513, 515, 517, 564,
            566, 595, 596, 597, 663, 664, 734}},
    {eTableInterfaces,
        {138, 238, 140, 298, 302, 314, 320, 319, 324, 325, 388, 452, 453, 587, 659},
        {138, 298, 302, 314, 324, 609, 606, 603, 604, 605, 607, 688}},
    {eTableButtons,
        {342, 343, 229, 295, 296, 297, 612, 336, 613, 454, 455, 543, 544, 545, 546, 567, 584},
        {}},
    {eTableFonts,
        {248, 143, 249, 250, 540, 623, 634, 635, 703},
        {}},
    {eTableScenes,
        {236, 364, 132, 365, 133, 315, 316, 136, 232, 292, 293, 322, 323, 332, 330, 335, 348, 441, 550, 568, 640,
            641, 681},
        {132, 315, 316, 232, 550, 568, 594, 641}},
    {eTablePoints,
        {145, 146, 147},
        {}},
    {eTableObjects,
        {251, 341, 222, 169, 170, 171, 172, 175, 176, 329, 333, 339, 350, 359, 384, 467, 538, 539, 665, 666},
        {600, 601, 602}},
    {eTableActions,
        {159, 160, 161, 162},
        {}},
    {eTableActionParts,
        {179, 180, 181, 242, 290, 291, 591, 654},
        {}},
    {eTableAnimations,
        {184, 187, 188, 189, 190, 235, 284, 285, 338, 344, 367, 576, 656, 726, 727},
        {}},
    {eTableConditions,
        {193, 194, 195, 196, 197, 198, 199, 200},
        {194}},
    {eTableDialogs,
        {202},
        {}},
    {eTableDialogParts,
        {204, 614, 205, 206, 655, 286, 287, 288, 289, 465, 466},
        {317}},
    {eTableSprites,
        {237},
        {}},
    {eTableTexts,
        {253},
        {}},
    {eTableCursors,
        {647, 648},
        {}},
    {eTableCommentSets,
        {557},
        {}},
    {eTableOutfits,
        {267, 268, 321, 269, 383, 270, 708, 710, 711, 712, 713, 714, 715, 716, 718, 719, 720, 721, 722, 723, 724,
            725, 728, 729},
        {270, 710, 711, 712, 713, 714, 715, 716, 718, 719, 720, 721, 722, 723, 724, 725, 729}},
    {eTableLanguages,
        {},
        {}},
    {eTableTextLanguages,
        {256, 257, 258},
        {}},
    {eTableValues,
        {328, 345, 346, 347, 632},
        {328, 632}},
    {eTableLoadings,
        {357, 353, 355, 356},
        {}},
    {eTableParticles,
        {392, 393, 394, 395, 396, 397, 398, 399, 400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 411, 412,
            413, 414, 415, 416, 417, 418, 419, 420, 421, 422, 423, 424, 425, 426, 427, 428, 429, 430, 431, 432, 433,
            434, 435, 436, 437, 438, 439, 443, 444, 445},
        {}},
    {eTableParticleContainers,
        {451, 446, 447, 442},
        {}},
    {eTableActiveTexts,
        {},
        {624, 521, 522, 523, 524, 525, 526, 527, 529, 530, 684}},
    {eTableActiveActions,
        {},
        {625, 488, 489, 490, 491, 492}},
    {eTableActiveAnimations,
        {},
        {626, 493, 541, 494, 495, 496, 497, 499, 500, 501, 542, 577, 580, 644, 645, 691}},
    {eTableCommentSetEntries,
        {559, 560},
        {}},
    {eTableAnimationFrames,
        {571, 572, 573, 574, 575},
        {}},
    {eTableWaySystems,
        {638, 639},
        {}},
    {eTableScripts,
        {652, 653},
        {}},
    {eTableInterfaceClasses,
        {660},
        {}},
    {eTableActionAreas,
        {674, 675},
        {}},
    {eTableAreaActions,
        {678, 679, 680},
        {}},
    {eTableScriptVariables,
        {},
        {695, 694, 696, 697, 698}},
    {eTableModels,
        {706, 707},
        {}},
};

// Rebuilds the descriptor's own list and copies the ids out of it. The copy matters because the
// next build on the same descriptor replaces that list.
std::vector<int> PassIds(TTableDescriptor& descriptor, bool savegame, bool skipObsolete)
{
    descriptor.BuildPassList(savegame, false, skipObsolete);
    std::vector<int> ids;
    for (const TFieldEntry* entry : descriptor.GetPassList())
        ids.push_back(entry->GetId());
    return ids;
}

} // namespace

TEST(GameSchema, PassListsAtThisVersionMatchTheFieldTables)
{
    TQuistralenGame game;
    // The extra one is the game's row. A table added to the schema without a row here stops the
    // test at once instead of going unnoticed.
    ASSERT_EQ(std::size(kPassLists), size_t(kSchemaTableCount + 1));
    for (const TPassListCase& entry : kPassLists) {
        // The lookup result is dereferenced directly, so each row has to name a table that has a
        // descriptor.
        TTableDescriptor& descriptor =
            entry.table == eTableGame ? GetGameObjectDescriptor() : *GetGameTableDescriptor(entry.table);
        // Both settings must give the same list at this version: none of the fields listed above
        // may be one that skipObsolete drops.
        for (bool skipObsolete : {false, true}) {
            EXPECT_EQ(PassIds(descriptor, false, skipObsolete), entry.project) << "table " << entry.table;
            EXPECT_EQ(PassIds(descriptor, true, skipObsolete), entry.savegame) << "table " << entry.table;
        }
    }
}

// Checks versions on either side of the points where savegame fields come and go. For example,
// game field 556 is absent at 46, present at 47 and 98, and absent again at 99.
TEST(GameSchema, SavegamePassListsFollowEachFieldsSavegameWindow)
{
    TQuistralenGame game;
    struct TCase {
        int table;
        int version;
        std::vector<int> present;
        // Ids in neither list are not looked at, so a row states just the fields that matter at
        // its version.
        std::vector<int> absent;
    };
    // Neighbouring rows bracket a change. Fields 735 to 738 are the narrowest case: absent at 149,
    // present at 150 and gone at 151. For the values table, 376 gives way to 328 between 42 and
    // 43. The button row shows that a field of the project list, 342, stays out of savegames.
    const TCase cases[] = {
        {eTableGame, 46, {537, 487, 475, 478}, {556, 244, 234, 735}},
        {eTableGame, 47, {556, 475, 234}, {487, 244}},
        {eTableGame, 98, {475, 478, 556}, {487, 244}},
        {eTableGame, 99, {537}, {475, 478, 556, 244}},
        {eTableGame, 100, {244, 246}, {475}},
        {eTableGame, 149, {730}, {735, 736, 737, 738}},
        {eTableGame, 150, {735, 736, 737, 738}, {}},
        {eTableGame, 151, {537, 730}, {735, 736, 737, 738}},
        {eTableCharacters, 46, {272}, {553, 554, 555, 598}},
        {eTableCharacters, 99, {553, 554, 555}, {598}},
        {eTableCharacters, 113, {598}, {553}},
        {eTableCharacters, 114, {272}, {598, 553}},
        {eTableInterfaces, 113, {608}, {}},
        {eTableInterfaces, 114, {609}, {608}},
        {eTableValues, 42, {376}, {328}},
        {eTableValues, 43, {328}, {376}},
        {eTableActiveTexts, 124, {528, 624}, {684}},
        {eTableActiveTexts, 125, {684, 624}, {528}},
        {eTableButtons, 120, {}, {342}},
    };
    for (const TCase& entry : cases) {
        TTableDescriptor& descriptor =
            entry.table == eTableGame ? GetGameObjectDescriptor() : *GetGameTableDescriptor(entry.table);
        // The version is an argument here, so lists of older savegames can be built without
        // changing the current data version.
        descriptor.BuildSavegamePassList(entry.version, false);
        std::vector<int> ids;
        for (const TFieldEntry* field : descriptor.GetPassList())
            ids.push_back(field->GetId());
        // The trace lasts until the end of this loop pass, so a failure in either loop below names
        // the table and version as well as the field id.
        SCOPED_TRACE("table " + std::to_string(entry.table) + ", version " + std::to_string(entry.version));
        for (int id : entry.present)
            EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
        for (int id : entry.absent)
            EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    }
    // Links only: the link fields of that version's list.
    GetGameTableDescriptor(eTableActiveTexts)->BuildSavegamePassList(124, true);
    std::vector<int> links;
    for (const TFieldEntry* field : GetGameTableDescriptor(eTableActiveTexts)->GetPassList())
        links.push_back(field->GetId());
    // 528 belongs to this list because it is built for version 124; the cases above have it gone
    // at 125, where 684 takes over.
    EXPECT_EQ(links, (std::vector<int>{624, 526, 528}));
}

namespace {

// Makes an object and hangs it into the parent's field. Tests that need no owner pass an empty
// object and -1.
TQuistralenObject Create(TQuistralenGame& game, int table, const TQuistralenObject& parent, int fieldId)
{
    return game.CreateObject(table, parent, fieldId);
}

// Returns a field's links as a vector, so that tests can index and count them. The sort value goes
// to GetLinks unchanged; callers whose checks depend on sorted order pass 1.
std::vector<TQuistralenObject> Links(const TQuistralenObject& object, int fieldId, int sort = 0)
{
    TQuistralenObjectList list;
    object.GetLinks(fieldId, sort, list);
    std::vector<TQuistralenObject> out;
    // The loop variable hides the parameter of the same name: inside the loop, object is the
    // linked object, not the owner.
    for (const TQuistralenObject& object : list)
        out.push_back(object);
    return out;
}

} // namespace

TEST(GameSchema, NewObjectsGetTheirDefaults)
{
    // Every plain default of the field tables, written out.
    struct TCase {
        int table;
        // The type of the literal decides which getter is used below: true reads a bool, 1 an int
        // and 1.0f a float. Writing 1 for a float field would read it with GetInt.
        std::vector<std::pair<int, std::variant<bool, int, float>>> defaults;
    };
    const TCase cases[] = {
        {eTableGame,
            {{244, 2}, {234, 600}, {246, 300}, {304, 0}, {377, 600}, {378, 0}, {380, 0}, {385, 0}, {547, 3}, {548, 0},
                {549, 0}, {628, true}, {562, 0}, {565, false}, {617, 0}, {619, 0}, {621, 2}, {588, 1}, {592, 0},
                {593, 2}, {642, true}, {643, 0}, {669, 40}, {670, 0}, {682, 0}, {689, 5}, {690, 5}, {731, 3},
                {732, 16384}, {733, 40000}}},
        {eTableCharacters,
            {{456, true}, {464, 10}, {566, 100}}},
        {eTableInterfaces,
            {{138, 1}, {314, 1}, {606, true}}},
        {eTableButtons,
            {{297, 0}, {612, 0}, {336, 2}, {567, false}}},
        {eTableFonts,
            {{250, -4}, {540, 3}, {623, 10}, {634, false}, {635, 100}}},
        {eTableScenes,
            {{315, 100}, {316, 0}, {232, false}, {323, 1}}},
        {eTableObjects,
            {{538, 100}, {539, 100}}},
        {eTableActionParts,
            {{179, 0}, {242, 0}, {291, 0}, {591, 0}}},
        {eTableAnimations,
            {{187, 1}, {188, 20}, {656, 0}}},
        {eTableConditions,
            {{193, true}, {198, 0}}},
        {eTableDialogParts,
            {{287, 0}}},
        {eTableOutfits,
            {{270, 350}, {710, 0}, {711, 0}, {713, 1.0f}, {714, 1.0f}, {715, 1.0f}, {716, 10066318}, {718, 100},
                {719, true}, {720, 20}, {721, false}, {722, 3}, {723, true}, {724, 0}, {725, 20}, {729, 8355686}}},
        {eTableParticles,
            {{393, 2}, {394, 1}, {395, 1}, {396, 1}, {397, 0.0f}, {398, 0.0f}, {399, 1}, {400, 1.0f}, {401, 1.0f},
                {402, 0.0f}, {403, 250}, {404, 1.0f}, {405, 22}, {406, 22}, {407, 0.03f}, {408, 0.3f}, {409, 0.01f},
                {410, 0.02f}, {411, 60}, {412, 60}, {413, 8355711}, {414, 16777215}, {415, 0}, {416, 0}, {417, 1},
                {418, 0}, {419, 0}, {420, 0}, {421, 0}, {430, 0}, {431, 0.0f}, {432, 0}, {433, 0}, {434, 0.0f},
                {435, 0.0f}, {436, 0.0f}, {437, 0.999f}, {443, -1}}},
        {eTableParticleContainers,
            {{446, -3.0f}, {447, 0.6667f}, {442, 0}}},
        {eTableActiveActions,
            {{488, false}, {489, -1}, {490, 0}, {491, false}}},
        {eTableActiveAnimations,
            {{541, false}, {494, -1}, {499, -1}, {501, 0}, {542, 0}, {577, false}, {580, false}, {691, false}}},
        {eTableAnimationFrames,
            {{573, 100}, {574, 0}}},
        {eTableScripts,
            {{653, 0}}},
    };
    TQuistralenGame game;
    // Counts the comparisons actually made, so that a row lost from the table shows up in the
    // total at the end.
    int checked = 0;
    for (const TCase& entry : cases) {
        // The game object comes with the game and is fetched, not created. The other objects are
        // made without a parent, so their values come from creation alone.
        TQuistralenObject object = entry.table == eTableGame ? game.GetGameObject()
                                                             : game.CreateObject(entry.table, TQuistralenObject(), -1);
        ASSERT_TRUE(object.IsValid()) << entry.table;
        for (const auto& [field, value] : entry.defaults) {
            SCOPED_TRACE("table " + std::to_string(entry.table) + " field " + std::to_string(field));
            // The last branch relies on the variant having just three types; a fourth would make
            // std::get throw there. Floats are compared exactly, which works because the expected
            // value is the same float literal as the default, such as 0.03f, and no arithmetic
            // lies between them.
            if (const bool* flag = std::get_if<bool>(&value))
                EXPECT_EQ(object.GetBool(field), *flag);
            else if (const int* number = std::get_if<int>(&value))
                EXPECT_EQ(object.GetInt(field), *number);
            else
                EXPECT_EQ(object.GetFloat(field), std::get<float>(value));
            ++checked;
        }
    }
    // The sum of the rows: 30 for the game, 38 for particles, 16 for outfits and 49 for the
    // remaining tables. Adding or removing a default above means adjusting it.
    EXPECT_EQ(checked, 133);
}

// Follows the objects that creation makes along with the requested one: texts, sprites, outfits
// and animations. None of them is created explicitly here, so a missing link means that the
// creation step did not run.
TEST(GameSchema, NewObjectsOwnWhatTheyAreCreatedWith)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    // A second language: every new text gets a version per language.
    TQuistralenObject german = Create(game, eTableLanguages, root, kFieldGameLanguages);

    TQuistralenObject scene = Create(game, eTableScenes, root, kFieldGameScenes);
    TQuistralenObject sceneText = scene.GetLink(kFieldSceneNameText);
    ASSERT_EQ(sceneText.GetKey().tableId, eTableTexts);
    std::vector<TQuistralenObject> versions = Links(sceneText, kFieldTextLanguages);
    // One version for the language a new game already has and one for the language added above.
    // The language must be made before the scene for this count to hold. The assertion also guards
    // the index in the next line.
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[1].GetLink(kFieldTextLanguageLanguage), german);
    EXPECT_EQ(scene.GetInt(kFieldSceneMusicVolume), 100);
    EXPECT_EQ(scene.GetInt(kFieldSceneMusicBalance), 0);
    EXPECT_FALSE(scene.GetBool(kFieldSceneEdgeScrolling));

    TQuistralenObject object = Create(game, eTableObjects, scene, kFieldSceneObjects);
    // The table id in the key tells what kind of object was made for the link.
    EXPECT_EQ(object.GetLink(kFieldObjectNameText).GetKey().tableId, eTableTexts);
    EXPECT_EQ(object.GetLink(kFieldObjectPicture).GetKey().tableId, eTableSprites);
    EXPECT_EQ(object.GetInt(kFieldObjectScrollPercentX), 100);

    TQuistralenObject button = Create(game, eTableButtons, TQuistralenObject(), -1);
    EXPECT_TRUE(button.GetLink(kFieldButtonPicture1).IsValid());
    EXPECT_TRUE(button.GetLink(kFieldButtonPicture2).IsValid());
    EXPECT_EQ(button.GetInt(kFieldButtonHitFilter), 2);

    TQuistralenObject character = Create(game, eTableCharacters, root, kFieldGameCharacters);
    std::vector<TQuistralenObject> outfits = Links(character, kFieldCharacterOutfits);
    ASSERT_EQ(outfits.size(), 1u);
    // The single outfit is linked twice, in the character's list and as the current one, and both
    // links must lead to the same object.
    EXPECT_EQ(character.GetLink(kFieldCharacterCurrentOutfit), outfits[0]);
    EXPECT_TRUE(character.GetBool(kFieldCharacterScaled));
    // A point cannot be held by the variant of the defaults test, so this default is checked here.
    EXPECT_EQ(character.GetPoint(kFieldCharacterApproachPoint), TPoint(-1, -1));

    // Outfits: four walk and four standing animations, named and turned.
    for (int list : {kFieldOutfitWalkAnimations, kFieldOutfitStandAnimations}) {
        // Sorted, because the names and directions below are compared by position.
        std::vector<TQuistralenObject> animations = Links(outfits[0], list, 1);
        ASSERT_EQ(animations.size(), 4u);
        std::vector<std::string> names;
        std::vector<int> directions;
        for (const TQuistralenObject& animation : animations) {
            names.push_back(animation.GetName());
            directions.push_back(animation.GetInt(kFieldAnimationDirection));
            EXPECT_EQ(animation.GetInt(kFieldAnimationPause), 20);
            EXPECT_EQ(animation.GetPoint(kFieldAnimationPosition), TPoint(0, 0));
        }
        EXPECT_EQ(names, (std::vector<std::string>{"front", "back", "left", "right"}));
        // Matches the names one by one: front is 270, back 90, left 180 and right 0.
        EXPECT_EQ(directions, (std::vector<int>{270, 90, 180, 0}));
    }
    EXPECT_EQ(outfits[0].GetInt(kFieldOutfitDiffuseColour), 10066318);
    EXPECT_EQ(outfits[0].GetFloat(kFieldOutfitLightY), 1.0f);

    TQuistralenObject cursor = Create(game, eTableCursors, root, kFieldGameCursors);
    EXPECT_EQ(cursor.GetLink(kFieldCursorActiveAnimation).GetKey().tableId, eTableAnimations);
    EXPECT_EQ(cursor.GetLink(kFieldCursorInactiveAnimation).GetKey().tableId, eTableAnimations);

    TQuistralenObject part = Create(game, eTableDialogParts, TQuistralenObject(), -1);
    for (int field : {kFieldDialogPartText, kFieldDialogPartText2, kFieldDialogPartLineText})
        EXPECT_EQ(part.GetLink(field).GetKey().tableId, eTableTexts) << field;
    TQuistralenObject entry = Create(game, eTableCommentSetEntries, TQuistralenObject(), -1);
    EXPECT_EQ(entry.GetLink(kFieldCommentSetEntryText).GetKey().tableId, eTableTexts);

    TQuistralenObject font = Create(game, eTableFonts, root, kFieldGameFonts);
    // Lower case, upper case and digits, 62 characters in all; a new font has no space or
    // punctuation in its alphabet.
    EXPECT_EQ(font.GetString(kFieldFontAlphabet), "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    EXPECT_EQ(font.GetInt(kFieldFontSpacing), -4);

    TQuistralenObject value = Create(game, eTableValues, scene, kFieldSceneValues);
    EXPECT_EQ(value.GetInt(kFieldValueValue), 0);
}

// Creates actions in the same table under different parents and fields. Name and execution type
// depend on that place, so the parent and field passed to Create are part of what is tested.
TEST(GameSchema, ActionsTakeTheirKindFromWhereTheyAreMade)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject character = Create(game, eTableCharacters, root, kFieldGameCharacters);
    TQuistralenObject scene = Create(game, eTableScenes, root, kFieldGameScenes);
    TQuistralenObject object = Create(game, eTableObjects, scene, kFieldSceneObjects);

    TQuistralenObject ofCharacter = Create(game, eTableActions, character, kFieldCharacterActions);
    EXPECT_EQ(ofCharacter.GetName(), "Action");
    // The game's right click action gets the same name as a character's action, though its parent
    // is the game object.
    TQuistralenObject rightClick = Create(game, eTableActions, root, kFieldGameRightClickAction);
    EXPECT_EQ(rightClick.GetName(), "Action");
    TQuistralenObject ofObject = Create(game, eTableActions, object, kFieldObjectActions);
    EXPECT_EQ(ofObject.GetInt(kFieldActionExecutionType), 6);
    EXPECT_EQ(ofObject.GetName(), "Unnamed");
    TQuistralenObject ofScene = Create(game, eTableActions, scene, kFieldSceneActions);
    EXPECT_EQ(ofScene.GetName(), "Unnamed");
    // Pins just the difference from an object's action; the scene action's own type is left open.
    EXPECT_NE(ofScene.GetInt(kFieldActionExecutionType), 6);

    TQuistralenObject area = Create(game, eTableActionAreas, scene, kFieldSceneActionAreas);
    TQuistralenObject areaAction = Create(game, eTableAreaActions, area, kFieldActionAreaAreaActions);
    // The action was not created by the test: it comes with the area action and is reached through
    // its link, already carrying its own type.
    EXPECT_EQ(areaAction.GetLink(kFieldAreaActionAction).GetInt(kFieldActionExecutionType), 29);
    // The link starts out as the special value for any character, which is different from an empty
    // link.
    EXPECT_TRUE(areaAction.GetLink(kFieldAreaActionCharacter).IsAny());

    TQuistralenObject actionPart = Create(game, eTableActionParts, ofObject, kFieldActionParts);
    EXPECT_EQ(actionPart.GetInt(kFieldActionPartCode), 0);
    EXPECT_EQ(actionPart.GetInt(kFieldActionPartValue3), 0);
}

TEST(GameSchema, InterfacesTakeTheFirstInterfaceClass)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    std::vector<TQuistralenObject> classes = Links(root, kFieldGameInterfaceClasses, 1);
    // A new game brings five interface classes of its own. The assertion protects the access to
    // the third one below.
    ASSERT_EQ(classes.size(), 5u);
    classes[2].SetIndex(-1); // now first by index
    TQuistralenObject interface = Create(game, eTableInterfaces, root, kFieldGameInterfaces);
    // The third class in the original listing is chosen, which shows that the index decides and
    // not the place in the list. The index has to be changed before the interface is created,
    // since the class is picked at creation.
    EXPECT_EQ(interface.GetLink(kFieldInterfaceClass), classes[2]);
    EXPECT_TRUE(interface.GetBool(kFieldInterfaceShown));
    EXPECT_EQ(interface.GetInt(kFieldInterfaceItemStep), 1);

    TQuistralenObjectList none;
    root.SetLinkList(kFieldGameInterfaceClasses, none, false);
    TQuistralenObject bare = Create(game, eTableInterfaces, root, kFieldGameInterfaces);
    // With the class list emptied, creation still succeeds and leaves the link invalid.
    EXPECT_TRUE(bare.GetLink(kFieldInterfaceClass).IsInvalid());
}

TEST(GameSchema, ParticlesGetTheirCurves)
{
    TQuistralenGame game;
    TQuistralenObject particle = Create(game, eTableParticles, TQuistralenObject(), -1);
    EXPECT_EQ(particle.GetFloat(kFieldParticleSizeMin), 0.03f);
    EXPECT_EQ(particle.GetFloat(kFieldParticleDamping), 0.999f);
    EXPECT_EQ(particle.GetInt(kFieldParticleColourA), 8355711);
    EXPECT_EQ(particle.GetInt(kFieldParticleLastFrame), -1);
    // Samples four of the float curves. Each has 100 entries of one value: 1 throughout for the
    // size curve and 0 throughout for the others, so a count of 100 covers the whole list.
    for (int id : {kFieldParticleColourCurve0, kFieldParticleColourCurve3, kFieldParticleFrameCurve,
             kFieldParticleSizeCurve}) {
        TFloatList curve;
        ASSERT_EQ(particle.GetFloatList(id, curve), 100) << id;
        float expected = id == kFieldParticleSizeCurve ? 1.0f : 0.0f;
        EXPECT_EQ(std::count(curve.begin(), curve.end(), expected), 100) << id;
    }
    for (int id : {kFieldParticleColourCurveInts0, kFieldParticleSizeCurveInts, kFieldParticleFrameCurveInts}) {
        TIntList ints;
        ASSERT_EQ(particle.GetIntList(id, ints), 100) << id;
        EXPECT_EQ(ints.front(), 1);
        EXPECT_EQ(ints.back(), 1);
        // With 1 at both ends, 98 zeros account for all 100 entries, so no other value can be
        // hidden in between.
        EXPECT_EQ(std::count(ints.begin(), ints.end(), 0), 98);
    }
}

TEST(GameSchema, ActiveStateStartsBeforeItsFirstStep)
{
    TQuistralenGame game;
    TQuistralenObject action = Create(game, eTableActiveActions, TQuistralenObject(), -1);
    // Index 0 would already be the first part, so -1 marks an action that has not begun. The
    // animation's frame below follows the same rule.
    EXPECT_EQ(action.GetInt(kFieldActiveActionPartIndex), -1);
    EXPECT_EQ(action.GetInt(kFieldActiveActionSkipLevel), 0);
    EXPECT_FALSE(action.GetBool(kFieldActiveActionPaused));
    TQuistralenObject animation = Create(game, eTableActiveAnimations, TQuistralenObject(), -1);
    EXPECT_EQ(animation.GetInt(kFieldActiveAnimationFrame), -1);
    EXPECT_EQ(animation.GetInt(kFieldActiveAnimationSizePercent), -1);
    EXPECT_FALSE(animation.GetBool(kFieldActiveAnimationExplicit));
    TQuistralenObject text = Create(game, eTableActiveTexts, TQuistralenObject(), -1);
    EXPECT_FALSE(text.GetBool(kFieldActiveTextRunning));
}

// Writes a project and reads it into a second game, then checks state that the load has to set.
// One object of each checked table is created first, so that the listings below are not empty.
TEST(GameSchema, LoadedObjectsGetTheirStateReset)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject character = Create(game, eTableCharacters, root, kFieldGameCharacters);
    // The handles here belong to the first game. This link is the way to find the same character
    // again in the loaded one.
    root.SetLink(kFieldGameStartCharacter, character, false);
    TQuistralenObject scene = Create(game, eTableScenes, root, kFieldGameScenes);
    TQuistralenObject interface = Create(game, eTableInterfaces, root, kFieldGameInterfaces);
    TQuistralenObject dialog = Create(game, eTableDialogs, character, kFieldCharacterDialogs);
    TQuistralenObject part = Create(game, eTableDialogParts, dialog, kFieldDialogParts);
    // A snapshot: objects created after this line would not be in the loaded game.
    std::string text = WriteGame(game);

    TQuistralenGame loaded;
    ASSERT_TRUE(ReadGame(loaded, text));
    TQuistralenObject loadedCharacter = loaded.GetGameObject().GetLink(kFieldGameStartCharacter);
    EXPECT_TRUE(loadedCharacter.GetBool(kFieldCharacterShown));
    EXPECT_EQ(loadedCharacter.GetInt(kFieldCharacterFollowDistance), -1);
    EXPECT_EQ(loadedCharacter.GetInt(kFieldCharacterTint), -1);
    EXPECT_EQ(loadedCharacter.GetInt(kFieldCharacterVisibility), 100);
    TQuistralenObjectList list;
    loaded.GetObjects(eTableScenes, list, false);
    EXPECT_EQ(list[0].GetInt(kFieldSceneBrightness), 100);
    // The list is used again for each table, and reading its first entry counts on GetObjects
    // replacing the old contents rather than appending.
    loaded.GetObjects(eTableInterfaces, list, false);
    EXPECT_TRUE(list[0].GetBool(kFieldInterfaceShown));
    EXPECT_EQ(list[0].GetInt(kFieldInterfaceAlpha), 100);
    EXPECT_EQ(list[0].GetInt(kFieldInterfaceFirstVisibleItem), 0);
    loaded.GetObjects(eTableDialogParts, list, false);
    EXPECT_TRUE(list[0].GetBool(kFieldDialogPartAvailable));
}
