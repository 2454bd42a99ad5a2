// The demo's quick save: F5 saves the running game to autosave 1, F9 loads it back.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameTestBed.h"
#include "control/GameControl.h"
#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/Character.h"
#include "runtime/RunningActions.h"
#include "runtime/Savegame.h"

namespace {

class DemoQuickSaveTest : public ::testing::Test, protected TGameTestBed {
protected:
    void TearDown() override
    {
        DeleteControl(control);
        TMSavegame::SetFolder(previous);
    }
    // The demo started, its savegames in the test's own folder.
    void StartDemo()
    {
        control = std::make_unique<THGameControl>(parts);
        LoadGame(*control, std::string(QZ_BINARY_DIR) + "/games/demo/demo.qmd");
        TMSavegame::SetFolder(folder.Path() + "Savegames");
        control->EnterCurrentScene();
        control->RunStartAction();
    }
    void Press(int key)
    {
        control->OnKeyDown(0, key, 0);
        clock.Advance(20);
        control->Update();
    }

    TManualClock clock;
    TScopedClock clockScope {clock};
    std::unique_ptr<THGameControl> control;
    std::string previous = TMSavegame::GetFolderName();
};

TEST_F(DemoQuickSaveTest, F5SavesAndF9LoadsTheQuickSlot)
{
    StartDemo();
    TQuistralenObject chestOpen = FindObject(*control->GetGame(), eTableConditions, "ChestOpen");
    ASSERT_TRUE(chestOpen.IsValid());
    const bool saved = chestOpen.GetBool(kFieldConditionValue);

    Press(286);
    EXPECT_TRUE(TFileName(folder.Path() + "Savegames/bookmark01.dat").FileExists());
    chestOpen.SetBool(kFieldConditionValue, !saved, eChangeAndNotify);
    Press(290);
    chestOpen = FindObject(*control->GetGame(), eTableConditions, "ChestOpen");
    EXPECT_EQ(chestOpen.GetBool(kFieldConditionValue), saved);
    DeleteAllActions();
    RemoveFinishedActions();
}

// Before anything is saved, the load keys find no autosave and do nothing: no error that
// a file is missing, and the game goes on as it was.
TEST_F(DemoQuickSaveTest, ALoadKeyBeforeTheFirstSaveDoesNothing)
{
    StartDemo();
    TQuistralenObject chestOpen = FindObject(*control->GetGame(), eTableConditions, "ChestOpen");
    ASSERT_TRUE(chestOpen.IsValid());
    const bool opened = !chestOpen.GetBool(kFieldConditionValue);
    chestOpen.SetBool(kFieldConditionValue, opened, eChangeAndNotify);

    TLogCapture capture;
    for (const int key : {290, 288}) { // F9, F7
        Press(key);
        EXPECT_EQ(capture.Count(eLogError), 0) << key;
    }
    EXPECT_EQ(FindObject(*control->GetGame(), eTableConditions, "ChestOpen").GetBool(kFieldConditionValue), opened);
    DeleteAllActions();
    RemoveFinishedActions();
}

// A quick save whose hero carries an interface besides his key (a link no game makes,
// only a damaged or edited savegame holds) loads with the key alone: one warning when it
// is read, and no field of an interface read as an item's afterwards.
TEST_F(DemoQuickSaveTest, ItemsOfAnotherTableAreDroppedWhenTheQuickSlotLoads)
{
    StartDemo();
    ASSERT_NE(control->GetCurrentCharacter(), nullptr);
    TQuistralenObject hero = control->GetCurrentCharacter()->GetDataObject();
    TQuistralenObject commands = FindObject(*control->GetGame(), eTableInterfaces, "Commands");
    ASSERT_TRUE(commands.IsValid());
    TQuistralenObjectList carried;
    hero.GetLinks(kFieldCharacterItems, 0, carried);
    ASSERT_EQ(carried.size(), 1u);
    const TObjectKey key = carried[0].GetKey();
    hero.SetLink(kFieldCharacterItems, commands, false);
    Press(286);

    TLogCapture capture;
    Press(290);
    for (int i = 0; i < 4; ++i) {
        clock.Advance(40);
        control->Update();
    }
    TQuistralenObjectList items;
    hero.GetLinks(kFieldCharacterItems, 0, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].GetKey(), key);
    int dropped = 0;
    for (const TLogCapture::Line& line : capture.Lines())
        dropped += line.text.find("which names no object of that table") != std::string::npos ? 1 : 0;
    EXPECT_EQ(dropped, 1);
    EXPECT_FALSE(capture.Contains("Tried to access invalid field"));
    EXPECT_EQ(capture.Count(eLogError), 0);
    DeleteAllActions();
    RemoveFinishedActions();
}

} // namespace
