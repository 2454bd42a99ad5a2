#include "DemoFrameFixture.h"

namespace {

// The demo with its scripts, driven by keys and clicks: the logbook and the lighthouse's
// autosave.
class DemoLogbookTest : public DemoArrivalScriptTest {
protected:
    void Click(TPoint at)
    {
        LoopFrame(600, {MotionEvent(at.x, at.y)});
        LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
        LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
        // Actions started by the click run their parts in the next frame.
        LoopFrame(16);
    }
    void PressL()
    {
        LoopFrame(16, {KeyEvent(true, SDLK_l, SDL_SCANCODE_L), TextEvent("l")});
        LoopFrame(16, {KeyEvent(false, SDLK_l, SDL_SCANCODE_L)});
    }
    std::string Shown() const { return control->GetScene().GetSceneObject().GetName(); }
    void Press(SDL_Keycode key, SDL_Scancode code)
    {
        LoopFrame(16, {KeyEvent(true, key, code)});
        LoopFrame(16, {KeyEvent(false, key, code)});
    }
    // The master's dialog, once the hero has waved his flag.
    void TalkToTheMaster()
    {
        TQuistralenObject talking;
        ASSERT_TRUE(control->GetGame()->GetObjectByName("Talk to the master", eTableActions, talking));
        StartAction(talking);
        UntilTheDialogRuns();
    }
    void UntilTheDialogRuns()
    {
        for (int frames = 0; frames < 200 && !control->GetDialogPanel().IsRunning(); ++frames)
            LoopFrame(50);
        ASSERT_TRUE(control->GetDialogPanel().IsRunning());
    }
    // Clicks a line of the running dialog, scrolling the panel down to it first.
    void ChooseLine(const std::string& text)
    {
        const TGDialog& panel = control->GetDialogPanel();
        const std::vector<std::string>& lines = panel.GetLineTexts();
        const auto found = std::find(lines.begin(), lines.end(), text);
        ASSERT_NE(found, lines.end()) << text;
        const size_t index = size_t(found - lines.begin());
        const TRect& box = panel.GetPanelRect();
        auto inside = [&] {
            const TRect& line = panel.GetLineRects()[index];
            return line.y >= box.y && line.y + line.height <= box.y + box.height;
        };
        // The arrow below the panel's right end.
        const TPoint down(kWidth - 20, box.y + box.height - 8);
        for (int clicks = 0; clicks < 10 && !inside() && panel.CanScrollDown(); ++clicks)
            Click(down);
        ASSERT_TRUE(inside()) << text;
        const TRect line = panel.GetLineRects()[index];
        Click(TPoint(line.x + 4, line.y + line.height / 2));
        EXPECT_FALSE(panel.IsRunning());
    }
    // The codes of the parts of the action the chosen line runs.
    std::vector<int> ChosenLineParts() const
    {
        TQuistralenObjectList parts;
        control->GetGame()->GetGameObject().GetLink(kFieldGameDialogAction).GetLinks(kFieldActionParts, 0, parts);
        std::vector<int> codes;
        for (const TQuistralenObject& part : parts)
            codes.push_back(part.GetInt(kFieldActionPartCode));
        return codes;
    }
    const TSavegameList& List() const { return dynamic_cast<const THScene&>(control->GetScene()).GetSavegameList(); }
    std::string Savegame(const std::string& name) const { return TMSavegame::GetFolderName() + "/" + name; }
    int Value(const std::string& name) const
    {
        TQuistralenObjectList scenes, values;
        control->GetGame()->GetGameObject().GetLinks(kFieldGameScenes, 0, scenes);
        for (const TQuistralenObject& scene : scenes) {
            scene.GetLinks(kFieldSceneValues, 0, values);
            for (const TQuistralenObject& value : values) {
                if (value.GetName() == name)
                    return value.GetInt(kFieldValueValue);
            }
        }
        return -1;
    }
    // How many pixels of the rectangle differ from the same pixels of another frame.
    static int Changed(const TestImage& frame, const TestImage& before, const TRect& r)
    {
        int changed = 0;
        for (int y = r.y; y < r.y + r.height; y += 2) {
            for (int x = r.x; x < r.x + r.width; x += 2)
                changed += Close(frame.At(x, y), before.At(x, y), 8) ? 0 : 1;
        }
        return changed;
    }
    // Where the shown screen differs from the empty logbook, the snapshot in the savegame
    // area shows the screen at 120 x 90.
    static void ExpectSnapshot(const TestImage& frame, const TestImage& empty, const TestImage& screen, TPoint corner)
    {
        int differing = 0, matching = 0;
        for (int y = 1; y < 90; y += 4) {
            for (int x = 1; x < 120; x += 4) {
                const uint32_t expected = screen.At(x * 640 / 120 + 2, y * 480 / 90 + 2);
                if (Close(empty.At(corner.x + x, corner.y + y), expected, 40))
                    continue;
                ++differing;
                matching += Close(frame.At(corner.x + x, corner.y + y), expected, 40) ? 1 : 0;
            }
        }
        EXPECT_GT(differing, 50) << corner.y;
        EXPECT_GE(matching * 10, differing * 8) << corner.y << ": " << matching << " of " << differing;
    }
};

// The logbook's savegame areas (a snapshot each) and the lines of their texts below them;
// its buttons.
const TRect kAreas[] = {TRect(260, 20, 120, 90), TRect(260, 135, 120, 90), TRect(260, 250, 120, 90)};
TRect TextOf(const TRect& area) { return TRect(140, area.y + 91, 360, 16); }
TPoint Centre(const TRect& r) { return TPoint(r.x + r.width / 2, r.y + r.height / 2); }
const TPoint kPrevious(100, 390), kSave(240, 390), kDelete(380, 390), kNext(520, 390), kLoad(240, 445),
    kBackButton(380, 445);

TEST_F(DemoLogbookTest, TheKeyLOpensTheLogbookWhoseButtonsSaveDeleteAndPageTheSavegames)
{
    TSceneParts parts;
    TLogCapture capture;
    const TestImage harbour = LoopFrame(16);
    ASSERT_EQ(Shown(), "Harbour");
    PressL();
    ASSERT_EQ(Shown(), "Logbook");
    EXPECT_TRUE(control->GetScene().IsMenuShown());
    ASSERT_EQ(List().GetAreas().size(), 3u);
    EXPECT_TRUE(List().GetSlots().empty());
    const TestImage empty = LoopFrame(16);

    // An area chosen, "Save" writes a list savegame that shows in it: the harbour's
    // snapshot and the savegame's text.
    Click(Centre(kAreas[0]));
    Click(kSave);
    EXPECT_EQ(savegames.Names(), std::vector<std::string>{"Savegames"});
    EXPECT_TRUE(TFileName(Savegame("savegame00.dat")).FileExists());
    ASSERT_EQ(List().GetSlots().size(), 1u);
    EXPECT_EQ(List().GetSlots()[0]->GetText().rfind("Harbour ", 0), 0u) << List().GetSlots()[0]->GetText();
    TestImage frame = LoopFrame(16);
    ExpectSnapshot(frame, empty, harbour, TPoint(kAreas[0].x, kAreas[0].y));
    EXPECT_GT(Changed(frame, empty, TextOf(kAreas[0])), 20);
    EXPECT_EQ(Changed(frame, empty, kAreas[1]), 0);
    EXPECT_EQ(Changed(frame, empty, TextOf(kAreas[1])), 0);

    // "Delete" removes the chosen one.
    Click(kDelete);
    EXPECT_FALSE(TFileName(Savegame("savegame00.dat")).FileExists());
    EXPECT_TRUE(List().GetSlots().empty());
    frame = LoopFrame(16);
    EXPECT_EQ(Changed(frame, empty, kAreas[0]), 0);
    EXPECT_EQ(Changed(frame, empty, TextOf(kAreas[0])), 0);

    // Three savegames fill the page; "Next" turns to an empty one, where a fourth goes.
    for (const TRect& area : kAreas) {
        Click(Centre(area));
        Click(kSave);
    }
    frame = LoopFrame(16);
    for (const TRect& area : kAreas)
        EXPECT_GT(Changed(frame, empty, area), 100) << area.y;
    Click(kNext);
    EXPECT_EQ(List().GetFirstVisible(), 3);
    frame = LoopFrame(16);
    for (const TRect& area : kAreas)
        EXPECT_EQ(Changed(frame, empty, area), 0) << area.y;
    Click(Centre(kAreas[0]));
    Click(kSave);
    EXPECT_TRUE(TFileName(Savegame("savegame03.dat")).FileExists());
    ASSERT_EQ(List().GetSlots().size(), 4u);

    // Paging stops at either end: the second page shows the fourth alone.
    const struct {
        TPoint button;
        int first;
    } pages[] = {{kNext, 3}, {kPrevious, 0}, {kPrevious, 0}, {kNext, 3}};
    for (const auto& page : pages) {
        Click(page.button);
        EXPECT_EQ(List().GetFirstVisible(), page.first);
        frame = LoopFrame(16);
        EXPECT_GT(Changed(frame, empty, kAreas[0]), 100);
        for (const TRect& area : {kAreas[1], kAreas[2]})
            EXPECT_EQ(Changed(frame, empty, area) > 0, page.first == 0) << page.first << ", " << area.y;
    }
    std::vector<std::string> files;
    for (int slot = 0; slot < 4; ++slot)
        files.push_back("savegame0" + std::to_string(slot) + ".dat");
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(TMSavegame::GetFolderName()))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, files);

    // "Back" returns to the harbour.
    Click(kBackButton);
    EXPECT_EQ(Shown(), "Harbour");
    EXPECT_FALSE(control->GetScene().IsMenuShown());
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
    EXPECT_EQ(capture.Count(eLogWarning), 0) << AllLines(capture);
}

