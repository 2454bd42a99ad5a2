#pragma once
// The globals scripts create travel in savegames as objects of the table
// ScriptVariables: one object per global or table entry, tables as trees of them.
// Tables holding a field "_temporary_" stay out; predefined globals are never saved
// or overwritten.

class TQuistralen;

// Stores every script-made global with a boolean, number, string or table value.
void SaveLuaGlobals(TQuistralen* game);
// Assigns the stored globals back; globals the savegame does not hold keep their values.
void LoadLuaGlobals(TQuistralen* game);
