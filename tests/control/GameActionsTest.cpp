// The running actions inside the game: the game control is their host, runs them in
// its update and takes them down with the game.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameTestBed.h"
#include "IdleEvents.h"
#include "control/GameControl.h"
#include "control/MainLoop.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/ActionHost.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/RunningActions.h"

namespace {

bool Has(const TLog& log, const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); }

struct TPart {
    int code = 0;
    int value1 = 0;
    int value2 = 0;
    TQuistralenObject target {};
};

// The game control with its texts open to the test.
class TTextGameControl : public THGameControl {
public:
    using THGameControl::ActiveText;
    using THGameControl::CharacterTexts;
    using THGameControl::THGameControl;
};

class GameActionsTest : public ::testing::Test, protected TGameTestBed {
protected:
    void TearDown() override { DeleteControl(control); }

    void Load(const std::string& file)
    {
        control = std::make_unique<TTextGameControl>(parts);
        LoadGame(*control, file);
    }
    TQuistralenObject Game() const { return control->GetGame()->GetGameObject(); }
    TQuistralenObject Find(int table, const std::string& name) const
    {
        return FindObject(*control->GetGame(), table, name);
    }
    TQuistralenObject Hall() const { return Find(eTableScenes, "Hall"); }
    TQuistralenObject AddValue(const std::string& name)
    {
        TQuistralenObject value = control->GetGame()->CreateObject(eTableValues, Hall(), kFieldSceneValues);
        value.SetName(name);
        return value;
    }
    // An action of the hall, or the new game's action.
    TQuistralenObject AddAction(const std::string& name, const std::vector<TPart>& parts, bool newGame = false)
    {
        TQuistralenObject action = newGame
            ? control->GetGame()->CreateObject(eTableActions, Game(), kFieldGameNewGameAction)
            : control->GetGame()->CreateObject(eTableActions, Hall(), kFieldSceneActions);
        action.SetName(name);
        for (const TPart& spec : parts) {
            TQuistralenObject part = control->GetGame()->CreateObject(eTableActionParts, action, kFieldActionParts);
            part.SetInt(kFieldActionPartCode, spec.code, eChangeAndNotify);
            part.SetInt(kFieldActionPartValue1, spec.value1, eChangeAndNotify);
            part.SetInt(kFieldActionPartValue2, spec.value2, eChangeAndNotify);
            if (spec.target.IsValid())
                part.SetLink(kFieldActionPartTarget, spec.target, false);
        }
        return action;
    }
    static TPart Set(const TQuistralenObject& value, int to) { return {eActionPartSetValue, 0, to, value}; }
    static TPart Pause(int milliseconds) { return {eActionPartPause, milliseconds, 0, {}}; }
    static int ValueOf(const TQuistralenObject& value) { return value.GetInt(kFieldValueValue); }
    int ActiveActionCount() const
    {
        TQuistralenObjectList actives;
        control->GetGame()->GetObjects(eTableActiveActions, actives, false);
        return int(actives.size());
    }
    void Frames(int count, int milliseconds)
    {
        for (int i = 0; i < count; ++i) {
            clock.Advance(milliseconds);
            control->Update();
        }
    }

    TManualClock clock;
    TScopedClock clockScope {clock};
    std::unique_ptr<TTextGameControl> control;
};

TEST_F(GameActionsTest, TheQuitPartEndsTheMainLoopThroughTheMasterControl)
{
    Load(files.projectFile);
    AddAction("Leave", {Pause(40), {eActionPartQuit}}, true);
    control->RunStartAction();
    // The pause holds the quit back until the main loop's frames have taken 40 ms.
    EXPECT_FALSE(control->IsQuitRequested());
    TIdleEvents events(clock);
    TInputSettings settings;
    TMainLoop loop(*control, events, settings);
    loop.Run();
    EXPECT_TRUE(control->IsQuitRequested());
    EXPECT_GT(events.sleeps, 1);
    EXPECT_LT(events.sleeps, events.limit);
}

