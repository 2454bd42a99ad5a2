/*
 * Turns Lua stack slots into typed values and back again. ReadLuaArgValue looks at the Lua type of
 * the slot first and then at the wanted kind; tables go on to ReadTableArg, which asks
 * DetectLuaTableKind for a concrete kind when the caller wants a variant. The getters read the
 * stored alternative without converting it, and PushToLua sends it back through the matching push
 * function. The shape tests pop what they push, so they can be chained on the same absolute index.
 */
#include "script/ArgValue.h"

#include <lua.hpp>

#include "script/LuaBridge.h"
#include "script/LuaNumber.h"
#include "script/LuaObjectTypes.h"
#include "script/LuaValues.h"
#include "script/ObjectPath.h"

namespace {

// Indexed by TArgKind, so the order must follow the enum: entry 9 is "intlist" because eArgIntList
// is 9.
const char* const kKindNames[] = {"none", "bool", "int", "float", "point", "rect", "string", "sprite", "qulobject",
    "intlist", "floatlist", "pointlist", "rectlist", "stringlist", "spritelist", "qulobjectlist", "variant"};

// Matches the stored type exactly and gives the fallback otherwise: a value set with SetInt(5)
// reads as 0.0 through GetFloat. The result refers to the held value or to the fallback, so a
// getter that returns a reference needs a fallback that outlives the call.
template <typename T>
const T& GetOr(const auto& value, const T& fallback)
{
    const T* held = std::get_if<T>(&value);
    return held ? *held : fallback;
}

// Nil alone counts as absent, so a field holding false is set.
bool FieldIsSet(lua_State* L, int index, const char* key)
{
    lua_getfield(L, index, key);
    bool set = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return set;
}

// A table slot read as one of the table kinds.
bool ReadTableArg(lua_State* L, TArgValue& value, int kind, int index)
{
    // A variant takes whatever shape the table shows. A table of no known shape, such as an empty
    // one, still succeeds but leaves the value at kind none.
    if (kind == eArgVariant) {
        kind = DetectLuaTableKind(L, index);
        if (kind == eArgVariant) {
            value.Clear();
            return true;
        }
    }
    switch (kind) {
    case eArgPoint: {
        TPoint point;
        if (!ReadLuaPoint(L, point, index))
            return false;
        value.SetPoint(point);
        return true;
    }
    case eArgRect: {
        TRect rect;
        if (!ReadLuaRect(L, rect, index))
            return false;
        value.SetRect(rect);
        return true;
    }
    case eArgSprite: {
        TSprite sprite;
        if (!ReadLuaSprite(L, sprite, index))
            return false;
        value.SetSprite(sprite);
        return true;
    }
    case eArgIntList:
        return ReadLuaIntList(L, value.List<TIntList>(), index);
    case eArgFloatList:
        return ReadLuaFloatList(L, value.List<TFloatList>(), index);
    case eArgPointList:
        return ReadLuaPointList(L, value.List<TPointList>(), index);
    case eArgRectList:
        return ReadLuaRectList(L, value.List<TRectList>(), index);
    case eArgStringList:
        return ReadLuaStringList(L, value.List<TStringList>(), index);
    case eArgSpriteList:
        return ReadLuaSpriteList(L, value.List<TSpriteList>(), index);
    // List() keeps the items already held when the value is of this kind, and ReadLuaObjectList
    // appends, so a reused value has to be cleared to get a fresh list.
    case eArgObjectList:
        return ReadLuaObjectList(L, value.List<TQuistralenObjectList>(), index);
    default:
        // Scalar kinds such as int or string end here: a table does not fit them.
        return false;
    }
}

} // namespace

const char* ArgKindName(int kind)
{
    return kind >= 0 && kind <= eArgVariant ? kKindNames[kind] : kKindNames[0];
}

bool TArgValue::GetBool() const { return GetOr(m_Value, false); }
int32_t TArgValue::GetInt() const { return GetOr(m_Value, int32_t(0)); }
double TArgValue::GetFloat() const { return GetOr(m_Value, 0.0); }
TPoint TArgValue::GetPoint() const { return GetOr(m_Value, TPoint(-1, -1)); }
TRect TArgValue::GetRect() const { return GetOr(m_Value, TRect(-1, -1, -1, -1)); }

const std::string& TArgValue::GetString() const
{
    // Static because the caller gets a reference; it is returned whenever the value is not a
    // string.
    static const std::string empty;
    return GetOr(m_Value, empty);
}

const TSprite& TArgValue::GetSprite() const
{
    static const TSprite empty;
    return GetOr(m_Value, empty);
}

const TQuistralenObject& TArgValue::GetObject() const
{
    static const TQuistralenObject empty;
    return GetOr(m_Value, empty);
}

#define QZ_LIST_GETTER(Name, Type)                                                                                     \
    const Type& TArgValue::Name() const                                                                                \
    {                                                                                                                  \
        static const Type empty;                                                                                       \
        return GetOr(m_Value, empty);                                                                                  \
    }
QZ_LIST_GETTER(GetIntList, TIntList)
QZ_LIST_GETTER(GetFloatList, TFloatList)
QZ_LIST_GETTER(GetPointList, TPointList)
QZ_LIST_GETTER(GetRectList, TRectList)
QZ_LIST_GETTER(GetStringList, TStringList)
QZ_LIST_GETTER(GetSpriteList, TSpriteList)
QZ_LIST_GETTER(GetObjectList, TQuistralenObjectList)
#undef QZ_LIST_GETTER

