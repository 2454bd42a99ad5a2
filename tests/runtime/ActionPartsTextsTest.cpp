/*
 * Runs one-part actions and checks which text requests reach the recording host, whether the part
 * holds its action, and how the started flag ends. Each table row sets the flag and the host's
 * running text first, then executes the parts once. The host's answers stay fixed during that run,
 * so showing a text does not by itself make it the running one. Separate tests cover the log
 * warnings and a text link into another table.
 */
#include "ActionTestGame.h"

#include "platform/Log.h"

namespace {

class TextPartTest : public ActionTest {
protected:
    TextPartTest()
    {
        text = game.CreateObject(eTableTexts, TQuistralenObject(), -1);
        text.SetName("Ahoy");
        hero = game.CreateObject(eTableCharacters, game.GetGameObject(), kFieldGameCharacters);
        hero.SetName("Hero");
        host.currentCharacter = hero;
        chest = AddSceneObject("Chest");
        font = game.CreateObject(eTableFonts, game.GetGameObject(), kFieldGameFonts);
        font.SetName("Big");
        // The two modes differ so that an expected line shows which one was used: character texts
        // report 5, free texts report 4. Equal values would let a mix-up pass.
        host.game.SetInt(kFieldGameTextOutputMode, 4, eChangeAndNotify);
        host.game.SetInt(kFieldGameSpeechOutputMode, 5, eChangeAndNotify);
    }

    // A one-part action run once with the started flag as given.
    TGAction* RunPart(const TPartSpec& spec, bool skip, bool startedBefore)
    {
        // The flag is written between the start and the single execution, so a row can begin in
        // the middle of a text's life. Finished actions are not removed here, which lets the
        // caller still read them through the returned pointer.
        TGAction* action = StartAction(AddAction("Talk", {spec}));
        action->SetBool(kFieldActiveActionPartStarted, startedBefore, eChangeIfDifferent);
        action->ExecuteActionParts(skip, skip ? &record : nullptr);
        return action;
    }
    // Both halves matter: an action that passed its only part may be finished or may just have
    // moved its index beyond 0.
    static bool Waits(const TGAction* action) { return !action->IsFinished() && PartIndex(action) == 0; }