TEST_F(GameActionsTest, AnActionTheStartActionStartsRunsInTheUpdateAndLeavesWhenDone)
{
    Load(files.projectFile);
    TQuistralenObject worked = AddValue("Worked");
    TQuistralenObject worker = AddAction("Worker", {Pause(100), Set(worked, 7)});
    AddAction("Start", {{eActionPartStartOrStopAction, 0, 0, worker}}, true);
    control->RunStartAction();
    // The start action ran once and is done; the worker waits in its pause.
    ASSERT_EQ(GetRunningActionCount(), 2u);
    EXPECT_TRUE(GetRunningAction(0)->IsFinished());
    EXPECT_EQ(GetRunningAction(1)->GetDataObject(), worker);
    Frames(1, 10);
    ASSERT_EQ(GetRunningActionCount(), 1u);
    EXPECT_EQ(ValueOf(worked), 0);

    // While a scene changes, finished actions stay until the change is over.
    parts.scene->changing = true;
    Frames(2, 60);
    EXPECT_EQ(ValueOf(worked), 7);
    EXPECT_EQ(GetRunningActionCount(), 1u);
    parts.scene->changing = false;
    Frames(1, 10);
    EXPECT_EQ(GetRunningActionCount(), 0u);
    EXPECT_EQ(ActiveActionCount(), 0);
}

TEST_F(GameActionsTest, ConditionsAskTheRunningGame)
{
    Load(files.projectFile);
    TQuistralenObject hero = Find(eTableCharacters, "Hero");
    TQuistralenObject cat = Find(eTableCharacters, "Cat");
    // Placed on the hall, as the characters place themselves when the game is built.
    hero.SetLink(kFieldCharacterScene, Hall(), false);
    TQuistralenObject answers = AddValue("Answers");
    auto add = [&](int bit) { return TPart {eActionPartSetValue, 1, bit, answers}; };
    parts.commandState->usedObject = Find(eTableObjects, "Door");
    StartAction(AddAction("Ask", {
        {eActionPartIfCurrentCharacter, 0, 0, hero}, add(1), {eActionPartEndIf},
        {eActionPartIfCurrentCharacter, 0, 0, cat}, add(2), {eActionPartEndIf},
        {eActionPartIfCharacterOnScene, 0, 0, hero}, add(4), {eActionPartEndIf},
        {eActionPartIfCharacterOnScene, 0, 0, cat}, add(8), {eActionPartEndIf},
        {eActionPartIfCurrentObject, 2}, add(16), {eActionPartEndIf},
        {eActionPartIfCurrentObject, 4}, add(32), {eActionPartEndIf},
        {eActionPartIfSavegameExists, 3, 0}, add(64), {eActionPartEndIf},
    }));
    Frames(1, 10);
    // Hero is the current character and stands in the shown hall; the door is under
    // the cursor; no savegame exists.
    EXPECT_EQ(ValueOf(answers), 1 + 4 + 16);
}

TEST_F(GameActionsTest, SkippingACutsceneResetsTheGameThroughItsControl)
{
    Load(files.projectFile);
    TQuistralenObject after = AddValue("After");
    StartAction(AddAction("Cutscene", {{eActionPartCutscene, 0}, Pause(60000), {eActionPartCutscene, 1},
                                          Set(after, 1)}));
    Frames(1, 10);
    ASSERT_EQ(Game().GetLink(kFieldGameCutsceneAction), *GetRunningAction(0));
    Game().SetBool(kFieldGameScrolling, true, eChangeQuietlyIfDifferent);
    Game().SetLink(kFieldGameRememberedObject, after, false);
    log.clear();

    SkipCutscene();
    // The remembered object is looked up again from the emptied field, so no pointer to
    // it outlives the reset.
    for (const char* line : {"finish walk Hero", "finish walk Cat", "clear object under cursor", "reset command",
             "restore object", "reset item cursor", "return scroll -1,-1"})
        EXPECT_TRUE(Has(log, line)) << line;
    EXPECT_TRUE(Game().GetLink(kFieldGameRememberedObject).IsInvalid());
    EXPECT_FALSE(Game().GetBool(kFieldGameScrolling));
    EXPECT_TRUE(Game().GetLink(kFieldGameCutsceneAction).IsInvalid());
    // The rest of the action runs in the next frame.
    Frames(1, 10);
    EXPECT_EQ(ValueOf(after), 1);
    EXPECT_EQ(GetRunningActionCount(), 0u);
}

