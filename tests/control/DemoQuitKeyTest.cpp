// The demo's quit key: a key action of the demo game whose part quits, found the way
// a key press looks up its binding, ends the main loop after the frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameTestBed.h"
#include "control/GameControl.h"
#include "data/GameFields.h"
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
    EXPECT_FALSE(binding->worksWhileBlocked);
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

INSTANTIATE_TEST_SUITE_P(BothForms, DemoQuitKeyTest, ::testing::Values("demo.qmd", "demo.qul"));

} // namespace
