/*
 * Checks the way of a script call to a command, from Lua through argument parsing to execution,
 * and how arguments and flags are declared. CommandTest registers a probe command; its tests first
 * add arguments and flags to the probe's syntax and then call it from Lua through Call(). The
 * probe copies what the parser gives it into static members, since the command object itself is
 * gone once the call returns. The later tests use TArgSyntax, the syntax registry, getObject and
 * getTime directly, without the probe.
 */
#include "ScriptFixture.h"

#include "platform/Clock.h"
#include "script/Command.h"

namespace {

// Records what it was given; its syntax is set by each test.
class CmdProbe : public TCommand {
public:
    static constexpr const char* kName = "probe";
    // Points at the syntax that BuildSyntax was given at registration; the probe does not own it.
    // What a test adds through it afterwards counts for the next call.
    static inline TArgSyntax* s_Syntax = nullptr;
    static inline std::vector<TArgValue> s_Arguments;
    static inline TArgValue s_Flag;
    static inline bool s_Refuse = false;
    // Goes up in the constructor and down in the destructor, so anything but 0 after a call means
    // a command object was leaked.
    static inline int s_Live = 0;

    CmdProbe() { ++s_Live; }
    ~CmdProbe() override { --s_Live; }
    static void BuildSyntax(TArgSyntax& syntax) { s_Syntax = &syntax; }
    bool Prepare(lua_State* L) override
    {
        // The members are static and outlive the command, so the values of the previous call have
        // to go first.
        s_Arguments.clear();
        TArgValue value;
        // GetArgument returns false past the last argument given, which ends the loop; a flag
        // table is not among the arguments.
        for (size_t i = 0; m_Parser.GetArgument(i, value); ++i)
            s_Arguments.push_back(value);
        // Without the Clear, a call that gives no flag would still show the flag of the call
        // before; now its kind stays eArgNone.
        s_Flag.Clear();
        m_Parser.GetFlag("clear", s_Flag);
        // A command that fails after allocating: the sanitizer build checks it is freed.
        m_Scratch = std::make_unique<std::vector<int>>(1000, 7);
        // A refused command stops before Execute, so it pushes no result and the framework sees
        // false from Prepare.
        return !s_Refuse && Execute(L);
    }
    bool Execute(lua_State* L) override
    {
        // The script gets the number of arguments back. Call() stores it in the Lua global
        // `message`, where a test can compare it with s_Arguments.
        GetCommandResult().SetInt(static_cast<int>(s_Arguments.size()));
        GetCommandResult().PushToLua(L);
        return true;
    }

private:
    std::unique_ptr<std::vector<int>> m_Scratch;
};

class CommandTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // Registration runs BuildSyntax and so sets s_Syntax; Syntax() dereferences that pointer
        // and must not be used earlier.
        RegisterCommand<CmdProbe>(L);
        CmdProbe::s_Refuse = false;
    }
    TArgSyntax& Syntax() { return *CmdProbe::s_Syntax; }
    // Runs `probe(...)` with the arguments; the message of a failure, or "ok".
    std::string Call(const std::string& arguments)
    {
        // Logged() in a test should find only what this call wrote, not a message left by an
        // earlier case.
        m_Log.Clear();
        // On success pcall puts the command's return value into `message`, on failure the error
        // text. Both stay in Lua globals, so a test can read `message` again after Call().
        RunLuaString("ok, message = pcall(function() return probe(" + arguments + ") end)");
        std::string result = Eval("ok and 'ok' or message");
        return result;
    }
};

} // namespace

