/*
 * Checks the bridge between the player and Lua from both sides: the globals a script finds, how
 * events, hooks and script texts are run, how errors are reported, and how the script system
 * starts, stops and interrupts endless scripts. The tests mostly run a piece of Lua that leaves
 * its result in a global, then read it with Eval() or look in the captured log. A failing script
 * must not end the player; its error goes to the log, or back to the caller for typed code. Calls
 * must leave the Lua stack at the height they found.
 */
#include "ScriptFixture.h"

#include <functional>

#include "data/QuistralenObjectList.h"
#include "platform/Clock.h"
#include "script/LuaObjectTypes.h"
#include "script/ScriptHost.h"

TEST_F(ScriptTest, GlobalsScriptsSeeFromTheStart)
{
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"T101", "101"}, {"T200", "200"}, {"T740", "740"}, {"T100", "nil"}, {"T741", "nil"},
        {"eGame", "-1"}, {"eCharacters", "0"}, {"eScenes", "4"}, {"eScriptVariables", "34"}, {"eModels", "35"},
        {"eTransparencyUndefined", "-1"}, {"eTransparencyAlpha", "2"}, {"eExecutionTypeFixtureDroppedImOther", "28"},
        {"eAtEndOfScene", "32"}, {"eButtonNormal", "0"}, {"eButtonCombined", "1"}, {"eButtonGive", "2"},
        {"eButtonCommandInGroup", "6"}, {"eSandardActionWithIndividual", "4"}, {"eTunnelEffect", "7"},
        {"eInterfaceDisplacementRelative", "5"}, {"eScriptTypeDefinition", "1"}, {"eAlignCenteredWithLeftPos", "5"},
        {"eSpeechVolume", "2"}, {"eEvtMouseMove", "1"}, {"eEvtMouseWheelDown", "13"},
        {"DIVIDING_POINT.x", "-10000"}, {"DIVIDING_POINT.y", "-10000"}, {"localAppDir", "/data/folder"},
        {"emptyObject", "---Empty---"}, {"type(getObject)", "function"}, {"type(getTime)", "function"},
        {"type(createSprite)", "function"}, {"type(string.format)", "function"}, {"type(io.open)", "function"},
        {"type(debug.traceback)", "function"},
    };
    // T100 and T741 lie just outside the range of text constants and must be nil, so the range is
    // tested at both ends.
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    EXPECT_EQ(Eval("game:getId().tableId"), "-1");
}

TEST_F(ScriptTest, AllHundredTenEnumerationConstantsAreNumbers)
{
    // The pattern takes names with an e followed by a capital letter and a number as value.
    // emptyObject and the T constants therefore stay out of the count.
    RunLuaString("count = 0 for k, v in pairs(_G) do "
                 "if type(k) == 'string' and k:match('^e%u') and type(v) == 'number' then count = count + 1 end end");
    // 110 constants plus the 37 table ids.
    EXPECT_EQ(Eval("count"), "147");
}

TEST_F(ScriptTest, PrintWritesOneMessageLine)
{
    // print joins its arguments with tabs into a single log line, nil included.
    RunLuaString("print('a', 1, nil)");
    auto lines = m_Log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, eLogMessage);
    EXPECT_EQ(lines[0].text, "a\t1\tnil");

    m_Log.Clear();
    // The percent signs must come out unchanged, so the text may not be used as a format string.
    // The table shows that print honours __tostring.
    RunLuaString("print('%s %d', setmetatable({}, {__tostring = function() return 'made' end}))");
    EXPECT_TRUE(Logged("%s %d\tmade"));

    m_Log.Clear();
    // print looks up the global tostring when it is called, so a script's replacement counts, and
    // one that returns no string is an error.
    RunLuaString("tostring = function() return {} end print('x')");
    EXPECT_TRUE(Logged("'tostring' must return a string to 'print'"));
}

