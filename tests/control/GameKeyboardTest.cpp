/*
 * Presses keys on a loaded test game and compares the names of the key actions that are then
 * running. SetUp loads the game, adds its actions and only then builds the key bindings that
 * OnKeyDown searches. Each case sets the blocking flags, the dialog, the console and the texts,
 * presses one key and reads the result through Started. Running actions are kept outside the
 * control, so they are deleted between cases and before the control goes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameTestBed.h"
#include "control/GameControl.h"
#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "platform/Clock.h"
#include "runtime/RunningActions.h"

namespace {

// An action with a part of this code counts as a text skipper, which changes when its key works; a
// part with code 0 leaves the action plain.
constexpr int kSkipTextPart = 107;
constexpr int kEscape = 27;

// Opens the texts and the game object to the test.
class TKeyboardControl : public THGameControl {
public:
    using THGameControl::THGameControl;
    using TGameControl::ActiveText;
    using TGameControl::CharacterTexts;
    using TMasterControl::GetGameObject;
};

// The test game with three key actions: "Plain" on a, "Skipper" on b (it skips texts,
// so it works while input is blocked) and "Released" on the release of a.
class GameKeyboardTest : public ::testing::Test, protected TGameTestBed {
protected:
    void SetUp() override
    {
        control = std::make_unique<TKeyboardControl>(parts);
        LoadGame(*control, files.projectFile);
        game = control->GetGameObject();
        AddKeyAction("Plain", 'a', false);
        AddKeyAction("Skipper", 'b', true);
        // A release arrives as the key's code plus 10000, so this action answers 10097 and stays
        // silent when 'a', 97, is pressed.
        AddKeyAction("Released", 10000 + 'a', false);
        // The bindings are made from the actions present at this moment. Without this call the
        // three actions added after the load would have no binding.
        control->BuildKeyBindings();
    }
    void TearDown() override
    {
        DeleteAllActions();
        DeleteControl(control);
    }

    void AddKeyAction(const std::string& name, int code, bool skipsTexts)
    {
        TQuistralenObject action = control->GetGame()->CreateObject(eTableActions, game, kFieldGameKeyActions);
        action.SetName(name);
        action.SetInt(kFieldActionExecutionType, code, eChangeAndNotify);
        TQuistralenObject part = control->GetGame()->CreateObject(eTableActionParts, action, kFieldActionParts);
        part.SetInt(kFieldActionPartCode, skipsTexts ? kSkipTextPart : 0, eChangeAndNotify);
    }

    // The key actions the press started, by name.
    std::string Started()
    {
        std::string names;
        for (const char* name : {"Plain", "Skipper", "Released", "Cutscene"}) {
            // The names are tested in a fixed order, so the result does not depend on which action
            // started first. With none running it is an empty string.
            if (FindRunningActionByName(name).IsValid())
                names += std::string(names.empty() ? "" : " ") + name;
        }
        return names;
    }

    TManualClock clock;
    // Declared after the clock it refers to, so it is destroyed before it.
    TScopedClock clockScope {clock};
    std::unique_ptr<TKeyboardControl> control;
    TQuistralenObject game;
};

TEST_F(GameKeyboardTest, KeysStartTheirActionsAsTheGameStateAllows)
{
    struct Case {
        const char* name;
        int unicode, symbol;
        bool blockedByField; // game flag 480
        bool skipWhileBlocked; // game flag 565
        bool dialog, actionsInDialog, text, consoleTakes;
        const char* started;
        bool backgroundText = false; // a character's remark, which blocks nothing
    };
    const Case cases[] = {
        {"a plain key", 'a', 'a', false, false, false, false, false, false, "Plain"},
        {"a key without an action", 'z', 'z', false, false, false, false, false, false, ""},
        {"the character wins over the symbol", 'a', 'b', false, false, false, false, false, false, "Plain"},
        {"no character: the symbol", 0, 'b', false, false, false, false, false, false, "Skipper"},
        {"a release", 10000 + 'a', 10000 + 'a', false, false, false, false, false, false, "Released"},
        {"the console takes the key", 'a', 'a', false, false, false, false, false, true, ""},
        {"a dialog holds plain keys back", 'a', 'a', false, false, true, false, false, false, ""},
        {"unless the game lets them through", 'a', 'a', false, false, true, true, false, false, "Plain"},
        {"a running text holds plain keys back", 'a', 'a', false, false, false, false, true, false, ""},
        {"text skippers work during dialogs and texts", 'b', 'b', false, false, true, false, true, false, "Skipper"},
        {"blocked input stops keys", 'b', 'b', true, false, false, false, true, false, ""},
        {"blocked: skippers work over a running text", 'b', 'b', true, true, false, false, true, false, "Skipper"},
        {"blocked: not without a running text", 'b', 'b', true, true, false, false, false, false, ""},
        {"blocked: never plain keys", 'a', 'a', true, true, false, false, true, false, ""},
        {"a background text holds nothing back", 'a', 'a', false, false, false, false, false, false, "Plain", true},
        {"blocked: a background text is no text to skip", 'b', 'b', true, true, false, false, false, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One control serves all cases, so each case writes every flag, false ones included;
        // otherwise a blocked case would leak into the next.
        game.SetBool(kFieldGameCutscene, c.blockedByField, eChangeQuietlyIfDifferent);
        game.SetBool(kFieldGameSkipTextsWhileBlocked, c.skipWhileBlocked, eChangeQuietlyIfDifferent);
        game.SetBool(kFieldGameActionsDuringDialog, c.actionsInDialog, eChangeQuietlyIfDifferent);
        parts.dialog->running = c.dialog;
        parts.console->takesKeys = c.consoleTakes;
        // Both kinds of text go first. Only the active text counts as running; one among the
        // character texts neither holds keys back nor gives a skipper something to skip.
        control->ActiveText().reset();
        control->CharacterTexts().clear();
        if (c.text)
            control->ActiveText() = std::make_unique<TFakeText>(log, "speech", true);
        if (c.backgroundText)
            control->CharacterTexts().push_back(std::make_unique<TFakeText>(log, "remark", true));
        // The character decides when there is one: 'a' with symbol 'b' starts Plain, while 0 with
        // symbol 'b' falls back to the symbol and starts Skipper.
        control->OnKeyDown(c.unicode, c.symbol, 0);
        EXPECT_EQ(Started(), c.started);
        DeleteAllActions();
    }
    // The last case leaves a remark behind, so both places are emptied before TearDown deletes the
    // control.
    control->ActiveText().reset();
    control->CharacterTexts().clear();
}

TEST_F(GameKeyboardTest, EscapeSkipsARunningCutsceneAndOtherKeysCountAsBlocked)
{
    TQuistralenObject cutscene = control->GetGame()->CreateObject(eTableActions, game, kFieldGameKeyActions);
    cutscene.SetName("Cutscene");
    // The link alone makes the game count as being in a cutscene; the action itself is never
    // started. Plain has a binding on 'a' and would start without it.
    game.SetLink(kFieldGameCutsceneAction, cutscene, false);
    control->OnKeyDown('a', 'a', 0);
    EXPECT_EQ(Started(), "");
    EXPECT_TRUE(game.GetLink(kFieldGameCutsceneAction).IsValid());
    control->OnKeyDown(kEscape, kEscape, 0);
    EXPECT_FALSE(game.GetLink(kFieldGameCutsceneAction).IsValid()) << "the cutscene was skipped";
    // Escape is used up by the skip: the link is cleared and no key action starts.
    EXPECT_EQ(Started(), "");
}

} // namespace
