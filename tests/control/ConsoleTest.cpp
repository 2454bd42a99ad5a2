#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "GameFakes.h"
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
