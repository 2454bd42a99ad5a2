/*
 * Runs a game control on fake parts and compares the lines they write into a shared log with the
 * expected ones, so that both the calls and their order are checked. The spy control overrides the
 * update's steps and a few virtual calls to add its own lines, and the fixture supplies a manual
 * clock, a load queue and a sprite cache. A test loads the game, usually clears the log, triggers
 * an update, a field change or the teardown, and then reads the log. The control has to be deleted
 * before the fixture's clock goes, which TearDown sees to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>

#include "GameTestBed.h"
#include "control/GameControl.h"
#include "control/InputTranslator.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "data/TextViews.h"
#include "data/XmlFileReader.h"
#include "graphics/RecordingGraphics.h"
#include "platform/Clock.h"
#include "support/TempFolder.h"

namespace {

// The game control with the steps of its update and its seams written into the log.
class TSpyGameControl : public THGameControl, public TLogged {
public:
    // The same log goes to the parts and to the spy, so their lines interleave in call order. With
    // spySteps false the step names stay out, and a test can compare the whole log with the parts'
    // lines alone.
    TSpyGameControl(TGameParts& parts, TLog& log, bool spySteps) : THGameControl(parts), TLogged(log), m_Spy(spySteps)
    {
    }

    // Replaces the base method without calling it: the reaction to the field is recorded, but the
    // switch of character itself is not carried out.
    void SetCurrentCharacter(const TQuistralenObject& character, bool sceneChange,
        const TQuistralenObject& scene) override
    {
        Add("set current character " + character.GetName());
    }
    void ScrollToFollowedCharacter(const TQuistralenObject& character) override
    {
        // An emptied link arrives here as an object without a name, which is why one reaction case
        // expects the line "scroll to followed " with nothing after the space.
        Add("scroll to followed " + character.GetName());
    }
    void ArrangeInterfaces(bool followMouse, TGInterface* interface) override { Add("arrange interfaces"); }

    using THGameControl::ActiveText;
    using THGameControl::CharacterTexts;
    using THGameControl::ObjectTexts;

protected:
    // Wraps one step of the update. The name is logged before the body runs, so a step's line
    // stands ahead of the lines its parts write, and the body runs whether or not the spy is on.
    template <typename TBody>
    auto Step(const std::string& name, TBody body)
    {
        if (m_Spy)
            Add(name);
        // The deduced return type lets the same wrapper serve the void steps and FollowScroll,
        // whose result must get back to the update.
        return body();
    }

    // Here and in the overrides below, the call inside the lambda must name THGameControl. An
    // unqualified call would be dispatched to this override again and recurse without end.
    bool FollowScroll() override { return Step("1 follow scroll", [&] { return THGameControl::FollowScroll(); }); }
    void UpdateWalkSounds() override { Step("2 walk sounds", [&] { THGameControl::UpdateWalkSounds(); }); }
    void UpdateIdleCharacters() override { Step("3 idle", [&] { THGameControl::UpdateIdleCharacters(); }); }
    void StepAnimations() override { Step("4 animations", [&] { THGameControl::StepAnimations(); }); }
    void StepCharacters() override { Step("5 characters", [&] { THGameControl::StepCharacters(); }); }
    void UpdateCursorState() override { Step("6 cursor", [&] { THGameControl::UpdateCursorState(); }); }
    void CheckTextEnds() override { Step("7 text ends", [&] { THGameControl::CheckTextEnds(); }); }
    void RunActions() override { Step("8 actions", [&] { THGameControl::RunActions(); }); }
    void RemoveFinished() override { Step("9 finished actions", [&] { THGameControl::RemoveFinished(); }); }
    void ScrollEdges() override { Step("10 edge scroll", [&] { THGameControl::ScrollEdges(); }); }
    void SortScene() override { Step("11 scene", [&] { THGameControl::SortScene(); }); }
    void TickSoundFade() override { Step("12 sound fade", [&] { THGameControl::TickSoundFade(); }); }
    void UploadFinishedPictures() override { Step("13 pictures", [&] { THGameControl::UploadFinishedPictures(); }); }
    void TrimTextureCache() override { Step("14 cache", [&] { THGameControl::TrimTextureCache(); }); }
    void CallMainLoopHandler() override { Step("15 main loop", [&] { THGameControl::CallMainLoopHandler(); }); }

private:
    bool m_Spy;
};

// A picture queue and a sprite cache that report what the update asks of them.
class TFakeLoadQueue : public TPictureLoadQueueBase, public TLogged {
public:
    using TLogged::TLogged;
    // Reports the call and claims that no picture was finished, so no texture is needed to see
    // that the update reached the queue.
    int UploadFinished() override
    {
        Add("upload pictures");
        return 0;
    }
};

// Holds no textures: lookups miss and additions are dropped. What matters to the tests is the
// total, which they set by hand, and the line that Trim writes.
class TFakeSpriteCache : public TSpriteCacheBase, public TLogged {
public:
    using TLogged::TLogged;
    TTextureSet* Find(const std::string&) override { return nullptr; }
    void Add(const std::string&, TTextureSet*) override {}
    bool Trim() override
    {
        // The qualifier is needed because the cache's own two-argument Add hides the logging one
        // inside this class.
        TLogged::Add("trim cache");
        return true;
    }
    bool Remove(const std::string&) override { return false; }
    void Dump(std::vector<std::string>&) override {}
    void SetSize(int) override {}
    void Clear() override {}
    int64_t GetTotal() const override { return total; }

    int64_t total = 0;
};

// Keeps the game control and the things it runs on for one test. Tests that need a game call
// LoadGame themselves, because some want the spy's step lines and one builds its control by hand.
class GameControlTest : public ::testing::Test, protected TGameTestBed {
protected:
    void SetUp() override
    {
        auto queue = std::make_unique<TFakeLoadQueue>(log);
        graphics.InstallLoadQueue(std::move(queue));
        auto cache = std::make_unique<TFakeSpriteCache>(log);
        // The raw pointer is taken before the move, since the graphics own the cache afterwards
        // and a test still has to change its total.
        spriteCache = cache.get();
        graphics.InstallSpriteCache(std::move(cache));
    }
    // Runs after tests that have already deleted their control as well, so the deletion has to
    // cope with an empty pointer.
    void TearDown() override { DeleteControl(); }
    // Hides the test bed's function of the same name, hence the qualifier; without it the call
    // would look for an overload in this class and fail to compile.
    void DeleteControl() { TGameTestBed::DeleteControl(control); }
    // A control with the test game loaded and the game object watched.
    void LoadGame(bool spySteps = false)
    {
        // The new control is constructed before the assignment drops an old one. A test that loads
        // more than once must therefore delete its control first, as the reaction loop does, or
        // two would exist for a moment.
        control = std::make_unique<TSpyGameControl>(parts, log, spySteps);
        TGameTestBed::LoadGame(*control, files.projectFile);
    }
    TQuistralenObject Game() const { return control->GetGame()->GetGameObject(); }
    TQuistralenObject Find(int table, const std::string& name) const
    {
        return FindObject(*control->GetGame(), table, name);
    }
    // The control's list owns the text. The returned pointer is valid only until the text is
    // removed by a paint, by the end of its display or by the teardown.
    TFakeText* AddCharacterText(const std::string& name, bool running)
    {
        auto text = std::make_unique<TFakeText>(log, name, running);
        TFakeText* raw = text.get();
        control->CharacterTexts().push_back(std::move(text));
        return raw;
    }

    TFakeSpriteCache* spriteCache = nullptr;
    TManualClock clock;
    // Must be declared after the clock it refers to. Members are destroyed in reverse order, so
    // the scope ends while its clock still exists.
    TScopedClock clockScope {clock};
    std::unique_ptr<TSpyGameControl> control;
};

// The spy's step lines (they start with the step's number).
TLog Steps(const TLog& log)
{
    // Only the spy's names begin with a digit; a part's line such as "walk Hero" begins with a
    // letter and is left out. The cast keeps isdigit defined for characters with a negative value.
    TLog steps;
    std::copy_if(log.begin(), log.end(), std::back_inserter(steps),
        [](const std::string& line) { return !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])); });
    return steps;
}

TEST_F(GameControlTest, TheUpdateRunsItsFifteenStepsInOrder)
{
    LoadGame(true);
    control->Update();
    EXPECT_EQ(Steps(log), (TLog {"1 follow scroll", "2 walk sounds", "3 idle", "4 animations", "5 characters", "6 cursor",
                       "7 text ends", "8 actions", "9 finished actions", "10 edge scroll", "11 scene",
                       "12 sound fade", "13 pictures", "14 cache", "15 main loop"}));
    // A scene transition drives the same update by message.
    log.clear();
    TSignalMessage message;
    message.id = eSignalUpdate;
    TSignalReply reply;
    control->HandleMessage(message, reply);
    // The log was emptied before the message, so fifteen lines mean that it caused one full
    // update, neither a partial one nor two.
    EXPECT_EQ(Steps(log).size(), 15u);
}

TEST_F(GameControlTest, EachStepReachesItsPartInOrder)
{
    LoadGame();
    TFakeCharacter* hero = parts.characters[0];
    // Only Hero is listed in the scene. The expected log accordingly has volume and idle lines for
    // Hero alone, while the walk and follow lines name Cat too.
    parts.scene->characters = {hero};
    parts.scene->SetViewSize(640, 480);
    // Position 0 in a view 640 wide is the left edge, which gives the balance -100 in the expected
    // volume line.
    hero->position = TPoint(0, 0);
    hero->walkSoundPlaying = true;
    AddCharacterText("speech", true);
    control->SetMainLoopHandler("mainLoop");
    // The first update below already meets this total. It is unchanged in the second one, so the
    // expected log has no "trim cache" between the picture upload and the main loop handler.
    spriteCache->total = 1000;
    control->Update(); // the walk-sound stopwatch starts
    // Half a second is the interval of the walk sounds; with less, the volume line would be
    // missing from the second update.
    clock.Advance(500);
    log.clear();
    control->Update();
    EXPECT_EQ(log, (TLog {"volume step.ogg 100 -100 3", "idle Hero", "walk Hero", "follow Hero", "walk Cat",
                       "follow Cat", "cursor inactive", "check end speech", "sort paint list", "object fade",
                       "fade tick", "upload pictures", "call mainLoop"}));
    // The cache is trimmed only when its total changed since the last update.
    spriteCache->total = 2000;
    log.clear();
    control->Update();
    EXPECT_TRUE(std::count(log.begin(), log.end(), "trim cache"));
}

// One placement: the position in the scene, the scroll offset and width of the view and the scale
// in percent, followed by the expected volume and balance.
struct WalkSoundCase {
    int x;
    int scroll;
    int width;
    int scale;
    int volume;
    int balance;
};

TEST(WalkSoundPlacementTest, BalanceFollowsTheViewAndVolumeTheScale)
{
    // The volumes are the scale held within 0 to 100: 150 gives 100 and -5 gives 0. The balances
    // fit the distance from the view's middle in percent of half its width, held within -100 to
    // 100. For x 100 in a width of 150 that is 25 of 75, so 33; for x 1 in 199 it is about -98.99,
    // cut to -98. In the scrolled case 420 - 100 is 320, the middle of 640.
    const WalkSoundCase cases[] = {
        {0, 0, 640, 100, 100, -100},    // left edge
        {320, 0, 640, 100, 100, 0},     // middle
        {700, 0, 640, 150, 100, 100},   // beyond the right edge, scaled up
        {420, 100, 640, 50, 50, 0},     // scrolled view
        {50, 100, 640, -5, 0, -100},    // left of the view, negative scale
        {100, 0, 150, 100, 100, 33},    // a view under 200 pixels
        {1, 0, 199, 100, 100, -98},
        {10, 0, 0, 80, 80, 0},          // no view: the middle
    };
    for (const WalkSoundCase& c : cases) {
        TWalkSoundPlacement placement = PlaceWalkSound(c.x, c.scroll, c.width, c.scale);
        // The position and width are printed on failure because together they differ in each row
        // and so identify the case.
        EXPECT_EQ(placement.volume, c.volume) << c.x << " " << c.width;
        EXPECT_EQ(placement.balance, c.balance) << c.x << " " << c.width;
    }
}

TEST_F(GameControlTest, WalkSoundsAreRebalancedAtMostTwiceASecond)
{
    LoadGame();
    TFakeCharacter* hero = parts.characters[0];
    parts.scene->characters = {hero};
    hero->walkSoundPlaying = true;
    int placed = 0;
    auto count = [&] {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. The log is emptied after each count, which keeps a line from being counted again
        // in the next frame.
        int n = int(std::count_if(log.begin(), log.end(), [](auto& l) { return l.rfind("volume", 0) == 0; }));
        log.clear();
        return n;
    };
    // The update comes before the clock moves, so the hundred updates fall at 0, 20 and so on up
    // to 1980 ms. The mark at 2000 ms is not reached, which leaves three placements instead of
    // four.
    for (int frame = 0; frame < 100; ++frame) {
        control->Update();
        clock.Advance(20);
        placed += count();
    }
    EXPECT_EQ(placed, 3); // at 500, 1000 and 1500 ms of the 2 seconds
    hero->walkSoundPlaying = false;
    // A full interval passes, so a placement would be due; that none is logged comes from the
    // silent walk sound and not from the time limit.
    clock.Advance(500);
    control->Update();
    EXPECT_EQ(count(), 0);
}

TEST_F(GameControlTest, BehindAMenuCharactersStandButAnimationsAndActionsGoOn)
{
    LoadGame(true);
    parts.scene->menu = true;
    control->Update();
    // The prefix with its space matches the characters' lines, such as "walk Hero". The spy's "2
    // walk sounds" begins with a digit and does not count.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& l) { return l.rfind("walk ", 0) == 0; }), 0);
    EXPECT_TRUE(std::count(log.begin(), log.end(), "4 animations"));
    EXPECT_TRUE(std::count(log.begin(), log.end(), "8 actions"));
}

TEST_F(GameControlTest, TheCursorLooksActiveOverClickableThingsAndDialogLines)
{
    LoadGame();
    struct Case {
        bool dialog;
        bool hovered;
        bool clickable;
        bool active;
    };
    // The dialog flag decides which of the other two counts: hovered while a dialog runs,
    // clickable otherwise. The two are opposite in each row, so reading the wrong one fails. The
    // expected state also alternates from row to row on the same control, so a state left over
    // from the last update fails too.
    const Case cases[] = {
        {false, false, true, true},
        {false, true, false, false},
        {true, true, false, true},
        {true, false, true, false},
    };
    for (const Case& c : cases) {
        parts.dialog->running = c.dialog;
        parts.dialog->hovered = c.hovered;
        parts.commandState->clickable = c.clickable;
        control->Update();
        EXPECT_EQ(parts.cursor->IsActive(), c.active) << c.dialog << c.hovered << c.clickable;
    }
}

TEST_F(GameControlTest, AnActiveTextThatEndsGoesInTheSameFrame)
{
    LoadGame();
    // The data object serves only to make the link non-empty. The displayed text is the separate
    // fake created below, and the end of that fake must clear both.
    TQuistralenObject someText = control->GetGame()->CreateObject(eTableTexts, TQuistralenObject(), -1);
    Game().SetLink(kFieldGameActiveText, someText, true);
    // Checked before any update: setting the link with notification hides the cursor at once.
    EXPECT_FALSE(parts.cursor->IsShown());
    auto text = std::make_unique<TFakeText>(log, "active", true);
    // The fake is running when the update asks it and ends during that check, so its removal has
    // to follow within the same update.
    text->endsAtCheck = true;
    control->ActiveText() = std::move(text);
    AddCharacterText("finished", false);
    log.clear();
    control->Update();
    EXPECT_EQ(control->ActiveText(), nullptr);
    EXPECT_TRUE(Game().GetLink(kFieldGameActiveText).IsInvalid());
    EXPECT_TRUE(parts.cursor->IsShown());
    // Only running texts are asked; the finished one goes at the next paint.
    EXPECT_FALSE(std::count(log.begin(), log.end(), "check end finished"));
    EXPECT_TRUE(std::count(log.begin(), log.end(), "delete text active"));
    log.clear();
    EXPECT_FALSE(control->PaintTexts());
    // The text is ended before it is deleted, and the exact comparison shows that the paint
    // touched nothing else.
    EXPECT_EQ(log, (TLog {"end text finished", "delete text finished"}));
    EXPECT_TRUE(control->CharacterTexts().empty());
}

TEST_F(GameControlTest, TheGameControlTakesItsPartsDownInOrder)
{
    LoadGame();
    AddCharacterText("background", true);
    control->ObjectTexts().push_back(std::make_unique<TFakeText>(log, "sign", true));
    control->ActiveText() = std::make_unique<TFakeText>(log, "speech", true);
    EXPECT_EQ(GetGameControl(), control.get());
    log.clear();
    DeleteControl();
    // Texts in the two lists are ended and then deleted, one by one, while the active text is
    // deleted without an end line. The texts go before the characters, and the scene goes after
    // the dialog.
    EXPECT_EQ(log, (TLog {"end text background", "delete text background", "end text sign", "delete text sign",
                       "delete text speech", "delete character Hero", "delete character Cat",
                       "delete interface Verbs", "delete console", "delete dialog", "delete scene",
                       "delete cursor control", "delete fonts", "delete sound", "delete stats"}));
    EXPECT_EQ(GetGameControl(), nullptr);
}

// A text that calls its script handler when it ends, as displayed texts do.
class THandlerText : public TFakeText {
public:
    using TFakeText::TFakeText;
    // The base call comes first so that the log shows the end even when the handler call that
    // follows leaves no line.
    void End() override
    {
        TFakeText::End();
        GetScriptHost().CallEventHandler("textStopped", nullptr);
    }
};

TEST_F(GameControlTest, NoScriptRunsWhileTheGameControlIsDestroyed)
{
    LoadGame();
    // The text goes into the object texts because the teardown ends those; as the active text it
    // would be deleted without End and would never try its handler.
    control->ObjectTexts().push_back(std::make_unique<THandlerText>(log, "sign", true));
    log.clear();
    DeleteControl();
    // Shows that End was really reached. Without this check, the missing handler line below could
    // simply mean that nobody ended the text.
    EXPECT_TRUE(std::count(log.begin(), log.end(), "end text sign"));
    EXPECT_FALSE(std::count(log.begin(), log.end(), "call textStopped"));
    // Scripts run again once it is gone.
    GetScriptHost().CallEventHandler("afterwards", nullptr);
    EXPECT_EQ(log.back(), "call afterwards");
}

// --- the reactions to the game object's fields ---

class GameControlReactionTest : public GameControlTest {
public:
    // The reaction cases are plain lambdas outside the fixture and cannot reach its protected
    // members, so these public accessors hand them out.
    TSpyGameControl& Control() { return *control; }
    TFakeParts& Parts() { return parts; }
    TQuistralenObject GameObject() const { return Game(); }
    TQuistralenObject Named(int table, const std::string& name) const { return Find(table, name); }
};

// A row of the reaction test: change sets the field, expectedLog is the complete log that must
// result, and check looks at state the log does not show. check may be null.
struct ReactionCase {
    const char* name;
    std::function<void(GameControlReactionTest&)> change;
    TLog expectedLog;
    std::function<void(GameControlReactionTest&)> check;
};

// Each case gets a newly loaded control and no update is run, so whatever is observed happened
// inside the field's setter.
TEST_F(GameControlReactionTest, FieldChangesTakeEffectAtOnce)
{
    // The fixture is passed to the lambdas instead of being captured, since the control they work
    // on is created anew for each row. In the first row 600 reads back as 0.6, so the field holds
    // thousandths.
    const ReactionCase cases[] = {
        {"246 scroll speed", [](auto& t) { t.GameObject().SetInt(kFieldGameScrollSpeed, 600, eChangeAndNotify); }, {},
            [](auto& t) { EXPECT_FLOAT_EQ(t.Control().GetScrollSpeed(), 0.6f); }},
        {"306 language",
            [](auto& t) {
                t.GameObject().SetLink(kFieldGameCurrentLanguage, t.Named(eTableLanguages, "Deutsch"), true);
            },
            {}, [](auto& t) { EXPECT_EQ(TTText::GetCurrentLanguage(), t.Named(eTableLanguages, "Deutsch").GetKey().objectId); }},
        {"377 long press", [](auto& t) { t.GameObject().SetInt(kFieldGameLongPressTime, 900, eChangeAndNotify); }, {},
            [](auto&) { EXPECT_EQ(ProgramInputSettings().longPressMilliseconds, 900); }},
        {"468 current character",
            [](auto& t) {
                t.GameObject().SetLink(kFieldGameCurrentCharacter, t.Named(eTableCharacters, "Cat"), true);
            },
            {"set current character Cat"}, nullptr},
        {"469 shown scene",
            [](auto& t) { t.GameObject().SetLink(kFieldGameShownScene, t.Named(eTableScenes, "Options"), true); },
            {"show scene Options"}, nullptr},
        {"470 scroll position",
            [](auto& t) {
                // The picture is 1000 high and the view 480, so the largest vertical scroll is
                // 520. The requested 5000 is cut to that, while 30 lies within the range and
                // stays.
                t.Parts().scene->SetScrollLimits(TRect(0, 0, 2000, 1000), 2000, 1000);
                t.Parts().scene->SetViewSize(640, 480);
                t.GameObject().SetPoint(kFieldGameScrollPosition, TPoint(30, 5000), eChangeAndNotify);
            },
            {}, [](auto& t) { EXPECT_EQ(t.Parts().scene->GetScrollPos(), TPoint(30, 520)); }},
        {"471 scroll target",
            [](auto& t) {
                // Raised first so that finding it lowered afterwards can only be the effect of the
                // new target.
                t.Parts().scene->SetSceneFlag(true);
                t.GameObject().SetPoint(kFieldGameScrollTarget, TPoint(10, 10), eChangeAndNotify);
            },
            {},
            [](auto& t) {
                EXPECT_TRUE(t.GameObject().GetBool(kFieldGameScrolling));
                EXPECT_FALSE(t.Parts().scene->GetSceneFlag());
            }},
        {"477 active text hides the cursor",
            [](auto& t) {
                TQuistralenObject text = t.Control().GetGame()->CreateObject(eTableTexts, TQuistralenObject(), -1);
                t.GameObject().SetLink(kFieldGameActiveText, text, true);
            },
            {}, [](auto& t) { EXPECT_FALSE(t.Parts().cursor->IsShown()); }},
        {"480 cutscene hides the cursor", [](auto& t) { t.GameObject().SetBool(kFieldGameCutscene, true, eChangeAndNotify); },
            {}, [](auto& t) { EXPECT_FALSE(t.Parts().cursor->IsShown()); }},
        {"480 cutscene over shows it",
            [](auto& t) {
                // Hidden by hand first; otherwise a cursor that was visible all along would pass
                // the check.
                t.Parts().cursor->SetShown(false);
                t.GameObject().SetBool(kFieldGameCutscene, false, eChangeAndNotify);
            },
            {}, [](auto& t) { EXPECT_TRUE(t.Parts().cursor->IsShown()); }},
        {"479 interfaces hidden",
            [](auto& t) { t.GameObject().SetBool(kFieldGameInterfacesHidden, true, eChangeAndNotify); },
            {"arrange interfaces"}, nullptr},
        {"486 remembered object",
            [](auto& t) { t.GameObject().SetLink(kFieldGameRememberedObject, t.Named(eTableObjects, "Door"), true); },
            {"restore object"}, nullptr},
        {"610 selected command",
            [](auto& t) { t.GameObject().SetLink(kFieldGameSelectedCommand, t.Named(eTableButtons, "Look"), true); },
            {}, // filled in below: it names the button's id
            [](auto& t) {
                // The selected command is also passed on to the interface, whose own link must
                // name the same button.
                EXPECT_EQ(t.Named(eTableInterfaces, "Verbs").GetLink(kFieldInterfaceCurrentCommand).GetName(), "Look");
            }},
        {"611 followed character",
            [](auto& t) {
                t.GameObject().SetLink(kFieldGameFollowedCharacter, t.Named(eTableCharacters, "Cat"), true);
            },
            {"scroll to followed Cat"},
            [](auto& t) {
                // Guards the dereference in the next line. A failing ASSERT leaves only this
                // lambda, so the loop still deletes the control and goes on.
                ASSERT_NE(t.Control().GetFollowedCharacter(), nullptr);
                EXPECT_EQ(t.Control().GetFollowedCharacter()->GetDataObject().GetName(), "Cat");
            }},
        {"611 emptied follows the current character",
            [](auto& t) { t.GameObject().ClearLink(kFieldGameFollowedCharacter, true); }, {"scroll to followed "},
            [](auto& t) { EXPECT_EQ(t.Control().GetFollowedCharacter(), t.Control().GetCurrentCharacter()); }},
        {"629 shake on",
            [](auto& t) {
                // Strength and interval are set before the switch, so that the shake starts with
                // them in place.
                t.GameObject().SetInt(kFieldGameShakeStrength, 10, eChangeAndNotify);
                t.GameObject().SetInt(kFieldGameShakeInterval, 50, eChangeAndNotify);
                t.GameObject().SetBool(kFieldGameShake, true, eChangeAndNotify);
            },
            {},
            [](auto& t) {
                EXPECT_TRUE(t.Control().IsShaking());
                // For strength 10 the offset lies from -10 up to 9; the upper end is one less than
                // the strength.
                EXPECT_GE(t.Control().GetShakeOffset().x, -10);
                EXPECT_LE(t.Control().GetShakeOffset().x, 9);
            }},
        {"629 shake off",
            [](auto& t) {
                // Started directly on the control, so there is a running shake for the field to
                // end.
                t.Control().StartQuake(10, 50);
                t.GameObject().SetBool(kFieldGameShake, false, eChangeAndNotify);
            },
            {}, [](auto& t) { EXPECT_FALSE(t.Control().IsShaking()); }},
        {"another field", [](auto& t) { t.GameObject().SetInt(kFieldGameSceneFadeTime, 100, eChangeAndNotify); }, {},
            nullptr},
    };
    // These settings belong to the program and outlive each control. The long press case changes
    // them, so they are put back at the end to keep later tests unaffected.
    int savedLongPress = ProgramInputSettings().longPressMilliseconds;
    for (const ReactionCase& c : cases) {
        LoadGame();
        c.change(*this);
        TLog expected = c.expectedLog;
        // The expected line contains the button's object id, which can be looked up only once the
        // game is loaded. The name is wrapped in a string because comparing the bare pointers
        // would not compare the text.
        if (std::string(c.name) == "610 selected command")
            expected = {Format("cursor keep state %d command", Find(eTableButtons, "Look").GetKey().objectId),
                "reset command"};
        // The whole log is compared, so an empty expectation means that nothing was reported. This
        // relies on LoadGame leaving the log empty.
        EXPECT_EQ(log, expected) << c.name;
        if (c.check)
            c.check(*this);
        DeleteControl();
    }
    ProgramInputSettings().longPressMilliseconds = savedLongPress;
}

TEST_F(GameControlTest, NothingReactsBeforeTheGameObjectIsWatchedOrAfterTheControlIsGone)
{
    // Loaded by hand because the fixture's LoadGame also starts watching the game object, and the
    // state before that is what the first half tests.
    control = std::make_unique<TSpyGameControl>(parts, log, false);
    TXMLFileReader reader;
    ASSERT_TRUE(control->PreLoad(files.projectFile, reader, true));
    ASSERT_TRUE(control->InitGame(reader, ""));
    log.clear();
    Game().SetBool(kFieldGameInterfacesHidden, true, eChangeAndNotify);
    EXPECT_TRUE(log.empty());
    control->WatchGameObject();
    Game().SetBool(kFieldGameInterfacesHidden, false, eChangeAndNotify);
    EXPECT_EQ(log, TLog {"arrange interfaces"});
    // The game data outlives the control; changing it afterwards reaches nobody.
    std::unique_ptr<TQuistralenGame> game(control->GetGame());
    // The game was taken from the control beforehand, since it can no longer be asked for
    // afterwards. The log is then emptied of the lines the teardown writes.
    control.reset();
    log.clear();
    // The notification must find no watcher; one left behind would be called on a destroyed
    // control.
    game->GetGameObject().SetBool(kFieldGameInterfacesHidden, true, eChangeAndNotify);
    EXPECT_TRUE(log.empty());
}

TEST_F(GameControlTest, EnteringTheSceneStopsTheSoundsFirst)
{
    LoadGame();
    control->EnterCurrentScene();
    // The exact comparison fixes the order: sounds started by the new scene would be cut off if
    // the stop came second.
    EXPECT_EQ(log, (TLog {"stop sounds", "show scene Hall"}));
}

} // namespace