TEST_F(DemoLogbookTest, EnteringTheLighthouseKeepsAnAutosaveWhoseLoadLogsTheVisit)
{
    TSceneParts parts;
    TLogCapture capture;
    const TPoint outerDoor(65, 375), innerDoor(320, 360);
    const std::string autosave = Savegame("bookmark02.dat");
    for (int visit = 1; visit <= 2; ++visit) {
        Click(outerDoor);
        ASSERT_EQ(Shown(), "Lighthouse");
        EXPECT_EQ(Value("LighthouseVisits"), visit);
        // The welcome saves once the fade is well over.
        EXPECT_EQ(TFileName(autosave).FileExists(), visit > 1);
        for (int frames = 0; frames < 15; ++frames)
            LoopFrame(100);
        EXPECT_TRUE(TFileName(autosave).FileExists()) << visit;
        Click(innerDoor);
        ASSERT_EQ(Shown(), "Harbour");
    }
    // Its own slot, not the quick save's.
    EXPECT_FALSE(TFileName(Savegame("bookmark01.dat")).FileExists());
    EXPECT_TRUE(LinesStarting(capture, "Loaded the demo").empty()) << AllLines(capture);

    // F7 loads it.
    LoopFrame(16, {KeyEvent(true, SDLK_F7, SDL_SCANCODE_F7)});
    LoopFrame(16, {KeyEvent(false, SDLK_F7, SDL_SCANCODE_F7)});
    for (int frames = 0; frames < 3; ++frames)
        LoopFrame(16);
    EXPECT_EQ(Shown(), "Lighthouse");
    EXPECT_EQ(LinesStarting(capture, "Loaded the demo"), std::vector<std::string>{"Loaded the demo at visit 2"})
        << AllLines(capture);
    // The load counts no visit of its own.
    EXPECT_EQ(Value("LighthouseVisits"), 2);
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
}