    TQuistralenObject text, hero, chest, font;
    TSkipRecord record;
};

struct TTextCase {
    const char* label;
    int code;
    // Their use depends on the code. For 23, value1 of 1 picks a background remark; for 71, value1
    // and value2 are the place and value3 of 1 picks background; for 155 they are the place and
    // the alignment.
    int value1, value2, value3;
    bool skip;
    bool startedBefore;
    bool running; // the game control says the text still runs
    std::vector<std::string> calls;
    bool wait;
    bool startedAfter;
};

class TextPartCaseTest : public TextPartTest, public ::testing::WithParamInterface<TTextCase> {};

TEST_P(TextPartCaseTest, CallsWaitAndStartedFlag)
{
    const TTextCase& c = GetParam();
    if (c.running)
        host.activeText = text;
    // Code 71 names a font, 155 an object, 156 only the object; 23 names no character
    // (the current one speaks).
    TQuistralenObject target = c.code == 156 ? chest : text;
    TQuistralenObject target2 = c.code == 71 ? font : c.code == 155 ? chest : TQuistralenObject();
    TGAction* action = RunPart({c.code, c.value1, c.value2, c.value3, target, target2}, c.skip, c.startedBefore);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(Waits(action), c.wait);
    EXPECT_EQ(action->GetBool(kFieldActiveActionPartStarted), c.startedAfter);
}

// Labels become test names, so each must be unique. ActiveShown and ActiveEmpty differ in the
// running flag alone: both show the text, but the second finds it not running, so the part is
// passed and the flag ends false.
INSTANTIATE_TEST_SUITE_P(Codes, TextPartCaseTest,
    ::testing::Values(
        // A character's active text is shown once and waited for.
        TTextCase {"ActiveShown", 23, 0, 0, 0, false, false, true, {"ShowActiveText Ahoy Hero 5 - 0,0"}, true, true},
        TTextCase {"ActiveStillRunning", 23, 0, 0, 0, false, true, true, {}, true, true},
        TTextCase {"ActiveEnded", 23, 0, 0, 0, false, true, false, {}, false, false},
        TTextCase {"ActiveEmpty", 23, 0, 0, 0, false, false, false, {"ShowActiveText Ahoy Hero 5 - 0,0"}, false, false},
        // Skipping stops a text the part showed and never shows one.
        TTextCase {"ActiveSkippedWhileShown", 23, 0, 0, 0, true, true, true, {"StopText Ahoy"}, false, false},
        TTextCase {"ActiveSkippedBeforeShown", 23, 0, 0, 0, true, false, false, {}, false, false},
        // A background remark never holds the action and is passed when skipping.
        TTextCase {"Background", 23, 1, 0, 0, false, false, true, {"ShowBackgroundText Ahoy Hero 5 - 0,0"}, false,
            false},
        TTextCase {"BackgroundSkipped", 23, 1, 0, 0, true, false, false, {}, false, false},
        // A free text: its font, its place, the game's free-text alignment.
        TTextCase {"FreeActive", 71, 30, 40, 0, false, false, true, {"ShowActiveText Ahoy - 4 Big 30,40"}, true, true},
        TTextCase {"FreeBackground", 71, 30, 40, 1, false, false, false, {"ShowBackgroundText Ahoy - 4 Big 30,40"},
            false, false},
        TTextCase {"FreeSkipped", 71, 30, 40, 0, true, true, true, {"StopText Ahoy"}, false, false},
        // Object texts: alignment 1 is centred (2), 2 right (1); they never wait.
        TTextCase {"ObjectCentred", 155, 5, 6, 1, false, false, false, {"ShowObjectText Ahoy Chest 2 - 5,6"}, false,
            false},
        TTextCase {"ObjectRight", 155, 5, 6, 2, false, false, false, {"ShowObjectText Ahoy Chest 1 - 5,6"}, false,
            false},
        TTextCase {"ObjectBadAlignment", 155, 5, 6, 5, false, false, false, {"ShowObjectText Ahoy Chest 0 - 5,6"},
            false, false},
        TTextCase {"EndObjectText", 156, 0, 0, 0, false, false, false, {"StopObjectText Chest"}, false, false},
        TTextCase {"Skip", 107, 0, 0, 0, false, false, false, {"SkipText"}, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TextPartTest, ObjectTextsWarnAboutTheirAlignmentAndAMissingFontAlways)
{
    TLogCapture capture;
    // Alignment 7 without a font gives two lines, the alignment one first. Once the font is
    // linked, alignment 0 gives none and 9 gives one, which makes three lines.
    const TQuistralenObject first = RunPart({155, 0, 0, 7, text, chest}, false, false)->GetDataObject();
    host.game.SetLink(kFieldGameObjectTextFont, font, false);
    const TQuistralenObject second = RunPart({155, 0, 0, 0, text, chest}, false, false)->GetDataObject();
    const TQuistralenObject third = RunPart({155, 0, 0, 9, text, chest}, false, false)->GetDataObject();
    std::vector<std::string> lines;
    for (const TLogCapture::Line& line : capture.Lines())
        lines.push_back(line.text);
    // All three actions are named Talk, so the data id is what ties a line to its run.
    auto where = [](const TQuistralenObject& action) {
        return "action '" + action.GetQualifiedName(3) + "' (data id: " + std::to_string(action.GetKey().objectId) +
            ")";
    };
    EXPECT_EQ(lines, (std::vector<std::string> {
                         "Invalid alignment for text in 'Display object text' action part of " + where(first) + ".",
                         "No object font set. The text in 'Display object text' action part of " + where(first) +
                             " will not be visible.",
                         "Invalid alignment for text in 'Display object text' action part of " + where(third) + ".",
                     }));
    EXPECT_NE(second, first);
}

TEST_F(TextPartTest, ALinkToAnotherTableShowsNoText)
{
    // The inputs match the ActiveEmpty row apart from the target, and that row does record a call,
    // so the empty list here comes from linking a scene object.
    RunPart({23, 0, 0, 0, chest, {}}, false, false);
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
