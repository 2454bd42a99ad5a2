/*
 * Tests the views that give game objects their behaviour, such as TTCondition, TTCharacter and
 * TTText. A test makes objects in the fixture's game, sets their fields through plain handles and
 * asks a view around the same object for the result; a change made through one is seen through the
 * other. Some settings live outside the game: the current language, the command names and the
 * display of ids. SetUp sets the language anew, and the tests that change the other two put them
 * back at their end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "GameTestUtil.h"
#include "data/ActionViews.h"
#include "data/CharacterViews.h"
#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "data/SceneViews.h"
#include "data/SchemaTables.h"
#include "data/TableDescriptor.h"
#include "data/TextViews.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace {

// Returns the same number on each call, so that the result of a random choice can be worked out by
// hand.
class TFixedRandom : public TRandomSource {
public:
    explicit TFixedRandom(int value) : m_Value(value) {}
    int Next() override { return m_Value; }

private:
    int m_Value;
};

// The test framework builds a new fixture for each test, so objects made in one test's game never
// appear in another's listings.
class GameViews : public ::testing::Test {
protected:
    // An empty name means that SetName is not called and the object keeps the name it was created
    // with.
    TQuistralenObject Make(int table, const TQuistralenObject& parent, int fieldId, const std::string& name = "")
    {
        TQuistralenObject object = m_Game.CreateObject(table, parent, fieldId);
        if (!name.empty())
            object.SetName(name);
        return object;
    }
    TQuistralenObject Root() { return m_Game.GetGameObject(); }
    // Makes a condition without a parent. A plain one answers with its own value; one that is not
    // plain is evaluated from its linked conditions, so its value argument has no influence on the
    // result.
    TQuistralenObject Condition(bool plain, bool value)
    {
        TQuistralenObject condition = Make(eTableConditions, TQuistralenObject(), -1);
        condition.SetBool(kFieldConditionPlain, plain, eChangeAndNotify);
        condition.SetBool(kFieldConditionValue, value, eChangeAndNotify);
        return condition;
    }
    // Writes the text's first language version. Reading it back through a view works as long as
    // the current language is the one that version belongs to, as it is after SetUp. The assertion
    // leaves just this helper, not the calling test.
    void SetText(const TQuistralenObject& text, const std::string& value)
    {
        TQuistralenObjectList versions;
        text.GetLinks(kFieldTextLanguages, 0, versions);
        ASSERT_FALSE(versions.empty());
        versions[0].SetString(kFieldTextLanguageText, value, eChangeAndNotify);
    }

    // The current language is static and outlives a test, so it could still hold an object id from
    // an earlier test's game. The fixture's game is already constructed when this runs.
    void SetUp() override { TTText::SetCurrentLanguage(Root().GetLink(kFieldGameCurrentLanguage)); }

    TQuistralenGame m_Game;
};

} // namespace

TEST_F(GameViews, ConditionsCombineNegateAndStopAtCycles)
{
    struct TCase {
        bool a, b;
        // 0 needs both conditions and 1 needs either. The two inputs are negated before they are
        // combined, and negate turns the combined result: two false conditions, both negated, give
        // true under 0.
        int combination;
        bool negateFirst, negateSecond, negate;
        bool expected;
    };
    const TCase cases[] = {
        {true, true, 0, false, false, false, true},
        {true, false, 0, false, false, false, false},
        {true, false, 1, false, false, false, true},
        {false, false, 1, false, false, false, false},
        {false, true, 5, false, false, false, false}, // any other combination: the first alone
        {false, false, 0, true, true, false, true},
        {true, true, 0, false, false, true, false},
    };
    for (const TCase& entry : cases) {
        // Not plain, so that the two links set below are evaluated.
        TQuistralenObject combined = Condition(false, false);
        combined.SetLink(kFieldConditionFirst, Condition(true, entry.a), false);
        combined.SetLink(kFieldConditionSecond, Condition(true, entry.b), false);
        combined.SetInt(kFieldConditionCombination, entry.combination, eChangeAndNotify);
        combined.SetBool(kFieldConditionNegateFirst, entry.negateFirst, eChangeAndNotify);
        combined.SetBool(kFieldConditionNegateSecond, entry.negateSecond, eChangeAndNotify);
        combined.SetBool(kFieldConditionNegate, entry.negate, eChangeAndNotify);
        EXPECT_EQ(TTCondition(combined).Evaluate(), entry.expected)
            << entry.a << entry.b << entry.combination << entry.negateFirst << entry.negateSecond << entry.negate;
    }

    // Without conditions: the first alone, which counts as true.
    TQuistralenObject empty = Condition(false, false);
    EXPECT_TRUE(TTCondition(empty).Evaluate());
    // The final negation also applies to the true that stands in for missing conditions.
    empty.SetBool(kFieldConditionNegate, true, eChangeAndNotify);
    EXPECT_FALSE(TTCondition(empty).Evaluate());
    // Only a second condition: its result.
    TQuistralenObject second = Condition(false, false);
    second.SetLink(kFieldConditionSecond, Condition(true, false), false);
    EXPECT_FALSE(TTCondition(second).Evaluate());
    // A view without an object counts as a fulfilled condition.
    EXPECT_TRUE(TTCondition().Evaluate());

    TQuistralenObject cycle = Condition(false, false);
    cycle.SetName("Loop");
    // The shortest possible cycle: the condition is its own first condition.
    cycle.SetLink(kFieldConditionFirst, cycle, false);
    {
        // The capture is confined to this block, so that the count covers this one evaluation. The
        // cycle must end in false with a single warning, not in endless recursion.
        TLogCapture capture;
        EXPECT_FALSE(TTCondition(cycle).Evaluate());
        EXPECT_EQ(capture.Count(eLogWarning), 1);
        EXPECT_TRUE(capture.Contains("Tried to evaluate condition 'Loop' (id: " +
            std::to_string(cycle.GetKey().objectId) + ") which has a cyclic reference: 'Loop'"));
    }
    cycle.SetBool(kFieldConditionNegate, true, eChangeAndNotify);
    TLogCapture quiet;
    // The false produced by the cycle is negated once like an ordinary result.
    EXPECT_TRUE(TTCondition(cycle).Evaluate());
}

// SetValue reports whether something changed. It gives true for a new value and false for a
// repeated one, for a condition that is not plain and for a view without an object.
TEST_F(GameViews, OnlyPlainConditionsTakeAValue)
{
    TTCondition plain(Condition(true, false));
    EXPECT_TRUE(plain.SetValue(true));
    EXPECT_TRUE(plain.GetBool(kFieldConditionValue));
    EXPECT_FALSE(plain.SetValue(true));
    TTCondition combined(Condition(false, false));
    EXPECT_FALSE(combined.SetValue(true));
    EXPECT_FALSE(combined.GetBool(kFieldConditionValue));
    EXPECT_FALSE(TTCondition().SetValue(true));
}

TEST_F(GameViews, RandomValuesStayInTheirRange)
{
    TTValue value(Make(eTableValues, TQuistralenObject(), -1));
    struct TCase {
        int random, min, max, expected;
    };
    // The results equal the lower bound plus the random number modulo the size of the range: 17 in
    // 0 to 9 gives 7, and 3 in 9 to 10 gives 9 + 1. The row from INT_MIN to INT_MAX matters
    // because its size, 2 to the power of 32, does not fit into 32 bits.
    const TCase cases[] = {
        {12345, 5, 5, 5},
        {7, 0, 9, 7},
        {17, 0, 9, 7},
        {3, 9, 5, 8},                        // bounds swapped
        {3, 10, 9, 10},                      // max = min - 1: the range 9 to 10
        {32767, INT_MIN, INT_MAX, INT_MIN + 32767},
        {1, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const TCase& entry : cases) {
        // Declared before the scope that installs it, so it is destroyed after that scope has
        // ended and is never used once gone.
        TFixedRandom random(entry.random);
        TScopedRandomSource scoped(random);
        value.SetRandomValue(entry.min, entry.max);
        EXPECT_EQ(value.GetInt(kFieldValueValue), entry.expected) << entry.min << ".." << entry.max;
    }
}

TEST_F(GameViews, ExecutionTypesAndBlockCodes)
{
    std::vector<int> immediate, blocks;
    // Goes through a whole range of codes instead of asking for the known ones, so a code accepted
    // by mistake fails as well as one that is missing.
    for (int i = 0; i < 200; ++i) {
        if (IsImmediateExecutionType(i))
            immediate.push_back(i);
        if (IsConditionalBlockCode(i))
            blocks.push_back(i);
    }
    EXPECT_EQ(immediate, (std::vector<int>{1, 2, 7, 13, 15, 16, 18, 19, 20, 22, 24, 26, 28}));
    EXPECT_EQ(blocks, (std::vector<int>{69, 79, 84, 92, 95, 103, 123, 140}));
}

TEST_F(GameViews, ListingsOfValuesAndConditions)
{
    std::vector<std::string> lines;
    PrintAllValues(lines, m_Game);
    PrintAllConditions(lines, m_Game);
    // Both functions append to the same vector. An empty listing is a single line without the
    // heading.
    EXPECT_EQ(lines, (std::vector<std::string>{"This Game Has No Values", "This Game Has No Conditions"}));

    // Created before "a" but expected after it: the listing is ordered by name, not by creation.
    TQuistralenObject b = Make(eTableValues, TQuistralenObject(), -1, "b");
    TQuistralenObject a = Make(eTableValues, TQuistralenObject(), -1, "a");
    b.SetInt(kFieldValueValue, 7, eChangeAndNotify);
    TQuistralenObject door = Condition(true, true);
    door.SetName("Door open");
    // Needed because the print functions append; the lines for the empty game would otherwise stay
    // in front.
    lines.clear();
    PrintAllValues(lines, m_Game);
    PrintAllConditions(lines, m_Game);
    EXPECT_EQ(lines, (std::vector<std::string>{"All Values:",
                         "Value: \"a\" (Id: " + std::to_string(a.GetKey().objectId) + "), Value: 0",
                         "Value: \"b\" (Id: " + std::to_string(b.GetKey().objectId) + "), Value: 7",
                         "All Conditions:",
                         "Condition: \"Door open\" (Id: " + std::to_string(door.GetKey().objectId) + "), Value: True"}));
}

TEST_F(GameViews, ActionPartsDescribeThemselves)
{
    TQuistralenObject scene = Make(eTableScenes, Root(), kFieldGameScenes, "Hall");
    TQuistralenObject door = Make(eTableObjects, scene, kFieldSceneObjects, "Door");
    TQuistralenObject action = Make(eTableActions, door, kFieldObjectActions);
    TTActionPart part(Make(eTableActionParts, action, kFieldActionParts));
    part.SetInt(kFieldActionPartCode, 2, eChangeAndNotify);
    part.SetLink(kFieldActionPartTarget, door, false);
    part.SetLink(kFieldActionPartTarget2, scene, false);
    part.SetPath(kFieldActionPartFile, TFileName("sounds/creak.ogg"), eChangeAndNotify);
    // No command names are set yet, so the command is an empty string and the separating space
    // remains at the front.
    EXPECT_EQ(part.Describe(), " 'Door' 'Hall' 'sounds/creak.ogg'");
    // The code is the position in this list: the part's code 2 selects "OPEN".
    TTActionPart::SetCommandNames({"NONE", "WALK", "OPEN"});
    EXPECT_EQ(part.Describe(), "OPEN 'Door' 'Hall' 'sounds/creak.ogg'");
    EXPECT_EQ(part.GetDescriptor()->GetDisplayName(part), part.Describe());
    // The names are static, so they are cleared here; tests that run later would otherwise see
    // them.
    TTActionPart::SetCommandNames({});
}

TEST_F(GameViews, ItemsAreAddedOnceAndTheInventoryScrolls)
{
    TQuistralenObject bob = Make(eTableCharacters, Root(), kFieldGameCharacters, "Bob");
    TQuistralenObject inventory = Make(eTableInterfaces, Root(), kFieldGameInterfaces);
    TQuistralenObject empty = Make(eTableInterfaces, Root(), kFieldGameInterfaces);
    TQuistralenObjectList interfaces;
    interfaces.Add(empty); // no item slots: passed over
    interfaces.Add(inventory);
    bob.SetLinkList(kFieldCharacterInventoryInterfaces, interfaces, false);
    for (int i = 0; i < 4; ++i)
        Make(eTableButtons, inventory, kFieldInterfaceButtons);
    // A fifth button, but with type 3 it is not an item slot, so the inventory still shows four
    // items at a time.
    Make(eTableButtons, inventory, kFieldInterfaceButtons).SetInt(kFieldButtonType, 3, eChangeAndNotify);
    inventory.SetInt(kFieldInterfaceItemStep, -4, eChangeAndNotify); // the step counts by size
    inventory.SetInt(kFieldInterfaceFirstVisibleItem, 0, eChangeAndNotify);
    empty.SetInt(kFieldInterfaceFirstVisibleItem, 0, eChangeAndNotify);

    std::vector<TQuistralenObject> items;
    for (int i = 0; i < 10; ++i)
        items.push_back(Make(eTableObjects, Root(), kFieldGameItems, "Item" + std::to_string(i)));
    TTCharacter character(bob);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(character.AddItem(items[i], false));
    // An item already held is refused, and although scrolling is requested the view stays where it
    // is.
    EXPECT_FALSE(character.AddItem(items[0], true));
    EXPECT_EQ(bob.GetListSize(kFieldCharacterItems), 8);
    EXPECT_EQ(inventory.GetInt(kFieldInterfaceFirstVisibleItem), 0);

    // Eight items, four slots, step 4, first visible 0: the ninth shows from 8 on.
    ASSERT_TRUE(character.AddItem(items[8], true));
    EXPECT_EQ(inventory.GetInt(kFieldInterfaceFirstVisibleItem), 8);
    // Nine items, first visible 4: the tenth shows from 8 on, not 12.
    inventory.SetInt(kFieldInterfaceFirstVisibleItem, 4, eChangeAndNotify);
    // Takes the ninth item out and puts it back without scrolling, so that nine items are held
    // again before the tenth is added.
    ASSERT_TRUE(character.RemoveItem(items[8]));
    ASSERT_TRUE(character.AddItem(items[8], false));
    ASSERT_TRUE(character.AddItem(items[9], true));
    EXPECT_EQ(inventory.GetInt(kFieldInterfaceFirstVisibleItem), 8);
    // The interface without slots comes first in the list, yet its position is left alone.
    EXPECT_EQ(empty.GetInt(kFieldInterfaceFirstVisibleItem), 0);

    EXPECT_TRUE(character.RemoveItem(items[3]));
    EXPECT_FALSE(character.RemoveItem(items[3]));
    TQuistralenObjectList more;
    // The list holds item 3 twice and item 0, which the character still has. Nine items are held
    // after the removal, and just one is added: item 3 goes to the end, at position 9.
    more.Add(items[3]);
    more.Add(items[0]);
    more.Add(items[3]);
    character.AddItems(more);
    TQuistralenObjectList held;
    bob.GetLinks(kFieldCharacterItems, 0, held);
    ASSERT_EQ(held.size(), 10u);
    EXPECT_EQ(held[9], items[3]);
}

TEST_F(GameViews, OutfitAnimationsAreSortedByDirection)
{
    TQuistralenObject bob = Make(eTableCharacters, Root(), kFieldGameCharacters);
    TQuistralenObject outfit = bob.GetLink(kFieldCharacterCurrentOutfit);
    // Orders the animations by their direction and rewrites their indices. From front 270, back
    // 90, left 180 and right 0 comes the order right, back, left, front with the indices 0 to 3.
    ASSERT_TRUE(m_Game.SortOutfitAnimations());
    TQuistralenObjectList walk;
    outfit.GetLinks(kFieldOutfitWalkAnimations, 1, walk);
    std::vector<std::string> names;
    std::vector<int> indices;
    for (const TQuistralenObject& animation : walk) {
        names.push_back(animation.GetName());
        indices.push_back(animation.GetIndex());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"right", "back", "left", "front"}));
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(GameViews, AnimationsOfModelsAndMirroredFrames)
{
    TQuistralenObject outfit = Make(eTableCharacters, Root(), kFieldGameCharacters).GetLink(kFieldCharacterCurrentOutfit);
    TQuistralenObjectList walk;
    outfit.GetLinks(kFieldOutfitWalkAnimations, 1, walk);
    TTAnimation animation(walk[0]);
    EXPECT_FALSE(animation.IsModelAnimation());
    outfit.SetPath(kFieldOutfitModelFile, TFileName("models/bob.x"), eChangeAndNotify);
    // The view was made before the file was set and still sees it: the answer is looked up through
    // the outfit that owns the animation at each call. An animation without an outfit therefore
    // gives false.
    EXPECT_TRUE(animation.IsModelAnimation());
    EXPECT_FALSE(TTAnimation(Make(eTableAnimations, TQuistralenObject(), -1)).IsModelAnimation());

    TSprite frame;
    frame.SetPath(TFileName("pics/walk1.png"));
    animation.SetSpriteList(kFieldAnimationFrames, {frame, frame}, eChangeAndNotify);
    animation.SetFramesMirrored(true);
    TSpriteList frames;
    // Reads the frames back from the object, because the mirroring was applied to the stored
    // frames and not to the local sprite.
    ASSERT_EQ(animation.GetSpriteList(kFieldAnimationFrames, frames), 2);
    EXPECT_TRUE(frames[0].IsMirrored());
    EXPECT_TRUE(frames[1].IsMirrored());
}

TEST_F(GameViews, ButtonsAndTheNextCommand)
{
    TQuistralenObject interface = Make(eTableInterfaces, Root(), kFieldGameInterfaces);
    std::vector<TQuistralenObject> buttons;
    for (int i = 0; i < 4; ++i)
        buttons.push_back(Make(eTableButtons, interface, kFieldInterfaceButtons));
    // Buttons of type 0 cannot be selected, which leaves the second and the fourth.
    const int types[] = {0, 3, 0, 6};
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i].SetInt(kFieldButtonType, types[i], eChangeAndNotify);
    TTInterface view(interface);
    interface.SetLink(kFieldInterfaceCurrentCommand, buttons[2], false);
    view.SelectNextButton();
    EXPECT_EQ(interface.GetLink(kFieldInterfaceCurrentCommand), buttons[3]);
    view.SelectNextButton();
    // The search wraps around at the end of the list and skips the first button because of its
    // type.
    EXPECT_EQ(interface.GetLink(kFieldInterfaceCurrentCommand), buttons[1]);
    // A disabled button is passed over: only the current one is left.
    buttons[3].SetBool(kFieldButtonInvertCondition, true, eChangeAndNotify);
    // This button has no condition. That counts as true, and the inversion turns it into a
    // disabled button.
    EXPECT_FALSE(TTButton(buttons[3]).IsEnabled());
    view.SelectNextButton();
    EXPECT_EQ(interface.GetLink(kFieldInterfaceCurrentCommand), buttons[1]);
    // A current button that is not the interface's: nothing moves.
    TQuistralenObject foreign = Make(eTableButtons, TQuistralenObject(), -1);
    interface.SetLink(kFieldInterfaceCurrentCommand, foreign, false);
    view.SelectNextButton();
    EXPECT_EQ(interface.GetLink(kFieldInterfaceCurrentCommand), foreign);

    TTButton button(buttons[0]);
    EXPECT_TRUE(button.IsEnabled());
    buttons[0].SetLink(kFieldButtonCondition, Condition(true, true), false);
    buttons[0].SetBool(kFieldButtonInvertCondition, true, eChangeAndNotify);
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_FALSE(button.IsSelectable());
    EXPECT_TRUE(TTButton(buttons[1]).IsSelectable());
    EXPECT_FALSE(button.IsSelected());
    interface.SetLink(kFieldInterfaceDefaultCommand, buttons[0], false);
    // The default command alone makes the button selected; the current command still points to the
    // foreign button.
    EXPECT_TRUE(button.IsSelected());
    SetText(buttons[0].GetLink(kFieldButtonNameText), "Look at");
    EXPECT_EQ(button.GetDisplayName(), "Look at");
    // The text is separate from the display name and stays empty when the name text is set.
    EXPECT_EQ(button.GetText(), "");
}

TEST_F(GameViews, DisplayNamesAndListings)
{
    TQuistralenObject hall = Make(eTableScenes, Root(), kFieldGameScenes, "Hall");
    SetText(hall.GetLink(kFieldSceneNameText), "Great hall");
    EXPECT_EQ(TTScene(hall).GetDisplayName(), "Great hall");
    EXPECT_EQ(TTScene().GetDisplayName(), "");
    TQuistralenObject door = Make(eTableObjects, hall, kFieldSceneObjects, "Door");
    // The name text is still empty here, so the object's own name is used until a text is written.
    EXPECT_EQ(TTObject(door).GetDisplayName(), "Door");
    SetText(door.GetLink(kFieldObjectNameText), "Oak door");
    EXPECT_EQ(TTObject(door).GetDisplayName(), "Oak door");

    TQuistralenObject menu = Make(eTableScenes, Root(), kFieldGameScenes, "Menu");
    menu.SetBool(kFieldSceneIsMenu, true, eChangeAndNotify);
    menu.SetBool(kFieldSceneContinueMusic, true, eChangeAndNotify);
    menu.SetInt(kFieldSceneBrightness, 100, eChangeAndNotify);
    hall.SetPath(kFieldSceneMusic, TFileName("/games/music/hall.ogg"), eChangeAndNotify);
    hall.SetInt(kFieldSceneBrightness, 80, eChangeAndNotify);
    std::vector<std::string> lines;
    PrintAllScenes(lines, m_Game);
    std::string hallId = std::to_string(hall.GetKey().objectId), menuId = std::to_string(menu.GetKey().objectId);
    // The listing uses the object name "Hall", not the display name "Great hall". For a scene that
    // continues the music, a fixed phrase takes the place of the file path.
    EXPECT_EQ(lines, (std::vector<std::string>{"All Scenes:",
                         "Scene: \"Hall\" (Id: " + hallId + "), Playable Scene, Brightness: 80%",
                         "Background Music: /games/music/hall.ogg, Volume: 100, Balance: 0",
                         "Scene: \"Menu\" (Id: " + menuId + "), Menu, Brightness: 100%",
                         "Background Music: Continue From Last Scene, Volume: 100, Balance: 0"}));

    lines.clear();
    PrintAllCharacters(lines, m_Game);
    EXPECT_EQ(lines, (std::vector<std::string>{"This Game Has No Characters"}));
    TQuistralenObject bob = Make(eTableCharacters, Root(), kFieldGameCharacters, "Bob");
    bob.SetLink(kFieldCharacterScene, hall, false);
    bob.SetBool(kFieldCharacterShown, true, eChangeAndNotify);
    bob.SetInt(kFieldCharacterVisibility, 100, eChangeAndNotify);
    lines.clear();
    PrintAllCharacters(lines, m_Game);
    EXPECT_EQ(lines, (std::vector<std::string>{"All Characters:",
                         "Character: \"Bob\" (Id: " + std::to_string(bob.GetKey().objectId) +
                             "), Current Scene: \"Hall\" (Id: " + hallId + ")",
                         "Active: True, Visibility: 100%"}));
}

TEST_F(GameViews, TextsFollowTheCurrentLanguage)
{
    // Has to exist before the scene is made, so that the scene's name text gets a version for it.
    TQuistralenObject german = Make(eTableLanguages, Root(), kFieldGameLanguages, "Deutsch");
    TQuistralenObject scene = Make(eTableScenes, Root(), kFieldGameScenes);
    TTText text(scene.GetLink(kFieldSceneNameText));
    TQuistralenObjectList versions;
    text.GetLinks(kFieldTextLanguages, 0, versions);
    ASSERT_EQ(versions.size(), 2u);
    versions[0].SetString(kFieldTextLanguageText, "Hall", eChangeAndNotify);
    versions[1].SetString(kFieldTextLanguageText, "Halle", eChangeAndNotify);
    versions[1].SetPath(kFieldTextLanguageSpeech, TFileName("speech/halle.ogg"), eChangeAndNotify);
    EXPECT_EQ(text.GetText(), "Hall");
    TTText::SetCurrentLanguage(german);
    // The same view gives the other text at once: the language is looked up at each call, not when
    // the view is made.
    EXPECT_EQ(text.GetText(), "Halle");
    std::string words;
    TFileName speech;
    text.GetTextAndSpeech(words, speech);
    EXPECT_EQ(speech.GetFullPath(), "speech/halle.ogg");
    TTText::SetCurrentLanguage(scene); // not a language: nothing changes
    EXPECT_EQ(TTText::GetCurrentLanguage(), german.GetKey().objectId);
    german.Remove();
    EXPECT_EQ(text.GetText(), "");
    // Both outputs still hold the values of the earlier call, so this shows that they are emptied
    // when no version fits the current language.
    text.GetTextAndSpeech(words, speech);
    EXPECT_TRUE(words.empty());
    EXPECT_TRUE(speech.IsEmpty());
}

TEST_F(GameViews, TextNamesTellWhereTheTextLives)
{
    // The game's name is set because it becomes the prefix of a character's name text; an item of
    // the game gets no such prefix.
    Root().SetName("Quest");
    TQuistralenObject hall = Make(eTableScenes, Root(), kFieldGameScenes, "Hall");
    TQuistralenObject door = Make(eTableObjects, hall, kFieldSceneObjects, "Door");
    TQuistralenObject key = Make(eTableObjects, Root(), kFieldGameItems, "Key");
    TQuistralenObject bob = Make(eTableCharacters, Root(), kFieldGameCharacters, "Bob");
    TQuistralenObject talk = Make(eTableDialogs, bob, kFieldCharacterDialogs, "Talk");
    TQuistralenObject part = Make(eTableDialogParts, talk, kFieldDialogParts, "Hello part");
    TQuistralenObject sub = Make(eTableDialogs, part, kFieldDialogPartSubDialog, "More");
    TQuistralenObject subPart = Make(eTableDialogParts, sub, kFieldDialogParts);
    TQuistralenObject set = Make(eTableCommentSets, bob, kFieldCharacterCommentSets, "Remarks");
    TQuistralenObject entry = Make(eTableCommentSetEntries, set, kFieldCommentSetEntries);
    TQuistralenObject look = Make(eTableActions, door, kFieldObjectActions, "Look");
    TQuistralenObject say = Make(eTableActionParts, look, kFieldActionParts);
    TQuistralenObject spoken = Make(eTableTexts, say, kFieldActionPartTarget);

    SetText(subPart.GetLink(kFieldDialogPartText), "Good morning to you");
    SetText(subPart.GetLink(kFieldDialogPartText2), "Good morning");
    SetText(entry.GetLink(kFieldCommentSetEntryText), "A fine day for a walk");
    struct TCase {
        TQuistralenObject text;
        std::string name;
    };
    // Long texts are cut to ten characters plus three dots, so "Good morning to you" becomes "Good
    // morni...", while the twelve characters of "Good morning" stay whole. An empty text shows as
    // "Unnamed" even where its dialog part has a name. The name of a sub dialog, here "More", is
    // left out of the path.
    const TCase cases[] = {
        {door.GetLink(kFieldObjectNameText), "Hall: Door"},
        {key.GetLink(kFieldObjectNameText), "Key"},
        {bob.GetLink(kFieldCharacterNameText), "Quest: Bob"},
        {part.GetLink(kFieldDialogPartText), "Bob: Talk: Unnamed"}, // a character's dialog comes first
        {subPart.GetLink(kFieldDialogPartText), "Bob: Talk: Good morni..."},
        {subPart.GetLink(kFieldDialogPartText2), "Bob: Talk: Good morning"},
        {entry.GetLink(kFieldCommentSetEntryText), "Remarks: CommentSetEntry: A fine day...: Unnamed"},
        {spoken, "Hall: Door: Look"},
    };
    for (const TCase& test : cases)
        EXPECT_EQ(TTText(test.text).DescribeText(), test.name);
    SetShowObjectIds(true);
    // The id shown is that of the text, not that of the item it names.
    EXPECT_EQ(TTText(key.GetLink(kFieldObjectNameText)).DescribeText(),
        "Id: " + std::to_string(key.GetLink(kFieldObjectNameText).GetKey().objectId) + " - Key");
    // The setting is global and would change the names in later tests if it stayed on.
    SetShowObjectIds(false);
}

TEST_F(GameViews, DialogPartsAreLabelledByTheirPositions)
{
    TQuistralenObject bob = Make(eTableCharacters, Root(), kFieldGameCharacters, "Bob");
    TQuistralenObject top = Make(eTableDialogs, bob, kFieldCharacterDialogs);
    std::vector<TQuistralenObject> parts;
    for (int i = 0; i < 3; ++i)
        parts.push_back(Make(eTableDialogParts, top, kFieldDialogParts));
    TQuistralenObject sub = Make(eTableDialogs, parts[2], kFieldDialogPartSubDialog);
    TQuistralenObject first = Make(eTableDialogParts, sub, kFieldDialogParts);
    TQuistralenObject second = Make(eTableDialogParts, sub, kFieldDialogParts);
    SetText(second.GetLink(kFieldDialogPartText), "Where is the key?");
    // The sub dialog belongs to the third part and this is its second part, hence 3.2. Positions
    // are counted from 1.
    EXPECT_EQ(BuildDialogPartNumberPath(second), "3.2. Where is the key?");
    EXPECT_EQ(BuildDialogPartNumberPath(first), "3.1. ");
    EXPECT_EQ(BuildDialogPartNumberPath(parts[0]), "1. ");

    std::string eighty(80, 'x');
    SetText(parts[1].GetLink(kFieldDialogPartText), eighty);
    EXPECT_EQ(BuildDialogPartNumberPath(parts[1]), "2. " + eighty);
    SetText(parts[1].GetLink(kFieldDialogPartText), eighty + "y");
    // 80 characters fit; with 81 the text is cut to 77 so that the three dots bring it back to 80.
    // The number in front is not part of that limit.
    EXPECT_EQ(BuildDialogPartNumberPath(parts[1]), "2. " + std::string(77, 'x') + "...");
    // Characters, not bytes, are counted.
    std::string umlauts;
    // Each of these characters takes two bytes in UTF-8, so the text is 160 bytes long but has 80
    // characters and must stay uncut.
    for (int i = 0; i < 80; ++i)
        umlauts += "\xc3\xbc";
    SetText(parts[1].GetLink(kFieldDialogPartText), umlauts);
    EXPECT_EQ(BuildDialogPartNumberPath(parts[1]), "2. " + umlauts);
}