TEST_F(ScriptTest, EveryCallLeavesTheStackAsItWas)
{
    RunLuaString("function twoValues() return 1, 2 end "
                 "function fails() error('boom') end "
                 "function hookNil() return nil end "
                 "function hook42() return 42 end "
                 "function hookTrue(o) return o ~= nil end");
    // The marker makes the stack non-empty, so a call that pops too much shows up as well as one
    // that leaves values behind.
    lua_pushstring(L, "marker");
    const int height = lua_gettop(L);
    TQuistralenObject game = m_Game.GetGameObject();
    // Handler results are dropped, whatever their number. A boolean hook accepts only real
    // booleans: nil and 42 both log an error and give false. A string hook is less strict and
    // turns 42 into "42", while nil or an error gives an empty string.
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"compile error", [] { RunLuaString("x = = 1"); }, "Failed to run string in Lua:"},
        {"runtime error", [] { RunLuaString("error('bad')"); }, "bad"},
        {"chunk returning values", [] { RunLuaString("return 1, 2, 3"); }, nullptr},
        {"missing handler", [] { CallLuaEventHandler("noSuchHandler", nullptr); },
            "failed to execute event handler 'noSuchHandler': "},
        {"failing handler", [&] { CallLuaEventHandler("fails", &game); }, "boom"},
        {"handler with results", [] { CallLuaEventHandler("twoValues", nullptr); }, nullptr},
        {"mouse handler", [] { CallLuaMouseEventHandler("twoValues", 3, TPoint(1, 2)); }, nullptr},
        {"missing mouse handler", [] { CallLuaMouseEventHandler("nothing", 3, TPoint(1, 2)); },
            "failed to execute event handler 'nothing'"},
        {"hook nil", [] { EXPECT_FALSE(CallLuaHookFunction("hookNil", nullptr)); },
            "Hook function 'hookNil' must return a boolean value"},
        {"hook 42", [] { EXPECT_FALSE(CallLuaHookFunction("hook42", nullptr)); },
            "Hook function 'hook42' must return a boolean value"},
        {"hook true", [&] { EXPECT_TRUE(CallLuaHookFunction("hookTrue", &game)); }, nullptr},
        {"missing hook", [] { EXPECT_FALSE(CallLuaHookFunction("noHook", nullptr)); },
            "Failed to execute hook function 'noHook': "},
        {"string hook 42", [] { EXPECT_EQ(CallLuaStringHookFunction("hook42", TPoint()), "42"); }, nullptr},
        {"string hook nil", [] { EXPECT_EQ(CallLuaStringHookFunction("hookNil", TPoint()), ""); },
            "Hook function 'hookNil' must return a string value"},
        {"string hook error", [] { EXPECT_EQ(CallLuaStringHookFunction("fails", TPoint()), ""); },
            "Failed to execute hook function 'fails': "},
    };
    for (const Case& c : cases) {
        m_Log.Clear();
        c.call();
        EXPECT_EQ(lua_gettop(L), height) << c.name;
        // Cases without a message must not log any error.
        if (c.message)
            EXPECT_TRUE(Logged(c.message)) << c.name;
        else
            EXPECT_EQ(m_Log.Count(eLogError), 0) << c.name;
    }
    lua_pop(L, 1);
}

TEST_F(ScriptTest, FailedScriptLogsItsTextAndFailsAgainTheSameWay)
{
    // The second run must log the same two lines, so a failed compile leaves nothing behind that
    // changes the next one.
    for (int run = 0; run < 2; ++run) {
        m_Log.Clear();
        RunLuaString("x = = 1");
        auto lines = m_Log.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text.rfind("Failed to run string in Lua: ", 0), 0u);
        EXPECT_EQ(lines[1].text, "String content: x = = 1");
    }
}

