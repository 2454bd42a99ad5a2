#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "GameFakes.h"
#include "GameTestBed.h"
#include "control/GameControl.h"
#include "data/CharacterViews.h"
#include "runtime/Character.h"
#include "control/Console.h"
#include "data/ComposedFile.h"
#include "data/ComposedFileManager.h"
#include "data/MemoryBuffer.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "graphics/GraphicsInterface.h"
#include "graphics/RecordingGraphics.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/RunningActions.h"
#include "script/ScriptHost.h"
#include "support/TempFolder.h"

namespace {

constexpr int kTab = 9, kReturn = 13, kEscape = 27, kBackspace = 8, kDelete = 127;
constexpr int kUp = 273, kDown = 274, kLeft = 276, kHome = 278, kEnd = 279;
constexpr int kLeftAlt = 0x100;

void Type(TConsole& console, const std::string& text)
{
    for (size_t at = 0; at < text.size();) {
        char32_t c = 0;
        unsigned char lead = static_cast<unsigned char>(text[at]);
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        c = lead < 0x80 ? lead : lead & (0xFF >> (length + 1));
        for (int i = 1; i < length; ++i)
            c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        at += static_cast<size_t>(length);
        console.OnKeyDown(static_cast<int>(c), c < 128 ? static_cast<int>(c) : 0, 0);
    }
}

TConsole& Open(TConsole& console)
{
    console.OnKeyDown(0, kTab, 0);
    return console;
}

// Types a line and executes it, hiding the completion popup first as Return would
// otherwise accept its selection.
std::vector<std::string> Enter(TConsole& console, const std::string& line)
{
    Type(console, line);
    if (!console.GetSuggestions().empty())
        console.OnKeyDown(0, kEscape, 0);
    console.OnKeyDown(0, kReturn, 0);
    return console.GetOutput();
}

class TExecHost : public TScriptHost {
public:
    void Init(TQuistralen*, const std::string&) override {}
    void Shutdown() override {}
    void RunString(const std::string&) override {}
    void CallEventHandler(const std::string&, const TQuistralenObject*) override {}
    void CallMouseEventHandler(const std::string&, int, const TPoint&) override {}
    std::string CallStringHook(const std::string&, const TPoint&) override { return {}; }
    bool Exec(const std::string& text, std::string& error) override
    {
        ran.push_back(text);
        if (text.find("syntax") == std::string::npos)
            return true;
        error = "[string \"x\"]:1: '=' expected near 'error'";
        return false;
    }
    std::vector<std::string> ran;
};

} // namespace

TEST(Console, TabOpensItOnlyForAGameRunFromItsProjectFile)
{
    TConsole console;
    EXPECT_FALSE(console.OnKeyDown('a', 'a', 0));
    EXPECT_FALSE(console.IsOpen());
    EXPECT_TRUE(console.OnKeyDown(0, kTab, 0));
    EXPECT_TRUE(console.IsOpen());
    EXPECT_TRUE(console.OnKeyDown('a', 'a', 0)); // every key while open
    EXPECT_TRUE(console.OnKeyDown(0, kEscape, 0)); // hides the popup
    EXPECT_TRUE(console.OnKeyDown(0, kTab, 0));
    EXPECT_FALSE(console.IsOpen());
    TClosedConsole closed;
    EXPECT_FALSE(closed.OnKeyDown(0, kTab, 0));

    // A packed game has no console: Tab goes on to the game.
    TTempFolder folder;
    TMemoryBuffer project;
    project.Append("<T100/>", 7);
    TComposedFile main;
    main.Create(-1, eComposedMain, true);
    ASSERT_TRUE(main.AddBuffer(&project, TFileName("project.xml"), nullptr, eEntryEnciphered));
    ASSERT_TRUE(main.Write(TFileName(folder / "game.qul"), "TESTPASS"));
    ASSERT_TRUE(TComposedFileManager::OpenMainFile(TFileName(folder / "game.qul"), "TESTPASS"));
    TConsole packed;
    EXPECT_FALSE(packed.OnKeyDown(0, kTab, 0));
    EXPECT_FALSE(packed.IsOpen());
    TComposedFileManager::Reset();
}