TEST_F(CommandTest, ArgumentsAndFlagsAreCheckedAgainstTheSyntax)
{
    // The syntax is one mandatory int, one optional object and one optional flag. A last table
    // with `flags = true` is taken as flags and not counted, so `1, {flags = true, clr = true}`
    // gives a count of 1. A table without that key is an ordinary argument: `{x = 1}` is tried as
    // Argument #2 and fails as an object.
    Syntax().AddArgument(eArgInt, true);
    Syntax().AddArgument(eArgObject, false);
    Syntax().AddFlag("clr", "clear", eArgBool, false);
    struct Case {
        const char* arguments;
        const char* logged; // null: the call succeeds
        // Read for successful calls only; for failing ones it is a filler.
        int count;
    } cases[] = {
        {"", "Command has too few arguments.", 0},
        {"{flags = true}", "Command has too few arguments, flags found instead of Argument #1.", 0},
        {"1", nullptr, 1},
        {"1, {flags = true, clr = true}", nullptr, 1},
        {"1, 'Scenes[Harbour]'", nullptr, 2},
        {"1, ''", nullptr, 2},
        {"1, 'Scenes[Nowhere]'", "Wrong argument type for Argument #2 (expected qulobject)", 0},
        {"1, game, 3", "Command has more arguments than defined in command syntax.", 0},
        {"1, {flags = true}, 3", "Flags must be last parameter.", 0},
        {"'x'", "Wrong argument type for Argument #1 (expected int)", 0},
        {"1, {flags = true, clear = 1}", "Wrong argument type for Flag clear (expected bool)", 0},
        {"1, {x = 1}", "Wrong argument type for Argument #2 (expected qulobject)", 0},
    };
    for (const Case& c : cases) {
        std::string result = Call(c.arguments);
        if (!c.logged) {
            EXPECT_EQ(result, "ok") << c.arguments;
            EXPECT_EQ(CmdProbe::s_Arguments.size(), size_t(c.count)) << c.arguments;
            EXPECT_EQ(Eval("message"), std::to_string(c.count)) << c.arguments;
        } else {
            // The raised error only names the command; the exact reason goes to the log.
            EXPECT_NE(result.find("Invalid syntax for command probe"), std::string::npos) << c.arguments;
            EXPECT_TRUE(Logged(c.logged)) << c.arguments;
        }
    }
    // Calls that failed the syntax check must have destroyed their command object too.
    EXPECT_EQ(CmdProbe::s_Live, 0);
}

TEST_F(CommandTest, IntsRoundHalvesToEvenAndObjectsResolve)
{
    Syntax().AddArgument(eArgInt, true);
    Syntax().AddArgument(eArgObject, false);
    struct Case {
        const char* number;
        int value;
    } cases[] = {{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"-0.4", 0}, {"1e10", INT32_MIN}, {"0/0", INT32_MIN}};
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. A number beyond
    // the int range and NaN (0/0) both give INT32_MIN, and the call still succeeds.
    for (const Case& c : cases) {
        ASSERT_EQ(Call(c.number), "ok") << c.number;
        EXPECT_EQ(CmdProbe::s_Arguments[0].GetInt(), c.value) << c.number;
    }
    ASSERT_EQ(Call("0, 'Scenes[Harbour]'"), "ok");
    EXPECT_EQ(CmdProbe::s_Arguments[1].GetObject(), m_Harbour);
    // An empty path passes as an object argument but resolves to the invalid object, unlike an
    // unknown path, which fails the call.
    ASSERT_EQ(Call("0, ''"), "ok");
    EXPECT_TRUE(CmdProbe::s_Arguments[1].GetObject().IsInvalid());
}

TEST_F(CommandTest, FlagsByLongOrShortNameTheLongWinning)
{
    Syntax().AddArgument(eArgInt, false);
    // The probe asks for the flag by its long name "clear", so the `clr` case shows that the short
    // name is found as well.
    Syntax().AddFlag("clr", "clear", eArgBool, false);
    struct Case {
        const char* arguments;
        int kind;
        bool value;
    } cases[] = {
        {"{flags = true, clr = true}", eArgBool, true},
        {"{flags = true, clear = false, clr = true}", eArgBool, false},
        {"{flags = true, other = 1}", eArgNone, false},
        {"{flags = true}", eArgNone, false},
        {"2", eArgNone, false},
    };
    // With `clear = false, clr = true` the result is false, so the long name decides. An
    // undeclared flag such as `other` is ignored without an error, and a flag not given has kind
    // eArgNone and reads as false.
    for (const Case& c : cases) {
        ASSERT_EQ(Call(c.arguments), "ok") << c.arguments;
        EXPECT_EQ(CmdProbe::s_Flag.GetKind(), c.kind) << c.arguments;
        EXPECT_EQ(CmdProbe::s_Flag.GetBool(), c.value) << c.arguments;
    }
}