TEST_F(DemoLogbookTest, TheLoadButtonLoadsTheSavegameOfTheChosenArea)
{
    TSceneParts parts;
    TLogCapture capture;
    LoopFrame(16);
    TQuistralenObject chestOpen = Named(eTableConditions, "ChestOpen");
    ASSERT_FALSE(chestOpen.GetBool(kFieldConditionValue));
    // The first savegame with the chest closed, the second with it open.
    PressL();
    ASSERT_EQ(Shown(), "Logbook");
    Click(Centre(kAreas[0]));
    Click(kSave);
    chestOpen.SetBool(kFieldConditionValue, true, eChangeAndNotify);
    Click(Centre(kAreas[1]));
    Click(kSave);
    ASSERT_EQ(List().GetSlots().size(), 2u);
    Click(kBackButton);
    ASSERT_EQ(Shown(), "Harbour");

    PressL();
    ASSERT_EQ(Shown(), "Logbook");
    // With no savegame chosen, or an empty area chosen, there is nothing to load.
    Click(kLoad);
    EXPECT_EQ(Shown(), "Logbook");
    Click(Centre(kAreas[2]));
    Click(kLoad);
    EXPECT_EQ(Shown(), "Logbook");
    EXPECT_FALSE(capture.Contains(" is loaded")) << AllLines(capture);
    const struct {
        int area;
        const char* file;
        bool open;
    } loads[] = {{0, "savegame00.dat", false}, {1, "savegame01.dat", true}};
    for (const auto& load : loads) {
        SCOPED_TRACE(load.file);
        if (Shown() != "Logbook")
            PressL();
        ASSERT_EQ(Shown(), "Logbook");
        Click(Centre(kAreas[load.area]));
        Click(kLoad);
        // The game the savegame holds replaces the logbook.
        EXPECT_EQ(Shown(), "Harbour");
        EXPECT_FALSE(control->GetScene().IsMenuShown());
        EXPECT_EQ(chestOpen.GetBool(kFieldConditionValue), load.open);
        EXPECT_TRUE(capture.Contains("The savegame " + Savegame(load.file) + " is loaded")) << AllLines(capture);
    }
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
    EXPECT_EQ(capture.Count(eLogWarning), 0) << AllLines(capture);
}

