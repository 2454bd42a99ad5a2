/*
 * Starts and ends the script side in a fixed order. The object paths get their game data before
 * the Lua state opens, and shutdown drops the command result, history and syntaxes before it
 * closes that state.
 */
#include "script/ScriptSystem.h"

#include "script/Command.h"
#include "script/LuaBridge.h"
#include "script/ObjectCommands.h"
#include "script/ObjectPath.h"
#include "script/PlayerCommands.h"

bool InitScriptSystem(TQuistralen* game, const std::string& dataFolder)
{
    // A second start replaces the first whole, commands included.
    if (GetLuaState())
        ShutdownScriptSystem();
    SetObjectPathGameData(game);
    if (!InitLua(game, dataFolder))
        return false;
    SetCommandHistory(std::make_unique<TCommandHistory>());
    return true;
}

bool InitScriptCommands(TQuistralen* game, const std::string& dataFolder)
{
    if (!InitScriptSystem(game, dataFolder))
        return false;
    RegisterPlayerCommands(GetLuaState());
    // Recorded after the registration, so that globals it added count as predefined too, which
    // saving and loading skip.
    RecordPredefinedLuaGlobals();
    return true;
}

void ShutdownScriptSystem()
{
    GetCommandResult().Clear();
    SetCommandHistory(nullptr);
    DeleteCommandSyntaxes();
    CloseLua();
    SetObjectPathGameData(nullptr);
    ResetScriptStopwatch();
}
