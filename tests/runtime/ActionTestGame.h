/*
 * Gives tests a game built in memory and a host that turns requests into strings that are easy to
 * compare. A test adds data through the Add helpers, writes parts with the short TPartSpec
 * builders, and can let Frame run the started actions. The outcome is read from the host's calls
 * and from the data objects themselves. The host and the running actions are global state, so the
 * fixture installs the host before it builds the scene and clears both before its own members go.
 */
#pragma once
// A small generated game for the running-action tests: one scene holding actions,
// values and conditions, a recording action host, a manual clock, and the running
// actions emptied after each test.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "mmedialib/RecordingSound.h"
#include "mmedialib/SoundInterface.h"
#include "platform/Clock.h"
#include "runtime/ActionHost.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/RunningActions.h"

// One line for a text the parts show.
inline std::string DescribeText(const std::string& call, const TQuistralenObject& text, const TQuistralenObject& at,
    int alignment, const TQuistralenObject& font, const TPoint& position)
{
    // A dash stands for an object that is not valid, which keeps the number of columns fixed: an
    // active text at the origin with no font reads "ShowActiveText Ahoy Hero 5 - 0,0".
    return call + " " + text.GetName() + " " + (at.IsValid() ? at.GetName() : "-") + " " +
        std::to_string(alignment) + " " + (font.IsValid() ? font.GetName() : "-") + " " +
        std::to_string(position.x) + "," + std::to_string(position.y);
}

// Answers from fields the test sets and records every request as a line.
class TRecordingActionHost : public TActionHost {
public:
    TQuistralenObject game;
    TQuistralenObject currentCharacter;
    TQuistralenObject currentScene;
    TQuistralenObject objectUnderCursor;
    std::vector<int> existingSlots;
    std::vector<std::string> calls;
    bool quitRequested = false;
    // The sound object the parts see; none unless the test gives one.
    TSoundInterface* sound = nullptr;

    TQuistralenObject GetGameObject() const override { return game; }
    void RequestQuit() override
    {
        quitRequested = true;
        calls.push_back("RequestQuit");
    }
    TQuistralenObject GetCurrentCharacter() const override { return currentCharacter; }
    // Only a valid object from the character table stands for itself; anything else falls back to
    // the current character.
    TQuistralenObject GetCharacter(const TQuistralenObject& object) const override
    {
        if (object.IsValid() && object.GetKey().tableId == eTableCharacters)
            return object;
        return currentCharacter;
    }
    TQuistralenObject GetCurrentScene() const override { return currentScene; }
    TQuistralenObject GetObjectUnderCursor() const override { return objectUnderCursor; }
    bool SavegameExists(int slot) override
    {
        for (int existing : existingSlots) {
            if (existing == slot)
                return true;
        }
        return false;
    }
    void FinishAllWalks() override { calls.push_back("FinishAllWalks"); }
    void ResetScroll() override { calls.push_back("ResetScroll"); }
    void ResetCommand() override { calls.push_back("ResetCommand"); }
    // The switch is recorded but not carried out: currentCharacter and currentScene keep their
    // values, so a test that needs the change must set the fields itself.
    void SetCurrentCharacter(const TQuistralenObject& character, const TQuistralenObject& scene,
        bool transition) override
    {
        calls.push_back("SetCurrentCharacter " + character.GetName() + " " + scene.GetName() +
            (transition ? " transition" : ""));
    }
    void SetReturnScroll(int x, int y) override
    {
        calls.push_back("SetReturnScroll " + std::to_string(x) + " " + std::to_string(y));
    }
    void HideAnimation(const TQuistralenObject& animation) override
    {
        calls.push_back("HideAnimation " + animation.GetName());
    }
    void StopCharacterAnimation(const TQuistralenObject& character) override
    {
        calls.push_back("StopCharacterAnimation " + character.GetName());
    }
    void StopText(const TQuistralenObject& text) override { calls.push_back("StopText " + text.GetName()); }
    void StopPlayingSound(const TFileName& file) override { calls.push_back("StopPlayingSound " + file.GetFullPath()); }
    void ResumeAllSounds() override { calls.push_back("ResumeAllSounds"); }
    void PlaySound(const TFileName& file, int volume, int balance, bool loop, int kind, bool fade) override
    {
        calls.push_back("PlaySound " + file.GetFullPath() + " " + std::to_string(volume) + " " +
            std::to_string(balance) + " " + std::to_string(loop) + " " + std::to_string(kind) + " " +
            std::to_string(fade));
    }
    // The host does not own this object, so a test that sets it must keep it alive for as long as
    // actions may use it.
    TSoundInterface* GetSoundInterface() override { return sound; }
    // The texts: `activeText` is the text the game control says is running.
    void ShowActiveText(const TQuistralenObject& text, const TQuistralenObject& character, int alignment,
        const TQuistralenObject& font, const TPoint& position) override
    {
        calls.push_back(DescribeText("ShowActiveText", text, character, alignment, font, position));
    }
    void ShowBackgroundText(const TQuistralenObject& text, const TQuistralenObject& character, int alignment,
        const TQuistralenObject& font, const TPoint& position) override
    {
        calls.push_back(DescribeText("ShowBackgroundText", text, character, alignment, font, position));
    }
    void ShowObjectText(const TQuistralenObject& text, const TQuistralenObject& object, int alignment,
        const TQuistralenObject& font, const TPoint& position) override
    {
        calls.push_back(DescribeText("ShowObjectText", text, object, alignment, font, position));
    }
    void StopObjectText(const TQuistralenObject& object) override { calls.push_back("StopObjectText " + object.GetName()); }
    void SkipText() override { calls.push_back("SkipText"); }
    // The validity check keeps an invalid text from counting as running while activeText is still
    // unset. Showing or stopping a text leaves activeText alone; the test decides when a text runs
    // and when it has ended.
    bool IsActiveText(const TQuistralenObject& text) const override { return text.IsValid() && text == activeText; }
    TQuistralenObject activeText;
    bool PlayVideo(const TFileName& file, bool flag, int soundMode) override
    {
        calls.push_back("PlayVideo " + file.GetFullPath() + " " + std::to_string(flag) + " " +
            std::to_string(soundMode));
        return true;
    }
    void SaveGame(int slot) override
    {
        calls.push_back("SaveGame " + std::to_string(slot));
        // Calling an empty std::function throws, hence the check. The line is recorded before the
        // callback runs, so requests made inside the callback come after it in calls. Loading
        // works the same way.
        if (onSave)
            onSave();
    }
    void LoadGameSlot(int slot) override
    {
        calls.push_back("LoadGameSlot " + std::to_string(slot));
        if (onLoad)
            onLoad();
    }
    void DeleteSavegame(int slot) override { calls.push_back("DeleteSavegame " + std::to_string(slot)); }
    void ScrollSavegameSlots(bool back) override
    {
        calls.push_back(back ? "ScrollSavegameSlots back" : "ScrollSavegameSlots");
    }
    // Runs while a save is made: what the savegame would hold.
    std::function<void()> onSave;
    // Runs while a savegame is loaded: what the load replaces.
    std::function<void()> onLoad;
};

