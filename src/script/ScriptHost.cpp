#include "script/ScriptHost.h"

#include "platform/Log.h"

namespace {

class TNoScriptHost : public TScriptHost {
public:
    void Init(TQuistralen* game, const std::string& dataFolder) override {}
    void Shutdown() override {}
    void RunString(const std::string& text) override
    {
        LogWarning("A script of %d bytes is not run: this player cannot run Lua scripts yet.", int(text.size()));
    }
    void CallEventHandler(const std::string& name, const TQuistralenObject* object) override {}
    void CallMouseEventHandler(const std::string& name, int event, const TPoint& position) override {}
    std::string CallStringHook(const std::string& name, const TPoint& position) override { return {}; }
};

TScriptHost* g_Installed = nullptr;

} // namespace

TScriptHost& GetScriptHost()
{
    static TNoScriptHost builtIn;
    return g_Installed ? *g_Installed : builtIn;
}

void SetScriptHost(TScriptHost* host) { g_Installed = host; }