// The action a chosen dialog line runs is an object the game makes while it runs, which
// savegames do not hold. A savegame that names it reads in a new game without a warning,
// a running line's action it held is left out there, and the dialog works on.
TEST_F(DemoLogbookTest, SavegamesNamingAChosenLinesActionLoadCleanlyInANewGame)
{
    TSceneParts parts;
    TLogCapture capture;
    LoopFrame(16);
    TalkToTheMaster();
    ChooseLine("Where is the lighthouse?");
    const TQuistralenObject lineAction = control->GetGame()->GetGameObject().GetLink(kFieldGameDialogAction);
    ASSERT_TRUE(lineAction.IsValid());
    const int actionId = lineAction.GetKey().objectId;
    // While the hero says the line the quick slot keeps the game, as F5 would if keys
    // were not held back while he speaks.
    LoopFrame(16);
    control->SaveGame(1);
    // The line goes on, the dialog comes back and "Goodbye." ends it; the logbook then
    // keeps the game in a list savegame.
    UntilTheDialogRuns();
    ChooseLine("Goodbye.");
    auto lineRuns = [&] {
        for (size_t i = 0; i < GetRunningActionCount(); ++i) {
            if (GetRunningAction(i)->GetDataObject() == lineAction && !GetRunningAction(i)->IsFinished())
                return true;
        }
        return false;
    };
    for (int frames = 0; frames < 200 && lineRuns(); ++frames)
        LoopFrame(50);
    ASSERT_FALSE(lineRuns());
    EXPECT_FALSE(control->GetDialogPanel().IsRunning());
    PressL();
    ASSERT_EQ(Shown(), "Logbook");
    Click(Centre(kAreas[0]));
    Click(kSave);
    Click(kBackButton);
    ASSERT_EQ(Shown(), "Harbour");
    // Both name the line's action; the quick slot has it running too.
    const std::string named = Format("<T481 T21=\"T\" T13=\"%d\" T19=\"7\"", actionId);
    const std::string running = Format("<T625 T21=\"F\" T13=\"%d\" T19=\"7\"", actionId);
    const TReadSavegame quick = ReadByHand(Savegame("bookmark01.dat"));
    const TReadSavegame list = ReadByHand(Savegame("savegame00.dat"));
    ASSERT_FALSE(quick.entries.empty());
    ASSERT_FALSE(list.entries.empty());
    EXPECT_NE(quick.entries[0].find(named), std::string::npos);
    EXPECT_NE(quick.entries[0].find(running), std::string::npos);
    EXPECT_NE(list.entries[0].find(named), std::string::npos);
    EXPECT_EQ(capture.Count(eLogWarning), 0) << AllLines(capture);

    const struct {
        const char* file;
        bool fromTheLogbook;
    } loads[] = {{"bookmark01.dat", false}, {"savegame00.dat", true}};
    for (const auto& load : loads) {
        SCOPED_TRACE(load.file);
        StartAnew();
        ASSERT_FALSE(HasFatalFailure());
        capture.Clear();
        LoopFrame(16);
        TQuistralenObject none;
        ASSERT_FALSE(control->GetGame()->GetObject(TObjectKey(actionId, eTableActions), none, false));
        if (load.fromTheLogbook) {
            // The logbook reads the savegame for its text, then loads it.
            PressL();
            ASSERT_EQ(List().GetSlots().size(), 1u);
            EXPECT_EQ(List().GetSlots()[0]->GetText().rfind("Harbour ", 0), 0u);
            Click(Centre(kAreas[0]));
            Click(kLoad);
        } else {
            Press(SDLK_F9, SDL_SCANCODE_F9);
        }
        ASSERT_TRUE(capture.Contains("The savegame " + Savegame(load.file) + " is loaded")) << AllLines(capture);
        EXPECT_EQ(Shown(), "Harbour");
        EXPECT_TRUE(control->GetGame()->GetGameObject().GetLink(kFieldGameDialogAction).IsInvalid());
        LoopFrame(16);
        // Nothing runs, or is kept to be saved again, for the line's action it lacks.
        for (size_t i = 0; i < GetRunningActionCount(); ++i)
            EXPECT_TRUE(GetRunningAction(i)->GetDataObject().IsValid()) << i;
        TQuistralenObjectList records;
        control->GetGame()->GetObjects(eTableActiveActions, records, false);
        for (const TQuistralenObject& record : records)
            EXPECT_TRUE(record.GetLink(kFieldActiveActionAction).IsValid()) << record.GetName();

        // Choosing a line runs its action: the hero says it, the master answers, and
        // the dialog comes back.
        TalkToTheMaster();
        ChooseLine("Any work for me?");
        EXPECT_EQ(ChosenLineParts(), (std::vector<int>{23, 23, 13}));
        UntilTheDialogRuns();
        const std::vector<std::string>& lines = control->GetDialogPanel().GetLineTexts();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Goodbye."), lines.end());
        EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
        EXPECT_EQ(capture.Count(eLogWarning), 0) << AllLines(capture);
    }
}