TEST(Console, EditingGoesByCodePoints)
{
    struct TCase {
        const char* typed;
        std::vector<int> keys;
        const char* line;
        int cursor;
    };
    const TCase cases[] = {
        {"abc", {kLeft, kBackspace}, "ac", 1},
        {"abc", {kHome, kDelete}, "bc", 0},
        {"a\xC3\xA4" "b", {kLeft, kBackspace}, "ab", 1},
        {"\xE2\x82\xAC", {kLeft, kLeft}, "\xE2\x82\xAC", 0},
        {"xy", {kHome, kEnd, kBackspace}, "x", 1},
        {"xy", {kEscape}, "", 0},
    };
    for (const TCase& entry : cases) {
        TConsole console;
        Open(console);
        Type(console, entry.typed);
        for (int key : entry.keys)
            console.OnKeyDown(0, key, 0);
        EXPECT_EQ(console.GetInputLine(), entry.line) << entry.typed;
        EXPECT_EQ(console.GetCursor(), entry.cursor) << entry.typed;
    }
}

TEST(Console, TheHistoryKeepsTwentyFiveLinesAndLeftAltWalksIt)
{
    TConsole console;
    Open(console);
    Enter(console, "help");
    console.OnKeyDown(0, kUp, kLeftAlt);
    EXPECT_EQ(console.GetInputLine(), "help");
    console.OnKeyDown(0, kEscape, 0);
    // Up without Alt does not touch the line.
    console.OnKeyDown(0, kUp, 0);
    EXPECT_EQ(console.GetInputLine(), "");

    Enter(console, ""); // an empty line enters the history too
    for (int i = 0; i < 23; ++i)
        Enter(console, "line " + std::to_string(i));
    ASSERT_EQ(console.GetHistory().size(), 25u);
    EXPECT_EQ(console.GetHistory().front(), "help");
    Enter(console, "line 23"); // the 26th drops the oldest
    ASSERT_EQ(console.GetHistory().size(), 25u);
    EXPECT_EQ(console.GetHistory().front(), "");
    EXPECT_EQ(console.GetHistory().back(), "line 23");
    console.OnKeyDown(0, kUp, kLeftAlt);
    EXPECT_EQ(console.GetInputLine(), "line 23");
    console.OnKeyDown(0, kUp, kLeftAlt);
    EXPECT_EQ(console.GetInputLine(), "line 22");
    console.OnKeyDown(0, kDown, kLeftAlt);
    console.OnKeyDown(0, kDown, kLeftAlt); // from the newest down to the oldest
    EXPECT_EQ(console.GetInputLine(), "");
}

TEST(Console, TypedCommandsReplyAsTheyShould)
{
    struct TCase {
        const char* line;
        std::vector<std::string> reply;
    };
    const TCase cases[] = {
        {"", {"Invalid Command"}},
        {"FOO", {"Invalid Command"}},
        {"CHANGE FOO", {"Invalid Command Argument"}},
        {"SET CURRENTCHARACTER Bob", {"Invalid Command Argument"}},
        {"set consolealpha 5", {"Invalid Command Value"}},
        {"SET CONSOLEALPHA 50", {}},
        {"SET CONSOLEALPHA 50 60", {"Too Many Arguments"}},
        {"SET CONSOLEBGALPHA 0", {}},
        {"SET CONSOLEBGALPHA 101", {"Invalid Command Value"}},
        {"SET CONSOLEBGCOLOR purple", {}},
        {"SET CONSOLEBGCOLOR 12345G", {"Invalid Command Value"}},
        {"SET CONSOLETEXTWRAP MAYBE", {"Invalid Command Argument"}},
        {"SET CONSOLEFONT 1", {"Invalid Command Value"}}, // the game has no fonts
        {"SET TRACE PICTURE ON", {"Trace Added"}},
        {"SET TRACE PICTURE", {"Invalid Command Argument"}},
        {"CLEAR TRACE ALL", {"Trace Cleared"}},
        {"CLEAR TRACE NOTHING", {"Invalid Command Argument"}},
        {"HELP ME", {"Too Many Arguments"}},
        {"ADD THINGS", {"Invalid Command Argument"}},
        {"PRINT", {"Invalid Command Argument"}},
    };
    for (const TCase& entry : cases) {
        TConsole console;
        Open(console);
        EXPECT_EQ(Enter(console, entry.line), entry.reply) << entry.line;
    }

    TConsole console;
    Open(console);
    std::vector<std::string> help = Enter(console, "help");
    ASSERT_EQ(help.size(), 49u);
    EXPECT_EQ(help[0], "ADD ITEM item");
    EXPECT_EQ(help[28], "SET CURRENTCHARACTER character");
    EXPECT_EQ(help[48], "");
    Enter(console, "SET CONSOLEALPHA 50");
    EXPECT_FLOAT_EQ(console.GetTextAlpha(), 0.5f);
}

