/*
 * Checks that projects and savegames of older versions are converted to the current layout. The
 * fixture builds a schema that holds the fields of an old version beside the current ones; a test
 * fills the old fields, calls UpdateVersion with the version the data is said to have, and looks
 * at the same object handles again. Steps newer than that version run in order and build on each
 * other, so an expected value can be the result of several. One test takes the whole way through a
 * written text and a load, and the last one covers savegames, which are migrated by a separate
 * call.
 */
#include <gtest/gtest.h>

#include "GameTestUtil.h"
#include "data/DataGroup.h"
#include "data/GameFields.h"
#include "data/GameSchema.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/TableDescriptor.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"

namespace {

// A game whose schema is that of an older file: the obsolete blocks hold the old
// fields, as right after loading such a file.
class ProjectUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Empty, as a project right after its file was read.
        m_Game.ClearAll();
        // 99 is the oldest version that UpdateVersion accepts. Tests that start at a later version
        // use this layout too, since the number passed to UpdateVersion decides which steps run.
        Rebuild(99);
    }
    // The layout outlives a single game: GetGameObjectDescriptor, used in the load test below,
    // takes no game at all. Going back to the current version keeps the old fields out of whatever
    // test runs next.
    void TearDown() override { m_Game.BuildSchema(TQuistralenGame::kCurrentVersion, TQuistralenGame::kCurrentVersion); }

    // The order matters: the schema has to describe the old fields before blocks can be allocated
    // for them. Objects made afterwards can then be given old values.
    void Rebuild(int version)
    {
        m_Game.BuildSchema(version, TQuistralenGame::kCurrentVersion);
        m_Game.AllocateObsoleteBlocks();
    }

    TQuistralenObject Root() { return m_Game.GetGameObject(); }
    // Creates an object owned by the parent through the given field. With an empty name SetName is
    // not called, and the object keeps what CreateObject gave it.
    TQuistralenObject Make(int table, const TQuistralenObject& parent, int field, const std::string& name = "")
    {
        TQuistralenObject object = m_Game.CreateObject(table, parent, field);
        if (!name.empty())
            object.SetName(name);
        return object;
    }
    // Adds a part to the action's list; a, b and c are the first, second and third argument.
    // Repeated calls on one action append in call order, which the tests on part order rely on.
    TQuistralenObject Part(const TQuistralenObject& action, int code, int a = 0, int b = 0, int c = 0)
    {
        TQuistralenObject part = Make(eTableActionParts, action, kFieldActionParts);
        part.SetInt(kFieldActionPartCode, code, eChangeAndNotify);
        part.SetInt(kFieldActionPartValue1, a, eChangeAndNotify);
        part.SetInt(kFieldActionPartValue2, b, eChangeAndNotify);
        part.SetInt(kFieldActionPartValue3, c, eChangeAndNotify);
        return part;
    }
    TQuistralenObject KeyAction() { return Make(eTableActions, Root(), kFieldGameKeyActions); }
    // Looks the scene up by name first, so repeated calls in a test share one hall. Conditions or
    // objects made through separate calls therefore end up in the same scene.
    TQuistralenObject Hall()
    {
        TQuistralenObject hall;
        if (!m_Game.GetObjectByName("Hall", eTableScenes, hall))
            hall = Make(eTableScenes, Root(), kFieldGameScenes, "Hall");
        return hall;
    }
    // Makes a new panel on each call, so two buttons from here never share an interface.
    TQuistralenObject Button(const std::string& name = "")
    {
        TQuistralenObject panel = Make(eTableInterfaces, Root(), kFieldGameInterfaces);
        return Make(eTableButtons, panel, kFieldInterfaceButtons, name);
    }
    // Builds the whole chain a text needs: an object in the shared hall, its name text, and one
    // language of it. Each call makes a new object, so the texts of different cases cannot mix.
    TQuistralenObject TextLanguage(const std::string& name = "")
    {
        TQuistralenObject text = Make(eTableTexts, Make(eTableObjects, Hall(), kFieldSceneObjects), kFieldObjectNameText);
        return Make(eTableTextLanguages, text, kFieldTextLanguages, name);
    }
    // Gives the code first and then the three arguments, the same order as the four-number vectors
    // in the tests.
    std::vector<int> Arguments(const TQuistralenObject& part)
    {
        return {part.GetInt(kFieldActionPartCode), part.GetInt(kFieldActionPartValue1),
            part.GetInt(kFieldActionPartValue2), part.GetInt(kFieldActionPartValue3)};
    }

    TQuistralenGame m_Game;
};

} // namespace