TEST_F(GameActionsTest, StoppingATextEndsTheCharacterTextAndTheActiveTextShowingIt)
{
    Load(files.projectFile);
    // Any two data objects stand for the texts.
    TQuistralenObject greeting = Find(eTableScenes, "Hall");
    TQuistralenObject other = Find(eTableScenes, "Options");
    auto text = [&](const std::string& name, const TQuistralenObject& shown) {
        auto made = std::make_unique<TFakeText>(log, name, true);
        made->textObject = shown;
        return made;
    };
    control->CharacterTexts().push_back(text("other", other));
    control->CharacterTexts().push_back(text("greeting", greeting));
    control->CharacterTexts().push_back(text("greeting again", greeting));
    control->ActiveText() = text("spoken greeting", greeting);
    Game().SetLink(kFieldGameActiveText, Hall(), false);
    log.clear();

    control->StopText(greeting);
    EXPECT_EQ(log, (TLog {"end text greeting", "delete text greeting", "delete text spoken greeting"}));
    EXPECT_EQ(control->CharacterTexts().size(), 2u);
    EXPECT_EQ(control->ActiveText(), nullptr);
    EXPECT_TRUE(Game().GetLink(kFieldGameActiveText).IsInvalid());
}

TEST_F(GameActionsTest, TheGameControlIsTheHostWhileItExistsAndTakesTheActionsDown)
{
    Load(files.projectFile);
    EXPECT_EQ(GetActionHost().GetGameObject(), Game());
    EXPECT_EQ(GetActionHost().GetCurrentScene(), Hall());
    EXPECT_EQ(GetActionHost().GetCurrentCharacter().GetName(), "Hero");
    StartAction(AddAction("Long", {Pause(60000)}));
    Frames(1, 10);
    ASSERT_EQ(GetRunningActionCount(), 1u);
    ASSERT_EQ(ActiveActionCount(), 1);

    DeleteControl(control);
    EXPECT_EQ(GetRunningActionCount(), 0u);
    // The stand-in answers again: no game.
    EXPECT_TRUE(GetActionHost().GetGameObject().IsInvalid());
    EXPECT_NE(dynamic_cast<TBasicActionHost*>(&GetActionHost()), nullptr);
}

// The demo game as the player runs it: its start action sets the tide, tests it,
// waits and raises it; its pictures are found beside the project file.
TEST_F(GameActionsTest, TheDemoRunsItsStartActionToTheEnd)
{
    TLogCapture capture;
    Load(std::string(QZ_BINARY_DIR) + "/games/demo/demo.qmd");
    TQuistralenObject tide = Find(eTableValues, "Tide");
    ASSERT_TRUE(tide.IsValid());
    EXPECT_EQ(ValueOf(tide), 0);

    control->EnterCurrentScene();
    control->RunStartAction();
    EXPECT_EQ(ValueOf(tide), 3);
    Frames(10, 20);
    EXPECT_EQ(ValueOf(tide), 3);
    ASSERT_EQ(GetRunningActionCount(), 1u);
    Frames(10, 20);
    EXPECT_EQ(ValueOf(tide), 4);
    EXPECT_EQ(GetRunningActionCount(), 0u);
    EXPECT_GT(GetExecutedActionPartCount(), 0u);
    EXPECT_EQ(capture.Count(eLogError), 0);
    EXPECT_EQ(capture.Count(eLogWarning), 0);

    // The font's picture is named "pics/font.png"; the working folder does not hold it.
    TQuistralenObject font = Find(eTableFonts, "Default");
    TFileName picture = font.GetSprite(kFieldFontPicture).GetPath();
    ASSERT_FALSE(picture.IsAbsolute());
    TFile file;
    EXPECT_TRUE(TComposedFileManager::Open(file, picture)) << picture.GetFullPath();
}

} // namespace