TEST(Console, ColoursAreKeptWithRedAndBlueSwapped)
{
    struct TCase {
        const char* typed;
        int stored;
    };
    const TCase cases[] = {
        {"00FF00", 0x00FF00}, {"green", 0x00FF00}, {"FF0000", 0x0000FF}, {"RED", 0x0000FF}, {"123456", 0x563412},
        {"Blue", 0xFF0000},
    };
    for (const TCase& entry : cases) {
        TConsole console;
        Open(console);
        Enter(console, std::string("SET CONSOLEBGCOLOR ") + entry.typed);
        Enter(console, std::string("SET CONSOLECOMMANDBGCOLOR ") + entry.typed);
        EXPECT_EQ(console.GetBackgroundColour(), entry.stored) << entry.typed;
        EXPECT_EQ(console.GetInputBackgroundColour(), entry.stored) << entry.typed;
    }
}

TEST(Console, TraceBitsIncludeThePictureBit)
{
    SetTraceFlags(0);
    TConsole console;
    Open(console);
    Enter(console, "SET TRACE ALL ON");
    EXPECT_EQ(GetTraceFlags(), 7);
    Enter(console, "SET TRACE ANIMATION OFF");
    EXPECT_EQ(GetTraceFlags(), 6);
    Enter(console, "CLEAR TRACE PICTURE");
    EXPECT_EQ(GetTraceFlags(), kTraceActions);
    SetTraceFlags(0);
}

TEST(Console, ConditionsAndValuesAreSetByName)
{
    TQuistralenGame game;
    TQuistralenObject hall = game.CreateObject(eTableScenes, game.GetGameObject(), kFieldGameScenes);
    hall.SetName("Big Hall");
    TQuistralenObject value = game.CreateObject(eTableValues, hall, kFieldSceneValues);
    value.SetName("Coins");
    TQuistralenObject condition = game.CreateObject(eTableConditions, hall, kFieldSceneConditions);
    condition.SetName("Door Open");
    condition.SetBool(kFieldConditionPlain, true, eChangeAndNotify);
    struct TCase {
        const char* line;
        const char* reply;
    };
    const TCase cases[] = {
        {"SET VALUE Coins 12", "Value Changed"},
        {"SET VALUE Coins 12", "Value Not Changed"},
        {"SET VALUE Coins 3000000000", "Invalid Command Value"},
        {"SET VALUE Coins twelve", "Invalid Command Value"},
        {"SET VALUE Gold 1", "Object Gold Not Found"},
        {"SET CONDITION \"Door Open\" TRUE", "Condition Changed"},
        {"set condition \"Door Open\" true", "Condition Not Changed"},
        {"SET CONDITION \"Door Open\" MAYBE", "Invalid Command Argument"},
        {"SET CONDITION Door Open TRUE", "Too Many Arguments"},
    };
    TConsole console;
    console.SetGame(&game, 0);
    Open(console);
    for (const TCase& entry : cases)
        EXPECT_EQ(Enter(console, entry.line), std::vector<std::string>{entry.reply}) << entry.line;
    EXPECT_EQ(value.GetInt(kFieldValueValue), 12);
    EXPECT_TRUE(condition.GetBool(kFieldConditionValue));
}

