#include "runtime/DisplayedText.h"

namespace {

std::string g_StartedHandler;
std::string g_StoppedHandler;
std::string g_PositionHook;

} // namespace

void SetTextStartedHandler(const std::string& name) { g_StartedHandler = name; }
void SetTextStoppedHandler(const std::string& name) { g_StoppedHandler = name; }
void SetTextPositionHook(const std::string& name) { g_PositionHook = name; }
const std::string& GetTextStartedHandler() { return g_StartedHandler; }
const std::string& GetTextStoppedHandler() { return g_StoppedHandler; }
const std::string& GetTextPositionHook() { return g_PositionHook; }