TEST(ReplaceAll, ReplacesEveryOccurrenceFromTheLeftWithoutOverlap)
{
    struct TCase {
        const char* text;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    // After a match the search goes on behind it: "aaa" with "aa" gives "b" for the first two
    // letters and leaves the last one. Inserted text is not searched again, otherwise replacing
    // "x" by "xx" would never end. An empty search text matches nothing and leaves "abc" as it is.
    const TCase cases[] = {
        {"a<br>b", "<br>", "<br/>", "a<br/>b"},
        {"<br><br>", "<br>", "<br/>", "<br/><br/>"},
        {"no break", "<br>", "<br/>", "no break"},
        {"aaa", "aa", "b", "ba"},
        {"xx", "x", "xx", "xxxx"},
        {"", "x", "y", ""},
        {"abc", "", "y", "abc"},
    };
    for (const TCase& entry : cases)
        EXPECT_EQ(ReplaceAll(entry.text, entry.search, entry.replacement), entry.expected) << entry.text;
}

TEST_F(ProjectUpgrade, OnlyVersionsFrom99OnAreUpgradedAndTheCurrentOneRunsNoStep)
{
    TQuistralenObject part = Part(KeyAction(), 11);
    Root().SetInt(kFieldGameClickBlocking, 5, eChangeAndNotify);
    {
        // The block ends the capture before the accepted upgrades below.
        TLogCapture capture;
        EXPECT_FALSE(m_Game.UpdateVersion(98, true));
        EXPECT_TRUE(capture.Contains("only games in Version >= 99 are supported... (please convert your game from 2.x "
                                     "to 3.0 with the converter tool)"));
    }
    // A refused upgrade must not leave a half-converted project: the part keeps its code and no
    // interface class has been created.
    EXPECT_EQ(part.GetInt(kFieldActionPartCode), 11);
    EXPECT_EQ(m_Game.GetTableSize(eTableInterfaceClasses), 0);
    // The same values are checked after an upgrade from 151, which succeeds but changes none of
    // them. Only then does the call with 99 show that the steps do alter this project, so the
    // earlier checks mean something.
    ASSERT_TRUE(m_Game.UpdateVersion(151, true));
    EXPECT_EQ(part.GetInt(kFieldActionPartCode), 11);
    EXPECT_EQ(Root().GetInt(kFieldGameClickBlocking), 5);
    EXPECT_EQ(m_Game.GetTableSize(eTableInterfaceClasses), 0);

    // Version 99 runs them all: step 100 blocks clicks, step 101 unblocks them.
    ASSERT_TRUE(m_Game.UpdateVersion(99, true));
    EXPECT_EQ(Root().GetInt(kFieldGameClickBlocking), 0);
    EXPECT_EQ(part.GetInt(kFieldActionPartCode), 59);
    // The classes are created even though this project has no interface. Their names are checked
    // in the test on character interfaces.
    EXPECT_EQ(m_Game.GetTableSize(eTableInterfaceClasses), 5);
    EXPECT_EQ(Root().GetInt(kFieldGameGraphicsSetting732), 16384);
}

TEST_F(ProjectUpgrade, OldTextsLoseTrailingBlanksAndLineFeedsAndTakeClosedBreaks)
{
    struct TCase {
        const char* text;
        const char* expected;
    };
    // Blanks and line feeds go from the end, but a text that had characters keeps at least one: "
    // \n" becomes " " and "\n\n" becomes "\n". A carriage return is not trimmed and stops the
    // trimming, so "ab\r\n" keeps it. The last case makes sure that a two-byte letter before the
    // blanks stays whole.
    const TCase cases[] = {
        {" \n", " "},
        {"ab \n", "ab"},
        {" ", " "},
        {"\n\n", "\n"},
        {"ab\r\n", "ab\r"},
        {"a<br><br>b", "a<br/><br/>b"},
        {"plain", "plain"},
        {"", ""},
        {"\xC3\xA4 \n", "\xC3\xA4"},
    };
    // One upgrade converts all cases together, so the handles are kept in the order of the table
    // and matched by index afterwards.
    std::vector<TQuistralenObject> languages;
    for (const TCase& entry : cases) {
        TQuistralenObject language = TextLanguage();
        language.SetString(kFieldTextLanguageText, entry.text, eChangeAndNotify);
        languages.push_back(language);
    }
    Root().SetString(kFieldGameText125, "one<br>two \n", eChangeAndNotify);
    ASSERT_TRUE(m_Game.UpdateVersion(99, true));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(languages[i].GetString(kFieldTextLanguageText), cases[i].expected) << cases[i].text;
    // The game's own text only takes the closed breaks.
    EXPECT_EQ(Root().GetString(kFieldGameText125), "one<br/>two \n");
}

TEST_F(ProjectUpgrade, Step100ConvertsButtonsDialogPartsFontsCursorsAndParts)
{
    TQuistralenObject button = Button();
    // The two numbers change places in meaning: the old type 4 must arrive in the command kind,
    // and the old kind 2 becomes the new type. A step that wrote the type before saving it would
    // lose the 4.
    button.SetInt(kFieldButtonType, 4, eChangeAndNotify);
    button.SetInt(kFieldButtonOldKind, 2, eChangeAndNotify);
    button.SetBool(kFieldButtonOldSwitch387, true, eChangeAndNotify);
    TQuistralenObject bob = Make(eTableCharacters, Root(), kFieldGameCharacters, "Bob");
    TQuistralenObject dialog = Make(eTableDialogs, bob, kFieldCharacterDialogs);
    TQuistralenObject dialogPart = Make(eTableDialogParts, dialog, kFieldDialogParts);
    // The switch has the opposite sense of the field that replaces it, so true must arrive as
    // false.
    dialogPart.SetBool(kFieldDialogPartOldSwitch219, true, eChangeAndNotify);

    struct TFontCase {
        const char* alphabet;
        TRectList rects;
        int width;
    };
    // The width comes from the rectangle of the letter "a": in "xyza" it is the fourth one, 8
    // wide. Positions count characters and not bytes, so after the two-byte ä the second rectangle
    // applies and gives 6. Without an "a" the first rectangle is used, hence 4 for "xyz". When the
    // position has no rectangle the width is 10. The literal for ä is split because a following
    // "a" would be read as another hex digit.
    const TFontCase fonts[] = {
        {"xyza", {TRect(0, 0, 5, 9), TRect(0, 0, 6, 9), TRect(0, 0, 7, 9), TRect(0, 0, 8, 9)}, 8},
        {"\xC3\xA4" "a", {TRect(0, 0, 5, 9), TRect(0, 0, 6, 9)}, 6},
        {"xyz", {TRect(0, 0, 4, 9), TRect(0, 0, 6, 9)}, 4},
        {"xa", {TRect(0, 0, 4, 9)}, 10},
        {"a", {}, 10},
    };
    std::vector<TQuistralenObject> fontObjects;
    for (const TFontCase& entry : fonts) {
        TQuistralenObject font = Make(eTableFonts, Root(), kFieldGameFonts);
        font.SetString(kFieldFontAlphabet, entry.alphabet, eChangeAndNotify);
        font.SetRectList(kFieldFontRects, entry.rects, eChangeAndNotify);
        fontObjects.push_back(font);
    }

    TQuistralenObject cursor = Make(eTableCursors, Root(), kFieldGameCursors);
    // The hot spot sat on the cursor itself and moves to the centre of its active animation.
    cursor.SetPoint(kFieldCursorOldHotSpot, TPoint(7, 9), eChangeAndNotify);
    TQuistralenObject active = Make(eTableAnimations, cursor, kFieldCursorActiveAnimation);

    TQuistralenObject action = KeyAction();
    TQuistralenObject first = Make(eTableConditions, Hall(), kFieldSceneConditions, "First");
    TQuistralenObject second = Make(eTableConditions, Hall(), kFieldSceneConditions, "Second");
    // Both targets are set, so the result shows a real exchange: writing one link before the other
    // is saved would leave the same condition in both.
    TQuistralenObject swapped = Part(action, 50);
    swapped.SetLink(kFieldActionPartTarget, first, false);
    swapped.SetLink(kFieldActionPartTarget2, second, false);
    // Only the second target is set. It has to move to the first place, and the second must end up
    // empty rather than keep a duplicate.
    TQuistralenObject moved = Part(action, 80);
    moved.SetLink(kFieldActionPartTarget2, second, false);

    ASSERT_TRUE(m_Game.UpdateVersion(99, true));
    EXPECT_EQ(button.GetInt(kFieldButtonCommandKind), 4);
    EXPECT_EQ(button.GetInt(kFieldButtonType), 2);
    EXPECT_TRUE(button.GetBool(kFieldButtonUsableOnCharacter));
    EXPECT_FALSE(dialogPart.GetBool(kFieldDialogPartInvertCondition));
    for (size_t i = 0; i < std::size(fonts); ++i)
        EXPECT_EQ(fontObjects[i].GetInt(kFieldFontSpaceWidth), fonts[i].width) << fonts[i].alphabet;
    EXPECT_EQ(active.GetPoint(kFieldAnimationCentre), TPoint(7, 9));
    EXPECT_EQ(active.GetInt(kFieldAnimationLoops), 0);
    EXPECT_TRUE(active.GetBool(kFieldAnimationFramePauses)); // step 107
    EXPECT_EQ(swapped.GetLink(kFieldActionPartTarget), second);
    EXPECT_EQ(swapped.GetLink(kFieldActionPartTarget2), first);
    EXPECT_EQ(moved.GetLink(kFieldActionPartTarget), second);
    EXPECT_TRUE(moved.GetLink(kFieldActionPartTarget2).IsInvalid());
}

TEST_F(ProjectUpgrade, PartCodesAndArgumentsFollowTheStepsInOrder)
{
    struct TCase {
        int version;
        std::vector<int> before; // code, 242, 291, 591
        std::vector<int> after;
    };
    // Some steps merge two codes into one and tell them apart by an argument: 102 becomes 71 with
    // 1 in the last place, while an old 71 gets 0 there and loses its 7. Others shift arguments to
    // make room: 19 with 5, 6, 7 becomes 19 with 0, 5, 6. For times, the second argument ends as
    // the unit: 120000 is two whole minutes and gives 2 with unit 2, 90000 gives 90 with unit 1,
    // and 1500 stays in milliseconds with unit 0. The old 9 there is overwritten.
    const TCase cases[] = {
        // Each case runs the steps newer than its version: 101, then 109 inverts the
        // flag of 139/140 again.
        {100, {1, 0, 0, 0}, {139, 0, 0, 0}},
        {100, {4, 0, 0, 0}, {140, 1, 0, 0}},
        {101, {97, 5, 6, 7}, {31, 0, 6, 7}},
        {101, {96, 5, 6, 7}, {47, 5, 6, 0}},
        // 105 makes 41 a 141 with 1, and 106 inverts it.
        {104, {41, 0, 0, 0}, {141, 0, 0, 0}},
        {104, {42, 0, 0, 0}, {141, 1, 0, 0}},
        {105, {108, 5, 6, 7}, {143, 0, 5, 6}},
        {105, {75, 5, 6, 7}, {147, 1, 5, 6}},
        {105, {36, 5, 6, 7}, {146, 0, 5, 7}},
        {105, {102, 5, 6, 7}, {71, 5, 6, 1}},
        {105, {71, 5, 6, 7}, {71, 5, 6, 0}},
        {105, {20, 5, 6, 7}, {19, 1, 0, 0}},
        {105, {19, 5, 6, 7}, {19, 0, 5, 6}},
        {105, {63, 5, 6, 7}, {151, 1, 6, 7}},
        {105, {112, 5, 6, 7}, {112, 5, 6, 0}},
        {108, {24, 5, 6, 7}, {24, 6, 5, 7}},
        // 122 and 123 together.
        {121, {123, 5, 0, 0}, {123, 3, 0, 0}},
        {122, {123, 1, 0, 0}, {123, 2, 0, 0}},
        {122, {123, 0, 0, 0}, {123, 0, 0, 0}},
        // Step 110: times without a linked value in minutes, seconds or milliseconds.
        {109, {30, 0, 9, 0}, {30, 0, 2, 0}},
        {109, {30, 90000, 9, 0}, {30, 90, 1, 0}},
        {109, {30, 120000, 9, 0}, {30, 2, 2, 0}},
        {109, {30, 1500, 9, 0}, {30, 1500, 0, 0}},
    };
    // Belongs to the fixture's game and not to the games of the loop; it serves the linked part at
    // the end.
    TQuistralenObject action = KeyAction();
    // Every case upgrades from its own version, on a project of its own.
    for (size_t i = 0; i < std::size(cases); ++i) {
        TQuistralenGame game;
        game.ClearAll();
        // The layout is that of 99 for all cases. The start of the upgrade varies only through the
        // version given to UpdateVersion.
        game.BuildSchema(99, TQuistralenGame::kCurrentVersion);
        game.AllocateObsoleteBlocks();
        TQuistralenObject own = game.CreateObject(eTableActions, game.GetGameObject(), kFieldGameKeyActions);
        TQuistralenObject part = game.CreateObject(eTableActionParts, own, kFieldActionParts);
        part.SetInt(kFieldActionPartCode, cases[i].before[0], eChangeAndNotify);
        part.SetInt(kFieldActionPartValue1, cases[i].before[1], eChangeAndNotify);
        part.SetInt(kFieldActionPartValue2, cases[i].before[2], eChangeAndNotify);
        part.SetInt(kFieldActionPartValue3, cases[i].before[3], eChangeAndNotify);
        ASSERT_TRUE(game.UpdateVersion(cases[i].version, true));
        // The message names the index and the version, since several rows start with the same
        // code.
        EXPECT_EQ(Arguments(part), cases[i].after) << "case " << i << " from version " << cases[i].version;
    }
    // A time part with a linked value keeps its value and counts milliseconds.
    TQuistralenObject value = Make(eTableValues, Hall(), kFieldSceneValues);
    // Without a link, 60000 would become 1 minute. With one, the number stays as it is and only
    // the unit changes, from 9 to 0.
    TQuistralenObject linked = Part(action, 30, 60000, 9);
    linked.SetLink(kFieldActionPartTarget, value, false);
    ASSERT_TRUE(m_Game.UpdateVersion(109, true));
    EXPECT_EQ(Arguments(linked), (std::vector<int>{30, 60000, 0, 0}));
}

TEST_F(ProjectUpgrade, IfCurrentObjectPartsAreConvertedAndInvalidOnesWarned)
{
    struct TCase {
        int a, b, expected;
        bool warned;
    };
    // The step folds both arguments into the first and clears the second. With a first argument of
    // 0, the second goes up by one: 1 gives 2 and 3 gives 4, but 5 has no counterpart and gives -1
    // with a warning. With 1, the same 5 is valid and gives 0. With 2, only the 0 row is accepted.
    // A first argument of 7 is left alone without a warning.
    const TCase cases[] = {
        {0, 1, 2, false}, {0, 3, 4, false}, {0, 5, -1, true}, {1, 2, 3, false}, {1, 5, 0, false},
        {2, 1, -1, true}, {2, 0, 1, false}, {7, 2, 7, false},
    };
    for (const TCase& entry : cases) {
        TQuistralenGame game;
        game.BuildSchema(123, TQuistralenGame::kCurrentVersion);
        TQuistralenObject hall = game.CreateObject(eTableScenes, game.GetGameObject(), kFieldGameScenes);
        hall.SetName("Hall");
        TQuistralenObject enter = game.CreateObject(eTableActions, hall, kFieldSceneActions);
        enter.SetName("Enter");
        TQuistralenObject part = game.CreateObject(eTableActionParts, enter, kFieldActionParts);
        part.SetInt(kFieldActionPartCode, 103, eChangeAndNotify);
        part.SetInt(kFieldActionPartValue1, entry.a, eChangeAndNotify);
        part.SetInt(kFieldActionPartValue2, entry.b, eChangeAndNotify);
        // Opened after the objects are filled, so it records the conversion alone.
        TLogCapture capture;
        ASSERT_TRUE(game.UpdateVersion(123, true));
        EXPECT_EQ(part.GetInt(kFieldActionPartValue1), entry.expected) << entry.a << "/" << entry.b;
        EXPECT_EQ(part.GetInt(kFieldActionPartValue2), 0);
        // The warning has to lead the user to the faulty part, so the ids are taken from the real
        // objects and the whole sentence is compared, including the scene that holds the action.
        std::string warning = Format("IF_CURRENT_OBJECT action part (id: %d) of action 'Enter' (id: %d) contains "
                                     "invalid settings. Action is stored in 'Hall' (id %d, table: Scene). Please "
                                     "correct this settings.",
            part.GetKey().objectId, enter.GetKey().objectId, hall.GetKey().objectId);
        EXPECT_EQ(capture.Contains(warning), entry.warned) << entry.a << "/" << entry.b;
    }
    // A part whose action has no parent is still warned about.
    TQuistralenObject loose = m_Game.CreateObject(eTableActions, TQuistralenObject(), -1);
    TQuistralenObject part = Part(loose, 103, 0, 9);
    TLogCapture capture;
    ASSERT_TRUE(m_Game.UpdateVersion(123, true));
    EXPECT_EQ(part.GetInt(kFieldActionPartValue1), -1);
    // Only the fixed words are compared, because there is no holder whose name and id could be
    // filled in.
    EXPECT_TRUE(capture.Contains("contains invalid settings"));
}

// Interfaces owned by a character are copied to the game, given a class and then deleted. Links
// that pointed to an old interface, or to a button, condition or value inside it, must afterwards
// point to the same place in its copy. The test therefore sets one link of each sort before the
// upgrade and finds the expected target by position in the copies.
TEST_F(ProjectUpgrade, CharacterInterfacesMoveToTheGameWithClassesAndReferencesFollow)
{
    TQuistralenObject bob = Make(eTableCharacters, Root(), kFieldGameCharacters, "Bob");
    Root().SetLink(kFieldGameStartCharacter, bob, false);
    // Four interfaces owned by Bob, the third one without a third button.
    std::vector<TQuistralenObject> interfaces, firstButtons, conditions, values;
    for (int i = 0; i < 4; ++i) {
        TQuistralenObject interface =
            Make(eTableInterfaces, bob, kFieldCharacterInventoryInterfaces, "Interface" + std::to_string(i));
        // The index fixes the place in Bob's list, and the class of an interface depends on that
        // place.
        interface.SetIndex(i);
        for (int b = 0; b < 2; ++b) {
            TQuistralenObject button = Make(eTableButtons, interface, kFieldInterfaceButtons);
            button.SetIndex(b);
            if (b == 0)
                firstButtons.push_back(button);
        }
        // Each interface gets exactly one condition and one value, so position 0 in a copy
        // identifies its counterpart.
        conditions.push_back(Make(eTableConditions, interface, kFieldInterfaceConditions));
        values.push_back(Make(eTableValues, interface, kFieldInterfaceValues));
        interfaces.push_back(interface);
    }
    // Already owned by the game, so it must stay itself. It holds the button whose command group
    // is checked at the end.
    TQuistralenObject shared = Make(eTableInterfaces, Root(), kFieldGameInterfaces, "Shared");
    // Bob also lists a game interface, and the second one twice.
    TQuistralenObjectList listed;
    bob.GetLinks(kFieldCharacterInventoryInterfaces, 1, listed);
    ASSERT_EQ(listed.size(), 4u);

    TQuistralenObject action = KeyAction();
    // The first argument is expected to disappear, so the 7 after it shows whether the others move
    // up.
    TQuistralenObject show = Part(action, 56, 1, 7, 0);
    show.SetLink(kFieldActionPartTarget, interfaces[3], false);
    // Has no target link. Its first argument 2 is what leads to Inventory, the class of Bob's
    // second interface.
    TQuistralenObject showDefault = Part(action, 112, 2, 5, 6);
    TQuistralenObject hide = Part(action, 90, 3, 0, 0);
    hide.SetLink(kFieldActionPartTarget, interfaces[1], false);
    // The condition has a copy as well, yet this part must end with no second target instead of a
    // redirected one.
    hide.SetLink(kFieldActionPartTarget2, conditions[0], false);
    TQuistralenObject press = Part(action, 95);
    press.SetLink(kFieldActionPartTarget, firstButtons[2], false);
    TQuistralenObject set = Part(action, 7);
    set.SetLink(kFieldActionPartTarget, values[1], false);
    set.SetLink(kFieldActionPartTarget2, conditions[1], false);
    TQuistralenObject object = Make(eTableObjects, Hall(), kFieldSceneObjects);
    object.SetLink(kFieldObjectCondition, conditions[2], false);
    TQuistralenObject command = Make(eTableActions, Root(), kFieldGameKeyActions);
    command.SetLink(kFieldActionCommand, firstButtons[0], false);
    TQuistralenObject grouped = Make(eTableButtons, shared, kFieldInterfaceButtons);
    // The group mixes a button that moves with one that stays. The list has to be rebuilt in the
    // same order, with only the first entry replaced.
    TQuistralenObjectList group;
    group.Add(firstButtons[1]);
    group.Add(grouped);
    grouped.SetLinkList(kFieldButtonCommandGroup, group, false);

    // Starting at 113 keeps the earlier steps on part arguments out. From 105, for example, code
    // 112 would lose its last argument before the classes are assigned.
    ASSERT_TRUE(m_Game.UpdateVersion(113, true));
    TQuistralenObjectList classes;
    Root().GetLinks(kFieldGameInterfaceClasses, 1, classes);
    ASSERT_EQ(classes.size(), 5u);
    std::vector<std::string> classNames;
    for (const TQuistralenObject& entry : classes)
        classNames.push_back(entry.GetString(kFieldInterfaceClassName));
    EXPECT_EQ(classNames, (std::vector<std::string>{"MainInterface", "Inventory", "SecondaryInterface",
                              "OptionsInterface", "Miscellaneous"}));

    // The old interfaces are gone; Bob names their copies, which the game owns.
    for (const TQuistralenObject& interface : interfaces)
        EXPECT_TRUE(interface.IsInvalid());
    TQuistralenObjectList copies;
    // Bob now only refers to interfaces the game owns. These tests pass 0 where a field refers to
    // objects and 1 where it owns them, as in the call on the same field before the upgrade.
    bob.GetLinks(kFieldCharacterInventoryInterfaces, 0, copies);
    ASSERT_EQ(copies.size(), 4u);
    // The class follows the position: the first is MainInterface, the second Inventory, and the
    // third and fourth both fall to Miscellaneous, although two further classes exist.
    const char* expectedClass[] = {"MainInterface", "Inventory", "Miscellaneous", "Miscellaneous"};
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(copies[i].GetName(), "Interface" + std::to_string(i));
        EXPECT_EQ(copies[i].GetParent(), Root());
        EXPECT_EQ(copies[i].GetParentField(), kFieldGameInterfaces);
        EXPECT_EQ(copies[i].GetLink(kFieldInterfaceClass).GetString(kFieldInterfaceClassName), expectedClass[i]);
    }
    // Returns the owned member at a position, or an invalid object when the list is too short, so
    // a member that was not copied is not read past the end of the list.
    auto member = [](const TQuistralenObject& interface, int field, size_t position) {
        TQuistralenObjectList members;
        interface.GetLinks(field, 1, members);
        return position < members.size() ? members[position] : TQuistralenObject();
    };
    // Show and show-default name a class now; hide lost its second target.
    EXPECT_EQ(show.GetLink(kFieldActionPartTarget).GetString(kFieldInterfaceClassName), "Miscellaneous");
    // The 1 is gone and the rest moved up: 1, 7, 0 became 7, 0, 0.
    EXPECT_EQ(Arguments(show), (std::vector<int>{56, 7, 0, 0}));
    EXPECT_EQ(showDefault.GetLink(kFieldActionPartTarget).GetString(kFieldInterfaceClassName), "Inventory");
    EXPECT_EQ(Arguments(showDefault), (std::vector<int>{112, 5, 6, 0}));
    EXPECT_EQ(hide.GetLink(kFieldActionPartTarget), copies[1]);
    EXPECT_TRUE(hide.GetLink(kFieldActionPartTarget2).IsInvalid());
    EXPECT_EQ(hide.GetInt(kFieldActionPartValue1), 0);
    EXPECT_EQ(press.GetLink(kFieldActionPartTarget), member(copies[2], kFieldInterfaceButtons, 0));
    EXPECT_EQ(set.GetLink(kFieldActionPartTarget), member(copies[1], kFieldInterfaceValues, 0));
    EXPECT_EQ(set.GetLink(kFieldActionPartTarget2), member(copies[1], kFieldInterfaceConditions, 0));
    EXPECT_EQ(object.GetLink(kFieldObjectCondition), member(copies[2], kFieldInterfaceConditions, 0));
    EXPECT_EQ(command.GetLink(kFieldActionCommand), member(copies[0], kFieldInterfaceButtons, 0));
    TQuistralenObjectList rebuilt;
    grouped.GetLinks(kFieldButtonCommandGroup, 0, rebuilt);
    ASSERT_EQ(rebuilt.size(), 2u);
    EXPECT_EQ(rebuilt[0], member(copies[1], kFieldInterfaceButtons, 0));
    EXPECT_EQ(rebuilt[1], grouped);
    // Four copies and the shared interface; a higher count would mean that originals were left
    // behind.
    EXPECT_EQ(m_Game.GetTableSize(eTableInterfaces), 5);
}