TEST_F(ScriptTest, HandlersReceiveTheirArguments)
{
    // The handlers store what they receive in globals, since their results are dropped. Code 4 at
    // (10, -3) has to arrive as "4:10,-3".
    RunLuaString("function onEvent(o) seen = o:getName() end "
                 "function onMouse(code, pos) mouse = code .. ':' .. pos.x .. ',' .. pos.y end "
                 "function actionText(pos) return 'at ' .. pos.x end");
    CallLuaEventHandler("onEvent", &m_Boat);
    CallLuaMouseEventHandler("onMouse", 4, TPoint(10, -3));
    EXPECT_EQ(Eval("seen"), "Boat");
    EXPECT_EQ(Eval("mouse"), "4:10,-3");
    EXPECT_EQ(CallLuaStringHookFunction("actionText", TPoint(7, 0)), "at 7");
}

TEST_F(ScriptTest, AGlobalLookupThatRaisesIsLoggedNotFatal)
{
    // With this metatable, reading a missing global raises an error by itself, before there is
    // anything to call. The lookup therefore has to be protected just like the call.
    RunLuaString("setmetatable(_G, {__index = function(t, k) error('no global ' .. k) end})");
    m_Log.Clear();
    CallLuaEventHandler("missing", nullptr);
    EXPECT_TRUE(Logged("no global missing"));
    EXPECT_FALSE(CallLuaHookFunction("missing", nullptr));
    EXPECT_EQ(CallLuaStringHookFunction("missing", TPoint()), "");
}

TEST_F(ScriptTest, AGlobalAssignmentThatRaisesIsLoggedNotFatal)
{
    // __newindex fires for globals that do not exist yet, so setting currentAction raises before
    // the script text starts.
    RunLuaString("setmetatable(_G, {__newindex = function(t, k) error('no new global ' .. k) end})");
    m_Log.Clear();
    RunLuaStringWithAction("print('ran')", m_Boat);
    EXPECT_TRUE(Logged("no new global currentAction"));
    EXPECT_EQ(m_Log.Count(eLogMessage), 0); // the text did not run
}

TEST_F(ScriptTest, ScriptGlobalsAreNotPredefined)
{
    RunLuaString("myCounter = 1");
    EXPECT_FALSE(IsPredefinedLuaGlobal("myCounter"));
    // Constants, functions, library tables and objects set at the start count as predefined; a
    // global made by a script does not.
    for (const char* name : {"print", "T200", "eModels", "game", "getObject", "string", "createSprite"})
        EXPECT_TRUE(IsPredefinedLuaGlobal(name)) << name;
}

TEST_F(ScriptTest, ScriptPartsSeeTheirAction)
{
    RunLuaStringWithAction("seen = currentAction:getName()", m_Boat);
    EXPECT_EQ(Eval("seen"), "Boat");
    // The variable had no value before the run, so it is nil again afterwards.
    EXPECT_EQ(Eval("currentAction"), "nil");
}

// A script part run from inside another one (through an action it starts) gives the
// outer script its own currentAction back.
TEST_F(ScriptTest, ScriptPartsRestoreThePreviousCurrentAction)
{
    // A plain string stands for the outer script's value, which makes it easy to tell from the
    // action object.
    RunLuaString("currentAction = 'outer'");
    RunLuaStringWithAction("seen = currentAction:getName()", m_Boat);
    EXPECT_EQ(Eval("seen"), "Boat");
    EXPECT_EQ(Eval("currentAction"), "outer");
    // The previous value has to come back when the script part fails, too.
    RunLuaStringWithAction("error('broken')", m_Boat);
    EXPECT_EQ(Eval("currentAction"), "outer");
}