TEST(Console, ExecRunsTheRestOfTheLineAndRepliesInOneLine)
{
    TExecHost host;
    TScopedScriptHost scoped(host);
    TConsole console;
    Open(console);
    EXPECT_EQ(Enter(console, "EXEC x = 1  y = \"two words\""), std::vector<std::string>{"Success Executing Script"});
    ASSERT_EQ(host.ran.size(), 1u);
    EXPECT_EQ(host.ran[0], "x = 1  y = \"two words\"");
    std::vector<std::string> reply = Enter(console, "exec syntax error");
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0], "Script Execution Failed:[string \"x\"]:1: '=' expected near 'error'");
}

TEST(Console, ClearLogEmptiesTheOpenLogWithoutAGap)
{
    TTempFolder folder;
    std::string path = folder / "qzplayer.log";
    ASSERT_TRUE(OpenLogFile(path));
    LogError("a line before the clear that takes some room");
    TConsole console;
    Open(console);
    EXPECT_EQ(Enter(console, "CLEAR LOG"), std::vector<std::string>{"Log Cleared"});
    LogError("after");
    CloseLogFile();
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str().find('\0'), std::string::npos);
    EXPECT_EQ(text.str().find("before"), std::string::npos);
    EXPECT_NE(text.str().find("after"), std::string::npos);
    EXPECT_LT(text.str().size(), 40u);
    EXPECT_EQ(Enter(console, "CLEAR LOG"), std::vector<std::string>{"Failed To Clear Log"});
}

TEST(Console, TheMemoryLineChangesItsUnitAtItsThresholds)
{
    const std::string prefix = "Total size of all active animations in graphics memory: ";
    EXPECT_EQ(TConsole::FormatMemoryLine(9999), prefix + "9999 Bytes");
    EXPECT_EQ(TConsole::FormatMemoryLine(10000), prefix + "9 KB");
    EXPECT_EQ(TConsole::FormatMemoryLine(9999999), prefix + "9765 KB");
    EXPECT_EQ(TConsole::FormatMemoryLine(10000000), prefix + "9 MB");
}

TEST(Console, TheCursorBlinksEvery400Milliseconds)
{
    TManualClock clock;
    TScopedClock scoped(clock);
    TConsole console;
    Open(console);
    EXPECT_TRUE(console.IsCursorShown());
    clock.Advance(400);
    EXPECT_TRUE(console.IsCursorShown());
    clock.Advance(1);
    EXPECT_FALSE(console.IsCursorShown());
    clock.Advance(401);
    EXPECT_TRUE(console.IsCursorShown());
}