TEST_F(ProjectUpgrade, AnInterfaceListedTwiceIsReplacedOnce)
{
    TQuistralenObject bob = Make(eTableCharacters, Root(), kFieldGameCharacters, "Bob");
    TQuistralenObject own = Make(eTableInterfaces, bob, kFieldCharacterInventoryInterfaces, "Own");
    TQuistralenObject shared = Make(eTableInterfaces, Root(), kFieldGameInterfaces, "Shared");
    TQuistralenObjectList list;
    list.Add(own);
    list.Add(shared);
    list.Add(own);
    // Replaces the list that Make began. The same owned interface now stands at both ends, with
    // the game's interface between them.
    bob.SetLinkList(kFieldCharacterInventoryInterfaces, list, false);
    ASSERT_EQ(bob.GetListSize(kFieldCharacterInventoryInterfaces), 3);
    ASSERT_TRUE(m_Game.UpdateVersion(113, true));
    TQuistralenObjectList after;
    bob.GetLinks(kFieldCharacterInventoryInterfaces, 0, after);
    // The copy takes the first place of the old interface, and its second mention is dropped.
    // Making a copy for each mention would give three entries and two interfaces named "Own".
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].GetName(), "Own");
    EXPECT_EQ(after[0].GetLink(kFieldInterfaceClass).GetString(kFieldInterfaceClassName), "MainInterface");
    // The shared interface is not copied, but it still gets the class of its position, the second
    // one.
    EXPECT_EQ(after[1], shared);
    EXPECT_EQ(shared.GetLink(kFieldInterfaceClass).GetString(kFieldInterfaceClassName), "Inventory");
    EXPECT_EQ(m_Game.GetTableSize(eTableInterfaces), 2);
}

