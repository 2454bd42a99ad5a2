/*
 * Decides who answers the game control's script calls. GetScriptHost hands out the installed host
 * or, when there is none, a built-in one that passes the calls on to the Lua functions of the
 * script side. TScriptBlock swaps in a host that does nothing and later puts back what it found,
 * so the pointer g_Installed is the state they share.
 */
#include "script/ScriptHost.h"

#include "script/LuaBridge.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVariables.h"

namespace {

class TLuaScriptHost : public TScriptHost {
public:
    void Init(TQuistralen* game, const std::string& dataFolder) override { InitScriptCommands(game, dataFolder); }
    void Shutdown() override { ShutdownScriptSystem(); }
    void RunString(const std::string& text) override { RunLuaString(text); }
    void CallEventHandler(const std::string& name, const TQuistralenObject* object) override
    {
        CallLuaEventHandler(name, object);
    }
    void CallMouseEventHandler(const std::string& name, int event, const TPoint& position) override
    {
        CallLuaMouseEventHandler(name, event, position);
    }
    std::string CallStringHook(const std::string& name, const TPoint& position) override
    {
        return CallLuaStringHookFunction(name, position);
    }
    bool CallHook(const std::string& name, const TQuistralenObject* object) override
    {
        return CallLuaHookFunction(name, object);
    }
    void RunStringWithAction(const std::string& text, const TQuistralenObject& action) override
    {
        RunLuaStringWithAction(text, action);
    }
    bool Exec(const std::string& text, std::string& error) override { return ExecLuaString(text, error); }
    void SaveGlobals(TQuistralen* game) override { SaveLuaGlobals(game); }
    void LoadGlobals(TQuistralen* game) override { LoadLuaGlobals(game); }
};

// Runs nothing: what a blocked host answers.
class TSilentScriptHost : public TScriptHost {
public:
    // Calls not overridden here fall to the base class: CallHook answers false,
    // RunStringWithAction and Exec end in the empty RunString, and Exec still returns true.
    void Init(TQuistralen* game, const std::string& dataFolder) override {}
    void Shutdown() override {}
    void RunString(const std::string& text) override {}
    void CallEventHandler(const std::string& name, const TQuistralenObject* object) override {}
    void CallMouseEventHandler(const std::string& name, int event, const TPoint& position) override {}
    std::string CallStringHook(const std::string& name, const TPoint& position) override { return {}; }
};

// Not owned: whoever installs a host keeps it alive until another one, or nullptr, takes its
// place.
TScriptHost* g_Installed = nullptr;

} // namespace

TScriptHost& GetScriptHost()
{
    static TLuaScriptHost builtIn;
    return g_Installed ? *g_Installed : builtIn;
}

void SetScriptHost(TScriptHost* host) { g_Installed = host; }

// Remembers the raw pointer, null included, so the end of the block brings back the built-in host
// too. Nested blocks must end in reverse order, and a host installed while a block lives is
// dropped when the block ends.
TScriptBlock::TScriptBlock() : m_Previous(g_Installed)
{
    static TSilentScriptHost silent;
    g_Installed = &silent;
}

TScriptBlock::~TScriptBlock() { g_Installed = m_Previous; }

std::string ScriptTextWithLineFeeds(const std::string& text)
{
    static const std::string tag = "<br/>";
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    // For "a<br/>b" the tag is found at 1: "a" and a line feed go out, the search resumes at 1 + 5
    // = 6, and the tail "b" is added after the loop.
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, from)) {
        out.append(text, from, at - from);
        out += '\n';
        from = at + tag.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}