TEST_F(CommandTest, MandatoryFlagsMustBeGiven)
{
    Syntax().AddFlag("clr", "clear", eArgBool, true);
    // A missing flag table and a flag table without the flag fail alike. Call() clears the log
    // each time, so the second message really comes from the second call.
    EXPECT_NE(Call("").find("Invalid syntax"), std::string::npos);
    EXPECT_TRUE(Logged("Mandatory flag clear is missing."));
    EXPECT_NE(Call("{flags = true}").find("Invalid syntax"), std::string::npos);
    EXPECT_TRUE(Logged("Mandatory flag clear is missing."));
    // The flag only has to be present; false is a valid value for it.
    EXPECT_EQ(Call("{flags = true, clr = false}"), "ok");
}

TEST_F(CommandTest, VariantsTakeTheShapeOfTheirTable)
{
    Syntax().AddArgument(eArgVariant, true);
    struct Case {
        const char* argument;
        int kind;
    } cases[] = {
        {"true", eArgBool}, {"1.5", eArgFloat}, {"'s'", eArgString}, {"game", eArgObject},
        {"{x = 1, y = 2}", eArgPoint}, {"{x = 1, y = 2, width = 3, height = 4}", eArgRect},
        {"{path = 'a.png'}", eArgSprite}, {"{1, 2}", eArgFloatList}, {"{'a'}", eArgStringList},
        {"{{x = 1, y = 1}}", eArgPointList}, {"{{x = 1, y = 1, width = 1, height = 1}}", eArgRectList},
        {"{{path = 'a'}}", eArgSpriteList}, {"{game}", eArgObjectList}, {"{}", eArgNone}, {"{{}}", eArgNone},
    };
    // The keys decide the kind: x and y make a point, width and height in addition a rect, path a
    // sprite. Lists take their kind from their elements. `{}` and `{{}}` give no kind, yet they
    // satisfy the mandatory argument and the call succeeds.
    for (const Case& c : cases) {
        ASSERT_EQ(Call(c.argument), "ok") << c.argument;
        EXPECT_EQ(CmdProbe::s_Arguments[0].GetKind(), c.kind) << c.argument;
    }
}

TEST_F(CommandTest, AFailingCommandRaisesAndFreesItself)
{
    Syntax().AddArgument(eArgInt, true);
    CmdProbe::s_Refuse = true;
    // Prepare returning false becomes a Lua error. Call() catches it with pcall, while the plain
    // RunLuaString below lets it reach the log.
    EXPECT_NE(Call("1").find("Failed to execute command probe"), std::string::npos);
    RunLuaString("probe(1)");
    EXPECT_TRUE(Logged("Failed to execute command probe"));
    EXPECT_EQ(CmdProbe::s_Live, 0);
    // A command that failed must not enter the history.
    EXPECT_EQ(GetCommandHistory()->GetSize(), 0u);
}

TEST_F(CommandTest, AnArgumentErrorInsideTheParserUnwindsCleanly)
{
    Syntax().AddArgument(eArgObject, true);
    // createSprite returns userdata of another type, so the error is raised while the parser reads
    // the argument, with the probe already constructed. If that error skipped the C++ destructors,
    // s_Live would stay at 1.
    RunLuaString("probe(createSprite('a.png'))");
    EXPECT_TRUE(Logged("Quistralen.TQuistralenObject expected, got userdata"));
    EXPECT_EQ(CmdProbe::s_Live, 0);
}

TEST_F(ScriptTest, FlagDeclarationsAreRefusedWithTheirReasons)
{
    struct Case {
        const char* shortName;
        const char* longName;
        const char* message;
    } cases[] = {
        {"", "clear", "TArgSyntax::AddFlag You must specify both short and long name for the flag."},
        {"c", "", "TArgSyntax::AddFlag You must specify both short and long name for the flag."},
        {"clrx", "clear",
            "TArgSyntax::AddFlag Der Kurzname darf max. 3 Zeichen, der Langname muss mind. 4 Zeichen lang sein."},
        {"c", "clr",
            "TArgSyntax::AddFlag Der Kurzname darf max. 3 Zeichen, der Langname muss mind. 4 Zeichen lang sein."},
        {"r", "rewind", "The flag \"rewind\" already exists."},
        {"x", "reset", "The flag \"reset\" already exists."},
    };
    // Each case starts with a fresh syntax that holds only r/reset, and a refused flag must leave
    // it at one. A short name has 1 to 3 characters and a long name at least 4, so "clrx" and
    // "clr" fail by one character each. A clash in either name refuses the flag, and the message
    // gives the new long name: "r" with "rewind" reports "rewind".
    for (const Case& c : cases) {
        TArgSyntax syntax;
        ASSERT_TRUE(syntax.AddFlag("r", "reset", eArgBool, false));
        m_Log.Clear();
        EXPECT_FALSE(syntax.AddFlag(c.shortName, c.longName, eArgBool, false)) << c.shortName << c.longName;
        EXPECT_TRUE(Logged(c.message)) << c.shortName << c.longName;
        EXPECT_EQ(syntax.GetFlagNames().size(), 1u);
    }
}