TEST_F(DemoLogbookTest, TheLogbookShowsAllItsButtonsWhateverTheHarboursScroll)
{
    TSceneParts parts;
    TLogCapture capture;
    LoopFrame(16, {MotionEvent(320, 200)});
    control->GetScene().SetScrollPos(TPoint(400, 0));
    LoopFrame(16);
    ASSERT_GT(control->GetScene().GetScrollPos().x, 0);
    PressL();
    ASSERT_EQ(Shown(), "Logbook");
    const TestImage frame = LoopFrame(16);
    const TQuistralenObject logbook = control->GetScene().GetSceneObject();
    // Its scroll limit keeps the view within it.
    const TRect limit = logbook.GetRect(kFieldSceneScrollBounds);
    const TPoint scroll = control->GetScene().GetScrollPos();
    EXPECT_GE(scroll.x, limit.x);
    EXPECT_LE(scroll.x + kWidth, limit.x + limit.width);
    TQuistralenObjectList objects;
    logbook.GetLinks(kFieldSceneObjects, 0, objects);
    int buttons = 0;
    for (const TQuistralenObject& object : objects) {
        TPointList border;
        object.GetPointList(kFieldObjectPolygon, border);
        const TRect box = Bounds(border);
        const TRect shown(box.x - scroll.x, box.y - scroll.y, box.width, box.height);
        EXPECT_TRUE(shown.x >= 0 && shown.y >= 0 && shown.x + shown.width <= kWidth &&
            shown.y + shown.height <= kHeight)
            << object.GetName() << " at " << shown.x << "," << shown.y;
        // Drawn there.
        auto picture = DecodedPath(object.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture).GetPath().GetFullPath());
        int matching = 0, total = 0;
        for (int y = 0; y < picture->GetPixelHeight(); y += 2) {
            for (int x = 0; x < picture->GetPixelWidth(); x += 2) {
                ++total;
                const TPoint at(shown.x + x, shown.y + y);
                matching += at.x < kWidth && at.y < kHeight && Near(frame.At(at.x, at.y), Rgb(*picture, x, y)) ? 1 : 0;
            }
        }
        EXPECT_GE(matching * 10, total * 9) << object.GetName();
        ++buttons;
    }
    EXPECT_EQ(buttons, 6);
    EXPECT_EQ(capture.Count(eLogError), 0);
}

// A player learns the logbook from the README: its paragraph on savegames names every
// button, as the button's label reads.
TEST_F(DemoLogbookTest, TheReadmeTellsWhatEachButtonOfTheLogbookDoes)
{
    std::ifstream in(QZ_SOURCE_DIR "/README.md", std::ios::binary);
    const std::string readme((std::istreambuf_iterator<char>(in)), {});
    const size_t from = readme.find("The logbook (**l**)");
    ASSERT_NE(from, std::string::npos);
    const std::string paragraph = readme.substr(from, readme.find("\n\n", from) - from);
    TQuistralenObjectList objects;
    Named(eTableScenes, "Logbook").GetLinks(kFieldSceneObjects, 0, objects);
    ASSERT_EQ(objects.size(), 6u);
    for (const TQuistralenObject& button : objects)
        EXPECT_NE(paragraph.find("\"" + button.GetName() + "\""), std::string::npos) << button.GetName();
    EXPECT_NE(paragraph.find("\"Load\" loads the savegame there"), std::string::npos) << paragraph;
}

} // namespace
