/*
 * Checks that Lua globals survive being stored in the game and read back. SaveLuaGlobals turns
 * them into script variable objects in m_Game, and LoadLuaGlobals assigns them again. In between,
 * a test clears or changes the globals, so that what it sees afterwards comes from the stored
 * objects. Both directions stop at ten nested levels, which keeps a table that holds itself from
 * recursing without end.
 */
#include "ScriptFixture.h"

#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "script/ScriptVariables.h"

namespace {

class ScriptVariablesTest : public ScriptTest {
protected:
    // Saves, clears the globals the script made, loads them back.
    void SaveAndLoad(const std::string& clear)
    {
        SaveLuaGlobals(&m_Game);
        RunLuaString(clear);
        LoadLuaGlobals(&m_Game);
    }
    // The flag tells a global from other entries of that name, such as a member of a table.
    // Without a match the result is an invalid object.
    TQuistralenObject Stored(const std::string& name)
    {
        TQuistralenObjectList all;
        m_Game.GetObjects(eTableScriptVariables, all, false);
        for (const TQuistralenObject& entry : all) {
            if (entry.GetName() == name && entry.GetBool(kFieldScriptVariableGlobal))
                return entry;
        }
        return TQuistralenObject();
    }
};

} // namespace

TEST_F(ScriptVariablesTest, GlobalsComeBackWithTheirValues)
{
    RunLuaString("s = 'harbour' n = 0.1 yes = true no = false t = {1, 2, name = 'x'} half = {[1.5] = 'h'} "
                 "f = function() end temp = {_temporary_ = true, v = 1} deep = {inner = {v = 'in'}}");
    SaveAndLoad("s, n, yes, no, t, half, f, temp, deep = nil");
    // n is compared inside Lua, so 0.1 has to come back exactly. The key 1.5 comes back as 1.
    // Functions are left out, and so is a table whose _temporary_ is true.
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"s", "harbour"}, {"n == 0.1", "true"}, {"yes", "true"}, {"no", "false"}, {"t[1] .. t[2] .. t.name", "12x"},
        {"half[1]", "h"}, {"f", "nil"}, {"temp", "nil"}, {"deep.inner.v", "in"}, {"T200", "200"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    EXPECT_EQ(m_Log.Count(eLogWarning), 0);
    EXPECT_TRUE(Stored("f").IsInvalid());
    EXPECT_TRUE(Stored("print").IsInvalid());
    TQuistralenObject t = Stored("t");
    ASSERT_TRUE(t.IsValid());
    // 5 is stored for a table value and 4 below for a string key, the same numbers as Lua's own
    // type constants.
    EXPECT_EQ(t.GetInt(kFieldScriptVariableValueType), 5);
    EXPECT_EQ(t.GetListSize(kFieldScriptVariableMembers), 3);
    EXPECT_EQ(Stored("yes").GetString(kFieldScriptVariableValue), "true");
    EXPECT_EQ(Stored("s").GetInt(kFieldScriptVariableKeyType), 4);
}

TEST_F(ScriptVariablesTest, LoadingKeepsGlobalsTheSavegameDoesNotHold)
{
    RunLuaString("saved = 1");
    SaveLuaGlobals(&m_Game);
    // Loading puts the stored 1 back over this 2, while later has no stored entry and is left
    // alone.
    RunLuaString("saved = 2 later = 'kept'");
    LoadLuaGlobals(&m_Game);
    EXPECT_EQ(Eval("saved"), "1");
    EXPECT_EQ(Eval("later"), "kept");
}

TEST_F(ScriptVariablesTest, TextsAreReadStrictly)
{
    RunLuaString("b = true n = 5");
    SaveLuaGlobals(&m_Game);
    // The handle refers to the saved entry, so this edits what the load will read. "True" loads as
    // false, whereas "5x" leaves n without a value.
    Stored("b").SetString(kFieldScriptVariableValue, "True", eChangeAndNotify);
    Stored("n").SetString(kFieldScriptVariableValue, "5x", eChangeAndNotify);
    RunLuaString("b, n = nil");
    LoadLuaGlobals(&m_Game);
    EXPECT_EQ(Eval("b"), "false");
    EXPECT_EQ(Eval("n"), "nil");
}

TEST_F(ScriptVariablesTest, ATableHoldingItselfIsCutAtTheLimit)
{
    RunLuaString("loop = {} loop.again = loop");
    SaveLuaGlobals(&m_Game);
    EXPECT_TRUE(Logged("The whole lua table 'loop' was not saved because there are more than 10 nested levels."));
    RunLuaString("loop = nil");
    LoadLuaGlobals(&m_Game);
    std::string path = "loop";
    // Nine steps from loop reach the tenth table, the last one kept; one more step gives nil.
    for (int depth = 1; depth < 10; ++depth)
        path += ".again";
    EXPECT_EQ(Eval("type(" + path + ")"), "table");
    EXPECT_EQ(Eval(path + ".again"), "nil");
}

TEST_F(ScriptVariablesTest, AMetatableThatRaisesWhileSavingIsLogged)
{
    // Reading an absent field of odd raises, and the save has to turn that into a log line.
    RunLuaString("odd = setmetatable({}, {__index = function() error('no fields here') end})");
    SaveLuaGlobals(&m_Game);
    EXPECT_TRUE(Logged("no fields here"));
}

TEST_F(ScriptVariablesTest, ASavegameTableThatHoldsItselfLoadsToTheLimit)
{
    TQuistralenObject entry = m_Game.CreateObject(eTableScriptVariables, TQuistralenObject(), -1);
    entry.SetName("cycle");
    entry.SetInt(kFieldScriptVariableKeyType, 4, eChangeAndNotify);
    entry.SetInt(kFieldScriptVariableValueType, 5, eChangeAndNotify);
    entry.SetBool(kFieldScriptVariableGlobal, true, eChangeAndNotify);
    // The entry becomes its own member, and its name serves as the key at each level, hence
    // cycle.cycle.
    ASSERT_TRUE(entry.SetLink(kFieldScriptVariableMembers, entry, false));
    LoadLuaGlobals(&m_Game);
    std::string path = "cycle";
    for (int depth = 1; depth < 10; ++depth)
        path += ".cycle";
    EXPECT_EQ(Eval("type(" + path + ")"), "table");
    EXPECT_EQ(Eval(path + ".cycle"), "nil");
}
