/*
 * Checks the conversions between Lua tables and C++ values in both directions. A reader takes a
 * stack index and fills an output; when it returns false, whatever it had read up to then stays in
 * the output. A pusher leaves one new table on the stack, which the last test reads back. Readers
 * must keep the stack height unchanged, because the caller pops the table itself.
 */
#include "ScriptFixture.h"

#include "script/LuaValues.h"

namespace {

// Runs the reader on the table a chunk evaluates to, once with the table's absolute
// index and once with -2 (the table on top); both must give the same.
template <typename Value, typename Reader>
void ExpectRead(lua_State* L, const std::string& table, Reader reader, bool ok, const Value& expected,
    const Value& start = Value())
{
    // -2 is where the table sits once a reader has pushed one key above it, so a reader that used
    // it at another height would reach the wrong slot.
    for (bool absolute : {true, false}) {
        luaL_dostring(L, ("return " + table).c_str());
        int height = lua_gettop(L);
        // A start other than the default shows which members the reader left alone.
        Value value = start;
        EXPECT_EQ(reader(L, value, absolute ? height : -2), ok) << table;
        EXPECT_EQ(value, expected) << table << (absolute ? " absolute" : " -2");
        EXPECT_EQ(lua_gettop(L), height) << table;
        lua_pop(L, 1);
    }
}

} // namespace

TEST_F(ScriptTest, PointsAndRectanglesReadTruncatedAndPartially)
{
    ExpectRead(L, "{x = 1.9, y = -1.9}", ReadLuaPoint, true, TPoint(1, -1));
    // x is stored before y turns out to be missing, so 5 replaces the first 7 and the second
    // stays. In the next case x is missing and the reader stops before it uses y.
    ExpectRead(L, "{x = 5}", ReadLuaPoint, false, TPoint(5, 7), TPoint(7, 7));
    ExpectRead(L, "{y = 5}", ReadLuaPoint, false, TPoint(7, 7), TPoint(7, 7));
    // A present entry of another type does not fail: '12' is converted as Lua does with numeric
    // strings, and true counts as 0.
    ExpectRead(L, "{x = '12', y = true}", ReadLuaPoint, true, TPoint(12, 0));
    // A value beyond the int range and a NaN both succeed and become INT32_MIN.
    ExpectRead(L, "{x = 1e300, y = 0/0}", ReadLuaPoint, true, TPoint(INT32_MIN, INT32_MIN));
    ExpectRead(L, "{x = 1, y = 2, width = 3.7, height = 4}", ReadLuaRect, true, TRect(1, 2, 3, 4));
    ExpectRead(L, "{x = 1, y = 2, width = 3}", ReadLuaRect, false, TRect(1, 2, 3, 9), TRect(9, 9, 9, 9));
}

TEST_F(ScriptTest, SpritesReadWithTheirDefaults)
{
    // transparency is rounded with halves going to the even number, 1.5 and 2.5 both to 2, while
    // transpcolor is cut, 255.9 to 255. A position starts from (0, 0), so {x = 3} gives (3, 0).
    // Without a usable path the reader fails before it touches the position, which then keeps the
    // (9, 9) set below.
    struct Case {
        const char* table;
        bool ok;
        const char* path;
        TPoint position;
        int mode;
        uint32_t colour;
        int pause;
    } cases[] = {
        {"{path = 'pics/a.png'}", true, "pics/a.png", TPoint(0, 0), -1, 0, -1},
        {"{path = 'a.png', transparency = 1.5}", true, "a.png", TPoint(0, 0), 2, 0, -1},
        {"{path = 'a.png', transparency = 2.5}", true, "a.png", TPoint(0, 0), 2, 0, -1},
        {"{path = 'a.png', transparency = 1, transpcolor = 255.9, pause = 40.5}", true, "a.png", TPoint(0, 0), 1,
            255, 40},
        {"{path = 'a.png', position = {x = 3}}", true, "a.png", TPoint(3, 0), -1, 0, -1},
        {"{path = 'a.png', position = 5}", true, "a.png", TPoint(0, 0), -1, 0, -1},
        {"{path = 5}", true, "5", TPoint(0, 0), -1, 0, -1},
        {"{path = {}}", false, "", TPoint(9, 9), -1, 0, -1},
        {"{position = {x = 1, y = 1}}", false, "", TPoint(9, 9), -1, 0, -1},
    };
    for (const Case& c : cases) {
        for (int index : {0, -2}) {
            luaL_dostring(L, (std::string("return ") + c.table).c_str());
            TSprite sprite;
            sprite.SetPosition(TPoint(9, 9));
            EXPECT_EQ(ReadLuaSprite(L, sprite, index ? index : lua_gettop(L)), c.ok) << c.table;
            EXPECT_EQ(sprite.GetPath().GetFullPath(), c.path) << c.table;
            EXPECT_EQ(sprite.GetPosition(), c.position) << c.table;
            EXPECT_EQ(sprite.GetTransparency(), c.mode) << c.table;
            EXPECT_EQ(sprite.GetTransparencyColor(), c.colour) << c.table;
            EXPECT_EQ(sprite.GetPause(), c.pause) << c.table;
            lua_pop(L, 1);
        }
    }
}