TEST(Console, CompletionOffersTheWordsThatFitThePosition)
{
    struct TCase {
        const char* typed;
        std::vector<std::string> shown;
    };
    const std::vector<std::string> setWords = {"CONDITION", "VALUE", "CHARACTERTOOBJECT", "CHARACTERTOSCENE",
        "CHARACTERTOSCENEOBJECT", "OUTFIT", "TRACE", "CONSOLEALPHA", "CONSOLEBGALPHA", "CONSOLECOMMANDBGALPHA",
        "CONSOLEBGCOLOR", "CONSOLECOMMANDBGCOLOR", "CONSOLEFONT", "CONSOLETEXTWRAP"};
    const TCase cases[] = {
        {"", {"ADD", "CHANGE", "CLEAR", "EXEC", "HELP", "PRINT", "REMOVE", "SET", "SHOW"}},
        {"s", {"SET", "SHOW"}},
        {"se", {"SET"}},
        {"set", {}},
        {"SET ", setWords},
        {"set trace ", {"ALL", "PICTURE", "ANIMATION", "ACTION"}},
        {"set trace a", {"ALL", "ANIMATION", "ACTION"}},
        {"SET CONSOLEBGCOLOR dark", {"DARKBLUE", "DARKGREEN", "DARKRED"}},
        {"CHANGE SCENE ", {"Attic", "Big Hall"}},
        {"CHANGE SCENE \"Big Hall\" ", {"Door", "Window"}},
        {"HELP ", {}},
        {"x", {}},
    };
    TQuistralenGame game;
    TQuistralenObject hall = game.CreateObject(eTableScenes, game.GetGameObject(), kFieldGameScenes);
    hall.SetName("Big Hall");
    game.CreateObject(eTableScenes, game.GetGameObject(), kFieldGameScenes).SetName("Attic");
    game.CreateObject(eTableObjects, hall, kFieldSceneObjects).SetName("Window");
    game.CreateObject(eTableObjects, hall, kFieldSceneObjects).SetName("Door");
    for (const TCase& entry : cases) {
        TConsole console;
        console.SetGame(&game, 0);
        Open(console);
        Type(console, entry.typed);
        EXPECT_EQ(console.GetSuggestions(), entry.shown) << entry.typed;
    }

    // Accepting quotes a name with a space; Down moves the selection within those shown.
    TConsole console;
    console.SetGame(&game, 0);
    Open(console);
    Type(console, "CHANGE SCENE ");
    console.OnKeyDown(0, kDown, 0);
    console.OnKeyDown(0, kDown, 0);
    EXPECT_EQ(console.GetSelectedSuggestion(), 1);
    console.OnKeyDown(0, kTab, 0);
    EXPECT_EQ(console.GetInputLine(), "CHANGE SCENE \"Big Hall\"");
    EXPECT_EQ(console.GetCursor(), 23);
    EXPECT_TRUE(console.GetSuggestions().empty());
    EXPECT_TRUE(console.IsOpen());
    // Escape hides a popup, then empties the line.
    Type(console, " ");
    EXPECT_FALSE(console.GetSuggestions().empty());
    console.OnKeyDown(0, kEscape, 0);
    EXPECT_TRUE(console.GetSuggestions().empty());
    EXPECT_EQ(console.GetInputLine(), "CHANGE SCENE \"Big Hall\" ");
    console.OnKeyDown(0, kEscape, 0);
    EXPECT_EQ(console.GetInputLine(), "");
}

TEST(Console, TheOutputIsPagedAndPageKeysWalkIt)
{
    TConsole console;
    // (120 - 10 - 10) / 10: ten lines a page, so the 49 help lines take five pages.
    console.SetLayout(640, 120, 10);
    console.SetMargins();
    EXPECT_EQ(console.GetLinesPerPage(), 10);
    Open(console);
    EXPECT_EQ(console.GetPageText(), "");
    Enter(console, "HELP");
    EXPECT_EQ(console.GetPageText(), "Page 1/5");
    struct TStep {
        int key;
        int modifiers;
        const char* page;
    };
    const TStep steps[] = {
        {kEnd, 0x40, "Page 5/5"}, {281, 0, "Page 5/5"}, {280, 0, "Page 4/5"}, {kHome, 0x40, "Page 1/5"},
        {280, 0, "Page 1/5"}, {281, 0, "Page 2/5"}, {kEnd, 0, "Page 2/5"},
    };
    for (const TStep& step : steps) {
        console.OnKeyDown(0, step.key, step.modifiers);
        EXPECT_EQ(console.GetPageText(), step.page) << step.key;
    }

    // No usable font or picture still gives one line a page.
    struct TLayout {
        int width, height, lineHeight, perPage, margin;
    };
    for (TLayout layout : {TLayout{640, 480, 0, 469, 10}, TLayout{1024, 5, 10, 1, 30}, TLayout{800, 600, -3, 579, 20}}) {
        console.SetLayout(layout.width, layout.height, layout.lineHeight);
        console.SetMargins();
        EXPECT_EQ(console.GetLinesPerPage(), layout.perPage) << layout.height;
        EXPECT_EQ(console.GetMarginX(), layout.margin) << layout.width;
    }
}