// An aggregate, so the field order is part of its use: {eActionPartPause, 3, 1} sets code, value1
// and value2 and leaves the rest at their defaults.
struct TPartSpec {
    int code = 0;
    int value1 = 0;
    int value2 = 0;
    int value3 = 0;
    TQuistralenObject target {};
    TQuistralenObject target2 {};
};

class ActionTest : public ::testing::Test {
protected:
    ActionTest()
    {
        SetActionHost(&host);
        host.game = game.GetGameObject();
        scene = game.CreateObject(eTableScenes, game.GetGameObject(), kFieldGameScenes);
        scene.SetName("Harbour");
        host.currentScene = scene;
        // The stopwatch is reached through a global function, so it is restarted here, with
        // scopedClock already in place, to keep an earlier test's reading out of this one.
        GetMenuStopwatch().Restart();
    }
    ~ActionTest() override
    {
        // Actions go first, while the game, the host and the clock still exist, since those
        // members are destroyed only after this body. Clearing the host next keeps the global
        // pointer from outliving it, and clearing the trace flags keeps one test's tracing out of
        // the next. Members of a derived fixture are already gone at this point.
        DeleteAllActions();
        SetActionHost(nullptr);
        SetTraceFlags(0);
    }

    TQuistralenObject AddAction(const std::string& name, const std::vector<TPartSpec>& parts = {})
    {
        // Only data is made here; nothing runs until a test passes the returned object to
        // StartAction.
        TQuistralenObject action = game.CreateObject(eTableActions, scene, kFieldSceneActions);
        action.SetName(name);
        for (const TPartSpec& spec : parts)
            AddPart(action, spec);
        return action;
    }

    TQuistralenObject AddPart(const TQuistralenObject& action, const TPartSpec& spec)
    {
        TQuistralenObject part = game.CreateObject(eTableActionParts, action, kFieldActionParts);
        part.SetInt(kFieldActionPartCode, spec.code, eChangeAndNotify);
        part.SetInt(kFieldActionPartValue1, spec.value1, eChangeAndNotify);
        part.SetInt(kFieldActionPartValue2, spec.value2, eChangeAndNotify);
        part.SetInt(kFieldActionPartValue3, spec.value3, eChangeAndNotify);
        // The numbers are written even when zero, but a link is set only for a valid target, so a
        // spec without targets leaves both links unset.
        if (spec.target.IsValid())
            part.SetLink(kFieldActionPartTarget, spec.target, false);
        if (spec.target2.IsValid())
            part.SetLink(kFieldActionPartTarget2, spec.target2, false);
        return part;
    }

