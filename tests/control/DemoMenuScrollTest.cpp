// The demo's menus over the wide harbour: the pause menu, the logbook and a menu opened
// while the master's dialog waits each give the harbour back where it was scrolled; a
// load from the logbook shows the savegame's scroll; a load leaves the logbook as its
// Back button does, running what the logbook does when it is left.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameTestBed.h"
#include "control/GameControl.h"
#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "graphics/PictureLoadQueue.h"
#include "mmedialib/RecordingSound.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/Character.h"
#include "runtime/Dialog.h"
#include "runtime/RunningActions.h"
#include "runtime/Savegame.h"
#include "runtime/Scene.h"

namespace {

// The player's own parts, with a sound object that plays nothing and keeps the calls.
class TQuietParts : public TGameParts {
public:
    std::unique_ptr<TSoundInterface> CreateSoundObject() override
    {
        auto made = std::make_unique<TRecordingSound>(calls);
        sound = made.get();
        return made;
    }
    // Whether a sound was started and not stopped since.
    bool Playing(const std::string& name) const
    {
        for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
            if (call->rfind("Play " + name + " ", 0) == 0)
                return true;
            if (*call == "Stop " + name)
                return false;
        }
        return false;
    }
    std::vector<std::string> calls;
    TRecordingSound* sound = nullptr;
};

// Where the demo's logbook has its first savegame area and its buttons; where the pause
// menu has its "Back".
const TPoint kFirstArea(320, 65), kSave(240, 390), kLoad(240, 445), kLogbookBack(380, 445), kPauseBack(320, 320);
// The harbour is 1280 pixels wide: its left end, a middle and past its right end.
const int kScrolls[] = {0, 300, 2000};

class DemoMenuScrollTest : public ::testing::Test, protected TGameTestBed {
protected:
    void SetUp() override
    {
        // Picture buffers large enough for the wide background; transitions run their own
        // frames, each taking 16 ms.
        SetGraphicsInterface(&pictures);
        InstallPictureServices(pictures);
        pictures.clock = &clock;
        pictures.frameStep = 16;
        // The screen a menu captures when it is entered: the logbook's snapshots.
        pictures.captureImage.width = 640;
        pictures.captureImage.height = 480;
        pictures.captureImage.pixels.assign(size_t(640) * 480 * 3, 0x80);
        control = std::make_unique<THGameControl>(quiet);
        LoadGame(*control, std::string(QZ_BINARY_DIR) + "/games/demo/demo.qmd");
        TMSavegame::SetFolder(folder.Path() + "Savegames");
        control->EnterCurrentScene();
        control->RunStartAction();
        for (int frames = 0; frames < 100 && FindRunningActionByName("Arrival").IsValid(); ++frames)
            Step(50);
        ASSERT_FALSE(FindRunningActionByName("Arrival").IsValid());
        ASSERT_EQ(Shown(), "Harbour");
    }
    void TearDown() override
    {
        DeleteAllActions();
        RemoveFinishedActions();
        DeleteControl(control);
        SetGraphicsInterface(nullptr);
        TMSavegame::SetFolder(previous);
    }

    void Step(int milliseconds)
    {
        clock.Advance(milliseconds);
        control->Update();
    }
    // A key's press and release, and the frame that runs what it started.
    void Press(int key)
    {
        control->OnKeyDown(key, key, 0);
        Step(16);
        control->OnKeyUp(key, key, 0);
        Step(16);
    }
    void Click(TPoint at)
    {
        control->OnMouseMove(at.x, at.y);
        Step(16);
        control->OnMouseClick(at.x, at.y, 0);
        Step(16);
        Step(16);
    }
    std::string Shown() const { return control->GetScene().GetSceneObject().GetName(); }
    TPoint Scroll() const { return control->GetScene().GetScrollPos(); }
    // The view at scroll s (clamped to the harbour), the hero standing a little right of
    // its middle, within the border at which the view follows him.
    TPoint ScrollTo(int s)
    {
        TGScene& scene = control->GetScene();
        scene.SetScrollX(float(s));
        TGCharacter* hero = control->GetCurrentCharacter();
        EXPECT_NE(hero, nullptr);
        if (hero) {
            TQuistralenObject(hero->GetDataObject())
                .SetPoint(kFieldCharacterPosition, TPoint(scene.GetScrollPos().x + 350, 436), eChangeAndNotify);
        }
        for (int frames = 0; frames < 5; ++frames)
            Step(50);
        return Scroll();
    }
    // The scroll after the menu is left, and a moment later.
    void ExpectScrollKept(TPoint before)
    {
        EXPECT_EQ(Scroll(), before);
        for (int frames = 0; frames < 5; ++frames)
            Step(50);
        EXPECT_EQ(Scroll(), before);
    }

    TManualClock clock;
    TScopedClock clockScope {clock};
    RecordingGraphics pictures {640, 480, true, 8192, 1, 8192};
    TQuietParts quiet;
    std::unique_ptr<THGameControl> control;
    std::string previous = TMSavegame::GetFolderName();
};

TEST_F(DemoMenuScrollTest, ThePauseMenuAndTheLogbookGiveTheHarbourBackWhereItWas)
{
    TLogCapture capture;
    struct Menu {
        int key;
        const char* scene;
        TPoint back;
    } menus[] = {{'m', "Pause", kPauseBack}, {'l', "Logbook", kLogbookBack}};
    for (const int s : kScrolls) {
        for (const Menu& menu : menus) {
            SCOPED_TRACE(std::string(menu.scene) + " at scroll " + std::to_string(s));
            const TPoint before = ScrollTo(s);
            Press(menu.key);
            ASSERT_EQ(Shown(), menu.scene);
            Click(menu.back);
            ASSERT_EQ(Shown(), "Harbour");
            ExpectScrollKept(before);
        }
    }
    EXPECT_EQ(capture.Count(eLogError), 0);
}