TEST_F(ProjectUpgrade, OutfitsGetStandingAnimationsAndPlacedAnimationsAMoveFirst)
{
    TQuistralenObject bob = Make(eTableCharacters, Root(), kFieldGameCharacters, "Bob");
    TQuistralenObject outfit = Make(eTableOutfits, bob, kFieldCharacterOutfits, "Coat");
    // Without a new outfit's animations, as old files hold them.
    for (int field : {kFieldOutfitWalkAnimations, kFieldOutfitStandAnimations, kFieldOutfitTalkAnimations})
        outfit.SetLinkList(field, TQuistralenObjectList(), false);
    TSprite still;
    still.SetPath(TFileName("pics/still.png"));
    TQuistralenObject right = Make(eTableAnimations, outfit, kFieldOutfitWalkAnimations, "Right");
    right.SetInt(kFieldAnimationDirection, 90, eChangeAndNotify);
    // The old single sprite is the standing picture. The step has to turn it into a standing
    // animation with one frame, separate from the walking frames.
    right.SetSprite(kFieldAnimationOldSprite, still, eChangeAndNotify);
    right.SetSpriteList(kFieldAnimationFrames, {still}, eChangeAndNotify);
    TQuistralenObject left = Make(eTableAnimations, outfit, kFieldOutfitWalkAnimations, "Left");
    left.SetInt(kFieldAnimationDirection, 270, eChangeAndNotify);
    // Has no frames of its own but mirrors another animation, which is enough to be kept.
    left.SetLink(kFieldAnimationMirrors, right, false);
    // Has neither frames nor a mirror, so the upgrade removes it.
    TQuistralenObject empty = Make(eTableAnimations, outfit, kFieldOutfitWalkAnimations, "Empty");

    TQuistralenObject door = Make(eTableObjects, Hall(), kFieldSceneObjects, "Door");
    TQuistralenObject swing = Make(eTableAnimations, door, kFieldObjectAnimations, "Swing");
    TSprite a, b;
    a.SetPath(TFileName("pics/a.png"));
    b.SetPath(TFileName("pics/b.png"));
    // Only the second sprite gets a position, so the numbers in the new part show which frame was
    // used.
    b.SetPosition(TPoint(12, 34));
    swing.SetSpriteList(kFieldAnimationFrames, {a, b}, eChangeAndNotify);
    swing.SetInt(kFieldAnimationLoops, 0, eChangeAndNotify);
    TQuistralenObject frame = Make(eTableAnimationFrames, swing, kFieldAnimationFrameObjects);
    // Frames count from zero, so 1 means the second sprite.
    frame.SetInt(kFieldAnimationFrameFrame, 1, eChangeAndNotify);
    TQuistralenObject frameAction = Make(eTableActions, frame, kFieldAnimationFrameAction);
    Part(frameAction, 5);
    Part(frameAction, 6);

    ASSERT_TRUE(m_Game.UpdateVersion(110, true));
    EXPECT_TRUE(empty.IsInvalid());
    TQuistralenObjectList standing;
    outfit.GetLinks(kFieldOutfitStandAnimations, 1, standing);
    ASSERT_EQ(standing.size(), 2u);
    EXPECT_EQ(standing[0].GetName(), "Right");
    EXPECT_EQ(standing[0].GetInt(kFieldAnimationDirection), 90);
    EXPECT_EQ(standing[0].GetListSize(kFieldAnimationFrames), 1);
    EXPECT_EQ(standing[1].GetName(), "Left");
    // The copy must mirror the standing "Right". A link taken over unchanged would still name the
    // walking one.
    EXPECT_EQ(standing[1].GetLink(kFieldAnimationMirrors), standing[0]);

    TQuistralenObjectList parts;
    frameAction.GetLinks(kFieldActionParts, 1, parts);
    ASSERT_EQ(parts.size(), 3u);
    // The new part comes first and carries 12 and 34, the position of the second sprite. The two
    // old parts follow, so the move happens before whatever they do.
    EXPECT_EQ(Arguments(parts[0]), (std::vector<int>{152, 12, 34, 1}));
    EXPECT_EQ(parts[1].GetInt(kFieldActionPartCode), 5);
}

