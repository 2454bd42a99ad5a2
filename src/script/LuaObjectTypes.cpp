/*
 * Gives scripts data objects and sprites as userdata with methods. Each userdata block holds one
 * pointer to a C++ copy on the heap; the type's metatable identifies the block, supplies the
 * methods and frees the copy through __gc. A method first checks its self argument, then works on
 * what the pointer leads to: object getters share FieldGetter and hand the value to a push
 * function, while setValue picks a conversion from the Lua type of the value and the type of the
 * field. Both types have to be registered before the first push, because PushHeld looks the
 * metatable up by name.
 */
#include "script/LuaObjectTypes.h"

#include <lua.hpp>

#include <cstdio>
#include <string>

#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "script/LuaBridge.h"
#include "script/LuaNumber.h"
#include "script/LuaValues.h"
#include "script/ObjectPath.h"

// Each name is the registry key of its metatable, used alike to register, push and check, and it
// appears in the argument error a script gets for a wrong value.
const char* const kLuaObjectTypeName = "Quistralen.TQuistralenObject";
const char* const kLuaSpriteTypeName = "Quistralen.Sprite";

namespace {

TQuistralenObject** ObjectSlot(lua_State* L, int index)
{
    // luaL_checkudata raises a Lua error for other values, so the slot can be dereferenced at
    // once; the pointer inside it may still be null after __gc.
    return static_cast<TQuistralenObject**>(luaL_checkudata(L, index, kLuaObjectTypeName));
}

TSprite** SpriteSlot(lua_State* L, int index)
{
    return static_cast<TSprite**>(luaL_checkudata(L, index, kLuaSpriteTypeName));
}

void PushString(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

// The field id argument of a method: false (and nothing to return) when it is not a
// number.
bool ReadFieldId(lua_State* L, int& fieldId)
{
    // lua_isnumber accepts numeric strings too, so "12" is the id 12.
    if (!lua_isnumber(L, 2))
        return false;
    fieldId = LuaNumberToInt(lua_tonumber(L, 2));
    return true;
}

// A getter `id -> value`: the self check, the id, then the push.
template <typename Push>
int FieldGetter(lua_State* L, Push push)
{
    // The reference stays good during the push because the userdata remains at index 1 and so
    // cannot be collected.
    const TQuistralenObject& self = CheckObjectUserdata(L, 1);
    int fieldId = -1;
    // Returning no value makes the call read as nil in an assignment.
    if (!ReadFieldId(L, fieldId))
        return 0;
    // `push` has to leave exactly one value on top, the one returned.
    push(self, fieldId);
    return 1;
}

int ObjectToString(lua_State* L)
{
    const TQuistralenObject& self = CheckObjectUserdata(L, 1);
    if (self.IsInvalid()) {
        lua_pushstring(L, "---Empty---");
        return 1;
    }
    // An object named Door with table 3 and object 7 reads as "Door (3,7)".
    std::string text = self.GetName() + " (" + std::to_string(self.GetKey().tableId) + "," +
        std::to_string(self.GetKey().objectId) + ")";
    PushString(L, text);
    return 1;
}

// Safe to call from a script too: the slot is emptied, later uses see the empty object.
int ObjectGc(lua_State* L)
{
    TQuistralenObject** slot = ObjectSlot(L, 1);
    // Deleting null does nothing, so the collector's call after a script's own finds nothing left
    // to free.
    delete *slot;
    *slot = nullptr;
    return 0;
}

int ObjectIsEmpty(lua_State* L)
{
    lua_pushboolean(L, CheckObjectUserdata(L, 1).IsInvalid());
    return 1;
}

int ObjectIsAny(lua_State* L)
{
    lua_pushboolean(L, CheckObjectUserdata(L, 1).IsAny());
    return 1;
}

int ObjectGetId(lua_State* L)
{
    const TObjectKey& key = CheckObjectUserdata(L, 1).GetKey();
    // The key becomes a table such as {tableId = 3, id = 7}; lua_setfield pops its value, which
    // keeps the table at -2.
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, key.tableId);
    lua_setfield(L, -2, "tableId");
    lua_pushnumber(L, key.objectId);
    lua_setfield(L, -2, "id");
    return 1;
}

int ObjectGetParent(lua_State* L)
{
    // Each push makes a new userdata, and the method table has no __eq, so two results for the
    // same parent are different values to a script.
    PushObjectUserdata(L, CheckObjectUserdata(L, 1).GetParent());
    return 1;
}

int ObjectGetObject(lua_State* L)
{
    // A copy, because resolving the path turns this handle into the result and self must keep its
    // own object.
    TQuistralenObject object(CheckObjectUserdata(L, 1));
    if (lua_type(L, 2) != LUA_TSTRING)
        return 0;
    // A path that does not resolve still yields an object userdata, around a released handle; an
    // argument that is not a string yields nothing.
    if (!ResolveObjectPathFields(lua_tostring(L, 2), object, true))
        object.Release();
    PushObjectUserdata(L, object);
    return 1;
}

int ObjectGetName(lua_State* L)
{
    PushString(L, CheckObjectUserdata(L, 1).GetName());
    return 1;
}

int ObjectSetName(lua_State* L)
{
    // The check gives a const reference, so the setter runs on a copied handle; the copy refers to
    // the same object, which is what gets renamed.
    TQuistralenObject self(CheckObjectUserdata(L, 1));
    if (lua_type(L, 2) == LUA_TSTRING)
        self.SetName(lua_tostring(L, 2));
    return 0;
}

// One value of a Lua type into a field of a type; false when they do not match or
// the setter refuses.
bool SetFieldFromLua(lua_State* L, TQuistralenObject& self, int fieldId, int fieldType)
{
    const int mode = eChangeIfDifferent;
    switch (lua_type(L, 3)) {
    case LUA_TBOOLEAN:
        // The field type is not consulted here; whether a boolean fits is left to SetBool.
        return self.SetBool(fieldId, lua_toboolean(L, 3) != 0, mode);
    case LUA_TNUMBER: {
        double number = lua_tonumber(L, 3);
        // An int field gets halves rounded to even: 2.5 arrives as 2 and 3.5 as 4.
        if (fieldType == eFieldInt)
            return self.SetInt(fieldId, LuaNumberToInt(number), mode);
        // A float field gets single precision, so 0.1 arrives as roughly 0.100000001.
        if (fieldType == eFieldFloat)
            return self.SetFloat(fieldId, static_cast<float>(number), mode);
        // Every number counts as true.
        if (fieldType == eFieldBool)
            return self.SetBool(fieldId, true, mode);
        return false;
    }
    case LUA_TSTRING: {
        // Copied as a C string, so text after an embedded zero byte is dropped.
        std::string text = lua_tostring(L, 3);
        if (fieldType == eFieldString)
            return self.SetString(fieldId, text, mode);
        if (fieldType == eFieldPath)
            return self.SetPath(fieldId, TFileName(text), mode);
        // Text for a link field is an object path; one that does not resolve makes setValue raise
        // its error without touching the link.
        if (fieldType == eFieldLink) {
            TQuistralenObject target;
            return GetObjectByPath(text, target, true) && self.SetLink(fieldId, target, true);
        }
        return false;
    }
    case LUA_TTABLE:
        // Point, rectangle, sprite and the three lists keep what a partial read gave.
        switch (fieldType) {
        case eFieldPoint: {
            // {x = 5} has no y: x is taken, y keeps the value TPoint starts with, and the point is
            // set all the same.
            TPoint point;
            ReadLuaPoint(L, point, 3);
            return self.SetPoint(fieldId, point, mode);
        }
        case eFieldRect: {
            TRect rect;
            ReadLuaRect(L, rect, 3);
            return self.SetRect(fieldId, rect, mode);
        }
        case eFieldSprite: {
            TSprite sprite;
            ReadLuaSprite(L, sprite, 3);
            return self.SetSprite(fieldId, sprite, mode);
        }
        case eFieldRectList: {
            TRectList list;
            ReadLuaRectList(L, list, 3);
            return self.SetRectList(fieldId, list, mode);
        }
        case eFieldSpriteList: {
            TSpriteList list;
            ReadLuaSpriteList(L, list, 3);
            return self.SetSpriteList(fieldId, list, mode);
        }
        case eFieldPointList: {
            TPointList list;
            ReadLuaPointList(L, list, 3);
            return self.SetPointList(fieldId, list, mode);
        }
        case eFieldLinkList: {
            TQuistralenObjectList list;
            // The list is set after a complete read and not otherwise, so one bad element leaves
            // the field as it was.
            return ReadLuaObjectList(L, list, 3) && self.SetLinkList(fieldId, list, true);
        }
        default:
            return false;
        }
    case LUA_TUSERDATA: {
        // Userdata suit link fields alone; a sprite field wants a table like the one getSprite
        // returns.
        if (fieldType != eFieldLink)
            return false;
        TQuistralenObject target;
        // Raises Lua's argument error when the userdata is of another type, such as a sprite.
        ToObjectUserdata(L, target, 3);
        return self.SetLink(fieldId, target, true);
    }
    default:
        return true; // nil, functions and the rest change nothing
    }
}

int RaiseSetValueError(lua_State* L, const TQuistralenObject& self, const char* reason)
{
    const TQuistralen* game = GetLuaGameData();
    // Serves as the table name when there is no game; static, so the reference below stays valid.
    static const std::string none;
    const std::string& table = game ? game->GetTableEnumName(self.GetKey().tableId, false) : none;
    // luaL_error does not return; its int result lets the caller write the call as a return
    // statement.
    return luaL_error(L, "call to setValue on object %s (%s,%d) failed%s\n", self.GetName().c_str(), table.c_str(),
        self.GetKey().objectId, reason);
}

int ObjectSetValue(lua_State* L)
{
    TQuistralenObject self(CheckObjectUserdata(L, 1));
    if (!lua_isnumber(L, 2))
        return RaiseSetValueError(L, self, ", first argument is not a number.");
    int fieldId = LuaNumberToInt(lua_tonumber(L, 2));
    // The type of the target field decides the conversion, so the same Lua number may be rounded,
    // narrowed or read as true. A mismatch or a refusing setter raises an error, whereas nil or a
    // missing third argument ends quietly.
    if (!SetFieldFromLua(L, self, fieldId, self.GetFieldType(fieldId)))
        return RaiseSetValueError(L, self, "");
    return 0;
}

int ObjectClearLink(lua_State* L)
{
    TQuistralenObject self(CheckObjectUserdata(L, 1));
    int fieldId = -1;
    // An id that is not a number is ignored here, while setValue raises an error for it.
    if (ReadFieldId(L, fieldId))
        self.ClearLink(fieldId, true);
    return 0;
}

int ObjectGetInt(lua_State* L)
{
    return FieldGetter(L, [&](const TQuistralenObject& self, int id) { lua_pushnumber(L, self.GetInt(id)); });
}

int ObjectGetFloat(lua_State* L)
{
    return FieldGetter(L, [&](const TQuistralenObject& self, int id) { lua_pushnumber(L, self.GetFloat(id)); });
}

int ObjectGetBool(lua_State* L)
{
    return FieldGetter(L, [&](const TQuistralenObject& self, int id) { lua_pushboolean(L, self.GetBool(id)); });
}

int ObjectGetStr(lua_State* L)
{
    return FieldGetter(L, [&](const TQuistralenObject& self, int id) { PushString(L, self.GetString(id)); });
}

int ObjectGetPath(lua_State* L)
{
    return FieldGetter(
        L, [&](const TQuistralenObject& self, int id) { PushString(L, self.GetPath(id).GetFullPath()); });
}

int ObjectGetSprite(lua_State* L)
{
    // The script gets a plain table, without the methods of a sprite made by createSprite; to
    // change the field it has to pass a table to setValue.
    return FieldGetter(L, [&](const TQuistralenObject& self, int id) { PushLuaSprite(L, self.GetSprite(id)); });
}

int ObjectGetRect(lua_State* L)
{
    return FieldGetter(L, [&](const TQuistralenObject& self, int id) { PushLuaRect(L, self.GetRect(id)); });
}

int ObjectGetPoint(lua_State* L)
{
    return FieldGetter(L, [&](const TQuistralenObject& self, int id) { PushLuaPoint(L, self.GetPoint(id)); });
}

int ObjectGetLink(lua_State* L)
{
    return FieldGetter(L, [&](const TQuistralenObject& self, int id) { PushObjectUserdata(L, self.GetLink(id)); });
}

int ObjectGetLinks(lua_State* L)
{
    return FieldGetter(L, [&](const TQuistralenObject& self, int id) {
        TQuistralenObjectList list;
        self.GetLinks(id, 0, list);
        PushLuaObjectList(L, list);
    });
}

// The list getters: copy the field's list, push it as an array.
template <typename List, typename Get, typename Push>
int ListGetter(lua_State* L, Get get, Push push)
{
    return FieldGetter(L, [&](const TQuistralenObject& self, int id) {
        // Starts empty on each call, so when the getter adds nothing the script receives an empty
        // table, not nil.
        List list;
        (self.*get)(id, list);
        push(L, list);
    });
}

int ObjectGetPoints(lua_State* L)
{
    return ListGetter<TPointList>(L, &TQuistralenObject::GetPointList, PushLuaPointList);
}

int ObjectGetRects(lua_State* L)
{
    return ListGetter<TRectList>(L, &TQuistralenObject::GetRectList, PushLuaRectList);
}

int ObjectGetSprites(lua_State* L)
{
    return ListGetter<TSpriteList>(L, &TQuistralenObject::GetSpriteList, PushLuaSpriteList);
}

int ObjectGetPaths(lua_State* L)
{
    return ListGetter<TPathList>(L, &TQuistralenObject::GetPathList, PushLuaPathList);
}

int ObjectGetInts(lua_State* L)
{
    return ListGetter<TIntList>(L, &TQuistralenObject::GetIntList, PushLuaIntList);
}

int ObjectGetFloats(lua_State* L)
{
    return ListGetter<TFloatList>(L, &TQuistralenObject::GetFloatList, PushLuaFloatList);
}

// The pairs land in the metatable itself, so metamethods and methods share one table and a script
// can call object:__gc() directly. The null pair ends the list for luaL_register.
const luaL_Reg kObjectMethods[] = {
    {"__tostring", ObjectToString},
    {"__gc", ObjectGc},
    {"isEmpty", ObjectIsEmpty},
    {"isAnyObject", ObjectIsAny},
    {"getId", ObjectGetId},
    {"getParent", ObjectGetParent},
    {"getObject", ObjectGetObject},
    {"getName", ObjectGetName},
    {"setName", ObjectSetName},
    {"setValue", ObjectSetValue},
    {"clearLink", ObjectClearLink},
    {"getInt", ObjectGetInt},
    {"getFloat", ObjectGetFloat},
    {"getBool", ObjectGetBool},
    {"getStr", ObjectGetStr},
    {"getPath", ObjectGetPath},
    {"getSprite", ObjectGetSprite},
    {"getRect", ObjectGetRect},
    {"getPoint", ObjectGetPoint},
    {"getLink", ObjectGetLink},
    {"getLinks", ObjectGetLinks},
    {"getPoints", ObjectGetPoints},
    {"getRects", ObjectGetRects},
    {"getSprites", ObjectGetSprites},
    {"getPaths", ObjectGetPaths},
    {"getInts", ObjectGetInts},
    {"getFloats", ObjectGetFloats},
    {nullptr, nullptr},
};

// Sprite methods work on a released sprite as on nothing at all.
int SpriteToString(lua_State* L)
{
    TSprite* sprite = CheckLuaSprite(L, 1);
    if (!sprite || sprite->IsEmpty()) {
        lua_pushstring(L, "Sprite: Empty");
        return 1;
    }
    // The casts make x and y match %d, which reads an int; the path text lasts until the call has
    // copied it.
    lua_pushfstring(L, "Sprite: path %s, width %d, height %d, pos (%d,%d)", sprite->GetPath().GetFullPath().c_str(),
        sprite->GetWidth(), sprite->GetHeight(), int(sprite->GetPosition().x), int(sprite->GetPosition().y));
    return 1;
}

int SpriteGc(lua_State* L)
{
    TSprite** slot = SpriteSlot(L, 1);
    // From here on CheckLuaSprite returns null for this value, which is why the other sprite
    // methods test the pointer before use.
    delete *slot;
    *slot = nullptr;
    return 0;
}

int SpriteSetPath(lua_State* L)
{
    TSprite* sprite = CheckLuaSprite(L, 1);
    if (sprite && lua_type(L, 2) == LUA_TSTRING)
        sprite->SetPath(TFileName(lua_tostring(L, 2)));
    return 0;
}

int SpriteGetPath(lua_State* L)
{
    TSprite* sprite = CheckLuaSprite(L, 1);
    // A released sprite reports an empty path, just as it reports zero width and height below.
    PushString(L, sprite ? sprite->GetPath().GetFullPath() : std::string());
    return 1;
}

int SpriteGetWidth(lua_State* L)
{
    TSprite* sprite = CheckLuaSprite(L, 1);
    lua_pushnumber(L, sprite ? sprite->GetWidth() : 0);
    return 1;
}

int SpriteGetHeight(lua_State* L)
{
    TSprite* sprite = CheckLuaSprite(L, 1);
    lua_pushnumber(L, sprite ? sprite->GetHeight() : 0);
    return 1;
}

int SpriteSetPosition(lua_State* L)
{
    TSprite* sprite = CheckLuaSprite(L, 1);
    if (!sprite || !lua_istable(L, 2))
        return 0;
    TPoint position;
    // Missing or non-numeric coordinates become 0, since lua_tonumber returns 0 for them: {x =
    // 3.9} moves the sprite to (3,0).
    lua_getfield(L, 2, "x");
    position.x = LuaNumberTruncate(lua_tonumber(L, -1));
    lua_getfield(L, 2, "y");
    position.y = LuaNumberTruncate(lua_tonumber(L, -1));
    lua_pop(L, 2);
    sprite->SetPosition(position);
    return 0;
}

int SpriteGetPosition(lua_State* L)
{
    TSprite* sprite = CheckLuaSprite(L, 1);
    PushLuaPoint(L, sprite ? sprite->GetPosition() : TPoint());
    return 1;
}

int CreateSprite(lua_State* L)
{
    // Raises for a missing path; a number is accepted and used as its text.
    const char* path = luaL_checkstring(L, 1);
    TSprite sprite;
    sprite.SetPath(TFileName(path));
    // The userdata gets its own copy, so the local sprite may end with the function.
    PushSpriteUserdata(L, sprite);
    return 1;
}

const luaL_Reg kSpriteMethods[] = {
    {"__tostring", SpriteToString},
    {"__gc", SpriteGc},
    {"setPath", SpriteSetPath},
    {"getPath", SpriteGetPath},
    {"getWidth", SpriteGetWidth},
    {"getHeight", SpriteGetHeight},
    {"setPosition", SpriteSetPosition},
    {"getPosition", SpriteGetPosition},
    {nullptr, nullptr},
};

void RegisterType(lua_State* L, const char* name, const luaL_Reg* methods)
{
    luaL_newmetatable(L, name);
    lua_pushvalue(L, -1);
    // With __index pointing to the metatable itself, sprite:getPath() finds getPath there.
    lua_setfield(L, -2, "__index");
    // With a null library name luaL_register fills the table on top of the stack.
    luaL_register(L, nullptr, methods);
    lua_pop(L, 1);
}

// A userdata holding one pointer; the pointer is null until the object is built, so
// an allocation failure in between leaves nothing for __gc to free.
template <typename T>
void PushHeld(lua_State* L, const T& value, const char* typeName)
{
    // Lua frees just this pointer-sized block, which is why the object behind it needs __gc.
    T** slot = static_cast<T**>(lua_newuserdata(L, sizeof(T*)));
    *slot = nullptr;
    // An unregistered name would give nil here, leaving a userdata without methods, type or __gc.
    luaL_getmetatable(L, typeName);
    lua_setmetatable(L, -2);
    *slot = new T(value);
}

} // namespace