TEST_F(DemoMenuScrollTest, AMenuOpenedDuringADialogGivesTheHarbourBackWhereItWas)
{
    TLogCapture capture;
    TQuistralenObject talking;
    ASSERT_TRUE(control->GetGame()->GetObjectByName("Talk to the master", eTableActions, talking));
    for (const int s : kScrolls) {
        SCOPED_TRACE("scroll " + std::to_string(s));
        ScrollTo(s);
        StartAction(talking);
        for (int frames = 0; frames < 200 && !control->GetDialogPanel().IsRunning(); ++frames)
            Step(50);
        ASSERT_TRUE(control->GetDialogPanel().IsRunning());
        const TPoint before = Scroll();
        Press('m');
        ASSERT_EQ(Shown(), "Pause");
        EXPECT_FALSE(control->GetDialogPanel().IsRunning());
        Click(kPauseBack);
        ASSERT_EQ(Shown(), "Harbour");
        EXPECT_TRUE(control->GetDialogPanel().IsRunning()) << "the dialog comes back";
        ExpectScrollKept(before);
        control->EndDialog();
        DeleteAllActions();
        RemoveFinishedActions();
    }
    EXPECT_EQ(capture.Count(eLogError), 0);
}

TEST_F(DemoMenuScrollTest, ALoadFromTheLogbookShowsTheSavegamesScroll)
{
    TLogCapture capture;
    const TPoint saved = ScrollTo(300);
    Press('l');
    ASSERT_EQ(Shown(), "Logbook");
    Click(kFirstArea);
    Click(kSave);
    Click(kLogbookBack);
    ASSERT_EQ(Shown(), "Harbour");

    for (const int s : {0, 2000}) {
        SCOPED_TRACE("loaded at scroll " + std::to_string(s));
        ASSERT_NE(ScrollTo(s), saved);
        Press('l');
        ASSERT_EQ(Shown(), "Logbook");
        Click(kFirstArea);
        Click(kLoad);
        ASSERT_EQ(Shown(), "Harbour");
        EXPECT_FALSE(control->GetScene().IsMenuShown());
        ExpectScrollKept(saved);
    }
    EXPECT_EQ(capture.Count(eLogError), 0);
}

// A logbook that rings a looping chime while it is shown, as a game might: its enter
// action starts the chime and its leave action stops it. A load from it leaves it as its
// Back does: the chime stops, and the harbour's music plays.
TEST_F(DemoMenuScrollTest, ALoadFromAMenuRunsWhatTheMenuDoesWhenItIsLeft)
{
    TQuistralenGame& game = *control->GetGame();
    TQuistralenObject logbook;
    ASSERT_TRUE(game.GetObjectByName("Logbook", eTableScenes, logbook));
    const std::string chime = QZ_BINARY_DIR "/games/demo/sounds/chime.ogg";
    auto addAction = [&](int executionType, int code) {
        TQuistralenObject action = game.CreateObject(eTableActions, logbook, kFieldSceneActions);
        action.SetInt(kFieldActionExecutionType, executionType, eChangeAndNotify);
        TQuistralenObject part = game.CreateObject(eTableActionParts, action, kFieldActionParts);
        part.SetInt(kFieldActionPartCode, code, eChangeAndNotify);
        part.SetInt(kFieldActionPartValue1, 100, eChangeAndNotify);
        part.SetPath(kFieldActionPartFile, TFileName(chime), eChangeAndNotify);
    };
    addAction(31, eActionPartPlayLoopingSound);
    addAction(32, eActionPartStopSound);
    ASSERT_NE(quiet.sound, nullptr);

    TLogCapture capture;
    Press('l');
    ASSERT_EQ(Shown(), "Logbook");
    EXPECT_TRUE(quiet.Playing(chime));
    Click(kFirstArea);
    Click(kSave);
    Click(kLogbookBack);
    ASSERT_EQ(Shown(), "Harbour");
    EXPECT_FALSE(quiet.Playing(chime));

    Press('l');
    ASSERT_EQ(Shown(), "Logbook");
    ASSERT_TRUE(quiet.Playing(chime));
    Click(kFirstArea);
    Click(kLoad);
    ASSERT_EQ(Shown(), "Harbour");
    EXPECT_FALSE(quiet.Playing(chime)) << ::testing::PrintToString(quiet.calls);
    const std::string music = quiet.sound->GetMusicName();
    EXPECT_NE(music.find("harbour.ogg"), std::string::npos) << music;
    // The harbour's music starts again after the chime stopped.
    const auto stopped = std::find(quiet.calls.rbegin(), quiet.calls.rend(), "Stop " + chime);
    ASSERT_NE(stopped, quiet.calls.rend());
    EXPECT_TRUE(std::any_of(quiet.calls.rbegin(), stopped, [](const std::string& call) {
        return call.rfind("Play ", 0) == 0 && call.find("harbour.ogg") != std::string::npos;
    })) << ::testing::PrintToString(quiet.calls);
    EXPECT_EQ(capture.Count(eLogError), 0);
}

} // namespace
