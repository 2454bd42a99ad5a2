/*
 * Checks an interface panel: which buttons it makes, how items fill its slots, how scrolling,
 * command selection and fading follow its data, and what it draws. The fixture builds one bar in
 * the game data, and a test wraps it in a panel object. Tests mostly change a field of the bar
 * with notification and then look at the panel, so they cover the path from data change to
 * display. Recording fonts, recording graphics and a counting scene host stand behind the panel.
 * The bar's fields must be set before the panel is built where its construction reads them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "data/GameFields.h"
#include "graphics/FontManager.h"
#include "graphics/PictureIOTestUtil.h"
#include "runtime/Button.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/Interface.h"
#include "runtime/PaintControl.h"
#include "runtime/SceneHost.h"
#include "runtime/SceneObject.h"
#include "ActionTestGame.h"

namespace {

// A font manager that records what is selected and drawn; every text is 8 pixels per
// character wide.
class TRecordingFonts : public TFontManager {
public:
    void SelectFont(const TQuistralenObject& font) override { calls.push_back("select " + font.GetName()); }
    void GetTextExtent(const std::string& text, int& width, int& height) override
    {
        width = int(text.size()) * 8;
        height = 10;
    }
    // Alignment and alpha are left out of the entry, so centring is checked through x alone.
    void DrawText(const std::string& text, int alignment, const TPoint& position, float alpha) override
    {
        calls.push_back("draw '" + text + "' at " + std::to_string(position.x) + "," + std::to_string(position.y));
    }
    std::vector<std::string> calls;
};

// A drawing object without GL that loads pictures from a private folder.
class TPictureServices {
public:
    TPictureServices()
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/qz_interface_XXXXXX";
        if (mkdtemp(folder))
            m_Folder = folder;
        SetGraphicsInterface(&graphics);
        InstallPictureServices(graphics);
    }
    ~TPictureServices()
    {
        // The global opener and graphics pointer are taken back before the folder is deleted and
        // the recording graphics goes away with this object.
        SetPictureFileOpener(nullptr);
        SetGraphicsInterface(nullptr);
        std::filesystem::remove_all(m_Folder);
    }
    TSprite Picture(const std::string& name, int width, int height)
    {
        const std::string path = m_Folder + "/" + name;
        // The stream is a temporary that closes at the end of its statement, so the file is
        // complete on disk before the sprite is given its path.
        const fixtures::Bytes bytes = fixtures::MakePng(fixtures::Pattern(width, height), false);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        TSprite sprite;
        sprite.SetPath(TFileName(path));
        return sprite;
    }

    RecordingGraphics graphics {640, 480, true, 8192, 1, 8192};

private:
    std::string m_Folder;
};

// The command state and fonts interfaces reach through the scene host.
class TInterfaceSceneHost : public TBasicSceneHost {
public:
    TCommandState* GetCommandState() const override { return state; }
    TFontManager* GetFontManager() const override { return fonts; }
    void ResendMousePosition() override { ++resends; }
    void ArrangeInterfacesFor(bool followMouse, TGInterface* interface) override { ++arranged; }
    // Empty unless a test registers its panel; code that looks for panels through the scene host
    // finds none before that.
    std::vector<TGInterface*> GetAllInterfaces() const override { return interfaces; }
    std::vector<TGInterface*> interfaces;
    TCommandState* state = nullptr;
    TFontManager* fonts = nullptr;
    int resends = 0;
    int arranged = 0;
};

// A bar 300 x 40: scroll up, three item slots 40 wide at x 40, 80, 120, a command group
// (type 5), scroll down, and the commands Look and Take.
class InterfaceTest : public ActionTest {
protected:
    InterfaceTest()
    {
        // The host is global and holds pointers to members of this fixture, so the destructor
        // takes it back before those members are destroyed.
        SetSceneHost(&sceneHost);
        sceneHost.state = &commandState;
        sceneHost.fonts = &fonts;
        root = game.GetGameObject();
        bar = game.CreateObject(eTableInterfaces, root, kFieldGameInterfaces);
        bar.SetName("Bar");
        // The picture gives the bar its size of 300 x 40, as no outline is set here.
        bar.SetSprite(kFieldInterfaceBackground, pictures.Picture("bar.png", 300, 40), eChangeAndNotify);
        bar.SetBool(kFieldInterfaceShown, true, eChangeAndNotify);
        // Scrolling goes by three items, the same number as there are slots.
        bar.SetInt(kFieldInterfaceItemStep, 3, eChangeAndNotify);
        up = AddButton("Up", eButtonScrollUp, TRect(0, 0, 40, 40));
        for (int i = 0; i < 3; ++i)
            slots.push_back(AddButton("Slot" + std::to_string(i), eButtonPlaceholder, TRect(40 + 40 * i, 0, 40, 40)));
        group = AddButton("Group", eButtonCommandGroup, TRect(160, 0, 40, 40));
        down = AddButton("Down", eButtonScrollDown, TRect(200, 0, 40, 40));
        look = AddButton("Look", eButtonCommand, TRect(240, 0, 30, 40));
        take = AddButton("Take", eButtonCommand, TRect(270, 0, 30, 40));
        // Seven items for three slots, so there is something to scroll and the last full view
        // starts at index 4.
        for (int i = 0; i < 7; ++i)
            items.Add(AddSceneObject("Item" + std::to_string(i)));
    }
    ~InterfaceTest() override { SetSceneHost(nullptr); }

    TQuistralenObject AddButton(const std::string& name, int type, const TRect& r)
    {
        TQuistralenObject button = AddInterfaceButton(bar, name, type);
        // Corners lie on the last pixel inside the rectangle. Down, at x 200 and 40 wide, ends at
        // 239, so it doesn't share a column with Look at 240.
        TPointList border {{r.x, r.y}, {r.x + r.width - 1, r.y}, {r.x + r.width - 1, r.y + r.height - 1},
            {r.x, r.y + r.height - 1}};
        button.SetPointList(kFieldButtonPolygon, border, eChangeAndNotify);
        return button;
    }
    // A condition that hides the button while it is false.
    TQuistralenObject Hide(TQuistralenObject button, bool shown = false)
    {
        TQuistralenObject flag = AddCondition(button.GetName() + "Shown", shown);
        button.SetLink(kFieldButtonCondition, flag, false);
        return flag;
    }
    // What is at the centre of a slot: the item's name, the button's name or "nothing".
    static std::string At(const TGInterface& panel, const TQuistralenObject& button)
    {
        const TManagedObject* found = nullptr;
        for (const auto& made : panel.GetButtons()) {
            if (*made == button) {
                const TRect& box = made->GetBoundingBox();
                found = panel.ObjectAt(TWindowPoint(box.x + box.width / 2, box.y + box.height / 2));
            }
        }
        return found ? found->GetName() : "nothing";
    }
    static bool Shown(const TGInterface& panel, const TQuistralenObject& button)
    {
        // A button the panel did not make counts as not shown.
        const TManagedObject* made = panel.FindButton(button);
        return made && made->IsShown();
    }

    TPictureServices pictures;
    TInterfaceSceneHost sceneHost;
    TCommandState commandState;
    TRecordingFonts fonts;
    TQuistralenObject root, bar, up, group, down, look, take;
    std::vector<TQuistralenObject> slots;
    TQuistralenObjectList items;
};

TEST_F(InterfaceTest, ButtonsAreMadeByTypeAndACommandGroupMakesNothing)
{
    THInterface panel(bar);
    std::vector<std::string> names;
    for (const auto& button : panel.GetButtons())
        names.push_back(button->GetName());
    // The names are in the order in which the buttons were added to the bar, with the group left
    // out.
    EXPECT_EQ(names, (std::vector<std::string> {"Up", "Slot0", "Slot1", "Slot2", "Down", "Look", "Take"}));
    EXPECT_EQ(panel.GetSlotCount(), 3);
    EXPECT_EQ(panel.FindButton(group), nullptr);
    // No standard command: the first command of the list is selected.
    EXPECT_EQ(bar.GetLink(kFieldInterfaceCurrentCommand), look);
    ASSERT_NE(panel.GetSelectedCommand(), nullptr);
    EXPECT_EQ(panel.GetSelectedCommand()->GetName(), "Look");
    EXPECT_EQ(panel.GetBoundingBox(), TRect(0, 0, 300, 40));
}

TEST_F(InterfaceTest, SlotsShowTheItemsFromTheFirstIndexAndTheScrollButtonsFollowIt)
{
    THInterface panel(bar);
    panel.SetItems(items);
    struct Case {
        int first;
        std::vector<std::string> atSlots;
        bool upShown;
        bool downShown;
    } cases[] = {
        {0, {"Item0", "Item1", "Item2"}, false, true},
        {3, {"Item3", "Item4", "Item5"}, true, true},
        {4, {"Item4", "Item5", "Item6"}, true, false},
        {5, {"Item5", "Item6", "Slot2"}, true, false},
    };
    for (const Case& c : cases) {
        // Changing the field with notification is enough: the panel rearranges itself without a
        // further call.
        bar.SetInt(kFieldInterfaceFirstVisibleItem, c.first, eChangeAndNotify);
        std::vector<std::string> atSlots;
        for (const TQuistralenObject& slot : slots)
            atSlots.push_back(At(panel, slot));
        EXPECT_EQ(atSlots, c.atSlots) << c.first;
        EXPECT_EQ(Shown(panel, up), c.upShown) << c.first;
        EXPECT_EQ(Shown(panel, down), c.downShown) << c.first;
        for (int i = 0; i < 7; ++i) {
            const bool shown = c.first <= i && i < c.first + 3;
            EXPECT_EQ(panel.GetItems()[i]->IsShown(), shown) << c.first << " item " << i;
            // An item outside the window has no slot, so the lookup gives null, not the slot it
            // had before.
            const TManagedObject* slot = panel.FindItemSlot(*panel.GetItems()[i]);
            EXPECT_EQ(slot ? slot->GetName() : "none", shown ? "Slot" + std::to_string(i - c.first) : "none");
        }
    }
}

TEST_F(InterfaceTest, TheFirstIndexIsClampedToTheItems)
{
    THInterface panel(bar);
    struct Case {
        int itemCount;
        int set;
        // The limit is the last item's index, not the last full view: with seven items 9 becomes
        // 6, which shows a single item. Without items every index becomes 0. The corrected value
        // is written back to the bar's own field.
        int stored;
    } cases[] = {{7, 9, 6}, {7, -1, 0}, {7, 6, 6}, {0, 4, 0}, {0, -2, 0}};
    for (const Case& c : cases) {
        TQuistralenObjectList shown;
        for (int i = 0; i < c.itemCount; ++i)
            shown.Add(items[i]);
        panel.SetItems(shown);
        bar.SetInt(kFieldInterfaceFirstVisibleItem, c.set, eChangeAndNotify);
        EXPECT_EQ(bar.GetInt(kFieldInterfaceFirstVisibleItem), c.stored) << c.itemCount << " " << c.set;
    }
}

TEST_F(InterfaceTest, ANegativeFirstIndexFromASavegameShowsTheFirstItems)
{
    // A quiet change sends no notification, so the index isn't corrected on the way in, just like
    // a value read from a savegame.
    bar.SetInt(kFieldInterfaceFirstVisibleItem, -4, eChangeQuietlyIfDifferent);
    TGInterface panel(bar);
    panel.SetItems(items);
    // SetItems can rewrite the index itself, so the bad value is put back before arranging.
    // ArrangeItems has to cope with -4 and show the items as it would for 0.
    bar.SetInt(kFieldInterfaceFirstVisibleItem, -4, eChangeQuietlyIfDifferent);
    panel.ArrangeItems();
    EXPECT_EQ(At(panel, slots[0]), "Item0");
    EXPECT_EQ(At(panel, slots[2]), "Item2");
    EXPECT_EQ(panel.FindItemSlot(*panel.GetItems()[1])->GetName(), "Slot1");
    EXPECT_FALSE(Shown(panel, up));
}

// The panel's alpha percent is a field a savegame may set to anything: its buttons and
// items are drawn fully at any percent above 100 and not at all below 0.
TEST_F(InterfaceTest, AnAlphaPercentAtTheEndsOfTheIntRangeShowsThePartsWhollyOrNotAtAll)
{
    THInterface panel(bar);
    panel.SetItems(items);
    struct Case {
        int percent;
        float alpha;
    } cases[] = {{2147483647, 1.0f}, {-2147483647 - 1, 0.0f}, {50, 0.5f}};
    // The percent is limited to 0 to 100 before it counts as a fraction, so 50 gives 0.5. The
    // smallest int is written as a difference because 2147483648 does not fit in an int.
    for (const Case& c : cases) {
        bar.SetInt(kFieldInterfaceAlpha, c.percent, eChangeAndNotify);
        for (const auto& button : panel.GetButtons())
            EXPECT_FLOAT_EQ(button->GetAlpha(), c.alpha) << c.percent << " " << button->GetName();
        for (const auto& item : panel.GetItems())
            EXPECT_FLOAT_EQ(item->GetAlpha(), c.alpha) << c.percent << " " << item->GetName();
    }
}

// The panel's fade target too: a savegame with a target at either end of the int range
// and no fade time draws the panel's own picture wholly or not at all, whether the
// field changes while the game runs or the restored panel is brought up to date.
TEST_F(InterfaceTest, AFadeTargetAtTheEndsOfTheIntRangeDrawsThePanelWhollyOrNotAtAll)
{
    // An outline gives the panel its picture's size, so the picture is drawn in its view.
    bar.SetPointList(kFieldInterfacePolygon, TPointList {{0, 0}, {299, 0}, {299, 39}, {0, 39}}, eChangeAndNotify);
    InstallPaintViewProvider();
    // Declared before the panel, so the panel is destroyed first and the global provider is taken
    // back afterwards, even if the test body is left early.
    struct TProviderReset {
        ~TProviderReset() { SetPaintViewProvider(nullptr); }
    } reset;
    THInterface panel(bar);
    // The alpha the bar's picture (300 x 40) was drawn with, or "not drawn".
    auto drawnAlpha = [&]() {
        // Clearing the log limits the search to this one Paint. Seven characters from "a=" on hold
        // the whole value, such as "a=0.400".
        pictures.graphics.log.clear();
        panel.Paint();
        for (const std::string& line : pictures.graphics.log) {
            if (line.rfind("Draw 300x40 ", 0) == 0)
                return line.substr(line.find(" a=") + 1, 7);
        }
        return std::string("not drawn");
    };
    struct Case {
        int percent;
        // At 0 the picture is still expected in the log, drawn with alpha 0, rather than missing.
        // The values -1 and 101 lie just outside the range, and 40 shows that values inside it
        // pass through.
        const char* alpha;
    } cases[] = {
        {-2147483647 - 1, "a=0.000"}, {2147483647, "a=1.000"}, {-1, "a=0.000"}, {101, "a=1.000"}, {40, "a=0.400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        // Without a fade time the panel goes to its target at once, so the clock need not move.
        bar.SetInt(kFieldInterfaceAlphaFadeTime, 0, eChangeAndNotify);
        bar.SetInt(kFieldInterfaceAlphaTarget, c.percent, eChangeAndNotify);
        EXPECT_EQ(drawnAlpha(), c.alpha) << "changed while running";
        // Moves the alpha away from the target without telling the panel, so that Update has to
        // bring it back by itself. Otherwise the second check would just see the result of the
        // first.
        bar.SetInt(kFieldInterfaceAlpha, 100, eChangeQuietlyIfDifferent);
        panel.Update();
        EXPECT_EQ(drawnAlpha(), c.alpha) << "restored";
    }
}

// Steps of three start at 0, 3 and 6. With four items a start of 6 lies past the end, so the view
// goes back to 3 and shows Item3 alone. An empty list gives 0.
TEST_F(InterfaceTest, NewItemsStartAfterTheLastStepThatFits)
{
    THInterface panel(bar);
    panel.SetItems(items);
    bar.SetInt(kFieldInterfaceFirstVisibleItem, 6, eChangeAndNotify);
    TQuistralenObjectList four;
    for (int i = 0; i < 4; ++i)
        four.Add(items[i]);
    panel.SetItems(four);
    EXPECT_EQ(bar.GetInt(kFieldInterfaceFirstVisibleItem), 3);
    panel.SetItems(TQuistralenObjectList());
    EXPECT_EQ(bar.GetInt(kFieldInterfaceFirstVisibleItem), 0);
}

TEST_F(InterfaceTest, ItemsGivenAndTakenByTheGameShowInTheCurrentCharactersSlots)
{
    THInterface panel(bar);
    // The panel is found through the scene host, so it must be registered before items change
    // hands.
    sceneHost.interfaces = {&panel};
    TQuistralenObject data = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    data.SetName("Hero");
    data.SetLink(kFieldCharacterInventoryInterfaces, bar, false);
    THCharacter hero(data, scene);
    hero.RebuildInventoryInterfaces();
    host.currentCharacter = data;
    // Runs one action part that hands the item to Hero in mode 0 and takes it away in mode 1, so
    // the change takes the same way as in a running game.
    auto run = [&](int mode, const TQuistralenObject& item) {
        StartAction(AddAction("Give", {{eActionPartGiveOrTakeItem, mode, 0, 0, item, data}}))
            ->ExecuteActionParts(false, nullptr);
    };
    run(0, items[0]);
    run(0, items[1]);
    EXPECT_EQ(At(panel, slots[0]), "Item0");
    EXPECT_EQ(At(panel, slots[1]), "Item1");
    // Taking Item0 moves Item1 up into the first slot and leaves the second empty.
    run(1, items[0]);
    EXPECT_EQ(At(panel, slots[0]), "Item1");
    EXPECT_EQ(At(panel, slots[1]), "Slot1") << "an empty slot";
    // Another character's items are not this bar's.
    host.currentCharacter = TQuistralenObject();
    run(0, items[2]);
    EXPECT_EQ(At(panel, slots[1]), "Slot1");
}

TEST_F(InterfaceTest, AHiddenSlotTakesNoItem)
{
    Hide(slots[1]);
    THInterface panel(bar);
    panel.SetItems(items);
    // A hidden slot doesn't count, and the items close up around it: Item1 goes to the third slot,
    // and Item2 finds no place.
    EXPECT_EQ(panel.GetSlotCount(), 2);
    EXPECT_EQ(At(panel, slots[0]), "Item0");
    EXPECT_EQ(At(panel, slots[1]), "nothing");
    EXPECT_EQ(At(panel, slots[2]), "Item1");
    EXPECT_FALSE(panel.GetItems()[2]->IsShown());
}

TEST_F(InterfaceTest, AHiddenSelectedCommandPassesTheSelectionOnWrappingAround)
{
    TQuistralenObject takeShown = Hide(take, true);
    TQuistralenObject lookShown = Hide(look, true);
    THInterface panel(bar);
    bar.SetLink(kFieldInterfaceCurrentCommand, take, true);
    EXPECT_EQ(panel.GetSelectedCommand()->GetName(), "Take");
    // Take is the last command in the bar, so the search for a replacement has to start again from
    // the front, where it finds Look.
    takeShown.SetBool(kFieldConditionValue, false, eChangeAndNotify);
    EXPECT_EQ(bar.GetLink(kFieldInterfaceCurrentCommand), look);
    ASSERT_NE(panel.GetSelectedCommand(), nullptr);
    EXPECT_EQ(panel.GetSelectedCommand()->GetName(), "Look");
    // Selecting by the data link reaches the current character and the game.
    EXPECT_EQ(root.GetLink(kFieldGameSelectedCommand), look);
}

TEST_F(InterfaceTest, ItemsAreKeptByDataObjectAndTheRemovedOnesAreForgotten)
{
    THInterface panel(bar);
    panel.SetItems(items);
    // The address is kept to prove that the same item object is used again and merely moves from
    // place 2 to place 0.
    TGItem* kept = panel.GetItems()[2].get();
    // Makes Item5 both the object under the cursor and the remembered one. The next SetItems
    // destroys it, so both pointers must be cleared or the command state would point at a deleted
    // item.
    commandState.SetObjectUnderCursor(panel.GetItems()[5].get());
    commandState.SaveObject();
    ASSERT_EQ(commandState.GetRememberedObject(), panel.GetItems()[5].get());

    TQuistralenObjectList fewer;
    fewer.Add(items[2]);
    fewer.Add(items[0]);
    panel.SetItems(fewer);
    ASSERT_EQ(panel.GetItems().size(), 2u);
    EXPECT_EQ(panel.GetItems()[0].get(), kept);
    EXPECT_EQ(panel.GetItems()[1]->GetName(), "Item0");
    EXPECT_EQ(commandState.GetRememberedObject(), nullptr);
    EXPECT_EQ(commandState.GetObjectUnderCursor(), nullptr);
}

TEST_F(InterfaceTest, AnItemCarriedSeveralTimesKeepsOneShownItemForEachEntry)
{
    // Entries take over the old items of their object in order; what is left goes.
    THInterface panel(bar);
    TQuistralenObjectList carried;
    for (int i : {0, 0, 1, 0})
        carried.Add(items[i]);
    panel.SetItems(carried);
    ASSERT_EQ(panel.GetItems().size(), 4u);
    std::vector<TGItem*> before;
    for (const auto& item : panel.GetItems())
        before.push_back(item.get());

    TQuistralenObjectList fewer;
    for (int i : {0, 1, 0})
        fewer.Add(items[i]);
    panel.SetItems(fewer);
    ASSERT_EQ(panel.GetItems().size(), 3u);
    // The first entry for Item0 takes the first old one, the second takes the second, and Item1
    // keeps its own. The fourth old item has no entry left and goes.
    EXPECT_EQ(panel.GetItems()[0].get(), before[0]);
    EXPECT_EQ(panel.GetItems()[1].get(), before[2]);
    EXPECT_EQ(panel.GetItems()[2].get(), before[1]);
    EXPECT_EQ(At(panel, slots[2]), "Item0");
}

TEST_F(InterfaceTest, TwoScrollButtonsOfOneTypeAreBothOwnedAndTheLastScrolls)
{
    TQuistralenObject second = AddButton("Up2", eButtonScrollUp, TRect(0, 0, 20, 20));
    THInterface panel(bar);
    panel.SetItems(items);
    EXPECT_NE(panel.FindButton(up), nullptr);
    EXPECT_NE(panel.FindButton(second), nullptr);
    // At index 3 there are items to scroll back to, so the button in charge of scrolling up must
    // be shown; here that is the one added last.
    bar.SetInt(kFieldInterfaceFirstVisibleItem, 3, eChangeAndNotify);
    EXPECT_TRUE(Shown(panel, second));
}

TEST_F(InterfaceTest, ContainsFollowsTheShownFlagOffsetAndBorder)
{
    THInterface panel(bar);
    // Moves the bar to the bottom of a 480 high window. It then covers x 0 to 299 and y 440 to
    // 479, and the cases lie on and just outside these edges.
    panel.SetOffset(0, 440);
    struct Case {
        TWindowPoint point;
        bool inside;
    } cases[] = {{{0, 440}, true}, {{299, 479}, true}, {{300, 450}, false}, {{10, 439}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(panel.Contains(c.point), c.inside) << c.point.x << "," << c.point.y;
    bar.SetBool(kFieldInterfaceShown, false, eChangeAndNotify);
    EXPECT_FALSE(panel.Contains(TWindowPoint(0, 440)));
    // The point lies on Look, which is at x 240 to 269, but a hidden panel gives out none of its
    // buttons.
    EXPECT_EQ(panel.ObjectAt(TWindowPoint(250, 460)), nullptr);
    // Counted over the whole test: one request to arrange the interfaces again, however many calls
    // were made on the panel.
    EXPECT_EQ(sceneHost.arranged, 1);
}

TEST_F(InterfaceTest, TheActionTextIsCentredInItsRectangleOnlyWhenAsked)
{
    TQuistralenObject font = game.CreateObject(eTableFonts, root, kFieldGameFonts);
    font.SetName("Small");
    bar.SetLink(kFieldInterfaceActionTextFont, font, false);
    bar.SetRect(kFieldInterfaceActionTextRect, TRect(100, 20, 200, 12), eChangeAndNotify);
    THInterface panel(bar);
    panel.Paint();
    // Without the flag the font isn't even selected, although font and rectangle are set.
    EXPECT_TRUE(fonts.calls.empty());
    bar.SetBool(kFieldInterfaceShowsActionText, true, eChangeAndNotify);
    panel.Paint();
    // The expected words are taken from the command state, so the test doesn't depend on their
    // wording or length.
    const std::string text = commandState.BuildActionText();
    // Left edge 100 plus half of the width 200 is the middle, 200. Half the text's width is taken
    // off: ten characters are 80 pixels wide and would start at 160.
    const int x = 100 + 100 - int(text.size()) * 8 / 2;
    EXPECT_EQ(fonts.calls, (std::vector<std::string> {"select Small", "draw '" + text + "' at " + std::to_string(x) + ",20"}));
}

} // namespace