TEST_F(ScriptTest, ObjectListsReadObjectsAndPaths)
{
    RunLuaString("good = {game, 'Scenes[Harbour]'} bad = {game, 5} empty = {game, ''}");
    struct Case {
        const char* global;
        bool ok;
        size_t count;
    } cases[] = {{"good", true, 2}, {"bad", false, 1}, {"empty", false, 1}};
    // Reading stops at the first entry that is no object, but keeps those already read: 5 and the
    // empty path each fail after `game`, leaving one object in the list.
    for (const Case& c : cases) {
        lua_getglobal(L, c.global);
        TQuistralenObjectList list;
        // The index is counted as if one more value were on the stack: the table is on top at -1
        // and is passed as -2. The absolute index used further down needs no such shift.
        EXPECT_EQ(ReadLuaObjectList(L, list, -2), c.ok) << c.global;
        EXPECT_EQ(list.size(), c.count) << c.global;
        lua_pop(L, 1);
    }
    lua_getglobal(L, "good");
    TQuistralenObjectList list;
    ASSERT_TRUE(ReadLuaObjectList(L, list, lua_gettop(L)));
    EXPECT_EQ(list[1], m_Harbour);
    lua_pop(L, 1);

    PushLuaObjectList(L, list);
    lua_setglobal(L, "pushed");
    // Lua counts from 1, so pushed[2] is list[1], and the length 2 is joined with the name.
    EXPECT_EQ(Eval("#pushed .. pushed[2]:getName()"), "2Harbour");
}

TEST(ScriptSystem, NoDataFolderLeavesLocalAppDirUnset)
{
    TQuistralenGame game;
    // An empty data folder leaves the global unset rather than setting it to an empty string.
    ASSERT_TRUE(InitScriptCommands(&game, ""));
    lua_State* L = GetLuaState();
    lua_getglobal(L, "localAppDir");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    ShutdownScriptSystem();
    // The state is gone after shutdown, and the two calls that follow must cope with that.
    EXPECT_EQ(GetLuaState(), nullptr);
    // Calls after shutdown do nothing.
    RunLuaString("print('x')");
    CallLuaEventHandler("x", nullptr);
}

TEST(ScriptSystem, StartingAgainReplacesTheFirstStart)
{
    TQuistralenGame game;
    TLogCapture log;
    ASSERT_TRUE(InitScriptCommands(&game, ""));
    RunLuaString("leftOver = 1");
    // No shutdown in between: the second start has to drop the old state, so leftOver is nil, and
    // register the commands anew. A failed assert in the script would appear as an error in the
    // log.
    ASSERT_TRUE(InitScriptCommands(&game, ""));
    RunLuaString("assert(leftOver == nil) assert(getObject('Game') ~= nil)");
    EXPECT_EQ(log.Count(eLogError), 0);
    ShutdownScriptSystem();
}

TEST(ScriptSystem, TypedCodeRunsQuietlyAndGivesItsErrorBack)
{
    TQuistralenGame game;
    ASSERT_TRUE(InitScriptCommands(&game, ""));
    TLogCapture log;
    std::string error;
    // Exec reports through its return value and the error string and leaves the log alone. Values
    // returned by the code are dropped, which the stack height of 0 at the end confirms.
    EXPECT_TRUE(GetScriptHost().Exec("typed = 41 + 1 return 'ignored'", error));
    lua_getglobal(GetLuaState(), "typed");
    EXPECT_EQ(lua_tointeger(GetLuaState(), -1), 42);
    lua_pop(GetLuaState(), 1);
    struct TCase {
        const char* code;
        const char* fragment;
    };
    for (TCase entry : {TCase{"x = = 1", "unexpected symbol"}, TCase{"error('boom')", "boom"}}) {
        // Cleared so that the text found below belongs to this entry.
        error.clear();
        EXPECT_FALSE(GetScriptHost().Exec(entry.code, error)) << entry.code;
        EXPECT_NE(error.find(entry.fragment), std::string::npos) << error;
    }
    EXPECT_EQ(log.Count(eLogError), 0);
    EXPECT_EQ(lua_gettop(GetLuaState()), 0);
    ShutdownScriptSystem();
    // With no Lua state left, Exec returns false.
    EXPECT_FALSE(GetScriptHost().Exec("x = 1", error));
}

