/*
 * Runs texts through TSText and checks which segment is shown, for how long, and what the sound
 * object is told. The fixture's game has one scene, and its name text is rewritten for each case,
 * while a temporary folder supplies a speech file that exists. Constructing a TSText already
 * starts the first segment, so text speed, speech mode, words and value objects must be set before
 * it. After that a test moves it on with NextSegment, CheckEnd or Stop and reads the outcome from
 * the active text's fields. The value tag tests call TTText::ReplaceValueTags directly on a
 * string.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "../support/TempFolder.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SText.h"
#include "data/SchemaTables.h"
#include "data/TextViews.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/SignalSlot.h"

namespace {

// A sound object that records what it is told and answers as set up.
class TFakeSound : public TSignalSlot {
public:
    // Every message id is recorded, but only the three questions in the switch get an answer. Play
    // and stop messages take the default branch and leave the reply untouched.
    void HandleMessage(const TSignalMessage& message, TSignalReply& reply) override
    {
        messages.push_back(message.id);
        if (message.id == eSignalSoundPlay)
            played.push_back(message.file);
        int value = -1;
        switch (message.id) {
        case eSignalSoundIsDisabled: value = disabled ? 1 : 0; break;
        case eSignalSoundSpeechVolume: value = 80; break;
        case eSignalSoundIsPlaying: value = playing ? 1 : 0; break;
        default: return;
        }
        // With answerOtherId set, the reply carries the id of a different message, which a careful
        // sender has to ignore even though the value looks valid.
        reply.id = answerOtherId ? message.id + 1 : message.id;
        reply.values[0] = value;
    }
    int Count(int id) const { return int(std::count(messages.begin(), messages.end(), id)); }

    bool disabled = false;
    bool playing = true;
    bool answerOtherId = false;
    std::vector<int> messages;
    std::vector<std::string> played;
};

// Inherits the constructors and lets a test switch the inherited pause flag directly.
class TTestText : public TSText {
public:
    using TSText::TSText;
    void SetPaused(bool paused) { m_Paused = paused; }
};

class STextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file manager is reset through a static call, so its state is shared by the tests.
        // Resetting it here and in TearDown keeps one test's files from affecting another.
        TComposedFileManager::Reset();
        // The language is also set on the class, from a link in this fixture's own game. It has to
        // be set again for each test because each one has a new game.
        TTText::SetCurrentLanguage(Root().GetLink(kFieldGameCurrentLanguage));
        m_Scene = m_Game.CreateObject(eTableScenes, Root(), kFieldGameScenes);
        m_Scene.SetName("Harbour");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a text looks for it. The content need not be audio because the fake sound never opens
        // it.
        std::ofstream(m_Dir / "hello.ogg") << "speech";
    }
    void TearDown() override { TComposedFileManager::Reset(); }

    TQuistralenObject Root() { return m_Game.GetGameObject(); }
    // A text (the scene's name text) with the words and the speech file.
    TQuistralenObject Text(const std::string& words, const std::string& speech = "")
    {
        // Each call rewrites the first language version of the same text, so a test can use only
        // one set of words at a time. Leaving out the speech argument writes an empty path over
        // the one from an earlier call.
        TQuistralenObject text = m_Scene.GetLink(kFieldSceneNameText);
        TQuistralenObjectList versions;
        text.GetLinks(kFieldTextLanguages, 0, versions);
        versions[0].SetString(kFieldTextLanguageText, words, eChangeAndNotify);
        versions[0].SetPath(kFieldTextLanguageSpeech, TFileName(speech), eChangeAndNotify);
        return text;
    }
    // Creates a new savegame object per call, so a TSText does not start with fields left by the
    // one before.
    TQuistralenObject ActiveText() { return m_Game.CreateSaveGameObject(eTableActiveTexts, Root()); }
    // Number and string are stored separately, so a test can tell from the result which of the two
    // a tag inserted.
    void Value(const std::string& name, int number, const std::string& text)
    {
        TQuistralenObject value = m_Game.CreateObject(eTableValues, m_Scene, kFieldSceneValues);
        value.SetName(name);
        value.SetInt(kFieldValueValue, number, eChangeAndNotify);
        value.SetString(kFieldValueString, text, eChangeAndNotify);
    }
    std::string Speech() { return m_Dir / "hello.ogg"; }

    // Declared before m_Scene, so the game is destroyed after the handle that refers into it.
    TQuistralenGame m_Game;
    TQuistralenObject m_Scene;
    TTempFolder m_Dir;
};

// What the active text's fields say about one segment. A duration of -1 means that no time limit
// is set: the segment waits for speech or for a call to NextSegment.
struct TSegment {
    std::string shown;
    int duration;
    bool waitsForSpeech;
    bool operator==(const TSegment&) const = default;
};

// Lets GoogleTest print readable segments when a comparison fails, also inside a vector.
std::ostream& operator<<(std::ostream& out, const TSegment& s)
{
    return out << "{\"" << s.shown << "\", " << s.duration << ", " << s.waitsForSpeech << "}";
}

TSegment Current(const TSText& text)
{
    return {text.GetString(kFieldActiveTextSegment), text.GetInt(kFieldActiveTextDuration),
        text.GetBool(kFieldActiveTextWaitsForSpeech)};
}

// Replaces the first occurrence only and leaves the text alone if there is none, so warnings
// without placeholders pass through unchanged.
void Substitute(std::string& text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
}

} // namespace

TEST_F(STextTest, PauseTagsCutTheTextAndTimeEachSegment)
{
    enum TSpeech { eNone, eMissing, ePlaying };
    // An empty warning means that no warning at all may be logged. The placeholders {id} and
    // {speech} stand for values known only while the case runs.
    struct TCase {
        std::string text;
        int speed;
        TSpeech speech;
        std::vector<TSegment> segments;
        std::string warning;
    };
    // A segment without a fixed pause lasts 130 ms per character, scaled by 100 / speed: 10
    // characters take 1300 ms at 100 and 2600 ms at 50. "Äpfel" counts as 5 characters, not as its
    // UTF-8 bytes, so it takes 650 ms. Fixed pauses scale too: 500 ms at speed 50 becomes 1000 ms.
    // Durations too large for an int end at INT_MAX. A fixed pause wins over playing speech, and a
    // tag at the very end adds no empty segment.
    const TCase cases[] = {
        {"0123456789<pt>", 100, eNone, {{"0123456789", 1300, false}}, ""},
        {"0123456789<pt>", 50, eNone, {{"0123456789", 2600, false}}, ""},
        {"Äpfel<pt>Birne", 100, eNone, {{"Äpfel", 650, false}, {"Birne", 650, false}}, ""},
        {"Äpfel<pt>", 200, eNone, {{"Äpfel", 325, false}}, ""},
        {"a<p2>b", 100, eNone, {{"a", 2000, false}, {"b", 130, false}}, ""},
        {"a<p2s>b", 100, eNone, {{"a", 2000, false}, {"b", 130, false}}, ""},
        {"a<p500ms>b", 50, eNone, {{"a", 1000, false}, {"b", 260, false}}, ""},
        {"a<p>b", 50, eNone, {{"a", -1, false}, {"b", 260, false}}, ""},
        {"a<p2>", 0, eNone, {{"a", 2000, false}}, ""}, // speed 0 is no speed
        {"a<p99999999999s>", 100, eNone, {{"a", INT_MAX, false}}, ""},
        {"a<p3000000s>", 50, eNone, {{"a", INT_MAX, false}}, ""},
        {"Hello<pa>x", 100, eNone, {{"Hello", 650, false}, {"x", 130, false}},
            "text of 'Harbour' (id: {id}) has a <pa> pause tag but no speech file."},
        {"Hello<pa>x", 50, eMissing, {{"Hello", 650, false}, {"x", 260, false}},
            "Speech file '{speech}' for text of 'Harbour' (id: {id}) does not exist."},
        {"Hello<pa>World", 100, ePlaying, {{"Hello", -1, true}, {"World", -1, true}}, ""},
        {"Hello<p1s>", 100, ePlaying, {{"Hello", 1000, false}}, ""},
        // Malformed tags stop the text and keep the segment before them.
        {"a<ps>b", 100, eNone, {{"a", 0, false}}, "Invalid tag in text: 'a<ps>b'"},
        {"a<pms>b", 100, eNone, {{"a", 0, false}}, "Invalid tag in text: 'a<pms>b'"},
        {"a<p2m>b", 100, eNone, {{"a", 0, false}}, "Invalid tag in text: 'a<p2m>b'"},
        {"a<p-2>b", 100, eNone, {{"a", 0, false}}, "Invalid tag in text: 'a<p-2>b'"},
        {"a<p2", 100, eNone, {{"a", 0, false}}, "Invalid tag in text: 'a<p2'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.speed));
        Root().SetInt(kFieldGameTextSpeed, c.speed, eChangeAndNotify);
        std::string speech = c.speech == ePlaying ? Speech() : c.speech == eMissing ? m_Dir / "missing.ogg" : "";
        TQuistralenObject data = Text(c.text, speech);
        TFakeSound sound;
        // Created after the text data is written, so it captures only what running the text logs.
        TLogCapture log;
        TSText text(ActiveText(), data, &sound, true);
        std::vector<TSegment> segments;
        // The limit of 10 keeps a text that never stops from hanging the test; the longest case
        // has two segments.
        for (int i = 0; i < 10 && text.GetBool(kFieldActiveTextRunning); ++i) {
            segments.push_back(Current(text));
            text.NextSegment();
        }
        // A malformed tag stops the text inside the constructor, so the loop above never runs and
        // the segment has to be collected here.
        if (!c.warning.empty() && c.warning.find("Invalid") == 0) // the stopped text still holds its segment
            segments.push_back(Current(text));
        EXPECT_EQ(segments, c.segments);
        std::string expected = c.warning;
        Substitute(expected, "{speech}", speech);
        Substitute(expected, "{id}", std::to_string(data.GetKey().objectId));
        if (expected.empty()) {
            EXPECT_EQ(log.Count(eLogWarning), 0);
        } else {
            EXPECT_TRUE(log.Contains(expected)) << expected;
        }
    }
}

TEST_F(STextTest, EverySegmentIsTimedFromItsOwnStart)
{
    TManualClock clock;
    // Installed before the text is built, so that the first segment already starts on the manual
    // clock.
    TScopedClock installed(clock);
    TTestText text(ActiveText(), Text("Hello<p2s>World"), nullptr, true);
    struct TStep {
        int advance;
        bool paused;
        std::string shown; // after CheckEnd
    };
    // "Hello" has a fixed 2000 ms, so it survives 1999 ms and gives way 1 ms later. "World" then
    // has 5 x 130 = 650 ms counted from that moment: 649 ms pass, the paused 5000 ms do not count,
    // and the last 1 ms ends it. Timing from the start of the whole text would end "World" too
    // early.
    const TStep steps[] = {
        {1999, false, "Hello"},
        {1, false, "World"},
        {649, false, "World"}, // the last segment lasts its own 650 ms
        {5000, true, "World"}, // paused: not timed
        {1, false, ""},
    };
    for (const TStep& step : steps) {
        clock.Advance(step.advance);
        // The flag is set after the clock has moved, so it is CheckEnd under pause that must leave
        // the elapsed time out.
        text.SetPaused(step.paused);
        text.CheckEnd();
        EXPECT_EQ(text.GetString(kFieldActiveTextSegment), step.shown) << step.advance;
    }
    EXPECT_FALSE(text.GetBool(kFieldActiveTextRunning));
}

TEST_F(STextTest, OutputModesSoundAndSpeechDecideWhatShowsAndWhatPlays)
{
    enum TSpeech { eNone, ePlaying, eFailing, eMissing };
    struct TCase {
        int mode;
        bool disabled;
        TSpeech speech;
        TSegment first;
        bool played;
    };
    // Speech is used only if the mode allows it, sound is enabled, the file exists and the sound
    // object reports that it plays. Otherwise the words are shown and timed by length, 5 x 130 =
    // 650 ms, even in speech-only mode, so the player never gets an empty text. In the failing
    // case the file is still handed to the sound object, and the fallback follows from its answer.
    const TCase cases[] = {
        {eTextAndSpeechOutput, false, ePlaying, {"Hello", -1, true}, true},
        {eTextAndSpeechOutput, false, eFailing, {"Hello", 650, false}, true},
        {eTextAndSpeechOutput, false, eMissing, {"Hello", 650, false}, false},
        {eTextAndSpeechOutput, false, eNone, {"Hello", 650, false}, false},
        {eTextAndSpeechOutput, true, ePlaying, {"Hello", 650, false}, false},
        {eOnlySpeechOutput, false, ePlaying, {"", -1, true}, true},
        {eOnlySpeechOutput, false, eFailing, {"Hello", 650, false}, true},
        {eOnlySpeechOutput, false, eMissing, {"Hello", 650, false}, false},
        {eOnlySpeechOutput, true, ePlaying, {"Hello", 650, false}, false},
        {eOnlyTextOutput, false, ePlaying, {"Hello", 650, false}, false},
        {eOnlyTextOutput, true, ePlaying, {"Hello", 650, false}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " disabled " << c.disabled << " speech " << c.speech);
        TFakeSound sound;
        sound.disabled = c.disabled;
        // A failing speech file is one that the sound object accepts but then reports as not
        // playing.
        sound.playing = c.speech != eFailing;
        std::string speech = c.speech == eNone ? "" : c.speech == eMissing ? m_Dir / "missing.ogg" : Speech();
        TQuistralenObject data = Text("Hello", speech);
        Root().SetInt(kFieldGameCharacterSpeechMode, c.mode, eChangeAndNotify);
        TSText text(ActiveText(), data, &sound, true);
        EXPECT_TRUE(text.GetBool(kFieldActiveTextRunning));
        EXPECT_EQ(Current(text), c.first);
        // Comparing the whole list also catches a file that is played twice.
        EXPECT_EQ(sound.played, c.played ? std::vector<std::string>{speech} : std::vector<std::string>{});
        text.Stop();
        // Stop is sent only for speech that the text was waiting for, so a text that fell back to
        // timing does not silence other sounds.
        EXPECT_EQ(sound.Count(eSignalSoundStop), c.first.waitsForSpeech ? 1 : 0);
    }
}

TEST_F(STextTest, SpeechEndsTheTextOnlyWhenTheReplyAnswersTheQuestion)
{
    TFakeSound sound;
    TSText text(ActiveText(), Text("Hi", Speech()), &sound, true);
    ASSERT_EQ(Current(text), (TSegment{"Hi", -1, true}));
    sound.playing = false;
    // The reply now says that nothing is playing but answers another message. Taking its value
    // without comparing the ids would end the text here.
    sound.answerOtherId = true;
    text.CheckEnd();
    EXPECT_TRUE(text.GetBool(kFieldActiveTextRunning));
    sound.answerOtherId = false;
    text.CheckEnd();
    EXPECT_FALSE(text.GetBool(kFieldActiveTextRunning));
    // The text sends one stop message as it ends, even though the sound had already reported
    // silence.
    EXPECT_EQ(sound.Count(eSignalSoundStop), 1);
}

TEST_F(STextTest, ValueTagsAreReplacedAndSelfReferencesEnd)
{
    Value("Tide", 3, "high");
    Value("Name", 0, "Ann");
    Value("Half", 0, "vs=Name>"); // completes a tag begun before it
    Value("Nest", 0, "<vs=Name>!");
    Value("Self", 0, "x<vs=Self>");
    Value("Twice", 0, "<vs=Twice><vs=Twice>");
    Value("Big", 0, std::string(40000, 'b') + "<vs=Big>");
    struct TCase {
        std::string text;
        bool ok;
        std::string result; // empty: only its length is checked
        bool warned;
    };
    // Inserted text is scanned again together with what stands before it: "<<vs=Half>" becomes
    // "<vs=Name>" and then "Ann". An unknown name gives '?' and still succeeds, while a malformed
    // tag fails the whole call even after a good one. "<v=>xx" has just the 6 characters needed,
    // so its empty name is looked up; "<v=T>" has 5 and fails. Values that contain themselves
    // would grow without end, so the replacement stops with one warning and still returns true.
    const TCase cases[] = {
        {"Tide <v=Tide>!", true, "Tide 3!", false},
        {"<vi=Tide> <vs=Tide>", true, "3 high", false},
        {"Äpfel <vs=Name> <vs=Nobody>", true, "Äpfel Ann '?'", false},
        {"<<vs=Half>", true, "Ann", false},
        {"<vs=Nest><vs=Nest>", true, "Ann!Ann!", false},
        {"no tags", true, "no tags", false},
        {"<v=>xx", true, "'?'xx", false},
        {"<vx=Tide>", false, "", false},
        {"<vi Tide>", false, "", false},
        {"<vs=Name", false, "", false},
        {"<v=T>", false, "", false}, // fewer than 6 characters from the tag to the end
        {"<vs=Name> <vx=Tide>", false, "", false},
        {"<vs=Self>", true, "", true},
        {"<vs=Twice>", true, "", true},
        {"<vs=Big>", true, "", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        TLogCapture log;
        std::string text = c.text;
        EXPECT_EQ(TTText::ReplaceValueTags(text, m_Game), c.ok);
        if (!c.result.empty()) {
            EXPECT_EQ(text, c.result);
        }
        // The limit applies to the growth over the input, not to the total length. For "<vs=Big>",
        // each round adds 40000 characters, so a check made only after inserting could overshoot
        // it.
        EXPECT_LE(text.size(), c.text.size() + TTText::kMaxAddedLength);
        EXPECT_EQ(log.Count(eLogWarning), c.warned ? 1 : 0);
    }
    // Many tags are not a sign of a loop: 3000 of them shrink the text from 24000 to 3000
    // characters and must all be replaced.
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += "<v=Tide>";
    ASSERT_TRUE(TTText::ReplaceValueTags(many, m_Game));
    EXPECT_EQ(many, std::string(3000, '3'));
}

TEST_F(STextTest, AnInvalidValueTagStopsTheText)
{
    // The capture has to exist before the text, because the tag is found and the text stopped
    // during construction.
    TLogCapture log;
    TSText text(ActiveText(), Text("Hi <vx=Tide>"), nullptr, true);
    EXPECT_TRUE(log.Contains("Invalid tag in text: 'Hi <vx=Tide>'"));
    EXPECT_FALSE(text.GetBool(kFieldActiveTextRunning));
}

TEST_F(STextTest, CharacterTimeSaturates)
{
    EXPECT_EQ(TSText::CharacterTime(0), 0);
    EXPECT_EQ(TSText::CharacterTime(10), 1300);
    // Multiplying this length by 130 would wrap around in size_t, so the limit has to be applied
    // without relying on the plain product.
    EXPECT_EQ(TSText::CharacterTime(size_t(-1)), INT_MAX);
}