TEST(Console, PaintDrawsTheInputRowThePageAndItsLines)
{
    RecordingGraphics graphics(640, 480);
    SetGraphicsInterface(&graphics);
    TLog log;
    TFakeFonts fonts(log);
    fonts.textWidth = 8;
    TConsole console;
    console.SetFontManager(&fonts);
    console.Paint(); // closed: nothing
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(graphics.log.empty());
    // Without a font the line height is 0; one pixel a line keeps the paging defined.
    console.SetLayout(640, 480, 0);
    Open(console);
    Enter(console, "HELP");
    console.Paint();
    auto drawn = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    EXPECT_TRUE(drawn("draw text '>' at 10,10"));
    EXPECT_TRUE(drawn("draw text 'Page 1/1' at 630,10"));
    EXPECT_TRUE(drawn("draw text 'ADD ITEM item' at 10,11"));
    // The fake font makes every text 8 pixels wide, the empty line before the cursor too.
    EXPECT_TRUE(drawn("draw text '_' at 26,10"));
    ASSERT_GE(graphics.log.size(), 2u);
    EXPECT_EQ(graphics.log[0], "Fill (0,10,640,1) c=10485760 a=0.700");
    EXPECT_EQ(graphics.log[1], "Fill (0,11,640,49) c=16711680 a=0.600");
    SetGraphicsInterface(nullptr);
}

namespace {

// The test game run by a game control with fake parts; the console acts on it.
class ConsoleGameTest : public ::testing::Test, protected TGameTestBed {
protected:
    void SetUp() override
    {
        control = std::make_unique<THGameControl>(parts);
        LoadGame(*control, files.projectFile);
        game = control->GetGame();
        console.SetGame(game, 1);
        Open(console);
    }
    void TearDown() override { DeleteControl(control); }
    TQuistralenObject Find(int table, const std::string& name) const { return FindObject(*game, table, name); }
    bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

    std::unique_ptr<THGameControl> control;
    TQuistralenGame* game = nullptr;
    TConsole console;
};

} // namespace

