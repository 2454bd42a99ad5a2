#pragma once
// The one Lua state of the player: created with the game, it gets every standard
// library, a print that writes to the log, and the globals scripts see from their
// first line on. Script texts, handlers and hooks run only in protected calls, so a
// script error is logged and the game goes on; every call leaves the stack as it was.

#include <functional>
#include <string>
#include <string_view>

#include "data/Geometry.h"

struct lua_State;
class TQuistralen;
class TQuistralenObject;
class TQuistralenObjectList;

// Creates the state; false (after a log line) when Lua cannot start.
bool InitLua(TQuistralen* game, const std::string& dataFolder);
void CloseLua();
lua_State* GetLuaState();
TQuistralen* GetLuaGameData();

void RunLuaString(std::string_view text);
// Runs typed code without logging: false with the error message when it fails.
bool ExecLuaString(const std::string& text, std::string& error);
// The text with the global currentAction set to the running action's object.
void RunLuaStringWithAction(std::string_view text, const TQuistralenObject& action);
void CallLuaEventHandler(const std::string& name, const TQuistralenObject* object);
void CallLuaMouseEventHandler(const std::string& name, int code, const TPoint& position);
bool CallLuaHookFunction(const std::string& name, const TQuistralenObject* object);
std::string CallLuaStringHookFunction(const std::string& name, const TPoint& position);

void PushLuaObject(lua_State* L, const TQuistralenObject& object);
void PushLuaObjectList(lua_State* L, const TQuistralenObjectList& list);
// Reads the array at `index` (absolute, or counted with one key pushed); elements are
// object userdata or object paths. Elements read before a failure stay in the list.
bool ReadLuaObjectList(lua_State* L, TQuistralenObjectList& list, int index);

// A script that never ends must not hold a player that is asked to quit. Once a call
// into Lua has run for kLuaPatienceMilliseconds, the check is asked (now and then)
// whether the player was asked to quit; from then on such a call is stopped with a Lua
// error, logged with the script's name. Short scripts never reach the check.
constexpr int kLuaPatienceMilliseconds = 200;
void SetLuaQuitCheck(std::function<bool()> check);

bool IsPredefinedLuaGlobal(const std::string& name);
void RecordPredefinedLuaGlobals();
