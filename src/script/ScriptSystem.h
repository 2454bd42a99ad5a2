#pragma once
// Start-up and shutdown of the script side: the Lua state, the object paths, the
// command registry and history.

#include <string>

class TQuistralen;

bool InitScriptSystem(TQuistralen* game, const std::string& dataFolder);
// InitScriptSystem, the player's commands, then the predefined globals once more.
bool InitScriptCommands(TQuistralen* game, const std::string& dataFolder);
void ShutdownScriptSystem();
