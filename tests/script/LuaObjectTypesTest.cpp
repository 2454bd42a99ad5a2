/*
 * Exercises the methods that objects and sprites have in Lua, from assigning values to fields of
 * many types to using handles released by hand. A test typically builds objects through m_Game,
 * runs a chunk on the fixture's Lua state, and then checks the C++ object, a Lua expression that
 * Eval turns into text, or the captured log. Log lines pile up until m_Log.Clear(), so a test
 * clears them before it looks for words that an earlier step could have left there.
 */
#include "ScriptFixture.h"

#include "data/FieldDeclaration.h"
#include "data/Table.h"
#include "data/TableDescriptor.h"
#include "script/LuaObjectTypes.h"

namespace {

// A field of that type with storage, and an object of its table; false when the
// schema has none.
bool FindFieldOfType(TQuistralenGame& game, int type, int& tableId, int& fieldId)
{
    // Table -1 stands for the game object and is asked first. The outputs are written only on a
    // match, so on false the caller still has its starting values.
    for (int table = -1; table <= 35; ++table) {
        TTableDescriptor* descriptor = table == -1 ? game.GetGameDescriptor() : game.FindTable(table)->GetDescriptor();
        for (const auto& entry : descriptor->GetEntries()) {
            if (entry->GetType() == type && entry->offset >= 0 && !entry->obsolete) {
                tableId = table;
                fieldId = entry->GetId();
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST_F(ScriptTest, SetValueOverEveryValueAndFieldType)
{
    // Conversions differ by type. An int field turns 2.5 into 2 but -7.5 into -8, so this is not a
    // cut toward zero as it is for points. 0 is true for a bool, as in Lua itself. A point without
    // y gets 0 there and still succeeds. A sprite field takes a table and refuses the userdata
    // that createSprite returns.
    struct Case {
        int type;
        // Lua source pasted into the call. 'music\\\\sea.ogg' loses one level of escaping in C++
        // and one in Lua, so setValue gets a single backslash.
        const char* value;
        bool ok;
        // For lists the expression joins the length and a member. "14" is one rectangle of height
        // 4: the incomplete {x = 9} is dropped although the call succeeds. "24" is two points, the
        // second with y 4.
        const char* readBack; // a Lua expression on `o` and `id`, or null
        const char* expected;
    } cases[] = {
        {eFieldBool, "true", true, "o:getBool(id)", "true"},
        {eFieldBool, "0", true, "o:getBool(id)", "true"},
        {eFieldBool, "'x'", false, nullptr, nullptr},
        {eFieldBool, "nil", true, nullptr, nullptr},
        {eFieldInt, "2.5", true, "o:getInt(id)", "2"},
        {eFieldInt, "-7.5", true, "o:getInt(id)", "-8"},
        {eFieldInt, "true", false, nullptr, nullptr},
        {eFieldInt, "{}", false, nullptr, nullptr},
        {eFieldInt, "print", true, nullptr, nullptr},
        {eFieldString, "'Grüße'", true, "o:getStr(id)", "Grüße"},
        {eFieldString, "5", false, nullptr, nullptr},
        {eFieldPath, "'music\\\\sea.ogg'", true, "o:getPath(id)", "music/sea.ogg"},
        {eFieldFloat, "0.5", true, "o:getFloat(id)", "0.5"},
        {eFieldFloat, "'0.5'", false, nullptr, nullptr},
        {eFieldRectList, "{{x = 1, y = 2, width = 3, height = 4}, {x = 9}}", true,
            "#o:getRects(id) .. o:getRects(id)[1].height", "14"},
        {eFieldSpriteList, "{{path = 'a.png'}}", true, "o:getSprites(id)[1].path", "a.png"},
        {eFieldPointList, "{{x = 1, y = 2}, {x = 3, y = 4}}", true, "#o:getPoints(id) .. o:getPoints(id)[2].y", "24"},
        {eFieldStringList, "{'a'}", false, nullptr, nullptr},
        {eFieldIntList, "{1, 2}", false, nullptr, nullptr},
        {eFieldPathList, "{'a'}", false, nullptr, nullptr},
        {eFieldFloatList, "{1}", false, nullptr, nullptr},
        {eFieldPoint, "{x = 5}", true, "o:getPoint(id).x .. ',' .. o:getPoint(id).y", "5,0"},
        {eFieldRect, "{x = 1, y = 2, width = 3, height = 4}", true, "o:getRect(id).width", "3"},
        {eFieldSprite, "{path = 'pics/b.png', pause = 20}", true, "o:getSprite(id).path .. o:getSprite(id).pause",
            "pics/b.png20"},
        {eFieldSprite, "createSprite('x')", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        int tableId = -2, fieldId = -1;
        // No table of the game has a string list.
        if (!FindFieldOfType(m_Game, c.type, tableId, fieldId)) {
            // The skip is meant for this one type. If the schema had no field of another type,
            // this check would fail instead of letting the case pass unnoticed.
            EXPECT_EQ(c.type, eFieldStringList);
            continue;
        }
        // The game object is reused, so a value set by one case is still there in the next; the
        // other tables get a fresh object for each case.
        TQuistralenObject object = tableId == -1 ? m_Game.GetGameObject() : m_Game.CreateObject(tableId, {}, -1);
        object.SetName("Probe");
        PushObjectUserdata(L, object);
        lua_setglobal(L, "o");
        std::string label = std::to_string(c.type) + " <- " + c.value;
        // pcall keeps an error from setValue inside the chunk and leaves the outcome in the
        // globals ok and message, where Eval can read it.
        RunLuaString("id = " + std::to_string(fieldId) + " ok, message = pcall(function() o:setValue(id, " +
            c.value + ") end)");
        EXPECT_EQ(Eval("ok"), c.ok ? "true" : "false") << label;
        if (!c.ok) {
            std::string expected = "call to setValue on object Probe (" +
                m_Game.GetTableEnumName(tableId, false) + "," + std::to_string(object.GetKey().objectId) + ") failed\n";
            EXPECT_NE(Eval("message").find(expected), std::string::npos) << label << ": " << Eval("message");
        }
        if (c.readBack) {
            EXPECT_EQ(Eval(c.readBack), c.expected) << label;
        }
    }
}

TEST_F(ScriptTest, SetValueOnLinks)
{
    const std::string id = std::to_string(kFieldGameStartScene);
    RunLuaString("game:setValue(" + id + ", 'Scenes[Harbour]')");
    EXPECT_EQ(m_Game.GetGameObject().GetLink(kFieldGameStartScene), m_Harbour);
    // Emptied in between, so that the next getLink finds Harbour only if assigning an object works
    // as well as assigning a path.
    RunLuaString("game:clearLink(" + id + ")");
    EXPECT_TRUE(m_Game.GetGameObject().GetLink(kFieldGameStartScene).IsInvalid());
    RunLuaString("game:setValue(" + id + ", getObject('Scenes[Harbour]'))");
    EXPECT_EQ(Eval("game:getLink(" + id + "):getName()"), "Harbour");

    m_Log.Clear();
    RunLuaString("game:setValue(" + id + ", 'Scenes[Nowhere]')");
    EXPECT_TRUE(Logged("call to setValue on object"));
    EXPECT_TRUE(Logged("(eGame,"));
    RunLuaString("game:setValue('x', 1)");
    EXPECT_TRUE(Logged("failed, first argument is not a number."));

    // A link list from objects and paths, read back in order.
    TQuistralenObject other = m_Game.CreateObject(kScenesTable, {}, -1);
    // It has no parent, yet 'Scenes[Cliffs]' has to find it, so the path searches the table and
    // not the scenes linked to the game.
    other.SetName("Cliffs");
    int tableId = -2, fieldId = -1;
    ASSERT_TRUE(FindFieldOfType(m_Game, eFieldLinkList, tableId, fieldId));
    TQuistralenObject holder = tableId == -1 ? m_Game.GetGameObject() : m_Game.CreateObject(tableId, {}, -1);
    PushObjectUserdata(L, holder);
    lua_setglobal(L, "h");
    const std::string field = std::to_string(fieldId);
    // The failures above logged the same words that the last check looks for.
    m_Log.Clear();
    RunLuaString("h:setValue(" + field + ", {'Scenes[Cliffs]', getObject('Scenes[Harbour]')})");
    // 2 is the length and Cliffs the first name, so the order given is kept.
    EXPECT_EQ(Eval("#h:getLinks(" + field + ") .. h:getLinks(" + field + ")[1]:getName()"), "2Cliffs");
    RunLuaString("h:setValue(" + field + ", {'Scenes[Cliffs]', 5})");
    EXPECT_TRUE(Logged("call to setValue on object"));
}

TEST_F(ScriptTest, OwnedObjectsSurviveBeingLinkedAgain)
{
    // The demo's pattern: a script sets a field to the object it already holds.
    const std::string id = std::to_string(kFieldGameScenes);
    int before = m_Game.GetTableSize(kScenesTable);
    // Harbour owns text through this field. A setter that deleted the held object before storing
    // the new value would destroy the very object it was given, and text would turn invalid.
    TQuistralenObject text = m_Game.CreateObject(14, m_Harbour, kFieldSceneNameText);
    ASSERT_TRUE(text.IsValid());
    RunLuaString("local s = getObject('Scenes[Harbour]') s:setValue(T364, s:getLink(T364))");
    EXPECT_TRUE(text.IsValid());
    EXPECT_EQ(m_Harbour.GetLink(kFieldSceneNameText), text);
    EXPECT_EQ(m_Game.GetTableSize(kScenesTable), before);
}

TEST_F(ScriptTest, ObjectMethodsReadTheirFields)
{
    EXPECT_EQ(Eval("emptyObject"), "---Empty---");
    EXPECT_EQ(Eval("game"), m_Game.GetGameObject().GetName() + " (-1," +
        std::to_string(m_Game.GetGameObject().GetKey().objectId) + ")");
    const std::string boat = "getObject('Scenes[Harbour].T136[Boat]')";
    EXPECT_EQ(Eval(boat), "Boat (6," + std::to_string(m_Boat.GetKey().objectId) + ")");
    EXPECT_EQ(Eval(boat + ":getParent():getName()"), "Harbour");
    // A path that starts with '.' begins at the object the method is called on.
    EXPECT_EQ(Eval("getObject('Scenes[Harbour]'):getObject('.T136[Boat]'):getName()"), "Boat");
    m_Log.Clear();
    EXPECT_EQ(Eval("getObject('Scenes[Harbour]'):getObject('.T136[Oar]')"), "---Empty---");
    EXPECT_TRUE(Logged("Can't find object \"Oar\" in field \"T136\"."));
    // Arguments of the wrong type give nothing at all.
    EXPECT_EQ(Eval("select('#', getObject('Scenes[Harbour]'):getObject(5))"), "0");
    EXPECT_EQ(Eval(boat + ":getId().tableId .. ',' .. " + boat + ":getId().id"),
        "6," + std::to_string(m_Boat.GetKey().objectId));
    EXPECT_EQ(Eval(boat + ":getInt(T101)"), std::to_string(m_Boat.GetInt(101)));
    // select('#', ...) counts results, which tells no result from a nil: a nil would count as 1.
    EXPECT_EQ(Eval("select('#', " + boat + ":getInt('x'))"), "0");
    EXPECT_EQ(Eval("emptyObject:isEmpty()"), "true");
    EXPECT_EQ(Eval("game:isEmpty()"), "false");
    EXPECT_EQ(Eval("game:isAnyObject()"), "false");
    // The second lookup needs the new name. Its setName gets a table, which must leave the name at
    // Port.
    RunLuaString("getObject('Scenes[Harbour]'):setName('Port') getObject('Scenes[Port]'):setName({})");
    EXPECT_EQ(m_Harbour.GetName(), "Port");
}

TEST_F(ScriptTest, WrongSelvesRaiseArgumentErrors)
{
    m_Log.Clear();
    // A dot call passes the sprite as self, so a method of one userdata type meets the other and
    // its type check has to refuse it.
    RunLuaString("game.getName(createSprite('a'))");
    EXPECT_TRUE(Logged("Quistralen.TQuistralenObject expected, got userdata"));
    m_Log.Clear();
    RunLuaString("local s = createSprite('a') s.getWidth(game)");
    EXPECT_TRUE(Logged("Quistralen.Sprite expected, got userdata"));
    m_Log.Clear();
    RunLuaString("createSprite({})");
    EXPECT_TRUE(Logged("bad argument #1 to 'createSprite' (string expected, got table)"));
}

TEST_F(ScriptTest, ReleasedUserdataReadsAsEmpty)
{
    // __gc called by hand empties the handle while the userdata stays reachable, so later calls
    // must cope with that: g is even released twice, and s gets a setPath after its release.
    RunLuaString("local g = getObject('Game') g:__gc() released = tostring(g) .. ' ' .. tostring(g:isEmpty()) g:__gc() "
                 "local s = createSprite('a.png') s:__gc() sprite = tostring(s) .. s:getWidth() s:setPath('b')");
    EXPECT_EQ(Eval("released"), "---Empty--- true");
    EXPECT_EQ(Eval("sprite"), "Sprite: Empty0");
    // The global game keeps its own handle.
    EXPECT_EQ(Eval("game:isEmpty()"), "false");
    // Both locals are garbage by now, so a full collection runs their finalizers again on handles
    // already released.
    lua_gc(L, LUA_GCCOLLECT, 0);
}

TEST_F(ScriptTest, SpritesMadeByScripts)
{
    RunLuaString("s = createSprite('pics\\\\boat.png') s:setPosition({x = 3.9, y = -2}) t = createSprite(5) "
                 "e = createSprite('')");
    EXPECT_EQ(Eval("s"), "Sprite: path pics/boat.png, width 0, height 0, pos (3,-2)");
    EXPECT_EQ(Eval("s:getPath()"), "pics/boat.png");
    EXPECT_EQ(Eval("s:getPosition().x .. ',' .. s:getPosition().y"), "3,-2");
    EXPECT_EQ(Eval("t:getPath()"), "5");
    EXPECT_EQ(Eval("e"), "Sprite: Empty");
    // Unlike createSprite, which made the path "5" from a number, setPath ignores one, so
    // other.png stays.
    RunLuaString("s:setPath('other.png') s:setPath(5) s:setPosition(7)");
    EXPECT_EQ(Eval("s:getPath() .. ' ' .. s:getWidth() .. ' ' .. s:getHeight()"), "other.png 0 0");
}
