/*
 * Turns script tables into points, rectangles, sprites and lists, and turns such values back into
 * tables. The readers take a stack index that is resolved while a key lies on top, so a table at
 * -1 is passed as -2 and an absolute index as it is. The field helpers pop what they pushed, which
 * keeps that index right for the next field. A reader that returns false leaves what it had
 * already read in its output, and each public push function leaves one new table on the stack.
 */
#include "script/LuaValues.h"

#include <lua.hpp>

#include "script/LuaNumber.h"

namespace {

// Pushes t[key] for the table at `index` (counted with the key pushed).
void GetField(lua_State* L, int index, const char* key)
{
    lua_pushstring(L, key);
    // The value replaces the key, so callers pop one slot; __index metamethods are honoured.
    lua_gettable(L, index);
}

// A field as a truncated int: digit strings count, other non-numbers are 0.
bool ReadTruncated(lua_State* L, int index, const char* key, int32_t& out)
{
    GetField(L, index, key);
    // Nil alone means missing and leaves `out` untouched. The text "12.7" gives 12, and true is
    // present with the value 0.
    bool present = !lua_isnil(L, -1);
    if (present)
        out = LuaNumberTruncate(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return present;
}

// A number field, or `fallback` when it is missing or not a number.
double ReadNumberOr(lua_State* L, int index, const char* key, double fallback)
{
    GetField(L, index, key);
    double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : fallback;
    lua_pop(L, 1);
    return value;
}

// Walks t[1], t[2], ... until nil; `element` reads the value on top (the table then
// sits at -2) and pops nothing. A false element ends the walk with failure.
template <typename Element>
bool ReadList(lua_State* L, int index, Element element)
{
    for (int i = 1;; ++i) {
        lua_pushinteger(L, i);
        lua_gettable(L, index);
        // The first nil ends the list: {1, nil, 3} reads one element, and an empty table succeeds
        // with none.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return true;
        }
        bool ok = element();
        // Popped before the result is tested, so a failure leaves the stack as it was too.
        lua_pop(L, 1);
        if (!ok)
            return false;
    }
}

template <typename List, typename Push>
void PushList(lua_State* L, const List& list, Push push)
{
    // Reserves the array part up front; an empty list gives an empty table.
    lua_createtable(L, static_cast<int>(list.size()), 0);
    int i = 1;
    for (const auto& item : list) {
        push(item);
        // Takes the item off again, so the table is back on top for the next one; `push` must have
        // left exactly one value.
        lua_rawseti(L, -2, i++);
    }
}

void SetNumberField(lua_State* L, const char* key, double value)
{
    lua_pushnumber(L, value);
    // Pops the value; the table being filled sits at -2 beneath it.
    lua_setfield(L, -2, key);
}

} // namespace

bool ReadLuaPoint(lua_State* L, TPoint& point, int index)
{
    // Stops at the first missing field: {y = 4} sets neither coordinate, {x = 5} sets x and still
    // returns false.
    return ReadTruncated(L, index, "x", point.x) && ReadTruncated(L, index, "y", point.y);
}

bool ReadLuaRect(lua_State* L, TRect& rect, int index)
{
    // Without a width the height is not read, even when the table has one.
    return ReadTruncated(L, index, "x", rect.x) && ReadTruncated(L, index, "y", rect.y) &&
        ReadTruncated(L, index, "width", rect.width) && ReadTruncated(L, index, "height", rect.height);
}