TEST_F(ScriptTest, ListsReadUpToTheFirstNil)
{
    // Reaching a nil is a success, so the list is {1, 2} and the 4 behind the gap is dropped.
    ExpectRead(L, "{1, 2.9, nil, 4}", ReadLuaIntList, true, TIntList {1, 2});
    ExpectRead(L, "{1, 'x'}", ReadLuaIntList, false, TIntList {1});
    ExpectRead(L, "{0.5, -2}", ReadLuaFloatList, true, TFloatList {0.5f, -2.0f});
    ExpectRead(L, "{'a', 2}", ReadLuaStringList, false, TStringList {"a"});
    ExpectRead(L, "{'a', 'b'}", ReadLuaStringList, true, TStringList {"a", "b"});
    ExpectRead(L, "{{x = 1, y = 2}, {x = 3}}", ReadLuaPointList, false, TPointList {TPoint(1, 2)});
    // Indexing a string is legal in Lua and gives nil for x, so this element is a plain failure; a
    // number in its place raises an error.
    ExpectRead(L, "{{x = 1, y = 2}, 'text'}", ReadLuaPointList, false, TPointList {TPoint(1, 2)});
    ExpectRead(L, "{{x = 1, y = 2, width = 3, height = 4}}", ReadLuaRectList, true, TRectList {TRect(1, 2, 3, 4)});
    ExpectRead(L, "{}", ReadLuaRectList, true, TRectList {});
    TSprite sprite;
    sprite.SetPath(TFileName("b.png"));
    sprite.SetPosition(TPoint(0, 0));
    ExpectRead(L, "{{path = 'b.png'}, 7}", ReadLuaSpriteList, false, TSpriteList {sprite});
}

TEST_F(ScriptTest, PointListWithANumberElementRaisesAnIndexingError)
{
    // The reader runs inside a C function so that lua_pcall can catch the error. Raised outside a
    // protected call, it would reach Lua's panic handler and end the program.
    lua_pushcfunction(L, [](lua_State* L) {
        TPointList list;
        ReadLuaPointList(L, list, 1);
        return 0;
    });
    luaL_dostring(L, "return {{x = 1, y = 2}, 5}");
    ASSERT_NE(lua_pcall(L, 1, 0, 0), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("attempt to index a number value"), std::string::npos);
    lua_pop(L, 1);
}

TEST_F(ScriptTest, PushedTablesReadBackTheSame)
{
    TSprite sprite;
    sprite.SetPath(TFileName("pics\\sub\\c.png"));
    sprite.SetPosition(TPoint(4, 5));
    sprite.SetTransparency(eTransparencyColorKey, 0xff00ff);
    sprite.SetPause(30);
    PushLuaSprite(L, sprite);
    lua_setglobal(L, "s");
    EXPECT_EQ(Eval("s.path .. ' ' .. s.position.x .. ',' .. s.position.y .. ' ' .. s.transparency .. ' ' .. "
                   "s.transpcolor .. ' ' .. s.pause"),
        "pics/sub/c.png 4,5 1 16711935 30");

    PushLuaRectList(L, TRectList {TRect(1, 2, 3, 4), TRect(5, 6, 7, 8)});
    TRectList rects;
    EXPECT_TRUE(ReadLuaRectList(L, rects, -2));
    EXPECT_EQ(rects, (TRectList {TRect(1, 2, 3, 4), TRect(5, 6, 7, 8)}));
    lua_pop(L, 1);

    PushLuaPathList(L, TPathList {TFileName("a\\b.png"), TFileName("c.ogg")});
    TStringList paths;
    EXPECT_TRUE(ReadLuaStringList(L, paths, -2));
    EXPECT_EQ(paths, (TStringList {"a/b.png", "c.ogg"}));
    lua_pop(L, 1);

    // Five tables are stacked, the sprite list on top and the int list four below it. -2 works
    // only for the top one, so the others are read through absolute indices.
    PushLuaIntList(L, TIntList {3, -4});
    PushLuaFloatList(L, TFloatList {0.25f});
    PushLuaStringList(L, TStringList {"x"});
    PushLuaPointList(L, TPointList {TPoint(1, 1)});
    PushLuaSpriteList(L, TSpriteList {sprite});
    TIntList ints;
    TFloatList floats;
    TStringList strings;
    TPointList points;
    TSpriteList sprites;
    EXPECT_TRUE(ReadLuaSpriteList(L, sprites, -2));
    EXPECT_TRUE(ReadLuaPointList(L, points, lua_gettop(L) - 1));
    EXPECT_TRUE(ReadLuaStringList(L, strings, lua_gettop(L) - 2));
    EXPECT_TRUE(ReadLuaFloatList(L, floats, lua_gettop(L) - 3));
    EXPECT_TRUE(ReadLuaIntList(L, ints, lua_gettop(L) - 4));
    lua_pop(L, 5);
    EXPECT_EQ(ints, (TIntList {3, -4}));
    EXPECT_EQ(floats, (TFloatList {0.25f}));
    EXPECT_EQ(strings, (TStringList {"x"}));
    EXPECT_EQ(points, (TPointList {TPoint(1, 1)}));
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0], sprite);
}