void RegisterLuaObjectType(lua_State* L) { RegisterType(L, kLuaObjectTypeName, kObjectMethods); }

void PushObjectUserdata(lua_State* L, const TQuistralenObject& object)
{
    PushHeld(L, object, kLuaObjectTypeName);
}

const TQuistralenObject& CheckObjectUserdata(lua_State* L, int index)
{
    // One shared empty object, so object methods called after __gc have something to work on
    // instead of a null pointer.
    static const TQuistralenObject empty;
    TQuistralenObject* held = *ObjectSlot(L, index);
    return held ? *held : empty;
}

bool ToObjectUserdata(lua_State* L, TQuistralenObject& out, int index)
{
    // The result is true whenever this returns, since a wrong value raises inside the check;
    // IsObjectUserdata gives a plain answer.
    out = CheckObjectUserdata(L, index);
    return true;
}

bool IsObjectUserdata(lua_State* L, int index)
{
    // Pushes nothing when the value has no metatable, so the early return leaves the stack
    // balanced.
    if (!lua_getmetatable(L, index))
        return false;
    luaL_getmetatable(L, kLuaObjectTypeName);
    // Identity with the registered metatable tells objects from sprites, which have a metatable
    // too.
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

void RegisterLuaSpriteType(lua_State* L)
{
    RegisterType(L, kLuaSpriteTypeName, kSpriteMethods);
    lua_register(L, "createSprite", CreateSprite);
}

void PushSpriteUserdata(lua_State* L, const TSprite& sprite) { PushHeld(L, sprite, kLuaSpriteTypeName); }

// Gives the held sprite itself, so setPath and setPosition change it in place and no copy has to
// be written back.
TSprite* CheckLuaSprite(lua_State* L, int index) { return *SpriteSlot(L, index); }
