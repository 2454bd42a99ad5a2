/*
 * Runs single action parts for sound, video, volume, scene music, scripts and a few game settings,
 * and compares the outcome with exact expected values. A test puts a part into a new action,
 * starts that action and executes one pass in normal or skip mode. The recording sound writes into
 * the host's own call list, so calls are compared as strings in the order they happened; settings
 * are read back from the game and scene objects. Whether a sound object exists and what the
 * volumes are has to be arranged before the part runs.
 */
#include "ActionTestGame.h"

#include "platform/Log.h"
#include "script/ScriptHost.h"

namespace {

// Records the script texts the parts run and the action they run with.
class TScriptRecorder : public TScriptHost {
public:
    void Init(TQuistralen* game, const std::string& dataFolder) override {}
    void Shutdown() override {}
    // Text run without an action gets no " with " ending, so a part that forgot to hand over its
    // action would fail the comparison.
    void RunString(const std::string& text) override { calls.push_back("Run " + text); }
    void CallEventHandler(const std::string& name, const TQuistralenObject* object) override {}
    void CallMouseEventHandler(const std::string& name, int event, const TPoint& position) override {}
    std::string CallStringHook(const std::string& name, const TPoint& position) override { return {}; }
    void RunStringWithAction(const std::string& text, const TQuistralenObject& action) override
    {
        // The last word is the action's name. MakePart names its actions "Run", which gives
        // entries such as "Run a = 1 with Run".
        calls.push_back("Run " + text + " with " + action.GetName());
    }
    std::vector<std::string> calls;
};

class MediaPartTest : public ActionTest {
protected:
    // The host gets a plain pointer to a member of this fixture. Tests for a missing sound object
    // set that pointer to null before they run the part.
    MediaPartTest() { host.sound = &sound; }

    // A one-part action, run once in normal or skip mode with the started flag as given.
    TGAction* RunPart(const TQuistralenObject& part, bool skip, bool startedBefore = false)
    {
        // StartAction takes the action record that owns the part, so the part must already have
        // been added to an action.
        TGAction* action = StartAction(part.GetParent());
        // Has to come before the pass: it makes the part believe that an earlier pass already
        // began it, which decides whether a waiting part starts its work again.
        action->SetBool(kFieldActiveActionPartStarted, startedBefore, eChangeIfDifferent);
        // The skip record is handed over in skip mode only; a normal pass gets null.
        action->ExecuteActionParts(skip, skip ? &record : nullptr);
        return action;
    }

    // Each call creates a fresh action holding just this part, so several parts run in one test do
    // not follow one another inside one action.
    TQuistralenObject MakePart(const TPartSpec& spec, const std::string& path = {})
    {
        TQuistralenObject part = AddPart(AddAction("Run"), spec);
        // Without a path the file field stays untouched instead of being written as an empty file
        // name.
        if (!path.empty())
            part.SetPath(kFieldActionPartFile, TFileName(path), eChangeIfDifferent);
        return part;
    }

    // Being at part 0 is not enough, since an action can also finish while its index still is 0.
    // Both conditions together mean that the part holds the action.
    static bool Waits(const TGAction* action) { return !action->IsFinished() && PartIndex(action) == 0; }

