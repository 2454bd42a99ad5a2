/*
 * Script commands that work in two steps: Prepare copies the parsed arguments into members, whose
 * defaults stand for absent ones, then calls Execute, which stores one value in the shared command
 * result and pushes it to Lua. The object lookup goes through GetObjectByPath; the time command
 * reads a stopwatch that lives on between calls.
 */
#include "script/ObjectCommands.h"

#include <memory>

#include "platform/Stopwatch.h"
#include "script/ObjectPath.h"

namespace {

std::unique_ptr<TStopwatch> g_Stopwatch;

} // namespace

void CmdGetObject::BuildSyntax(TArgSyntax& syntax)
{
    syntax.AddArgument(eArgString, true);
    syntax.AddArgumentDoc("path_or_tuple", "The path of the object, or (table id,object id).");
    syntax.AddArgument(eArgBool, false);
    syntax.AddArgumentDoc("logWarning", "Warn when the object is not found (default true).");
    syntax.AddReturnDoc("qulobject", "The object, or the empty object.");
}

bool CmdGetObject::Prepare(lua_State* L)
{
    TArgValue value;
    if (m_Parser.GetArgument(0, value))
        m_Path = value.GetString();
    if (m_Parser.GetArgument(1, value))
        m_LogWarning = value.GetBool();
    return Execute(L);
}

bool CmdGetObject::Execute(lua_State* L)
{
    TQuistralenObject object;
    // The return value is not needed: a failed lookup leaves the object empty, and the script
    // receives that empty object as its answer.
    GetObjectByPath(m_Path, object, m_LogWarning);
    GetCommandResult().SetObject(object);
    GetCommandResult().PushToLua(L);
    return true;
}

void CmdGetTime::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Milliseconds since the first call or the last reset.";
    syntax.AddFlag("r", "reset", eArgBool, false);
    syntax.SetFlagDoc("reset", "Restart the clock after reading it.");
    syntax.AddReturnDoc("int", "Milliseconds.");
}

bool CmdGetTime::Prepare(lua_State* L)
{
    TArgValue value;
    if (m_Parser.GetFlag("reset", value))
        m_Reset = value.GetBool();
    return Execute(L);
}

bool CmdGetTime::Execute(lua_State* L)
{
    // Created on first use, so the call that finds no stopwatch also starts it.
    if (!g_Stopwatch)
        g_Stopwatch = std::make_unique<TStopwatch>();
    int32_t elapsed = g_Stopwatch->GetElapsed();
    if (m_Reset)
        g_Stopwatch->Restart();
    GetCommandResult().SetInt(elapsed);
    GetCommandResult().PushToLua(L);
    return true;
}

void ResetScriptStopwatch() { g_Stopwatch.reset(); }
