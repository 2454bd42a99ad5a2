#include "script/ScriptVariables.h"

#include <lua.hpp>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "platform/Log.h"
#include "script/LuaBridge.h"
#include "script/LuaNumber.h"

namespace {

// Tables nested this deep are stored empty: the limit also ends tables that hold
// themselves.
constexpr int kMaxDepth = 10;
// The objects one save stores at most: a table that holds itself through a few of its
// own entries would otherwise multiply down to the depth limit.
constexpr int kMaxSavedObjects = 50000;
constexpr int kKeyNumber = LUA_TNUMBER;
constexpr int kKeyString = LUA_TSTRING;

struct TSaveWalk {
    TQuistralen* game = nullptr;
    int objects = 0;
    bool budgetReported = false;
    // The globals whose too deep tables were reported: once each.
    std::set<std::string> tooDeep;
};

bool IsStoredValue(int type)
{
    return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TTABLE;
}

std::string StringAt(lua_State* L, int index)
{
    lua_pushvalue(L, index); // a copy: converting a key in place would break lua_next
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string result(text ? text : "", text ? length : 0);
    lua_pop(L, 1);
    return result;
}

// Walks the table at `index` (absolute) into objects under `parent` (empty for the
// globals). `depth` is that of the table walked; `top` names the global above it.
void SaveTable(lua_State* L, int index, const TQuistralenObject& parent, TSaveWalk& walk, int depth,
    const std::string& top)
{
    TQuistralen* game = walk.game;
    const bool globals = index == LUA_GLOBALSINDEX;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        int keyType = lua_type(L, -2);
        int valueType = lua_type(L, -1);
        std::string key;
        if (keyType == LUA_TSTRING)
            key = StringAt(L, -2);
        else if (keyType == LUA_TNUMBER)
            key = std::to_string(LuaNumberTruncate(lua_tonumber(L, -2)));
        bool skip = (keyType != LUA_TSTRING && keyType != LUA_TNUMBER) || !IsStoredValue(valueType) ||
            (globals && IsPredefinedLuaGlobal(key));
        if (!skip && valueType == LUA_TTABLE) {
            lua_getfield(L, -1, "_temporary_");
            skip = !lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        if (skip) {
            lua_pop(L, 1);
            continue;
        }
        if (walk.objects >= kMaxSavedObjects) {
            if (!walk.budgetReported) {
                LogWarning("The script variables were saved only in part: one savegame holds at most %d of their "
                           "entries. Use '_temporary_' fields to keep tables out of savegames.",
                    kMaxSavedObjects);
                walk.budgetReported = true;
            }
            lua_pop(L, 2);
            return;
        }
        ++walk.objects;
        // A global's object has no owner to link (the table keeps no savegame link).
        TQuistralenObject entry = globals ? game->CreateObject(eTableScriptVariables, TQuistralenObject(), -1)
                                          : game->CreateObject(eTableScriptVariables, parent,
                                                kFieldScriptVariableMembers);
        entry.SetName(key);
        entry.SetInt(kFieldScriptVariableKeyType, keyType, eChangeAndNotify);
        entry.SetInt(kFieldScriptVariableValueType, valueType, eChangeAndNotify);
        entry.SetBool(kFieldScriptVariableGlobal, globals, eChangeAndNotify);
        if (valueType == LUA_TBOOLEAN) {
            entry.SetString(kFieldScriptVariableValue, lua_toboolean(L, -1) ? "true" : "false", eChangeAndNotify);
        } else if (valueType != LUA_TTABLE) {
            entry.SetString(kFieldScriptVariableValue, StringAt(L, -1), eChangeAndNotify);
        } else {
            const std::string& name = globals ? key : top;
            if (depth + 1 >= kMaxDepth) {
                if (walk.tooDeep.insert(name).second) {
                    LogWarning("The whole lua table '%s' was not saved because there are more than 10 nested levels. "
                               "Either fix possible cyclic reference or use '_temporary_' field to avoid table being "
                               "stored in savegames.",
                        name.c_str());
                }
            } else {
                luaL_checkstack(L, 4, "script variables nested too deeply");
                SaveTable(L, lua_gettop(L), entry, walk, depth + 1, name);
                if (walk.objects >= kMaxSavedObjects && walk.budgetReported) {
                    lua_pop(L, 2);
                    return;
                }
            }
        }
        lua_pop(L, 1);
    }
}

int SaveGlobals(lua_State* L)
{
    auto* walk = static_cast<TSaveWalk*>(lua_touserdata(L, 1));
    SaveTable(L, LUA_GLOBALSINDEX, TQuistralenObject(), *walk, 0, std::string());
    return 0;
}

// The whole text as a decimal number.
bool ReadNumber(const std::string& text, double& number)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    number = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// Pushes the value an object stores; false (nothing pushed) when it cannot be read.
bool PushStoredValue(lua_State* L, const TQuistralenObject& entry, int depth);

void LoadTable(lua_State* L, const TQuistralenObjectList& entries, int index, int depth)
{
    const bool globals = index == LUA_GLOBALSINDEX;
    for (const TQuistralenObject& entry : entries) {
        const std::string& name = entry.GetName();
        int keyType = entry.GetInt(kFieldScriptVariableKeyType);
        double numberKey = 0;
        if (globals) {
            if (IsPredefinedLuaGlobal(name))
                continue;
        } else if (!(keyType == kKeyString || (keyType == kKeyNumber && ReadNumber(name, numberKey)))) {
            continue;
        } else if (keyType == kKeyNumber && !std::isfinite(numberKey)) {
            // A table takes no NaN key, and no script keys by an infinite one.
            LogWarning("The script variable '%s' was not loaded: its key is not a finite number", name.c_str());
            continue;
        }
        if (!PushStoredValue(L, entry, depth))
            continue;
        if (globals) {
            lua_setfield(L, LUA_GLOBALSINDEX, name.c_str());
            continue;
        }
        if (keyType == kKeyNumber)
            lua_pushnumber(L, numberKey);
        else
            lua_pushlstring(L, name.data(), name.size());
        lua_insert(L, -2);
        lua_settable(L, index);
    }
}

bool PushStoredValue(lua_State* L, const TQuistralenObject& entry, int depth)
{
    const std::string& text = entry.GetString(kFieldScriptVariableValue);
    switch (entry.GetInt(kFieldScriptVariableValueType)) {
    case LUA_TNUMBER: {
        double number = 0;
        if (!ReadNumber(text, number))
            return false;
        lua_pushnumber(L, number);
        return true;
    }
    case LUA_TSTRING:
        lua_pushlstring(L, text.data(), text.size());
        return true;
    case LUA_TBOOLEAN:
        lua_pushboolean(L, text == "true");
        return true;
    case LUA_TTABLE: {
        lua_newtable(L);
        // A savegame is outside input: its trees are followed no deeper than saving goes.
        if (depth + 1 < kMaxDepth) {
            luaL_checkstack(L, 4, "script variables nested too deeply");
            TQuistralenObjectList members;
            entry.GetLinks(kFieldScriptVariableMembers, 0, members);
            LoadTable(L, members, lua_gettop(L), depth + 1);
        }
        return true;
    }
    default:
        return false;
    }
}

int LoadGlobals(lua_State* L)
{
    auto* entries = static_cast<TQuistralenObjectList*>(lua_touserdata(L, 1));
    LoadTable(L, *entries, LUA_GLOBALSINDEX, 0);
    return 0;
}

} // namespace

void SaveLuaGlobals(TQuistralen* game)
{
    lua_State* L = GetLuaState();
    if (!L || !game)
        return;
    TSaveWalk walk;
    walk.game = game;
    // Metatables of stored tables may run script code while they are read.
    if (lua_cpcall(L, SaveGlobals, &walk) != 0) {
        LogError("Script variables were not all saved: %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
        lua_pop(L, 1);
    }
}

void LoadLuaGlobals(TQuistralen* game)
{
    lua_State* L = GetLuaState();
    if (!L || !game)
        return;
    TQuistralenObjectList all, globals;
    game->GetObjects(eTableScriptVariables, all, false);
    for (const TQuistralenObject& entry : all) {
        if (entry.GetBool(kFieldScriptVariableGlobal))
            globals.Add(entry);
    }
    if (globals.empty())
        return;
    if (lua_cpcall(L, LoadGlobals, &globals) != 0) {
        LogError("Script variables were not all loaded: %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
        lua_pop(L, 1);
    }
}