namespace {

// The watch's quit check, counting how often it is asked.
class ScriptQuitWatchTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        Watch();
    }
    // A quit once asked stays asked; this starts over.
    void Watch()
    {
        asked = 0;
        // The check captures this fixture, so TearDown removes it before the object is destroyed.
        SetLuaQuitCheck([this] {
            ++asked;
            return quit;
        });
    }
    void TearDown() override
    {
        SetLuaQuitCheck(nullptr);
        ScriptTest::TearDown();
    }
    int asked = 0;
    // The answer the check gives; a test sets it to false to let long scripts run on.
    bool quit = true;
};

} // namespace

// Whatever way a script that never ends was started, it is stopped once the player is
// asked to quit, with its name in the log, and the game goes on.
TEST_F(ScriptQuitWatchTest, AScriptThatNeverEndsIsStoppedOnceTheQuitIsAsked)
{
    // stubborn catches the error that stops spin and starts it again at once, so stopping it once
    // is not enough: the stop has to get past its pcall as well.
    RunLuaString("function spin() while true do end end "
                 "function stubborn() while true do pcall(spin) end end "
                 "function spinHook() while true do end return true end");
    struct TCase {
        const char* name;
        std::function<void()> run;
        // A handler or hook is named by its function and a script text by its first line. The
        // two-line text is therefore named 'x = 0...', with dots for the part left out, while the
        // single console line appears whole.
        const char* named; // the name the log gives the script
    } cases[] = {
        {"event handler", [] { CallLuaEventHandler("spin", nullptr); }, "'spin'"},
        {"a handler that catches the errors", [] { CallLuaEventHandler("stubborn", nullptr); }, "'stubborn'"},
        {"hook", [] { EXPECT_FALSE(CallLuaHookFunction("spinHook", nullptr)); }, "'spinHook'"},
        {"script text", [] { RunLuaString("x = 0\nwhile true do x = x + 1 end"); }, "'x = 0...'"},
        {"console line",
         [] {
             std::string error;
             EXPECT_FALSE(ExecLuaString("while true do end", error));
             EXPECT_NE(error.find("stopped, the player is asked to quit"), std::string::npos) << error;
         },
         "'while true do end'"},
        {"coroutine",
         [] { RunLuaString("coroutine.wrap(function() while true do end end)()"); }, "'coroutine.wrap("},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_Log.Clear();
        // Starts each case afresh, with the counter at 0, so the stop in one case cannot carry
        // over into the next.
        Watch();
        c.run();
        EXPECT_GT(asked, 0);
        EXPECT_TRUE(Logged(std::string("The script ") + c.named)) << m_Log.Lines().front().text;
        EXPECT_TRUE(Logged("is stopped at [string \""));
        EXPECT_TRUE(Logged("it still runs and the player is asked to quit."));
        // Still usable afterwards.
        EXPECT_EQ(Eval("1 + 1"), "2");
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

// Before the quit is asked a long script runs to its end; one shorter than the
// patience is never looked at, even once the quit is asked.
TEST_F(ScriptQuitWatchTest, ScriptsThatEndAreLeftAlone)
{
    quit = false;
    // The script is busy for twice the patience; with a patience of 500 it would run for 1.0
    // second. That is long enough for the check to be asked, but the answer is no, so the script
    // finishes without a warning.
    RunLuaString("local start = os.clock() "
                 "while os.clock() - start < " + std::to_string(kLuaPatienceMilliseconds * 2 / 1000.0) + " do end "
                 "finished = true");
    EXPECT_EQ(Eval("finished"), "true");
    EXPECT_GT(asked, 0);
    EXPECT_EQ(m_Log.Count(eLogWarning) + m_Log.Count(eLogError), 0);

    // Time stands still: the script never runs long.
    TManualClock clock;
    // The patience is measured with this clock. As it never advances, even three million rounds
    // take no time.
    TScopedClock scoped(clock);
    quit = true;
    // Resets the counter that the first half raised, so the 0 expected below is about this script
    // alone.
    Watch();
    RunLuaString("count = 0 for i = 1, 3000000 do count = count + 1 end");
    EXPECT_EQ(Eval("count"), "3000000");
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(m_Log.Count(eLogWarning) + m_Log.Count(eLogError), 0);
}