TEST_F(ScriptTest, SyntaxKeepsArgumentsInOrder)
{
    TArgSyntax syntax;
    syntax.AddArgument(eArgInt, true);
    syntax.AddArgument(eArgInt, false);
    // A mandatory argument after an optional one is kept but made optional, so the mandatory count
    // stays 1 although three arguments exist.
    syntax.AddArgument(eArgInt, true);
    EXPECT_TRUE(Logged("Can't add mandatory argument after optional argument (argument added as optional)."));
    EXPECT_EQ(syntax.GetMandatoryCount(), 1);
    // Each doc goes to the next argument without one. Three fit, which shows that the demoted
    // argument was added; the fourth is refused.
    for (int i = 0; i < 3; ++i)
        syntax.AddArgumentDoc("a", "b");
    syntax.AddArgumentDoc("a", "b");
    EXPECT_TRUE(Logged("Can't add doc, no undocumented arguments present"));

    // GetLongFlagName replaces the name in place when it knows the short name, and returns false
    // otherwise.
    std::string name = "r";
    EXPECT_FALSE(syntax.GetLongFlagName(name));
    syntax.AddFlag("r", "reset", eArgBool, false);
    EXPECT_TRUE(syntax.GetLongFlagName(name));
    EXPECT_EQ(name, "reset");
    TArgParser parser;
    EXPECT_EQ(parser.FindFlagArgument("q"), nullptr);
    EXPECT_TRUE(Logged("TArgParser::FindFlagArgument Invalid flag \"q\"."));
}

TEST_F(ScriptTest, TheFirstRegisteredSyntaxStays)
{
    auto first = std::make_unique<TArgSyntax>();
    first->AddArgument(eArgInt, true);
    // Taken before the move, because `first` is null afterwards; the lookup below must return this
    // very object.
    const TArgSyntax* kept = first.get();
    EXPECT_TRUE(RegisterCommandSyntax("twice", std::move(first)));
    EXPECT_FALSE(RegisterCommandSyntax("twice", std::make_unique<TArgSyntax>()));
    EXPECT_TRUE(Logged("Command \"twice\" already defined."));
    EXPECT_EQ(FindCommandSyntax("twice"), kept);
    EXPECT_FALSE(RegisterCommandSyntax("null", nullptr));
}

TEST_F(ScriptTest, GetObjectAndGetTime)
{
    TManualClock clock;
    TScopedClock scopedClock(clock);
    EXPECT_EQ(Eval("getObject('Scenes[Harbour]'):getName()"), "Harbour");
    EXPECT_EQ(Eval("getObject('(-1,-1)')"), "---Empty---");
    // The check for silence must cover only the next call, whose second argument false turns the
    // message for a missing object off.
    m_Log.Clear();
    EXPECT_EQ(Eval("getObject('Scenes[Nowhere]', false)"), "---Empty---");
    EXPECT_FALSE(Logged("Can't find object"));
    EXPECT_EQ(Eval("getObject('Scenes[Nowhere]')"), "---Empty---");
    EXPECT_TRUE(Logged("Can't find object \"Nowhere\" in table \"Scenes\"."));

    // The time counts from the last reset. At 250 the `r` flag returns 250 and restarts the count,
    // so 40 later the result is 40 and not 290.
    EXPECT_EQ(Eval("getTime()"), "0");
    clock.Advance(250);
    EXPECT_EQ(Eval("getTime({flags = true, r = true})"), "250");
    clock.Advance(40);
    EXPECT_EQ(Eval("getTime()"), "40");
}
