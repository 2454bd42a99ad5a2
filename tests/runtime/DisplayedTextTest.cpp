/*
 * Checks how shown texts are placed, timed, drawn, restored from saved records and ended. The
 * fixture swaps in a clock that moves when a test advances it, fonts with fixed measures that log
 * what is drawn, and a scene host that hands those fonts out. A test builds a text from a data
 * object and an active-text record, advances the clock, then calls CheckEnd or Paint and compares
 * the record's fields or the drawing log. Scene host, language, handlers and displayed-text list
 * are shared by the whole process, so the fixture sets up and undoes what it installs.
 */
#include <gtest/gtest.h>

#include "runtime/DisplayedText.h"

TEST(DisplayedText, TextsArePlacedAboveOrBesideTheirCharacterInsideTheArea)
{
    struct TCase {
        const char* name;
        TRect character;
        int width, height;
        TRect area;
        TPoint anchor; // horizontal centre and top
    };
    const TRect screen(0, 0, 640, 480);
    // The area's last pixel is x + width - 1, which explains the odd-looking results. On the
    // right, 620 + 20 = 640 is pulled back to 639 - 50 = 589. Beside the character at 100, the
    // text is centred at 139 + 50 = 189. At the bottom, the top becomes 39 - 30 = 9. In the 700
    // wide case the left limit would give 350 and the right limit 289, and the right one wins.
    const TCase cases[] = {
        {"centred above", {300, 200, 41, 100}, 100, 30, screen, {320, 170}},
        {"no room above, more room left", {500, 10, 40, 100}, 100, 30, screen, {450, 10}},
        {"no room above, more room right", {100, 10, 40, 100}, 100, 30, screen, {189, 10}},
        {"clamped at the left", {-20, 200, 40, 100}, 100, 30, screen, {50, 170}},
        {"clamped at the right", {620, 200, 40, 100}, 100, 30, screen, {589, 170}},
        {"clamped at the bottom", {500, 20, 40, 100}, 100, 30, {0, 0, 640, 40}, {450, 9}},
        {"scrolled area", {1300, 300, 40, 100}, 100, 30, {1280, 0, 640, 480}, {1330, 270}},
        {"wider than the area", {500, 200, 40, 100}, 700, 30, screen, {289, 170}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TGText::PlaceNextToCharacter(c.character, c.width, c.height, c.area), c.anchor) << c.name;
}

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "../support/TempFolder.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "platform/Clock.h"
#include "platform/StringUtil.h"
#include "runtime/ManagedObject.h"
#include "runtime/SceneHost.h"
#include "script/ScriptHost.h"

namespace {

// Lines break at line feeds; every byte is 8 pixels wide and a line 10 high.
class TLineFonts : public TFontManager {
public:
    void SelectFont(const TQuistralenObject& font) override {}
    void GetTextExtent(const std::string& text, int& width, int& height) override
    {
        width = int(text.size()) * 8;
        height = 10;
    }
    void LayoutText(const std::string& text, std::vector<std::string>& lines) override
    {
        lines.clear();
        size_t start = 0;
        // Each pass cuts at one line feed and goes on behind it. The rest is added after the loop,
        // so a text without line feeds gives one line and an empty text gives one empty line.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        lines.push_back(text.substr(start));
    }
    void DrawLines(const std::vector<std::string>& lines, const std::vector<TTextExtent>& sizes, int alignment,
        const TPoint& position, float alpha, int scrollFactor) override
    {
        std::string joined;
        for (const std::string& line : lines)
            joined += (joined.empty() ? "" : "|") + line;
        // One entry per call, with the lines joined by "|". The factor is written just when it
        // isn't 0, so the entry shows whether the text undoes the scroll.
        drawn.push_back(Format("%s at %d,%d aligned %d%s", joined.c_str(), position.x, position.y, alignment,
            scrollFactor == 0 ? "" : Format(" factor %d", scrollFactor).c_str()));
    }
    std::vector<std::string> drawn;
};

class TFontSceneHost : public TBasicSceneHost {
public:
    TFontManager* GetFontManager() const override { return fonts; }
    TFontManager* fonts = nullptr;
};

// Records the handlers called and what they find; `onStop` runs inside the stop handler.
class THandlerRecorder : public TScriptHost {
public:
    void Init(TQuistralen*, const std::string&) override {}
    void Shutdown() override {}
    void RunString(const std::string&) override {}
    void CallEventHandler(const std::string& name, const TQuistralenObject* object) override
    {
        // The running field is read at the moment of the call, so the entry tells whether the
        // record still counted as running while the handler was at work.
        calls.push_back(name + (object && object->GetBool(kFieldActiveTextRunning) ? " running" : " ended"));
        // The call is recorded before onStop runs, so calls made from inside onStop are listed
        // behind the one that caused them.
        if (name == "textStopped" && onStop)
            onStop();
    }
    void CallMouseEventHandler(const std::string&, int, const TPoint&) override {}
    std::string CallStringHook(const std::string&, const TPoint&) override { return {}; }
    // With hookPlaces left false the hook is recorded but reports that it did not place the text.
    bool CallHook(const std::string& name, const TQuistralenObject*) override
    {
        calls.push_back(name);
        return hookPlaces;
    }
    std::vector<std::string> calls;
    std::function<void()> onStop;
    bool hookPlaces = false;
};

// Members are destroyed in reverse order, so the fonts outlive the host that points to them, and
// the clock outlives the scope that installed it.
class DisplayedTextTest : public ::testing::Test {
protected:
    DisplayedTextTest()
    {
        TComposedFileManager::Reset();
        // Texts made later are read in the current language, so it is set from the game before a
        // test creates one.
        TTText::SetCurrentLanguage(Root().GetLink(kFieldGameCurrentLanguage));
        m_Scene = m_Game.CreateObject(eTableScenes, Root(), kFieldGameScenes);
        m_Scene.SetName("Harbour");
        m_Host.fonts = &m_Fonts;
        SetSceneHost(&m_Host);
        // The file just has to exist for texts that name it as their speech; its content is not
        // audio.
        std::ofstream(m_Dir / "ahoy.ogg") << "speech";
    }
    ~DisplayedTextTest() override
    {
        // Handler names and the scene host are global. They are cleared here, while the members
        // still exist, so that neither the next test nor a late call finds names or a host from
        // this one.
        SetTextStartedHandler("");
        SetTextStoppedHandler("");
        SetTextPositionHook("");
        SetSceneHost(nullptr);
        TComposedFileManager::Reset();
    }

    TQuistralenObject Root() { return m_Game.GetGameObject(); }
    // Relies on a new text already having a language version, whose words and speech are then
    // filled in. Words may hold markup such as <p> and <br/>.
    TQuistralenObject Text(const std::string& words, const std::string& speech = "")
    {
        TQuistralenObject text = m_Game.CreateObject(eTableTexts, m_Scene, -1);
        TQuistralenObjectList versions;
        text.GetLinks(kFieldTextLanguages, 0, versions);
        versions[0].SetString(kFieldTextLanguageText, words, eChangeAndNotify);
        versions[0].SetPath(kFieldTextLanguageSpeech, TFileName(speech), eChangeAndNotify);
        return text;
    }
    TQuistralenObject Record() { return m_Game.CreateSaveGameObject(eTableActiveTexts, Root()); }
    // Counts the active-text records in the game, which shows whether a text removed its record
    // when it was destroyed.
    size_t RecordCount()
    {
        TQuistralenObjectList records;
        m_Game.GetObjects(eTableActiveTexts, records, false);
        return records.size();
    }
    // A free text (no character, no owner) at (100, 50).
    std::unique_ptr<TGText> Show(const std::string& words, const TQuistralenObject& owner = {})
    {
        return std::make_unique<THText>(Record(), Text(words), nullptr, owner, 2, TQuistralenObject(),
            TPoint(100, 50), false, true);
    }

    TManualClock m_Clock;
    TScopedClock m_ClockScope {m_Clock};
    TQuistralenGame m_Game;
    TQuistralenObject m_Scene;
    TLineFonts m_Fonts;
    TFontSceneHost m_Host;
    TTempFolder m_Dir;
};

} // namespace

// The text lasts 650 ms. After 300 ms it is paused for 5000 ms, far longer than it had left, and
// must still be running with 300 ms elapsed. After resuming, 300 + 349 = 649 keeps it running and
// one more millisecond ends it. Storing the elapsed time during the pause must not shift this sum.
TEST_F(DisplayedTextTest, PausingAllTextsLeavesTheRemainingTimeUnchanged)
{
    for (bool storedDuringPause : {false, true}) {
        SCOPED_TRACE(storedDuringPause ? "stored during the pause" : "not stored");
        std::unique_ptr<TGText> text = Show("Hello"); // 650 ms
        m_Clock.Advance(300);
        PauseAllTexts();
        m_Clock.Advance(5000);
        text->CheckEnd();
        EXPECT_TRUE(text->IsRunning());
        if (storedDuringPause) {
            text->StoreElapsed();
            EXPECT_EQ(text->GetInt(kFieldActiveTextElapsed), 300);
        }
        ResumeAllTexts();
        EXPECT_FALSE(text->IsPaused());
        text->StoreElapsed();
        EXPECT_EQ(text->GetInt(kFieldActiveTextElapsed), 300);
        m_Clock.Advance(349);
        text->CheckEnd();
        EXPECT_TRUE(text->IsRunning());
        m_Clock.Advance(1);
        text->CheckEnd();
        EXPECT_FALSE(text->IsRunning());
    }
}

TEST_F(DisplayedTextTest, TextsJoinTheListAndTakeTheirRecordAlong)
{
    std::unique_ptr<TGText> first = Show("One");
    // Fills a record the way a savegame would hold it: a text that was running, with its segment
    // and the time already shown.
    TQuistralenObject savedRecord = Record();
    savedRecord.SetString(kFieldActiveTextSegment, "Saved", eChangeAndNotify);
    savedRecord.SetInt(kFieldActiveTextElapsed, 100, eChangeAndNotify);
    savedRecord.SetBool(kFieldActiveTextRunning, true, eChangeAndNotify);
    std::unique_ptr<TGText> saved = MakeSavedText(savedRecord, Text("Saved<p>"));
    // The list is in order of creation, and a rebuilt text is in it before Restart is called.
    EXPECT_EQ(GetDisplayedTexts(), (std::vector<TGText*> {first.get(), saved.get()}));
    // A rebuilt text keeps its saved record and continues it.
    saved->Restart();
    EXPECT_EQ(saved->GetString(kFieldActiveTextSegment), "Saved");
    EXPECT_EQ(saved->GetLines(), std::vector<std::string> {"Saved"});
    // Two texts and two records: rebuilding used the saved record and made no new one. Destroying
    // a text then takes its record out of the game, as the next counts show.
    EXPECT_EQ(RecordCount(), 2u);
    first.reset();
    EXPECT_EQ(GetDisplayedTexts(), std::vector<TGText*> {saved.get()});
    EXPECT_EQ(RecordCount(), 1u);
    saved.reset();
    EXPECT_TRUE(GetDisplayedTexts().empty());
    EXPECT_EQ(RecordCount(), 0u);
}

TEST_F(DisplayedTextTest, ASavedTextGoesOnForTheTimeItHadLeft)
{
    // Saved times are never negative: a savegame that says so is read as no time shown.
    struct TCase {
        int32_t elapsed;
        int remaining; // of a segment shown for 650 ms
    };
    // Taken literally, -1000000 would leave the text standing for 1000650 ms, and INT32_MIN cannot
    // be negated in 32 bits. Both have to behave like 0. With 300 elapsed the text runs for
    // another 349 ms and ends at 350.
    for (const TCase& c : {TCase {300, 350}, TCase {0, 650}, TCase {-1000000, 650}, TCase {INT32_MIN, 650}}) {
        SCOPED_TRACE(c.elapsed);
        TQuistralenObject record = Record();
        record.SetString(kFieldActiveTextSegment, "Hello", eChangeAndNotify);
        record.SetInt(kFieldActiveTextElapsed, c.elapsed, eChangeAndNotify);
        record.SetInt(kFieldActiveTextDuration, 650, eChangeAndNotify);
        record.SetBool(kFieldActiveTextRunning, true, eChangeAndNotify);
        std::unique_ptr<TGText> text = MakeSavedText(record, Text("Hello"));
        text->Restart();
        m_Clock.Advance(c.remaining - 1);
        text->CheckEnd();
        EXPECT_TRUE(text->IsRunning());
        m_Clock.Advance(1);
        text->CheckEnd();
        EXPECT_FALSE(text->IsRunning());
    }
}

TEST_F(DisplayedTextTest, ObjectTextsFollowTheObjectOutputMode)
{
    // Characters' texts show only their text, objects' texts only speak.
    Root().SetInt(kFieldGameCharacterSpeechMode, eOnlyTextOutput, eChangeAndNotify);
    Root().SetInt(kFieldGameObjectSpeechMode, eOnlySpeechOutput, eChangeAndNotify);
    TQuistralenObject object = m_Game.CreateObject(eTableObjects, m_Scene, kFieldSceneObjects);
    TQuistralenObject character = m_Game.CreateObject(eTableCharacters, Root(), kFieldGameCharacters);
    struct TCase {
        const char* label;
        TQuistralenObject owner;
        std::string segment;
    };
    // The free text follows the characters' mode and shows its words. At an object the segment is
    // empty because that mode leaves the words out, yet the text still counts as running.
    const TCase cases[] = {
        {"free text", {}, "Ahoy"},
        {"at a character", character, "Ahoy"},
        {"at an object", object, ""},
    };
    for (const TCase& c : cases) {
        THText text(Record(), Text("Ahoy", m_Dir / "ahoy.ogg"), nullptr, c.owner, 0, TQuistralenObject(), TPoint(),
            false, true);
        EXPECT_EQ(text.GetString(kFieldActiveTextSegment), c.segment) << c.label;
        EXPECT_EQ(text.GetLink(kFieldActiveTextOwner), c.owner) << c.label;
        EXPECT_TRUE(text.IsRunning()) << c.label;
    }
}

TEST_F(DisplayedTextTest, SegmentsAreLaidOutAtLineBreaksAndDrawnAtTheirAnchor)
{
    // The fonts split at line feeds alone, so getting two lines proves that <br/> was turned into
    // one before layout, while <p> starts a new segment.
    std::unique_ptr<TGText> text = Show("One<br/>Two<p>Three");
    EXPECT_EQ(text->GetLines(), (std::vector<std::string> {"One", "Two"}));
    text->Paint(1.0f);
    PauseAllTexts();
    // Painting while paused must draw nothing: three Paint calls leave two entries in the log.
    text->Paint(1.0f);
    ResumeAllTexts();
    text->NextSegment();
    text->Paint(1.0f);
    EXPECT_EQ(m_Fonts.drawn, (std::vector<std::string> {"One|Two at 100,50 aligned 2 factor -100",
                                 "Three at 100,50 aligned 2 factor -100"}));
}

// Texts are drawn while the scene paints. A free text's anchor is a place in the window,
// so its glyphs undo the scroll; a text shown at an object stands in the scene with it.
TEST_F(DisplayedTextTest, FreeTextsKeepTheirPlaceInTheWindowObjectTextsStandInTheScene)
{
    TQuistralenObject object = m_Game.CreateObject(eTableObjects, m_Scene, kFieldSceneObjects);
    // The pointer is a temporary, so the text is destroyed at the end of the statement, before the
    // next one is shown.
    Show("Gulls")->Paint(1.0f);
    Show("Creak", object)->Paint(1.0f);
    EXPECT_EQ(m_Fonts.drawn,
        (std::vector<std::string> {"Gulls at 100,50 aligned 2 factor -100", "Creak at 100,50 aligned 2"}));
}

TEST_F(DisplayedTextTest, HandlersHearTheStartAndTheEndOnce)
{
    THandlerRecorder scripts;
    TScopedScriptHost installed(scripts);
    SetTextStartedHandler("textStarted");
    SetTextStoppedHandler("textStopped");
    SetTextPositionHook("placeText");
    std::unique_ptr<TGText> text = Show("Hi");
    std::unique_ptr<TGText> other = Show("Ho");
    // Stopping itself and another text inside the handler neither loops nor calls twice.
    scripts.onStop = [&] {
        text->Stop();
        other.reset();
    };
    text->Paint(1.0f);
    text->Stop();
    text->Stop();
    // Two starts, one placement for the one text painted, then one stop for each text although
    // Stop is called repeatedly. Both stops say "running", so the record's flag is still set while
    // the stop handler runs.
    EXPECT_EQ(scripts.calls, (std::vector<std::string> {"textStarted running", "textStarted running", "placeText",
                                 "textStopped running", "textStopped running"}));
    EXPECT_EQ(other, nullptr);
    EXPECT_FALSE(text->IsRunning());
}

// The object and its text point at each other, so whichever goes first must clear the other's
// pointer. When the text merely ends, both sides let go although both still exist.
TEST_F(DisplayedTextTest, TheOwnerLinkHoldsWhicheverSideGoesFirst)
{
    TQuistralenObject object = m_Game.CreateObject(eTableObjects, m_Scene, kFieldSceneObjects);
    for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(order == 0 ? "object first" : order == 1 ? "text first" : "text ends");
        auto shown = std::make_unique<TManagedObject>(object);
        std::unique_ptr<TGText> text = Show("Creak", object);
        shown->SetCurrentText(text.get());
        EXPECT_EQ(text->GetTextOwner(), shown.get());
        if (order == 0) {
            shown.reset();
            EXPECT_EQ(text->GetTextOwner(), nullptr);
        } else if (order == 1) {
            text.reset();
            EXPECT_EQ(shown->GetCurrentText(), nullptr);
            // Painting after the text is gone would reach a destroyed text if the object had kept
            // its pointer.
            shown->Paint();
        } else {
            m_Clock.Advance(650);
            shown->Paint(); // times the text, which ends
            EXPECT_EQ(shown->GetCurrentText(), nullptr);
            EXPECT_EQ(text->GetTextOwner(), nullptr);
        }
    }
}
