/*
 * Shows four texts under a clock moved by hand, saves them into a slot, wipes them, loads the slot
 * and checks that they return to their own lists. The clock is then stepped past the moments at
 * which the texts should end, with CheckTextEnds called after each step so that the control
 * notices. The fixture builds the control before the test body and deletes it while the clock
 * still exists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameTestBed.h"
#include "control/GameControl.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "platform/Clock.h"
#include "runtime/Character.h"
#include "runtime/DisplayedText.h"
#include "runtime/ManagedObject.h"
#include "runtime/Savegame.h"

namespace {

class TSavedTextsControl : public THGameControl {
public:
    using THGameControl::THGameControl;
    using THGameControl::ActiveText;
    using THGameControl::CharacterTexts;
    using THGameControl::CheckTextEnds;
    using THGameControl::ObjectTexts;
};

// Texts shown, saved into a slot and read back, under a clock the test moves.
class GameSavegameTextsTest : public ::testing::Test, protected TGameTestBed {
protected:
    void SetUp() override
    {
        control = std::make_unique<TSavedTextsControl>(parts);
        LoadGame(*control, files.projectFile);
        TMSavegame::SetFolder(folder.Path() + "Savegames");
        parts.scene->scene = FindObject(*control->GetGame(), eTableScenes, "Hall");
        hero = control->FindCharacter(FindObject(*control->GetGame(), eTableCharacters, "Hero"));
        cat = control->FindCharacter(FindObject(*control->GetGame(), eTableCharacters, "Cat"));
        // A fatal failure here skips the test body, so a test may use hero and cat unchecked;
        // TearDown still runs.
        ASSERT_TRUE(hero && cat);
    }
    void TearDown() override
    {
        // The list may still point to a shown object local to the test body, which is gone by now;
        // emptied first, it leaves the deletion nothing stale to follow.
        parts.scene->shownObjects.clear();
        DeleteControl(control);
    }
    TQuistralenObject Game() const { return control->GetGame()->GetGameObject(); }
    TQuistralenObject Text(const std::string& words) { return MakeText(*control->GetGame(), words); }
    static std::string Name(const TGText* text) { return text ? text->GetTextObject().GetName() : "(none)"; }

    TManualClock clock;
    TScopedClock clockScope {clock};
    std::unique_ptr<TSavedTextsControl> control;
    TGCharacter* hero = nullptr;
    TGCharacter* cat = nullptr;
};

TEST_F(GameSavegameTextsTest, ShownTextsComeBackInTheirListsAndTheirTimesGoOn)
{
    TQuistralenObject door = FindObject(*control->GetGame(), eTableObjects, "Door");
    // At 130 ms a character the texts last 1430, 520 and 1300 ms.
    control->ShowBackgroundText(Text("Purr"), cat, 0, TQuistralenObject(), TPoint());
    control->ShowBackgroundText(Text("Wind blows"), nullptr, 0, TQuistralenObject(), TPoint());
    control->ShowObjectText(Text("Creak"), door, 0, TQuistralenObject(), TPoint(10, 20));
    control->ShowActiveText(Text("Hello there"), hero, 0, TQuistralenObject(), TPoint());
    ASSERT_NE(control->ActiveText(), nullptr);
    clock.Advance(300);
    control->SaveGame(4);

    control->DeleteAllTexts();
    ASSERT_EQ(control->ActiveText(), nullptr);
    // Longer than any of the texts lasts, so a load that took over the old end times as they were
    // would find them all expired.
    clock.Advance(5000);
    TManagedObject doorShown(door);
    parts.scene->shownObjects = {&doorShown};
    control->LoadGameSlot(4);

    ASSERT_NE(control->ActiveText(), nullptr);
    EXPECT_EQ(Name(control->ActiveText().get()), "Hello there");
    EXPECT_EQ(control->ActiveText()->GetSpeakingCharacter(), hero);
    EXPECT_EQ(Game().GetLink(kFieldGameActiveText), *control->ActiveText());
    ASSERT_EQ(control->CharacterTexts().size(), 2u);
    EXPECT_EQ(Name(control->CharacterTexts()[0].get()), "Purr");
    EXPECT_EQ(control->CharacterTexts()[0]->GetSpeakingCharacter(), cat);
    EXPECT_EQ(Name(control->CharacterTexts()[1].get()), "Wind blows");
    ASSERT_EQ(control->ObjectTexts().size(), 1u);
    EXPECT_EQ(Name(doorShown.GetCurrentText()), "Creak");
    EXPECT_TRUE(control->IsCharacterSpeaking(hero->GetDataObject()));

    // The 300 ms shown before the save count: each text ends that much sooner.
    struct TCase {
        // With 300 ms used up, Purr has 520 - 300 = 220 ms left, Wind blows 1300 - 300 = 1000 and
        // Hello there 1430 - 300 = 1130; the rows look shortly before and after each of these.
        int64_t at; // ms after the load
        bool active, purr, wind;
    } const cases[] = {
        {200, true, true, true},
        {230, true, false, true},
        {990, true, false, true},
        {1010, true, false, false},
        {1120, true, false, false},
        {1140, false, false, false},
    };
    int64_t now = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at << " ms after the load");
        // Advance takes a step, not a point in time: from the row at 230 to the one at 990 it
        // moves 760 ms.
        clock.Advance(c.at - now);
        now = c.at;
        control->CheckTextEnds();
        EXPECT_EQ(control->ActiveText() != nullptr, c.active);
        // A character text that has ended stays in its list and only stops running, while the
        // active text goes back to null.
        ASSERT_EQ(control->CharacterTexts().size(), 2u);
        EXPECT_EQ(control->CharacterTexts()[0]->IsRunning(), c.purr);
        EXPECT_EQ(control->CharacterTexts()[1]->IsRunning(), c.wind);
    }
}

} // namespace