    TQuistralenObject AddValue(const std::string& name, int value = 0)
    {
        TQuistralenObject object = game.CreateObject(eTableValues, scene, kFieldSceneValues);
        object.SetName(name);
        object.SetInt(kFieldValueValue, value, eChangeAndNotify);
        return object;
    }

    TQuistralenObject AddCondition(const std::string& name, bool value = false)
    {
        TQuistralenObject object = game.CreateObject(eTableConditions, scene, kFieldSceneConditions);
        object.SetName(name);
        object.SetBool(kFieldConditionValue, value, eChangeAndNotify);
        return object;
    }

    TQuistralenObject AddSceneObject(const std::string& name) { return AddNamed(eTableObjects, scene, kFieldSceneObjects, name); }

    TQuistralenObject AddNamed(int table, const TQuistralenObject& parent, int field, const std::string& name)
    {
        TQuistralenObject object = game.CreateObject(table, parent, field);
        object.SetName(name);
        return object;
    }

    // The text in the first language version.
    static void SetText(const TQuistralenObject& text, const std::string& value)
    {
        TQuistralenObjectList versions;
        text.GetLinks(kFieldTextLanguages, 0, versions);
        // The assertion guards versions[0] against an empty list. It returns from this helper
        // alone, so the calling test goes on after a failure, and it compiles only because the
        // helper returns void.
        ASSERT_FALSE(versions.empty());
        versions[0].SetString(kFieldTextLanguageText, value, eChangeAndNotify);
    }

    TQuistralenObject AddInterfaceButton(const TQuistralenObject& interface, const std::string& name, int type)
    {
        TQuistralenObject button = game.CreateObject(eTableButtons, interface, kFieldInterfaceButtons);
        button.SetName(name);
        button.SetInt(kFieldButtonType, type, eChangeAndNotify);
        return button;
    }

    // The part codes of the value codes, for short part lists.
    static TPartSpec Set(const TQuistralenObject& value, int operand, int op = 0)
    {
        // op goes into value1 and the operand into value2: Set(v, 5) writes 0 and 5, Add(v, 5)
        // writes 1 and 5. IfValue takes op before the operand, the other way round from Set, and
        // both are int, so a swap compiles without complaint.
        return {eActionPartSetValue, op, operand, 0, value, {}};
    }
    static TPartSpec Add(const TQuistralenObject& value, int operand) { return Set(value, operand, 1); }
    static TPartSpec IfValue(const TQuistralenObject& value, int op, int operand)
    {
        return {eActionPartIfValue, op, operand, 0, value, {}};
    }
    static TPartSpec Else() { return {eActionPartElse}; }
    static TPartSpec EndIf() { return {eActionPartEndIf}; }
    static TPartSpec Pause(int duration, int unit = 0) { return {eActionPartPause, duration, unit}; }
    // value1 tells the two jumps apart: JumpTo(3) writes 1 and 3 for part number 3, JumpBy(-2)
    // writes 0 and -2 for an offset.
    static TPartSpec JumpTo(int partNumber) { return {eActionPartJump, 1, partNumber}; }
    static TPartSpec JumpBy(int offset) { return {eActionPartJump, 0, offset}; }
    static TPartSpec Start(const TQuistralenObject& action) { return {eActionPartStartOrStopAction, 0, 0, 0, action}; }
    static TPartSpec Stop(const TQuistralenObject& action) { return {eActionPartStartOrStopAction, 1, 0, 0, action}; }
    static TPartSpec CutsceneBegin() { return {eActionPartCutscene, 0}; }
    static TPartSpec CutsceneEnd() { return {eActionPartCutscene, 1}; }

    // One frame of the game control: the actions run, then the finished ones leave.
    void Frame()
    {
        // Removal comes second, so an action that finishes in this frame has left the list when
        // Frame returns, and a TGAction pointer kept from before must not be relied on. Frame does
        // not move the manual clock itself; a test that needs time to pass has to advance it
        // between frames.
        ProcessActions();
        RemoveFinishedActions();
    }

    int ValueOf(const TQuistralenObject& value) const { return value.GetInt(kFieldValueValue); }
    static int PartIndex(const TGAction* action) { return action->GetInt(kFieldActiveActionPartIndex); }

    // The declaration order matters. scopedClock takes clock and must be built after it; host and
    // scene hold objects of game and, as members are destroyed in reverse, they go before it.
    TManualClock clock;
    TScopedClock scopedClock {clock};
    TQuistralenGame game;
    TRecordingActionHost host;
    TQuistralenObject scene;
};
