#include "script/Command.h"

namespace {

std::unique_ptr<TCommandHistory> g_History;

} // namespace

TArgValue& GetCommandResult()
{
    static TArgValue result;
    return result;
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
    m_Commands[index]->OnRemoveFromHistory();
    m_Commands.erase(m_Commands.begin() + index);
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
