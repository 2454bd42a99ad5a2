#pragma once
// Script commands: objects of the player that Lua calls as global functions. Each
// call makes a command object, parses the arguments against the command's syntax,
// then Prepare checks them and runs Execute, which pushes the result. Lua errors are
// C++ exceptions here and unwind through the entry, destroying the command object.

#include <lua.hpp>

#include <memory>
#include <type_traits>
#include <vector>

#include "platform/Log.h"
#include "script/ArgSyntax.h"

class TCommand {
public:
    TCommand() = default;
    TCommand(TCommand&&) = default;
    TCommand& operator=(TCommand&&) = default;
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

// Parses, prepares and runs a command against its syntax (null: none was filed); the
// number of results. Raises a Lua error when the call is refused.
int RunCommand(lua_State* L, TCommand& command, const TArgSyntax* syntax, const char* name);

// The Lua entry of a command class (its Lua name is TCmd::kName).
template <typename TCmd>
int LuaCommandEntry(lua_State* L)
{
    // Looked up once per registry state: handlers may call commands every frame.
    static const TArgSyntax* syntax = nullptr;
    static uint64_t generation = 0;
    if (generation != GetCommandSyntaxGeneration()) {
        syntax = FindCommandSyntax(TCmd::kName);
        generation = GetCommandSyntaxGeneration();
    }
    if constexpr (std::is_move_constructible_v<TCmd>) {
        // On the stack: a Lua error unwinding through here frees it, and only a command
        // the history keeps moves to the heap.
        TCmd command;
        int results = RunCommand(L, command, syntax, TCmd::kName);
        if (TCommandHistory* history = GetCommandHistory(); history && command.KeepInHistory())
            history->Push(std::make_unique<TCmd>(std::move(command)));
        return results;
    } else {
        // Held so that a Lua error raised below, unwinding through here, frees it.
        auto command = std::make_unique<TCmd>();
        int results = RunCommand(L, *command, syntax, TCmd::kName);
        if (TCommandHistory* history = GetCommandHistory(); history && command->KeepInHistory())
            history->Push(std::move(command));
        return results;
    }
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
