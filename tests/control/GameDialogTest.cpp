// The game control starts and ends the dialog panel and gives it the dialog cursor.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "GameTestBed.h"
#include "control/GameControl.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "platform/Log.h"
#include "runtime/Dialog.h"

namespace {

// The player's own dialog panel among the fakes.
class TDialogParts : public TFakeParts {
public:
    using TFakeParts::TFakeParts;
    // The panel bypasses Keep, so the inherited dialog pointer stays null and the tests must ask
    // the control about the dialog.
    std::unique_ptr<TGDialog> CreateDialog() override { return std::make_unique<TGDialog>(); }
};

class GameDialogTest : public ::testing::Test, protected TGameTestBed {
protected:
    GameDialogTest()
    {
        control = std::make_unique<THGameControl>(dialogParts);
        LoadGame(*control, files.projectFile);
        TQuistralenGame& game = *control->GetGame();
        hero = FindObject(game, eTableCharacters, "Hero");
        talk = game.CreateObject(eTableDialogs, hero, kFieldCharacterDialogs);
        talk.SetName("Talk");
        line = game.CreateObject(eTableDialogParts, talk, kFieldDialogParts);
        line.SetBool(kFieldDialogPartAvailable, true, eChangeAndNotify);
    }
    // Deletes the control in the destructor body, while the parts and the test bed's log are still
    // alive to take the teardown lines.
    ~GameDialogTest() override { DeleteControl(control); }

    bool Logged(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }

    // Declared before control, because the constructor body hands it over; the log itself comes
    // from a base class and so exists earlier still.
    TDialogParts dialogParts {log};
    std::unique_ptr<THGameControl> control;
    TQuistralenObject hero, talk, line;
};

TEST_F(GameDialogTest, StartShowsTheDialogWithTheCharactersCursorOnce)
{
    const TQuistralenObject arrow = FindObject(*control->GetGame(), eTableCursors, "Arrow");
    hero.SetLink(kFieldCharacterDialogCursor, arrow, false);
    control->StartDialog(talk);
    EXPECT_EQ(control->GetDialog(), talk);
    // The closing word "cursor" proves that the id was passed as a cursor id; a command id would
    // have logged "command".
    EXPECT_TRUE(Logged("cursor keep state " + std::to_string(arrow.GetKey().objectId) + " cursor"));

    // A running dialog stays.
    TQuistralenObject other = control->GetGame()->CreateObject(eTableDialogs, hero, kFieldCharacterDialogs);
    // The second start comes while talk is running, so the control must keep talk rather than
    // switch to other.
    control->StartDialog(other);
    EXPECT_EQ(control->GetDialog(), talk);
    control->EndDialog();
    EXPECT_TRUE(control->GetDialog().IsInvalid());
}

TEST_F(GameDialogTest, DialogCursorMustBeACursor)
{
    hero.SetLink(kFieldCharacterDialogCursor, talk, false);
    TLogCapture capture;
    control->StartDialog(talk);
    EXPECT_TRUE(capture.Contains("is not a cursor"));
    // rfind with position 0 can match only at the start of a line, so this counts lines beginning
    // with "cursor keep"; the bad link must set no cursor, yet the dialog still starts.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("cursor keep", 0) == 0; }),
        0);
    EXPECT_EQ(control->GetDialog(), talk);
}

TEST_F(GameDialogTest, DialogWithoutLinesEndsWithAWarning)
{
    // The dialog keeps its one part, but that part can no longer be chosen, so StartDialog must
    // already have ended the dialog when it returns.
    line.SetBool(kFieldDialogPartAvailable, false, eChangeAndNotify);
    TLogCapture capture;
    control->StartDialog(talk);
    EXPECT_TRUE(control->GetDialog().IsInvalid());
    EXPECT_FALSE(control->GetDialogPanel().IsRunning());
    EXPECT_TRUE(capture.Contains("has no line to choose from"));
}

} // namespace