bool ReadLuaSprite(lua_State* L, TSprite& sprite, int index)
{
    // The path is required: without it the sprite is left unchanged.
    GetField(L, index, "path");
    // Numbers have a string form; tables and booleans do not.
    if (!lua_isstring(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // Used before the pop, because the text belongs to the value on the stack.
    sprite.SetPath(TFileName(lua_tostring(L, -1)));
    lua_pop(L, 1);

    TPoint position;
    // Optional: without a position table the sprite gets a default TPoint.
    GetField(L, index, "position");
    if (lua_istable(L, -1))
        ReadLuaPoint(L, position, -2);
    lua_pop(L, 1);
    sprite.SetPosition(position);

    // The mode is rounded while colour and pause are truncated, so 1.6 gives mode 2 but pause 1.
    // Missing values count as -1, which as an unsigned colour is 0xFFFFFFFF.
    int32_t mode = LuaNumberToInt(ReadNumberOr(L, index, "transparency", -1));
    int32_t colour = LuaNumberTruncate(ReadNumberOr(L, index, "transpcolor", -1));
    sprite.SetTransparency(static_cast<TTransparencyMode>(mode), static_cast<uint32_t>(colour));
    sprite.SetPause(LuaNumberTruncate(ReadNumberOr(L, index, "pause", -1)));
    return true;
}

bool ReadLuaIntList(lua_State* L, TIntList& list, int index)
{
    return ReadList(L, index, [&] {
        // Unlike a point's fields, a digit string is refused; the numbers before it stay in the
        // list.
        if (lua_type(L, -1) != LUA_TNUMBER)
            return false;
        list.push_back(LuaNumberTruncate(lua_tonumber(L, -1)));
        return true;
    });
}

bool ReadLuaFloatList(lua_State* L, TFloatList& list, int index)
{
    return ReadList(L, index, [&] {
        if (lua_type(L, -1) != LUA_TNUMBER)
            return false;
        list.push_back(static_cast<float>(lua_tonumber(L, -1)));
        return true;
    });
}

bool ReadLuaStringList(lua_State* L, TStringList& list, int index)
{
    return ReadList(L, index, [&] {
        if (lua_type(L, -1) != LUA_TSTRING)
            return false;
        // The explicit length keeps zero bytes inside the text.
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        list.emplace_back(text, length);
        return true;
    });
}

// Points and rectangles index whatever the element is: a string has no such fields
// and fails, a number or boolean raises Lua's indexing error.
bool ReadLuaPointList(lua_State* L, TPointList& list, int index)
{
    return ReadList(L, index, [&] {
        TPoint point;
        // The element is on top, hence -2 once a key is pushed; an incomplete point is not added.
        if (!ReadLuaPoint(L, point, -2))
            return false;
        list.push_back(point);
        return true;
    });
}

bool ReadLuaRectList(lua_State* L, TRectList& list, int index)
{
    return ReadList(L, index, [&] {
        TRect rect;
        if (!ReadLuaRect(L, rect, -2))
            return false;
        list.push_back(rect);
        return true;
    });
}

bool ReadLuaSpriteList(lua_State* L, TSpriteList& list, int index)
{
    return ReadList(L, index, [&] {
        TSprite sprite;
        // The table test makes a bare number or string fail here instead of being indexed.
        if (!lua_istable(L, -1) || !ReadLuaSprite(L, sprite, -2))
            return false;
        list.push_back(sprite);
        return true;
    });
}

void PushLuaPoint(lua_State* L, const TPoint& point)
{
    lua_createtable(L, 0, 2);
    SetNumberField(L, "x", point.x);
    SetNumberField(L, "y", point.y);
}

void PushLuaRect(lua_State* L, const TRect& rect)
{
    lua_createtable(L, 0, 4);
    SetNumberField(L, "x", rect.x);
    SetNumberField(L, "y", rect.y);
    SetNumberField(L, "width", rect.width);
    SetNumberField(L, "height", rect.height);
}

void PushLuaSprite(lua_State* L, const TSprite& sprite)
{
    // Uses the keys ReadLuaSprite looks for, so a script can change this table and hand it back
    // through setValue.
    lua_createtable(L, 0, 5);
    std::string path = sprite.GetPath().GetFullPath();
    lua_pushlstring(L, path.data(), path.size());
    lua_setfield(L, -2, "path");
    PushLuaPoint(L, sprite.GetPosition());
    lua_setfield(L, -2, "position");
    SetNumberField(L, "transparency", sprite.GetTransparency());
    SetNumberField(L, "transpcolor", sprite.GetTransparencyColor());
    SetNumberField(L, "pause", sprite.GetPause());
}

void PushLuaIntList(lua_State* L, const TIntList& list)
{
    PushList(L, list, [&](int32_t value) { lua_pushnumber(L, value); });
}

void PushLuaFloatList(lua_State* L, const TFloatList& list)
{
    PushList(L, list, [&](float value) { lua_pushnumber(L, value); });
}

void PushLuaPointList(lua_State* L, const TPointList& list)
{
    PushList(L, list, [&](const TPoint& point) { PushLuaPoint(L, point); });
}

void PushLuaRectList(lua_State* L, const TRectList& list)
{
    PushList(L, list, [&](const TRect& rect) { PushLuaRect(L, rect); });
}

void PushLuaStringList(lua_State* L, const TStringList& list)
{
    PushList(L, list, [&](const std::string& text) { lua_pushlstring(L, text.data(), text.size()); });
}

void PushLuaSpriteList(lua_State* L, const TSpriteList& list)
{
    PushList(L, list, [&](const TSprite& sprite) { PushLuaSprite(L, sprite); });
}

void PushLuaPathList(lua_State* L, const TPathList& list)
{
    PushList(L, list, [&](const TFileName& path) {
        // Data and length come from one string, which lives until Lua has copied it.
        std::string text = path.GetFullPath();
        lua_pushlstring(L, text.data(), text.size());
    });
}
