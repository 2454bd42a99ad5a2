#pragma once
// Points, rectangles, sprites and lists of field values as plain Lua tables.
// Readers take the table's stack index as it stands after one key has been pushed
// (an absolute index, or -2 for a table on top), leave the stack as they found it and
// keep what they read before a failure. Pushers leave one new table on top.

#include "data/FieldValue.h"

struct lua_State;

bool ReadLuaPoint(lua_State* L, TPoint& point, int index);
bool ReadLuaRect(lua_State* L, TRect& rect, int index);
bool ReadLuaSprite(lua_State* L, TSprite& sprite, int index);
bool ReadLuaIntList(lua_State* L, TIntList& list, int index);
bool ReadLuaFloatList(lua_State* L, TFloatList& list, int index);
bool ReadLuaPointList(lua_State* L, TPointList& list, int index);
bool ReadLuaRectList(lua_State* L, TRectList& list, int index);
bool ReadLuaStringList(lua_State* L, TStringList& list, int index);
bool ReadLuaSpriteList(lua_State* L, TSpriteList& list, int index);

void PushLuaPoint(lua_State* L, const TPoint& point);
void PushLuaRect(lua_State* L, const TRect& rect);
void PushLuaSprite(lua_State* L, const TSprite& sprite);
void PushLuaIntList(lua_State* L, const TIntList& list);
void PushLuaFloatList(lua_State* L, const TFloatList& list);
void PushLuaPointList(lua_State* L, const TPointList& list);
void PushLuaRectList(lua_State* L, const TRectList& list);
void PushLuaStringList(lua_State* L, const TStringList& list);
void PushLuaSpriteList(lua_State* L, const TSpriteList& list);
void PushLuaPathList(lua_State* L, const TPathList& list);
