#pragma once
// getObject and getTime: the commands that exist from the first script line on.

#include <string>

#include "script/Command.h"

class CmdGetObject : public TCommand {
public:
    static constexpr const char* kName = "getObject";
    static void BuildSyntax(TArgSyntax& syntax);
    bool Prepare(lua_State* L) override;
    bool Execute(lua_State* L) override;

private:
    std::string m_Path;
    bool m_LogWarning = true;
};

class CmdGetTime : public TCommand {
public:
    static constexpr const char* kName = "getTime";
    static void BuildSyntax(TArgSyntax& syntax);
    bool Prepare(lua_State* L) override;
    bool Execute(lua_State* L) override;

private:
    bool m_Reset = false;
};

// The clock of getTime starts with its first call of a script system's life.
void ResetScriptStopwatch();