TEST_F(ProjectUpgrade, AProjectWrittenAtAnOldVersionLoadsUpgraded)
{
    TQuistralenObject bob = Make(eTableCharacters, Root(), kFieldGameCharacters, "Bob");
    Root().SetLink(kFieldGameStartCharacter, bob, false);
    TQuistralenObject button = Button("Button");
    button.SetInt(kFieldButtonOldKind, 3, eChangeAndNotify);
    button.SetInt(kFieldButtonType, 1, eChangeAndNotify);
    TQuistralenObject language = TextLanguage("Line");
    language.SetString(kFieldTextLanguageText, "Hello<br> \n", eChangeAndNotify);
    // Needs two steps in the right order: 104 has to become 30 before the times are converted, and
    // then 120000 milliseconds become 2 with the unit for minutes.
    TQuistralenObject part = Part(KeyAction(), 104, 120000);
    TXMLWriter writer;
    ASSERT_TRUE(m_Game.SaveAtVersion(writer, 99));
    std::string text = writer.GetText();
    // The text is checked before it is loaded, so a save in another layout fails here and cannot
    // pass as a successful upgrade.
    EXPECT_NE(text.find(" T17=\"99\""), std::string::npos);
    EXPECT_NE(text.find(" T153=\"3\""), std::string::npos);

    TQuistralenGame loaded;
    // Covers the whole load: upgrading a valid old project must not log warnings or errors.
    TLogCapture capture;
    ASSERT_TRUE(ReadGame(loaded, text));
    EXPECT_EQ(capture.Count(eLogWarning), 0);
    EXPECT_EQ(capture.Count(eLogError), 0);
    TQuistralenObject loadedButton, loadedLanguage;
    // The handles above belong to the first game, so the objects are looked up by name in the
    // loaded one.
    ASSERT_TRUE(loaded.GetObjectByName("Button", eTableButtons, loadedButton));
    ASSERT_TRUE(loaded.GetObjectByName("Line", eTableTextLanguages, loadedLanguage));
    EXPECT_EQ(loadedButton.GetInt(kFieldButtonType), 3);
    EXPECT_EQ(loadedButton.GetInt(kFieldButtonCommandKind), 1);
    EXPECT_EQ(loadedLanguage.GetString(kFieldTextLanguageText), "Hello<br/>");
    TQuistralenObjectList parts;
    loaded.GetObjects(eTableActionParts, parts, false);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(Arguments(parts[0]), (std::vector<int>{30, 2, 2, 0}));
    EXPECT_EQ(loaded.GetGameObject().GetInt(kFieldGameClickBlocking), 0);
    EXPECT_EQ(loaded.GetTableSize(eTableInterfaceClasses), 5);
    // The load leaves this version's layout behind.
    EXPECT_EQ(GetGameObjectDescriptor().GetFileVersion(), TQuistralenGame::kCurrentVersion);
    // Once the steps have run, the storage for the old fields must be released.
    EXPECT_FALSE(loaded.GetGameObject().GetDataGroup()->HasObsoleteBlock());
    (void)part;
}