void TArgValue::PushToLua(lua_State* L) const
{
    // The kind is the index of the held alternative, so each getter below finds its own type and
    // no fallback is pushed.
    switch (GetKind()) {
    case eArgBool:
        lua_pushboolean(L, GetBool());
        break;
    case eArgInt:
        lua_pushnumber(L, GetInt());
        break;
    case eArgFloat:
        lua_pushnumber(L, GetFloat());
        break;
    case eArgPoint:
        PushLuaPoint(L, GetPoint());
        break;
    case eArgRect:
        PushLuaRect(L, GetRect());
        break;
    case eArgString:
        // Passing the length keeps zero bytes inside the string.
        lua_pushlstring(L, GetString().data(), GetString().size());
        break;
    case eArgSprite:
        PushLuaSprite(L, GetSprite());
        break;
    case eArgObject:
        PushObjectUserdata(L, GetObject());
        break;
    case eArgIntList:
        PushLuaIntList(L, GetIntList());
        break;
    case eArgFloatList:
        PushLuaFloatList(L, GetFloatList());
        break;
    case eArgPointList:
        PushLuaPointList(L, GetPointList());
        break;
    case eArgRectList:
        PushLuaRectList(L, GetRectList());
        break;
    case eArgStringList:
        PushLuaStringList(L, GetStringList());
        break;
    case eArgSpriteList:
        PushLuaSpriteList(L, GetSpriteList());
        break;
    case eArgObjectList:
        PushLuaObjectList(L, GetObjectList());
        break;
    default:
        break;
    }
}

bool IsLuaPointTable(lua_State* L, int index) { return FieldIsSet(L, index, "x") && FieldIsSet(L, index, "y"); }

bool IsLuaRectTable(lua_State* L, int index)
{
    return IsLuaPointTable(L, index) && FieldIsSet(L, index, "width") && FieldIsSet(L, index, "height");
}

bool IsLuaSpriteTable(lua_State* L, int index)
{
    lua_getfield(L, index, "path");
    // The exact type is tested because lua_isstring would also accept a number.
    bool isString = lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 1);
    return isString;
}

// The table test comes first because lua_getfield raises an error on a value that cannot be
// indexed, such as nil.
bool IsLuaFlagsTable(lua_State* L, int index) { return lua_istable(L, index) && FieldIsSet(L, index, "flags"); }

TArgKind DetectLuaTableKind(lua_State* L, int index)
{
    // The order matters: {x=1, y=2, width=3, height=4} also passes the point test, so rect has to
    // be tried before point. A string path wins over both.
    if (IsLuaSpriteTable(L, index))
        return eArgSprite;
    if (IsLuaRectTable(L, index))
        return eArgRect;
    if (IsLuaPointTable(L, index))
        return eArgPoint;
    TArgKind kind = eArgVariant;
    // Without known fields the first element decides for the whole list: {1, "a"} is detected as a
    // float list, as later elements are not looked at here. The raw read skips metamethods.
    lua_rawgeti(L, index, 1);
    int first = lua_gettop(L);
    switch (lua_type(L, first)) {
    case LUA_TNUMBER:
        // Numbers are detected as floats, so an int list is read only when that kind is asked for
        // by name.
        kind = eArgFloatList;
        break;
    case LUA_TSTRING:
        kind = eArgStringList;
        break;
    case LUA_TTABLE:
        if (IsLuaSpriteTable(L, first))
            kind = eArgSpriteList;
        else if (IsLuaRectTable(L, first))
            kind = eArgRectList;
        else if (IsLuaPointTable(L, first))
            kind = eArgPointList;
        break;
    case LUA_TUSERDATA:
        if (IsObjectUserdata(L, first))
            kind = eArgObjectList;
        break;
    default:
        break;
    }
    lua_pop(L, 1);
    return kind;
}

bool ReadLuaArgValue(lua_State* L, TArgValue& value, int kind, int index)
{
    // Numbers and strings are not converted into each other: "5" is refused for an int and 5 for a
    // string. Nil or an absent argument falls to the default and is refused.
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        if (kind != eArgBool && kind != eArgVariant)
            return false;
        value.SetBool(lua_toboolean(L, index) != 0);
        return true;
    case LUA_TNUMBER:
        if (kind == eArgInt)
            value.SetInt(LuaNumberToInt(lua_tonumber(L, index)));
        else if (kind == eArgFloat || kind == eArgVariant)
            value.SetFloat(lua_tonumber(L, index));
        else
            return false;
        return true;
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        if (kind == eArgString || kind == eArgVariant) {
            value.SetString(std::string(text, length));
            return true;
        }
        if (kind != eArgObject)
            return false;
        // An object may be given by its path. An empty string skips the look-up and gives an empty
        // object; a path that GetObjectByPath rejects refuses the argument.
        TQuistralenObject object;
        if (length > 0 && !GetObjectByPath(std::string_view(text, length), object, true))
            return false;
        value.SetObject(object);
        return true;
    }
    case LUA_TTABLE:
        return ReadTableArg(L, value, kind, index);
    case LUA_TUSERDATA: {
        if (kind != eArgObject && kind != eArgVariant)
            return false;
        TQuistralenObject object;
        ToObjectUserdata(L, object, index);
        value.SetObject(object);
        return true;
    }
    default:
        return false;
    }
}
