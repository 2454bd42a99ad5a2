/*
 * Checks the life of the texts a game shows: one active text, background texts of characters or of
 * nobody, and one text per object. The tests show texts through the control, advance a manual
 * clock, and look at the control's lists, the game's link to the active text and the records of
 * shown texts, which must agree. Ending is split: CheckTextEnds removes finished active and object
 * texts, PaintTexts the background ones. Script handlers can be hooked in to change the texts in
 * the middle of these walks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
#include "runtime/SceneHost.h"

namespace {

class TTextsControl : public THGameControl {
public:
    using THGameControl::THGameControl;
    using THGameControl::ActiveText;
    using THGameControl::CharacterTexts;
    using THGameControl::CheckTextEnds;
    using THGameControl::ObjectTexts;
};

// Script handlers that may act on the texts while they are called.
class THandlerScripts : public TFakeScriptHost {
public:
    using TFakeScriptHost::TFakeScriptHost;
    void CallEventHandler(const std::string& name, const TQuistralenObject* object) override
    {
        TFakeScriptHost::CallEventHandler(name, object);
        // An empty std::function throws when called, and the tests that need no reaction leave it
        // empty.
        if (onCall)
            onCall(name);
    }
    bool CallHook(const std::string& name, const TQuistralenObject* object) override
    {
        Add("hook " + name);
        if (onCall)
            onCall(name);
        return false;
    }
    std::function<void(const std::string&)> onCall;
};

class GameTextsTest : public ::testing::Test, protected TGameTestBed {
protected:
    void SetUp() override
    {
        control = std::make_unique<TTextsControl>(parts);
        LoadGame(*control, files.projectFile);
        // Only now, after loading, does this host replace the plain fake one that the test bed
        // installed.
        SetScriptHost(&handlers);
        hero = control->FindCharacter(FindObject(*control->GetGame(), eTableCharacters, "Hero"));
        cat = control->FindCharacter(FindObject(*control->GetGame(), eTableCharacters, "Cat"));
        ASSERT_TRUE(hero && cat);
    }
    // The order matters: onCall may hold references to locals of a finished test, so it and the
    // handler names go before the control is deleted. The test bed's host goes back in last,
    // because handlers is destroyed before the test bed.
    void TearDown() override
    {
        SetTextStartedHandler("");
        SetTextStoppedHandler("");
        SetTextPositionHook("");
        handlers.onCall = nullptr;
        DeleteControl(control);
        SetScriptHost(&scripts);
    }

    TQuistralenObject Game() const { return control->GetGame()->GetGameObject(); }
    // A text of the game in every language.
    TQuistralenObject Text(const std::string& words) { return MakeText(*control->GetGame(), words); }
    TQuistralenObject Door() const { return FindObject(*control->GetGame(), eTableObjects, "Door"); }
    // Shown texts are backed by objects in this table, so the count reveals a record left behind
    // by a deleted text.
    size_t RecordCount() const
    {
        TQuistralenObjectList records;
        control->GetGame()->GetObjects(eTableActiveTexts, records, false);
        return records.size();
    }
    void ShowActive(const TQuistralenObject& text, TGCharacter* character)
    {
        control->ShowActiveText(text, character, 0, TQuistralenObject(), TPoint());
    }
    void ShowBackground(const TQuistralenObject& text, TGCharacter* character)
    {
        control->ShowBackgroundText(text, character, 0, TQuistralenObject(), TPoint());
    }
    void ShowAtObject(const TQuistralenObject& text, const TQuistralenObject& object)
    {
        control->ShowObjectText(text, object, 0, TQuistralenObject(), TPoint(10, 20));
    }

    TManualClock clock;
    TScopedClock clockScope {clock};
    THandlerScripts handlers {log};
    std::unique_ptr<TTextsControl> control;
    TGCharacter* hero = nullptr;
    TGCharacter* cat = nullptr;
};

} // namespace

// An active text clears the background text of its own speaker only. Showing Hello for the hero
// removes Hm and keeps Purr; showing Again for the cat then removes both Hello and Purr.
TEST_F(GameTextsTest, ASecondActiveTextReplacesTheFirstAndTheSpeakersBackgroundText)
{
    TQuistralenObject hello = Text("Hello"), again = Text("Again"), remark = Text("Hm"), purr = Text("Purr");
    ShowBackground(remark, hero);
    ShowBackground(purr, cat);
    ShowActive(hello, hero);
    ASSERT_NE(control->ActiveText(), nullptr);
    EXPECT_TRUE(control->IsActiveText(hello));
    EXPECT_EQ(Game().GetLink(kFieldGameActiveText), *control->ActiveText());
    // The hero's remark went; the cat's stays.
    ASSERT_EQ(control->CharacterTexts().size(), 1u);
    EXPECT_EQ(control->CharacterTexts()[0]->GetTextObject(), purr);
    ShowActive(again, cat);
    EXPECT_FALSE(control->IsActiveText(hello));
    EXPECT_TRUE(control->IsActiveText(again));
    EXPECT_TRUE(control->CharacterTexts().empty());
    // Each shown text has its record, and a deleted text takes its record along.
    EXPECT_EQ(RecordCount(), 1u);
    EXPECT_TRUE(control->IsCharacterSpeaking(cat->GetDataObject()));
    EXPECT_FALSE(control->IsCharacterSpeaking(hero->GetDataObject()));
    EXPECT_FALSE(control->IsTextAndDialogFree());
    control->RemoveActiveText();
    EXPECT_TRUE(control->IsTextAndDialogFree());
    EXPECT_TRUE(Game().GetLink(kFieldGameActiveText).IsInvalid());
    EXPECT_EQ(RecordCount(), 0u);
}

TEST_F(GameTextsTest, AnEmptyTextIsNoActiveText)
{
    ShowActive(Text(""), hero);
    EXPECT_EQ(control->ActiveText(), nullptr);
    EXPECT_TRUE(Game().GetLink(kFieldGameActiveText).IsInvalid());
    EXPECT_EQ(RecordCount(), 0u);
}

// A background text never displaces what the character is already saying: with Hm showing, Well is
// dropped. While Hello is the active text the list stays empty, because the active text is not
// kept among the background texts.
TEST_F(GameTextsTest, ABackgroundTextIsIgnoredWhileTheCharacterSpeaks)
{
    struct TCase {
        const char* label;
        bool active, background;
        size_t backgroundTexts; // after a second remark of the hero
    };
    const TCase cases[] = {
        {"silent", false, false, 1},
        {"saying the active text", true, false, 0},
        {"saying a remark", false, true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        control->DeleteAllTexts();
        if (c.active)
            ShowActive(Text("Hello"), hero);
        if (c.background)
            ShowBackground(Text("Hm"), hero);
        ShowBackground(Text("Well"), hero);
        EXPECT_EQ(control->CharacterTexts().size(), c.backgroundTexts);
        EXPECT_EQ(control->CharacterTexts().empty() ? "" : control->CharacterTexts()[0]->GetTextObject().GetName(),
            c.backgroundTexts ? (c.background ? "Hm" : "Well") : "");
    }
    // Free remarks without a character are always shown.
    control->DeleteAllTexts();
    ShowBackground(Text("Wind"), nullptr);
    ShowBackground(Text("Rain"), nullptr);
    EXPECT_EQ(control->CharacterTexts().size(), 2u);
}

// For an object the later text wins, unlike a character's background text: Bang replaces Creak.
TEST_F(GameTextsTest, AnObjectShowsOneTextWhichItsObjectDraws)
{
    TQuistralenObject door = Door();
    ShowAtObject(Text("Creak"), door);
    ShowAtObject(Text("Bang"), door);
    ASSERT_EQ(control->ObjectTexts().size(), 1u);
    // Points into the control's list and must not be used once StopObjectText has removed the
    // text.
    TGText* text = control->ObjectTexts()[0].get();
    EXPECT_EQ(text->GetTextObject().GetName(), "Bang");
    EXPECT_EQ(text->GetLink(kFieldActiveTextOwner), door);
    EXPECT_EQ(text->GetPoint(kFieldActiveTextPosition), TPoint(10, 20));
    control->StopObjectText(door);
    EXPECT_TRUE(control->ObjectTexts().empty());
    EXPECT_EQ(RecordCount(), 0u);
}

TEST_F(GameTextsTest, SkippingIsRefusedOnlyWhileInputIsBlockedWithoutTextSkipping)
{
    struct TCase {
        bool blocked, skipWhileBlocked;
        const char* shown; // after the skip
    };
    const TCase cases[] = {
        {false, false, "World"},
        {false, true, "World"},
        {true, false, "Hello"},
        {true, true, "World"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "blocked " << c.blocked << " skip while blocked " << c.skipWhileBlocked);
        Game().SetBool(kFieldGameCutscene, c.blocked, eChangeQuietlyIfDifferent);
        Game().SetBool(kFieldGameSkipTextsWhileBlocked, c.skipWhileBlocked, eChangeQuietlyIfDifferent);
        // The text has two segments and showing it again starts at Hello, so the segment after the
        // skip tells whether the skip was accepted.
        ShowActive(Text("Hello<p>World"), hero);
        control->SkipText();
        ASSERT_NE(control->ActiveText(), nullptr);
        EXPECT_EQ(control->ActiveText()->GetString(kFieldActiveTextSegment), c.shown);
    }
    Game().SetBool(kFieldGameCutscene, false, eChangeQuietlyIfDifferent);
    // World is the last segment, so this skip ends the text instead of moving on.
    control->SkipText();
    EXPECT_EQ(control->ActiveText(), nullptr);
    EXPECT_TRUE(Game().GetLink(kFieldGameActiveText).IsInvalid());
}

// The durations work out at 130 ms a character: 2 x 130 = 260 for Hm and 11 x 130 = 1430 for Long
// remark. After 300 ms Hm and Hi are over, while Long remark still runs.
TEST_F(GameTextsTest, FinishedTextsGoInTheUpdateAndThePaint)
{
    ShowBackground(Text("Hm"), hero);         // 260 ms
    ShowBackground(Text("Long remark"), cat); // 1430 ms
    ShowAtObject(Text("Creak"), Door());      // ends when stopped
    ShowActive(Text("Hi"), nullptr);
    clock.Advance(300);
    control->CheckTextEnds();
    EXPECT_EQ(control->ActiveText(), nullptr);
    // The hero's remark has ended (it goes at the next paint): he no longer speaks.
    EXPECT_FALSE(control->IsCharacterSpeaking(hero->GetDataObject()));
    EXPECT_TRUE(control->IsCharacterSpeaking(cat->GetDataObject()));
    control->ObjectTexts()[0]->Stop();
    control->CheckTextEnds();
    EXPECT_TRUE(control->ObjectTexts().empty());
    ASSERT_EQ(control->CharacterTexts().size(), 2u);
    control->PaintTexts();
    ASSERT_EQ(control->CharacterTexts().size(), 1u);
    EXPECT_EQ(control->CharacterTexts()[0]->GetTextObject().GetName(), "Long remark");
}

TEST_F(GameTextsTest, HandlersThatStopOtherTextsWhileTheListsAreWalkedAreSafe)
{
    // Every text that ends stops every other text it can name, and starts a new one
    // once; run under AddressSanitizer this shows no use of a deleted text.
    std::vector<TQuistralenObject> texts;
    for (const char* words : {"One", "Two", "Three", "Four"})
        texts.push_back(Text(words));
    bool started = false;
    bool placing = false;
    SetTextStoppedHandler("textStopped");
    handlers.onCall = [&](const std::string& name) {
        if (name != "textStopped" && !(name == "placeText" && placing))
            return;
        // One of these can be the text that is just ending, so the control is asked to stop a text
        // it is already stopping, and further calls of this handler can arrive inside this one.
        for (const TQuistralenObject& text : texts)
            control->StopText(text);
        control->StopObjectText(Door());
        if (!started) {
            // Set before the text is shown, so that a nested call does not start another.
            started = true;
            ShowBackground(Text("Late"), nullptr);
        }
    };
    // The first text is shown twice, as a background text of nobody and as the hero's active text,
    // so stopping it by its text object concerns both places at once.
    auto showAll = [&] {
        for (const TQuistralenObject& text : texts)
            ShowBackground(text, nullptr);
        ShowAtObject(Text("Creak"), Door());
        ShowActive(texts[0], hero);
    };
    showAll();
    // Longer than any of the four words lasts: Three needs 5 x 130 = 650 ms.
    clock.Advance(2000);
    control->CheckTextEnds();
    control->PaintTexts();
    EXPECT_EQ(control->ActiveText(), nullptr);
    showAll();
    control->SkipText();
    control->DeleteAllTexts();
    // The position hook stops every text while they are painted.
    SetTextPositionHook("placeText");
    placing = true;
    showAll();
    control->PaintTexts();
    EXPECT_TRUE(control->CharacterTexts().empty());
    SetTextPositionHook("");
    showAll();
    // The stop handler is still installed, so it can change the lists while they are being
    // emptied.
    control->DeleteAllTexts();
    EXPECT_TRUE(control->CharacterTexts().empty());
    EXPECT_TRUE(control->ObjectTexts().empty());
    EXPECT_EQ(control->ActiveText(), nullptr);
    // This list is global: a text deleted without being taken off it would show up here.
    EXPECT_TRUE(GetDisplayedTexts().empty());
}

TEST_F(GameTextsTest, EveryObjectTextIsHandedBackToItsObject)
{
    TQuistralenObject door = Door();
    TQuistralenObject other = control->GetGame()->CreateObject(eTableObjects, door.GetParent(), kFieldSceneObjects);
    other.SetName("Window");
    TManagedObject doorShown(door);
    TManagedObject windowShown(other);
    ShowAtObject(Text("Creak"), door);
    ShowAtObject(Text("Rattle"), other);
    // The scene's objects stand in for those the new scene shows.
    parts.scene->shownObjects = {&doorShown, &windowShown};
    // Each text is matched to its object by owner: Creak to the door, Rattle to the window. With a
    // single object a mix-up would go unnoticed.
    control->ReattachObjectTexts();
    ASSERT_NE(doorShown.GetCurrentText(), nullptr);
    ASSERT_NE(windowShown.GetCurrentText(), nullptr);
    EXPECT_EQ(doorShown.GetCurrentText()->GetTextObject().GetName(), "Creak");
    EXPECT_EQ(windowShown.GetCurrentText()->GetTextObject().GetName(), "Rattle");
    // The shown object refers to the text as well, so stopping must clear that reference too.
    control->StopObjectText(door);
    EXPECT_EQ(doorShown.GetCurrentText(), nullptr);
    // The scene holds pointers to two locals that end with this test, while parts lives on in the
    // fixture.
    parts.scene->shownObjects.clear();
}

// Speech is requested through the host and looked up in the control, which shows that the two are
// connected; the answers about who is speaking come back through the host again.
TEST_F(GameTextsTest, ACharactersCommentIsShownAndHeardAsHisSpeech)
{
    // What the characters ask of the installed scene host reaches the texts.
    TSceneHost& host = GetSceneHost();
    EXPECT_FALSE(host.IsCharacterSpeaking(hero->GetDataObject()));
    host.ShowActiveText(hero->GetDataObject(), Text("Nothing to see"), 1);
    ASSERT_NE(control->ActiveText(), nullptr);
    EXPECT_EQ(control->ActiveText()->GetAlignment(), 1);
    EXPECT_EQ(control->ActiveText()->GetSpeakingCharacter(), hero);
    EXPECT_TRUE(host.IsCharacterSpeaking(hero->GetDataObject()));
    EXPECT_FALSE(host.IsCharacterSpeaking(cat->GetDataObject()));
    EXPECT_FALSE(host.IsTextAndDialogFree());
}