    // Built on the host's call list, so sound calls and host calls share one sequence.
    TRecordingSound sound {host.calls};
    // One record serves every skip run of a test, so entries pile up over several RunPart calls.
    // The scene music test relies on this to show that a scene is listed once.
    TSkipRecord record;
};

// One row: the part's code and three values, the state before the pass, and the expected calls,
// waiting and started flag after it.
struct TSoundCase {
    const char* label;
    int code;
    int value1, value2, value3;
    bool skip;
    // False takes the sound object away from the host; the part must then pass without a call and
    // without waiting.
    bool withSound;
    bool soundAnswer; // a sound starts, and plays while asked
    bool startedBefore;
    std::vector<std::string> calls;
    bool wait;
    bool startedAfter;
};

class SoundPartTest : public MediaPartTest, public ::testing::WithParamInterface<TSoundCase> {};

TEST_P(SoundPartTest, CallsWaitAndStartedFlag)
{
    const TSoundCase& c = GetParam();
    // Has to happen before RunPart, because the part looks for the sound object while it executes.
    if (!c.withSound)
        host.sound = nullptr;
    sound.answer = c.soundAnswer;
    // Code 66 plays a video; the other codes in the table work on a sound file.
    const char* path = c.code == 66 ? "videos/intro.ogv" : "sounds/bell.wav";
    TGAction* action = RunPart(MakePart({c.code, c.value1, c.value2, c.value3}, path), c.skip, c.startedBefore);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(Waits(action), c.wait);
    // The flag survives only while the part waits. A row that enters with the flag set and does
    // not wait, such as PlayKept, must leave with it cleared.
    EXPECT_EQ(action->GetBool(kFieldActiveActionPartStarted), c.startedAfter);
}

// A std::string, because the expected calls are joined with +, which two string literals do not
// allow.
const std::string kBell = "sounds/bell.wav";

// A recorded play reads file, value1, value2, loop flag and a final 1: code 24 with 80 and -20
// gives "80 -20 0 1", code 72 with 50 and 10 gives "50 10 1 1". "Keep" follows only if the sound
// started, so PlayFailedNotKept has the play call alone. For code 24 a value3 of 1 also drops it.
// The last number of a video call is the sound mode; with 0 the resume call must follow, with 1
// and 2 it must not.
INSTANTIATE_TEST_SUITE_P(Codes, SoundPartTest,
    ::testing::Values(
        // Play: kept across the scene-change fade unless 591 asks otherwise.
        TSoundCase {"PlayKept", 24, 80, -20, 0, false, true, true, true, {"Play " + kBell + " 80 -20 0 1", "Keep " + kBell},
            false, false},
        TSoundCase {"PlayNotKept", 24, 80, -20, 1, false, true, true, false, {"Play " + kBell + " 80 -20 0 1"}, false,
            false},
        TSoundCase {"PlayFailedNotKept", 24, 80, 0, 0, false, true, false, false, {"Play " + kBell + " 80 0 0 1"},
            false, false},
        TSoundCase {"PlaySkipped", 24, 80, 0, 0, true, true, true, false, {}, false, false},
        TSoundCase {"PlayWithoutSound", 24, 80, 0, 0, false, false, true, false, {}, false, false},
        TSoundCase {"LoopKept", 72, 50, 10, 0, false, true, true, false, {"Play " + kBell + " 50 10 1 1", "Keep " + kBell},
            false, false},
        TSoundCase {"LoopSkipped", 72, 50, 10, 0, true, true, true, false, {}, false, false},
        // Stop runs in skip mode too.
        TSoundCase {"Stop", 73, 0, 0, 0, false, true, true, false, {"Stop " + kBell}, false, false},
        TSoundCase {"StopSkipped", 73, 0, 0, 0, true, true, true, true, {"Stop " + kBell}, false, false},
        TSoundCase {"StopWithoutSound", 73, 0, 0, 0, false, false, true, false, {}, false, false},
        // Waiting for a sound keeps the part and its started flag.
        TSoundCase {"WaitWhilePlaying", 125, 0, 0, 0, false, true, true, true, {}, true, true},
        TSoundCase {"WaitEnded", 125, 0, 0, 0, false, true, false, true, {}, false, false},
        TSoundCase {"WaitSkipped", 125, 0, 0, 0, true, true, true, false, {}, false, false},
        TSoundCase {"WaitWithoutSound", 125, 0, 0, 0, false, false, true, false, {}, false, false},
        // Video: sound mode 0 paused the sounds, the pass resumes them at its end.
        TSoundCase {"VideoResumes", 66, 1, 0, 0, false, true, true, false,
            {"PlayVideo videos/intro.ogv 1 0", "ResumeAllSounds"}, false, false},
        TSoundCase {"VideoPausesAndResumesItself", 66, 0, 1, 0, false, true, true, false,
            {"PlayVideo videos/intro.ogv 0 1"}, false, false},
        TSoundCase {"VideoStopsSounds", 66, 0, 2, 0, false, true, true, false, {"PlayVideo videos/intro.ogv 0 2"}, false,
            false},
        TSoundCase {"VideoSkipped", 66, 1, 0, 0, true, true, true, false, {}, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Kind 0 is the sound volume, 1 music and 2 speech. Mode 0 sets the amount, 1 adds it and 2
// subtracts it.
struct TVolumeCase {
    int kind, mode, amount;
    int music, sound, speech; // before
    std::vector<std::string> calls;
};

class GlobalVolumeTest : public MediaPartTest, public ::testing::WithParamInterface<TVolumeCase> {};

TEST_P(GlobalVolumeTest, ChangesOneKindClamped)
{
    const TVolumeCase& c = GetParam();
    sound.SetVolumes(c.music, c.sound, c.speech);
    // Removes whatever setting the start volumes recorded, so that the part's own call is compared
    // alone.
    host.calls.clear();
    RunPart(MakePart({147, c.kind, c.mode, c.amount}), false);
    EXPECT_EQ(host.calls, c.calls);
}

// Results are held within 0 to 100: music 90 + 30 = 120 becomes 100, and 10 - 120 = -110 becomes
// 0. A kind that is not addressed is passed as -1, meaning unchanged. The unknown mode 7 still
// makes the call, with the old volume 50, while the unknown kinds 3 and -1 make none.
INSTANTIATE_TEST_SUITE_P(Kinds, GlobalVolumeTest,
    ::testing::Values(TVolumeCase {1, 1, 30, 90, 50, 50, {"Volumes 100 -1 -1"}},
        TVolumeCase {1, 2, 120, 10, 50, 50, {"Volumes 0 -1 -1"}}, TVolumeCase {0, 0, 35, 90, 50, 60, {"Volumes -1 35 -1"}},
        TVolumeCase {2, 2, 15, 90, 50, 60, {"Volumes -1 -1 45"}},
        TVolumeCase {2, 0, 250, 90, 50, 60, {"Volumes -1 -1 100"}},
        TVolumeCase {0, 7, 35, 90, 50, 60, {"Volumes -1 50 -1"}}, TVolumeCase {3, 0, 35, 90, 50, 60, {}},
        TVolumeCase {-1, 0, 35, 90, 50, 60, {}}));

TEST_F(MediaPartTest, GlobalVolumeRunsInSkipModeAndNotWithoutSound)
{
    sound.SetVolumes(50, 50, 50);
    host.calls.clear();
    RunPart(MakePart({147, 1, 0, 70}), true);
    EXPECT_EQ(host.calls, std::vector<std::string>({"Volumes 70 -1 -1"}));
    // The same part with another amount now finds no sound object and must leave the list empty.
    host.sound = nullptr;
    host.calls.clear();
    RunPart(MakePart({147, 1, 0, 20}), false);
    EXPECT_TRUE(host.calls.empty());
}

struct TSoundVolumeCase {
    const char* sceneMusic;
    const char* path;
    std::string call;
};

class SoundVolumeTest : public MediaPartTest, public ::testing::WithParamInterface<TSoundVolumeCase> {};

// The scene's music takes the music volume, every other file the sound volume; names
// are compared as the sound object knows them and without letter case.
TEST_P(SoundVolumeTest, MusicOrSoundBySameFile)
{
    const TSoundVolumeCase& c = GetParam();
    scene.SetPath(kFieldSceneMusic, TFileName(c.sceneMusic), eChangeIfDifferent);
    // Music and sound volume differ on purpose, so the result tells which one was used: 90 percent
    // of 50 is 45, 90 percent of 30 is 27.
    sound.SetVolumes(50, 30, 100);
    host.calls.clear();
    RunPart(MakePart({77, 90, -40}, c.path), false);
    EXPECT_EQ(host.calls, std::vector<std::string>({c.call}));
}

// The last number of the call is 0 for the scene's music and 1 for another file. Other letter
// case, a detour through ".." and a "#1" ending still count as the same file, yet the call carries
// the path as the part spells it.
INSTANTIATE_TEST_SUITE_P(Files, SoundVolumeTest,
    ::testing::Values(TSoundVolumeCase {"music/theme.ogg", "music/theme.ogg", "SetVolume music/theme.ogg 45 -40 0"},
        TSoundVolumeCase {"music/theme.ogg", "Music/THEME.ogg", "SetVolume Music/THEME.ogg 45 -40 0"},
        TSoundVolumeCase {"music/theme.ogg", "music/../music/theme.ogg", "SetVolume music/../music/theme.ogg 45 -40 0"},
        TSoundVolumeCase {"music/theme.ogg", "music/theme.ogg#1", "SetVolume music/theme.ogg#1 45 -40 0"},
        TSoundVolumeCase {"music/theme.ogg", "music/other.ogg", "SetVolume music/other.ogg 27 -40 1"},
        TSoundVolumeCase {"", "music/theme.ogg", "SetVolume music/theme.ogg 27 -40 1"}));

TEST_F(MediaPartTest, SceneMusicChangesAndStartsInNormalRun)
{
    TQuistralenObject other = game.CreateObject(eTableScenes, game.GetGameObject(), kFieldGameScenes);
    scene.SetPath(kFieldSceneMusic, TFileName("music/old.ogg"), eChangeIfDifferent);
    // Without a linked scene the part changes the current scene; value1 becomes the volume and
    // value2 the balance.
    RunPart(MakePart({59, 70, -10}, "music/new.ogg"), false);
    EXPECT_EQ(scene.GetPath(kFieldSceneMusic).GetFullPath(), "music/new.ogg");
    EXPECT_EQ(scene.GetInt(kFieldSceneMusicVolume), 70);
    EXPECT_EQ(scene.GetInt(kFieldSceneMusicBalance), -10);

    // With a linked scene only that one changes; the current scene keeps the music from the first
    // run.
    RunPart(MakePart({59, 40, 5, 0, other}, "music/far.ogg"), false);
    EXPECT_EQ(other.GetPath(kFieldSceneMusic).GetFullPath(), "music/far.ogg");
    EXPECT_EQ(other.GetInt(kFieldSceneMusicVolume), 40);
    EXPECT_EQ(scene.GetPath(kFieldSceneMusic).GetFullPath(), "music/new.ogg");
    // A normal pass gets no record, so nothing may be noted as changed here.
    EXPECT_TRUE(record.scenesWithChangedMusic.empty());
}

TEST_F(MediaPartTest, SceneMusicInSkipModeIsRecordedOnceWhenItChanges)
{
    scene.SetPath(kFieldSceneMusic, TFileName("music/old.ogg"), eChangeIfDifferent);
    // Differs from the old path in letter case only. The stored path keeps its spelling and
    // nothing is recorded, but the volume is still written.
    RunPart(MakePart({59, 70, 0}, "Music/OLD.ogg"), true);
    EXPECT_TRUE(record.scenesWithChangedMusic.empty()) << "the same file is no change";
    EXPECT_EQ(scene.GetPath(kFieldSceneMusic).GetFullPath(), "music/old.ogg");
    EXPECT_EQ(scene.GetInt(kFieldSceneMusicVolume), 70);

    RunPart(MakePart({59, 60, 0}, "music/new.ogg"), true);
    // A second real change of the same scene: the newest file wins, and the scene must not be
    // listed twice.
    RunPart(MakePart({59, 60, 0}, "music/newer.ogg"), true);
    EXPECT_EQ(record.scenesWithChangedMusic, std::vector<TQuistralenObject>({scene}));
    EXPECT_EQ(scene.GetPath(kFieldSceneMusic).GetFullPath(), "music/newer.ogg");
}

TEST_F(MediaPartTest, ScriptPartsRunWithLineFeedsAndTheAction)
{
    TScriptRecorder scripts;
    // Makes the recorder the script host while this test runs.
    TScopedScriptHost scoped(scripts);
    TQuistralenObject script = game.CreateObject(eTableScripts, game.GetGameObject(), kFieldGameScripts);
    // Each "<br/>" must become one line feed, including the two at the end, which may not be
    // trimmed.
    script.SetString(kFieldScriptSource, "a = 1<br/>b = 2<br/><br/>", eChangeIfDifferent);
    RunPart(MakePart({137, 0, 0, 0, script}), false);
    TQuistralenObject own = MakePart({138});
    own.SetString(kFieldActionPartString, "print(1)<br/>print(2)", eChangeIfDifferent);
    // Code 138 takes the text from the part itself, and it runs in skip mode too.
    RunPart(own, true);
    RunPart(MakePart({137}), false); // no script: nothing runs
    TLogCapture log;
    RunPart(MakePart({137, 0, 0, 0, AddValue("notAScript")}), false);
    EXPECT_TRUE(log.Contains("is not a script"));
    // Four parts ran but two entries are expected: the missing link and the link to a value object
    // run no text.
    EXPECT_EQ(scripts.calls,
        std::vector<std::string>({"Run a = 1\nb = 2\n\n with Run", "Run print(1)\nprint(2) with Run"}));
}

// For a refused value `after` equals `before`; for an accepted one the two differ, so a part that
// did nothing would be noticed.
struct TSettingCase {
    const char* label;
    int code;
    int value1;
    int field;
    int before;
    int after;
};

class SettingPartTest : public MediaPartTest, public ::testing::WithParamInterface<TSettingCase> {};

TEST_P(SettingPartTest, SetsOnlyValidValues)
{
    const TSettingCase& c = GetParam();
    TQuistralenObject gameObject = game.GetGameObject();
    gameObject.SetInt(c.field, c.before, eChangeIfDifferent);
    RunPart(MakePart({c.code, c.value1}), false);
    EXPECT_EQ(gameObject.GetInt(c.field), c.after);
}

// Code 131 accepts 0 to 2. With 3 or -1 the old mode 1 has to stay, rather than being clamped to
// the nearest valid value.
INSTANTIATE_TEST_SUITE_P(Settings, SettingPartTest,
    ::testing::Values(TSettingCase {"OutputTextAndSpeech", 131, 0, kFieldGameCharacterSpeechMode, 2, 0},
        TSettingCase {"OutputSpeechOnly", 131, 1, kFieldGameCharacterSpeechMode, 0, 1},
        TSettingCase {"OutputTextOnly", 131, 2, kFieldGameCharacterSpeechMode, 0, 2},
        TSettingCase {"OutputUnknown", 131, 3, kFieldGameCharacterSpeechMode, 1, 1},
        TSettingCase {"OutputNegative", 131, -1, kFieldGameCharacterSpeechMode, 1, 1},
        TSettingCase {"TextSpeed", 136, 150, kFieldGameTextSpeed, 100, 150}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MediaPartTest, TextSpeedPrefersTheLinkedValue)
{
    // Both sources are given: 150 in the part and 80 in the linked value object. The linked one
    // wins.
    RunPart(MakePart({136, 150, 0, 0, AddValue("speed", 80)}), false);
    EXPECT_EQ(game.GetGameObject().GetInt(kFieldGameTextSpeed), 80);
}

TEST_F(MediaPartTest, LanguageLinkTakesOnlyALanguage)
{
    TQuistralenObject gameObject = game.GetGameObject();
    TQuistralenObject german = game.CreateObject(eTableLanguages, gameObject, kFieldGameLanguages);
    german.SetName("German");
    RunPart(MakePart({53, 0, 0, 0, german}), false);
    EXPECT_EQ(gameObject.GetLink(kFieldGameCurrentLanguage), german);

    TLogCapture log;
    // A link to another kind of object is logged and leaves the language set before in place.
    RunPart(MakePart({53, 0, 0, 0, AddValue("notALanguage")}), false);
    EXPECT_EQ(gameObject.GetLink(kFieldGameCurrentLanguage), german);
    EXPECT_TRUE(log.Contains("is not a language"));
}

} // namespace
