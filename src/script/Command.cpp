/*
 * Runs one script command from parsing to result count, and keeps the list of commands that stay
 * in the history, with the index of the current one.
 */
#include "script/Command.h"

namespace {

std::unique_ptr<TCommandHistory> g_History;

} // namespace

TArgValue& GetCommandResult()
{
    static TArgValue result;
    return result;
}

int RunCommand(lua_State* L, TCommand& command, const TArgSyntax* syntax, const char* name)
{
    if (!syntax) {
        LogError("No syntax defined for command %s", name);
        return 0;
    }
    TArgValue& result = GetCommandResult();
    // A result left by an earlier command would otherwise be counted as this one's in the return
    // value below.
    result.Clear();
    if (!command.GetParser().Parse(L, *syntax))
        return luaL_error(L, "Invalid syntax for command %s", name);
    // Execute pushes the result on top of the arguments.
    if (!command.Prepare(L))
        return luaL_error(L, "Failed to execute command %s", name);
    return result.GetKind() != eArgNone ? 1 : 0;
}

void TCommandHistory::Push(std::unique_ptr<TCommand> command)
{
    // A new command drops everything above the current one.
    while (static_cast<int>(m_Commands.size()) > m_Current + 1)
        RemoveAt(static_cast<int>(m_Commands.size()) - 1);
    m_Commands.push_back(std::move(command));
    ++m_Current;
}

bool TCommandHistory::RemoveAt(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Commands.size()))
        return false;
    // The command is told while it still exists; the erase destroys it.
    m_Commands[index]->OnRemoveFromHistory();
    m_Commands.erase(m_Commands.begin() + index);
    // Keeps the index on the same command: with three commands and current 2, removing index 0
    // makes current 1. Removing the sole command gives -1, the empty state.
    if (m_Current >= index)
        --m_Current;
    return true;
}

void TCommandHistory::Clear()
{
    while (!m_Commands.empty()) {
        m_Commands.back()->OnRemoveFromHistory();
        m_Commands.pop_back();
    }
    m_Current = -1;
}

TCommandHistory* GetCommandHistory() { return g_History.get(); }
void SetCommandHistory(std::unique_ptr<TCommandHistory> history) { g_History = std::move(history); }