TEST_F(ConsoleGameTest, TypedCommandsChangeTheRunningGame)
{
    TQuistralenObject root = game->GetGameObject();
    TQuistralenObject yard = game->CreateObject(eTableScenes, root, kFieldGameScenes);
    yard.SetName("Back Yard");
    TQuistralenObject gate = game->CreateObject(eTableObjects, yard, kFieldSceneObjects);
    gate.SetName("Gate");
    gate.SetPoint(kFieldObjectWalkTo, TPoint(30, 40), eChangeAndNotify);
    gate.SetInt(kFieldObjectDirection, 90, eChangeAndNotify);
    TQuistralenObject key = game->CreateObject(eTableObjects, yard, kFieldSceneObjects);
    key.SetName("Key");
    key.SetBool(kFieldObjectIsItem, true, eChangeAndNotify);
    TQuistralenObject hero = Find(eTableCharacters, "Hero");
    TQuistralenObject suit = game->CreateObject(eTableOutfits, hero, kFieldCharacterOutfits);
    suit.SetName("Suit");
    Find(eTableCharacters, "Cat").GetLink(kFieldCharacterCurrentOutfit).SetName("Fur");
    ASSERT_NE(control->GetCurrentCharacter(), nullptr);
    ASSERT_EQ(control->GetCurrentCharacter()->GetDataObject(), hero);

    struct TCase {
        const char* line;
        std::vector<std::string> reply;
        const char* logged; // a line the fakes log, or null
    };
    const TCase cases[] = {
        {"CHANGE FOO", {"Invalid Command Argument"}, nullptr},
        // The hero goes to the gate facing away from it; the view shows the yard.
        {"CHANGE SCENE \"Back Yard\"", {}, "place Hero on Back Yard at 30,40 facing 270"},
        // The fake character stays on the hall in its data: the view goes back there.
        {"SHOW CHARACTER Hero", {}, "show scene Hall"},
        {"CHANGE SCENE Hall Window", {"Object Window Not Found"}, nullptr},
        {"CHANGE SCENE Options", {"The Scene Options Has No Objects"}, nullptr},
        {"CHANGE SCENE Cellar", {"Object Cellar Not Found"}, nullptr},
        {"SHOW SCENE Hall now", {"Too Many Arguments"}, nullptr},
        {"SHOW SCENE Hall", {}, "show scene Hall"},
        {"SHOW TEXTURES MAYBE", {"Invalid Command Value"}, nullptr},
        {"ADD ITEM Key", {"Item Added"}, nullptr},
        {"ADD ITEM Key", {"Item Already Exists"}, nullptr},
        {"REMOVE ITEM Key", {"Item Removed"}, nullptr},
        {"REMOVE ITEM Key", {"Item Does Not Exist"}, nullptr},
        {"ADD ITEM Gate", {"Object Gate Not Found"}, nullptr}, // not an item
        {"SET OUTFIT Hero Fur", {"Outfit Does Not Belong To Character"}, nullptr},
        {"SET OUTFIT Hero Suit", {"Outfit Changed"}, nullptr},
        {"SET CHARACTERTOSCENE Cat Options", {"Scene Is Not A Playable Scene"}, nullptr},
        {"SET CHARACTERTOSCENEOBJECT Cat \"Back Yard\" Door", {"Object Door Not Found"}, nullptr},
        {"SET CHARACTERTOSCENEOBJECT Cat \"Back Yard\" Gate", {"Character Set To Object"},
            "place Cat on Back Yard at 30,40 facing -1"},
        {"SET CHARACTERTOOBJECT Cat Door", {"Character Set To Object"}, "place Cat on Hall at 100,400 facing -1"},
        {"CHANGE CHARACTER Cat", {"Current Character Changed"}, nullptr},
        {"REMOVE ACTION 999999", {"Object 999999 Not Found"}, nullptr},
        {"REMOVE ANIMATION Gull", {"Object Gull Not Found"}, nullptr},
        {"SHOW CHARACTERANIMATION Hero Dance", {"Object Dance Not Found"}, nullptr},
        {"SHOW OBJECTANIMATION Door Swing", {"Object Swing Not Found"}, nullptr},
        {"PRINT ANIMATIONS", {"No Animations Running", "",
            "Total size of all active animations in graphics memory: 0 Bytes"}, nullptr},
    };
    for (const TCase& entry : cases) {
        log.clear();
        EXPECT_EQ(Enter(console, entry.line), entry.reply) << entry.line;
        if (entry.logged) {
            EXPECT_TRUE(Logged(entry.logged)) << entry.line << " did not log: " << entry.logged << "\n"
                                              << testing::PrintToString(log);
        }
        if (std::string(entry.line) == "SHOW SCENE Hall now") {
            EXPECT_FALSE(Logged("show scene Hall")) << "the scene changed";
        }
    }
    EXPECT_EQ(control->GetCurrentCharacter()->GetDataObject(), Find(eTableCharacters, "Cat"));
    EXPECT_EQ(hero.GetLink(kFieldCharacterCurrentOutfit), suit);
    TQuistralenObjectList items;
    hero.GetLinks(kFieldCharacterItems, 0, items);
    EXPECT_EQ(items.size(), 0u);
}

TEST_F(ConsoleGameTest, RunningActionsAreRemovedByNameOrActiveId)
{
    TQuistralenObject skip = Find(eTableActions, "Skip");
    TQuistralenObject menu = Find(eTableActions, "Menu");
    ASSERT_NE(StartAction(skip), nullptr);
    ASSERT_NE(StartAction(menu), nullptr);
    const int id = FindRunningActionByName("Menu").GetKey().objectId;
    // The word is taken as a name first, then as an active id.
    EXPECT_EQ(Enter(console, "REMOVE ACTION " + std::to_string(id)), std::vector<std::string>{"Action Removed"});
    EXPECT_TRUE(GetRunningAction(1)->IsFinished());
    EXPECT_FALSE(GetRunningAction(0)->IsFinished());
    EXPECT_EQ(Enter(console, "REMOVE ACTION Skip"), std::vector<std::string>{"Action Removed"});
    EXPECT_TRUE(GetRunningAction(0)->IsFinished());
    // Completion offers the running actions by name.
    Type(console, "REMOVE ACTION ");
    EXPECT_EQ(console.GetSuggestions(), (std::vector<std::string>{"Menu", "Skip"}));
    console.OnKeyDown(0, kEscape, 0);
    console.OnKeyDown(0, kEscape, 0);
    DeleteAllActions();
}

