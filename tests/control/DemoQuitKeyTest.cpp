// The demo's quit key: a key action of the demo game whose part quits, found the way
// a key press looks up its binding, ends the main loop after the frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameTestBed.h"
#include "control/GameControl.h"
#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/RunningActions.h"

namespace {

class DemoQuitKeyTest : public ::testing::TestWithParam<const char*>, protected TGameTestBed {
protected:
    void TearDown() override { DeleteControl(control); }

    TManualClock clock;
    TScopedClock clockScope {clock};
    std::unique_ptr<THGameControl> control;
};

TEST_P(DemoQuitKeyTest, TheKeyQEndsTheDemo)
{
    TLogCapture capture;
    control = std::make_unique<THGameControl>(parts);
    LoadGame(*control, std::string(QZ_BINARY_DIR) + "/games/demo/" + GetParam());
    control->EnterCurrentScene();
    control->RunStartAction();

    const TKeyBinding* binding = control->FindKeyBinding('q', 'q');
    ASSERT_NE(binding, nullptr) << "no key action for q";
    // Its text skip lets it run while a text is said.
    EXPECT_TRUE(binding->worksWhileBlocked);
    EXPECT_EQ(binding->action.GetName(), "Leave");

    EXPECT_FALSE(control->IsQuitRequested());
    // As the main loop hands over a press of q.
    control->OnKeyDown('q', 'q', 0);
    clock.Advance(20);
    control->Update();
    EXPECT_TRUE(control->IsQuitRequested());
    EXPECT_EQ(capture.Count(eLogError), 0);
    EXPECT_EQ(capture.Count(eLogWarning), 0);
}

// While the hero says his words (the key t) and while the master's dialog waits for a
// line, q quits all the same: the README promises it without exceptions in the game.
TEST_P(DemoQuitKeyTest, TheKeyQEndsTheDemoWhileTheHeroSpeaksAndWhileADialogWaits)
{
    // Picture buffers large enough for the dialog's pictures.
    RecordingGraphics pictures {640, 480, true, 64, 1, 64};
    SetGraphicsInterface(&pictures);
    for (const bool speaking : {true, false}) {
        SCOPED_TRACE(speaking ? "the hero speaks" : "the dialog waits");
        TLogCapture capture;
        DeleteControl(control);
        control = std::make_unique<THGameControl>(parts);
        LoadGame(*control, std::string(QZ_BINARY_DIR) + "/games/demo/" + GetParam());
        control->EnterCurrentScene();
        control->RunStartAction();
        if (speaking) {
            control->OnKeyDown('t', 't', 0);
            for (int frames = 0; frames < 20 && !control->IsActiveTextRunning(); ++frames) {
                clock.Advance(20);
                control->Update();
            }
            ASSERT_TRUE(control->IsActiveTextRunning());
        } else {
            TQuistralenObject talk;
            ASSERT_TRUE(control->GetGame()->GetObjectByName("Talk", eTableDialogs, talk));
            control->StartDialog(talk);
        }
        control->OnKeyDown('q', 'q', 0);
        clock.Advance(20);
        control->Update();
        EXPECT_TRUE(control->IsQuitRequested());
        EXPECT_EQ(capture.Count(eLogError), 0);
        DeleteAllActions();
        RemoveFinishedActions();
    }
    DeleteControl(control);
    SetGraphicsInterface(&graphics);
}

INSTANTIATE_TEST_SUITE_P(BothForms, DemoQuitKeyTest, ::testing::Values("demo.qmd", "demo.qul"));

} // namespace
