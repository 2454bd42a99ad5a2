/*
 * Checks how a menu's savegame list is built from the files in the savegame folder, paged over a
 * row of areas and picked by point. The tests write slot files, call Build, and then drive the
 * list with points and scroll steps. Build reads both the folder and the menu's fields, so these
 * are set up first and a later change needs another Build.
 */
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "runtime/SavegameList.h"
#include "support/TempFolder.h"

namespace {

// A menu with four savegame areas in a row and a page step of 4, and its savegame files.
class SavegameListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name is static, so it outlives the test: the old one is kept here for
        // TearDown. The new one is set before create_directories asks for it.
        previous = TMSavegame::GetFolderName();
        TMSavegame::SetFolder(folder.Path() + "Savegames");
        std::filesystem::create_directories(TMSavegame::GetFolderName());
        menu = game.CreateObject(eTableScenes, game.GetGameObject(), kFieldGameScenes);
        menu.SetBool(kFieldSceneIsMenu, true, eChangeQuietlyIfDifferent);
        // The areas cover x 10-89, 110-189, 210-289 and 310-389 at y 20-79, with gaps of 20
        // between them. The tests pick their points from these ranges.
        TRectList areas;
        for (int i = 0; i < 4; ++i)
            areas.push_back(TRect(10 + 100 * i, 20, 80, 60));
        menu.SetRectList(kFieldSceneSavegameAreas, areas, eChangeQuietlyIfDifferent);
        menu.SetInt(kFieldSceneSavegameScrollStep, 4, eChangeQuietlyIfDifferent);
    }
    void TearDown() override { TMSavegame::SetFolder(previous); }
    void MakeFiles(std::initializer_list<int> slots)
    {
        // TMSavegame itself names the file, so the name fits what the list looks for. One byte of
        // content is enough to be listed.
        for (int slot : slots)
            std::ofstream(TMSavegame(false, slot, 0, 0).GetFileName()) << "x";
    }
    std::vector<int> Slots() const
    {
        std::vector<int> numbers;
        for (const auto& slot : list.GetSlots())
            numbers.push_back(slot->GetSlot());
        return numbers;
    }

    TTempFolder folder;
    std::string previous;
    TQuistralenGame game;
    TQuistralenObject menu;
    TSavegameList list;
};

// Ten entries at a step of 4 give pages starting at 0, 4 and 8. The list opens on the last, whose
// entries 8 and 9 take the first two areas.
TEST_F(SavegameListTest, TenSavegamesInFourAreasShowTheLastPage)
{
    MakeFiles({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    list.Build(menu);
    EXPECT_EQ(list.GetFirstVisible(), 8);
    ASSERT_EQ(list.GetSlots().size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list.GetSlots()[i]->IsShown(), i >= 8) << i;
    // The areas after the last slot hold no entry.
    EXPECT_EQ(list.SavegameSlotAt(TPoint(10, 20)), list.GetSlots()[8].get());
    // The last pixel of the second area: 110 + 80 - 1 and 20 + 60 - 1.
    EXPECT_EQ(list.SavegameSlotAt(TPoint(189, 79)), list.GetSlots()[9].get());
    EXPECT_EQ(list.SavegameSlotAt(TPoint(210, 20)), nullptr);
    EXPECT_EQ(list.SavegameSlotAt(TPoint(95, 20)), nullptr) << "between the areas";

    // True scrolls back, from 8 to 4 to 0, and a further call stays at 0.
    list.ScrollSavegameSlots(true);
    EXPECT_EQ(list.GetFirstVisible(), 4);
    list.ScrollSavegameSlots(true);
    list.ScrollSavegameSlots(true);
    EXPECT_EQ(list.GetFirstVisible(), 0);
    list.ScrollSavegameSlots(false);
    list.ScrollSavegameSlots(false);
    list.ScrollSavegameSlots(false);
    EXPECT_EQ(list.GetFirstVisible(), 8) << "past the last entry the page stays";
}

TEST_F(SavegameListTest, ASaveIntoAnEmptyAreaMakesTheSlotAfterTheLast)
{
    MakeFiles({2, 7});
    list.Build(menu);
    EXPECT_EQ(Slots(), (std::vector<int> {2, 7}));
    EXPECT_EQ(list.GetSavegameSlot(true), nullptr) << "nothing selected";
    list.SelectSavegameSlotAt(TPoint(0, 0));
    EXPECT_EQ(list.GetSelected(), -1);
    // The fourth area holds no entry, yet it can be selected: the selection is an area's index,
    // not an entry's.
    list.SelectSavegameSlotAt(TPoint(320, 50));
    EXPECT_EQ(list.GetSelected(), 3);
    EXPECT_EQ(list.GetSavegameSlot(false), nullptr);
    // The new number is the highest one plus one, 7 + 1 = 8, and not the first free one.
    TMSavegame* made = list.GetSavegameSlot(true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetSlot(), 8);
    list.SelectSavegameSlotAt(TPoint(10, 20));
    EXPECT_EQ(list.GetSavegameSlot(false)->GetSlot(), 2);
    list.DeleteSelectedSavegameSlot();
    EXPECT_EQ(Slots(), (std::vector<int> {7, 8}));
}

TEST_F(SavegameListTest, TheFirstSlotOfAnEmptyListIsZeroAndTheLastSlotNeverOverflows)
{
    list.Build(menu);
    list.SelectSavegameSlotAt(TPoint(10, 20));
    ASSERT_NE(list.GetSavegameSlot(true), nullptr);
    EXPECT_EQ(list.GetSavegameSlot(true)->GetSlot(), 0);

    // No number follows INT_MAX, so an empty area gives no new slot rather than a wrapped number.
    MakeFiles({INT_MAX});
    list.Build(menu);
    list.SelectSavegameSlotAt(TPoint(110, 20));
    EXPECT_EQ(list.GetSavegameSlot(true), nullptr);
}

TEST_F(SavegameListTest, ASceneThatIsNoMenuHasNoList)
{
    MakeFiles({1});
    menu.SetBool(kFieldSceneIsMenu, false, eChangeQuietlyIfDifferent);
    list.Build(menu);
    EXPECT_TRUE(list.GetSlots().empty());
    EXPECT_TRUE(list.GetAreas().empty());
}

} // namespace