TEST_F(ConsoleGameTest, AListingOfAHundredLinesTakesFivePagesOfTwenty)
{
    TTempFolder logFolder;
    ASSERT_TRUE(OpenLogFile(logFolder / "qzplayer.log"));
    for (int i = 0; i < 98; ++i)
        LogError("line %d", i);
    console.SetLayout(640, 220, 10); // (220 - 10 - 10) / 10 = 20 lines a page
    std::vector<std::string> output = Enter(console, "PRINT LOG");
    CloseLogFile();
    ASSERT_EQ(output.size(), 100u);
    EXPECT_EQ(output.front(), "Log Output:");
    EXPECT_EQ(output.back(), "End Of Log");
    EXPECT_EQ(console.GetLinesPerPage(), 20);
    EXPECT_EQ(console.GetPageText(), "Page 1/5");
    console.OnKeyDown(0, kEnd, 0x40);
    EXPECT_EQ(console.GetPageText(), "Page 5/5");
    std::filesystem::remove(logFolder / "qzplayer.log");
    EXPECT_EQ(Enter(console, "PRINT LOG"), std::vector<std::string>{"Failed To Open Log"});
}

TEST(Console, TheViewerPagesReplaceTheOutputAndTakeThePageKeys)
{
    RecordingGraphics graphics(640, 480);
    SetGraphicsInterface(&graphics);
    TLog log;
    TFakeFonts fonts(log);
    TConsole console;
    console.SetFontManager(&fonts);
    console.SetLayout(640, 480, 10);
    Open(console);
    EXPECT_EQ(Enter(console, "SHOW ANIMATIONDETAILS MAYBE"), std::vector<std::string>{"Invalid Command Value"});
    Enter(console, "SHOW ANIMATIONDETAILS ON");
    EXPECT_EQ(console.GetViewer(), TConsole::eViewerAnimations);
    // While a page shows, only SHOW and its two page words are offered.
    EXPECT_EQ(console.GetSuggestions(), std::vector<std::string>{"SHOW"});
    Type(console, "SHOW ");
    EXPECT_EQ(console.GetSuggestions(), (std::vector<std::string>{"ANIMATIONDETAILS", "TEXTURES"}));
    console.OnKeyDown(0, kEscape, 0);
    console.OnKeyDown(0, kEscape, 0);
    // No animation runs: the page says so and shows no details.
    console.OnKeyDown(0, 281, 0);
    EXPECT_EQ(console.GetViewerLines(), (std::vector<std::string>{"Animation: 0/0", "",
                                            "Total size of all active animations in graphics memory: 0 Bytes"}));
    console.Paint();
    auto drawn = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    EXPECT_TRUE(drawn("draw text 'Animation: 0/0' at 10,11")); // no font: one pixel a line

    Enter(console, "SHOW TEXTURES ON");
    EXPECT_EQ(console.GetViewer(), TConsole::eViewerTextures);
    console.OnKeyDown(0, 281, 0);
    console.OnKeyDown(0, kEnd, 0x40);
    EXPECT_EQ(console.GetViewerIndex(), 0); // no atlas texture to go to
    log.clear();
    console.Paint();
    EXPECT_TRUE(drawn("draw text 'Texture Index: 1/0' at 10,11"));
    EXPECT_TRUE(drawn("draw text 'Texture Is Empty' at 10,12"));
    Enter(console, "SHOW TEXTURES OFF");
    EXPECT_EQ(console.GetViewer(), TConsole::eViewerNone);
    SetGraphicsInterface(nullptr);
}
