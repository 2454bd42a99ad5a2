#pragma once
// Data objects and sprites as Lua userdata. An object userdata holds its own handle,
// which follows the object like every handle (a deleted object reads as invalid); a
// sprite userdata holds its own sprite value. Both are released by __gc.

#include "data/QuistralenObject.h"

struct lua_State;
class TSprite;

extern const char* const kLuaObjectTypeName; // "Quistralen.TQuistralenObject"
extern const char* const kLuaSpriteTypeName; // "Quistralen.Sprite"

void RegisterLuaObjectType(lua_State* L);
void PushObjectUserdata(lua_State* L, const TQuistralenObject& object);
// The held object (the empty object once __gc has released it); any other value
// raises Lua's argument error.
const TQuistralenObject& CheckObjectUserdata(lua_State* L, int index);
bool ToObjectUserdata(lua_State* L, TQuistralenObject& out, int index);
// True for an object userdata, without raising.
bool IsObjectUserdata(lua_State* L, int index);

// Also sets the global createSprite.
void RegisterLuaSpriteType(lua_State* L);
void PushSpriteUserdata(lua_State* L, const TSprite& sprite);
// The held sprite; null once __gc has released it. Other values raise.
TSprite* CheckLuaSprite(lua_State* L, int index);
