#pragma once
// Script commands: objects of the player that Lua calls as global functions. Each
// call makes a command object, parses the arguments against the command's syntax,
// then Prepare checks them and runs Execute, which pushes the result. Lua errors are
// C++ exceptions here and unwind through the entry, destroying the command object.

#include <lua.hpp>

#include <memory>
#include <vector>

#include "platform/Log.h"
#include "script/ArgSyntax.h"

class TCommand {
public:
    virtual ~TCommand() = default;
    // True moves the command into the history after a successful run.
    virtual bool KeepInHistory() const { return false; }
    // Reads and checks the parsed arguments, then runs Execute.
    virtual bool Prepare(lua_State* L) = 0;
    // Does the work; a command with a result sets the shared result and pushes it.
    virtual bool Execute(lua_State* L) = 0;
    virtual void OnRemoveFromHistory() {}

    TArgParser& GetParser() { return m_Parser; }

protected:
    TArgParser m_Parser;
};

// The one result value that every command call clears before it parses.
TArgValue& GetCommandResult();

class TCommandHistory {
public:
    ~TCommandHistory() { Clear(); }
    void Push(std::unique_ptr<TCommand> command);
    bool RemoveAt(int index);
    void Clear();
    int GetCurrentIndex() const { return m_Current; }
    size_t GetSize() const { return m_Commands.size(); }

private:
    int m_Current = -1;
    std::vector<std::unique_ptr<TCommand>> m_Commands;
};

// The history of the running script system; null outside it.
TCommandHistory* GetCommandHistory();
void SetCommandHistory(std::unique_ptr<TCommandHistory> history);

// The Lua entry of a command class (its Lua name is TCmd::kName).
template <typename TCmd>
int LuaCommandEntry(lua_State* L)
{
    // Held so that a Lua error raised below, unwinding through here, frees it.
    auto command = std::make_unique<TCmd>();
    // Looked up once per registry state: handlers may call commands every frame.
    static const TArgSyntax* syntax = nullptr;
    static uint64_t generation = 0;
    if (generation != GetCommandSyntaxGeneration()) {
        syntax = FindCommandSyntax(TCmd::kName);
        generation = GetCommandSyntaxGeneration();
    }
    if (!syntax) {
        LogError("No syntax defined for command %s", TCmd::kName);
        return 0;
    }
    GetCommandResult().Clear();
    if (!command->GetParser().Parse(L, *syntax)) {
        command.reset();
        return luaL_error(L, "Invalid syntax for command %s", TCmd::kName);
    }
    // Execute pushes the result on top of the arguments.
    if (!command->Prepare(L)) {
        command.reset();
        return luaL_error(L, "Failed to execute command %s", TCmd::kName);
    }
    bool hasResult = GetCommandResult().GetKind() != eArgNone;
    if (TCommandHistory* history = GetCommandHistory(); history && command->KeepInHistory())
        history->Push(std::move(command));
    return hasResult ? 1 : 0;
}

// Sets the global of the command's name and files its syntax.
template <typename TCmd>
void RegisterCommand(lua_State* L)
{
    lua_pushcfunction(L, &LuaCommandEntry<TCmd>);
    lua_setglobal(L, TCmd::kName);
    auto syntax = std::make_unique<TArgSyntax>();
    TCmd::BuildSyntax(*syntax);
    RegisterCommandSyntax(TCmd::kName, std::move(syntax));
}