TEST_F(ProjectUpgrade, SavegamesBefore42StartTheirAnimationsForwardWithoutACycleCount)
{
    // Replaces the old layout from SetUp, because a savegame migration works on current objects.
    m_Game.BuildSchema(TQuistralenGame::kCurrentVersion, TQuistralenGame::kCurrentVersion);
    TQuistralenObject door = Make(eTableObjects, Hall(), kFieldSceneObjects);
    TQuistralenObject animation = Make(eTableAnimations, door, kFieldObjectAnimations, "Waves");
    TQuistralenObject active = m_Game.CreateSaveGameObject(eTableActiveAnimations, animation);
    active.SetBool(kFieldActiveAnimationBackward, true, eChangeAndNotify);
    active.SetInt(kFieldActiveAnimationRandomCycleFrames, 9, eChangeAndNotify);
    // Savegames have their own version count. Version 42 must change nothing, and it has to be
    // tried first: after the call with 41 the flag and the frame count are already reset, and
    // nothing would be left to compare.
    ASSERT_TRUE(m_Game.MigrateSavegame(42));
    EXPECT_TRUE(active.GetBool(kFieldActiveAnimationBackward));
    EXPECT_EQ(active.GetInt(kFieldActiveAnimationRandomCycleFrames), 9);
    TLogCapture capture;
    ASSERT_TRUE(m_Game.MigrateSavegame(41));
    EXPECT_FALSE(active.GetBool(kFieldActiveAnimationBackward));
    EXPECT_EQ(active.GetInt(kFieldActiveAnimationRandomCycleFrames), 0);
    EXPECT_EQ(capture.Count(eLogWarning), 0);
}
