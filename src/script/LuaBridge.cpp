/*
 * Owns the Lua state and is the way in for the player: it starts and closes Lua, runs script
 * strings, and calls handlers and hooks by name. InitLua must succeed before scripts can run;
 * until then the run and call functions return without doing anything. Named calls go through
 * BeginGlobalCall, the pushed arguments and ProtectedCall, so that errors end in the log. A
 * TCallScope around each run feeds the count hook, which stops a script that runs too long once
 * the player is asked to quit.
 */
#include "script/LuaBridge.h"

#include <lua.hpp>

#include <algorithm>
#include <unordered_set>

#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "script/LuaObjectTypes.h"
#include "script/LuaValues.h"
#include "script/ObjectCommands.h"
#include "script/ObjectPath.h"

namespace {

lua_State* g_State = nullptr;
TQuistralen* g_Game = nullptr;
// Registry reference of the function that looks a global up and calls it, so the
// look-up (which may run an __index of the globals) is inside the protected call.
int g_CallGlobalRef = LUA_NOREF;

// The outermost call into Lua that runs now, for the quit watch.
struct TRunningCall {
    // Nesting of C++ calls into Lua; the other fields belong to the outermost one and are left
    // alone by inner calls.
    int depth = 0;
    int64_t start = 0;
    // When the quit check was last asked, or the start of the call if it was not asked yet.
    int64_t lastCheck = 0;
    std::string name;
    // Set once the stop has been logged and the hook tightened; the outermost scope undoes both.
    bool stopping = false;
};
TRunningCall g_Call;
std::function<bool()> g_QuitCheck;
bool g_QuitAsked = false;
// The watch looks at the time every this many Lua instructions: a few milliseconds of
// the tightest loop, nothing against what a frame's scripts run.
constexpr int kWatchInstructions = 1000000;
// Spaces out the calls of the quit check, since the hook can fire far more often than that.
constexpr int kQuitCheckIntervalMilliseconds = 20;

void WatchHook(lua_State* L, lua_Debug* where);

// Marks a stretch of C++ code that runs Lua. Scopes nest when a script's command calls back into
// Lua, and the patience is measured from the start of the outermost one, so nested calls do not
// renew it.
class TCallScope {
public:
    // name: a handler's or hook's name, or the text of a script.
    explicit TCallScope(std::string_view name)
    {
        if (g_Call.depth++ > 0)
            return;
        g_Call.start = g_Call.lastCheck = NowMilliseconds();
        // A script's first line tells it in the log; a name can be megabytes long.
        constexpr size_t kShown = 80;
        // Without a newline find gives npos, so the limit of 80 applies: a one-line name of 200
        // characters is cut to 80 and gets the dots, while "OnClick" is kept whole.
        const size_t end = std::min(name.find('\n'), kShown);
        g_Call.name.assign(name.substr(0, end));
        if (end < name.size())
            g_Call.name += "...";
        g_Call.stopping = false;
    }
    ~TCallScope()
    {
        // Leaving an inner scope changes nothing, so a stop goes on until the outermost call has
        // unwound.
        if (--g_Call.depth > 0 || !g_Call.stopping)
            return;
        g_Call.stopping = false;
        // Puts back the normal interval after WatchHook lowered it to one instruction. The state
        // is tested because it may have been closed meanwhile.
        if (g_State)
            lua_sethook(g_State, WatchHook, LUA_MASKCOUNT, kWatchInstructions);
    }
    TCallScope(const TCallScope&) = delete;
    TCallScope& operator=(const TCallScope&) = delete;
};

// Says whether the running script has used up its patience and a quit is wanted. The cheap tests
// come first, and the quit check is asked only after the patience has run out.
bool ShouldStopScript()
{
    if (g_Call.depth == 0)
        return false;
    const int64_t now = NowMilliseconds();
    if (now - g_Call.start < kLuaPatienceMilliseconds)
        return false;
    // A yes is remembered and the check is not asked again until SetLuaQuitCheck resets it. Later
    // calls that outlast the patience are then stopped as well.
    if (!g_QuitAsked && g_QuitCheck && now - g_Call.lastCheck >= kQuitCheckIntervalMilliseconds) {
        g_Call.lastCheck = now;
        g_QuitAsked = g_QuitCheck();
    }
    return g_QuitAsked;
}

// The count hook. It returns at once in the normal case; otherwise it raises a Lua error from
// inside the running script, which unwinds to the protected call that started it.
void WatchHook(lua_State* L, lua_Debug* where)
{
    if (!ShouldStopScript())
        return;
    std::string place = "?";
    // The current line is not positive when it is unknown, as in a C function; the place then
    // stays "?".
    if (lua_getinfo(L, "Sl", where) && where->currentline > 0)
        place = std::string(where->short_src) + ":" + std::to_string(where->currentline);
    // The hook fires again while the script unwinds, so this test keeps the warning to one per
    // outermost call.
    if (!g_Call.stopping) {
        g_Call.stopping = true;
        LogWarning("The script '%s' is stopped at %s: it still runs and the player is asked to quit.",
                   g_Call.name.c_str(), place.c_str());
        // A script that catches the error and goes on meets it again at its next
        // instruction, until the call has unwound.
        lua_sethook(L, WatchHook, LUA_MASKCOUNT, 1);
    }
    lua_pushfstring(L, "%s: stopped, the player is asked to quit", place.c_str());
    // Does not return. The message on top of the stack is the error value, and lua_pushfstring has
    // already copied the text of place.
    lua_error(L);
}

std::unordered_set<std::string>& PredefinedGlobals()
{
    static std::unordered_set<std::string> names;
    return names;
}

struct TNamedValue {
    const char* name;
    int value;
};

// The enumeration constants in the order scripts have always seen them defined; the
// first three button kinds are defined twice, and one name keeps its old spelling.
const TNamedValue kEnumConstants[] = {
    {"eTransparencyUndefined", -1}, {"eTransparencyAlpha", 2}, {"eTransparencyNone", 0},
    {"eTransparencyColorKey", 1},
    {"eExecutionTypeRightMouseClick", 0}, {"eExecutionTypeMouseEntersArea", 1},
    {"eExecutionTypeMouseLeavesArea", 2}, {"eExecutionTypeFixtureDropped", 3},
    {"eExecutionTypeCalledByOtherAction", 5}, {"eExecutionTypeActionCommand", 6},
    {"eExecutionTypeLeftMouseClickIm", 7}, {"eExecutionTypeLeftMouseDblClick", 12},
    {"eExecutionTypeLeftMouseDblClickIm", 13}, {"eExecutionTypeLeftMouseHold", 14},
    {"eExecutionTypeLeftMouseHoldIm", 15}, {"eExecutionTypeRightMouseClickIm", 16},
    {"eExecutionTypeActionCommandIm", 17}, {"eExecutionTypeCommandMouseClickIm", 18},
    {"eExecutionTypeCombinedCommandMouseClickIm", 19}, {"eExecutionTypeFixtureDroppedIm", 20},
    {"eExecutionTypeActionCommandBoth", 21}, {"eExecutionTypeActionCommandImBoth", 22},
    {"eExecutionTypeActionCommandOther", 23}, {"eExecutionTypeActionCommandImOther", 24},
    {"eExecutionTypeFixtureDroppedBoth", 25}, {"eExecutionTypeFixtureDroppedImBoth", 26},
    {"eExecutionTypeFixtureDroppedOther", 27}, {"eExecutionTypeFixtureDroppedImOther", 28},
    {"eAtBeginningOfScene", 31}, {"eAtEndOfScene", 32},
    {"eReplayNormal", 0}, {"eReplayReverse", 1}, {"eReplayRandom", 2},
    {"eButtonNormal", 0}, {"eButtonCombined", 1}, {"eButtonGive", 2}, {"eButtonPlaceholder", 0},
    {"eButtonScrollUp", 1}, {"eButtonScrollDown", 2}, {"eButtonCommand", 3}, {"eButtonActionArea", 4},
    {"eButtonCommandGroup", 5}, {"eButtonCommandInGroup", 6},
    {"eButtonNormal", 0}, {"eButtonCombined", 1}, {"eButtonGive", 2},
    {"eUseOnAll", 0}, {"eUseOnCharacters", 1}, {"eUseOnObjects", 2},
    {"eDialogReturnToSame", 0}, {"eDialogReturnToUpper", 1}, {"eDialogReturnToEnd", 2},
    {"eIndividualAction", 0}, {"eActivateStandardCommand", 1}, {"eActivateNextCommand", 2},
    {"eStandardAction", 3}, {"eSandardActionWithIndividual", 4},
    {"eLinearInterpolation", 0}, {"eNearestNeighborInterpolation", 1}, {"eTriLinearInterpolation", 2},
    {"eMainContainer", 0}, {"eSingleContainer", 1}, {"eMultipleContainers", 2},
    {"eSetStdCommandAlways", 0}, {"eSetStdCommandNever", 1}, {"eSetStdCommandOnSuccess", 2},
    {"eTextAndSpeechOutput", 0}, {"eOnlySpeechOutput", 1}, {"eOnlyTextOutput", 2},
    {"eDrawNoActionText", 0}, {"eDrawActionTextAtCurrentPos", 1}, {"eDrawActionTextAtRect", 2},
    {"eDisableInteractionNever", 0}, {"eDisableInteractionCharacterAnim", 1}, {"eDisableInteractionAlways", 2},
    {"eFadeNo", 0}, {"eFadeIn", 1}, {"eFadeOut", 2}, {"eFadeInAndOut", 3}, {"eFadeToNew", 4},
    {"eShiftLeft", 5}, {"eShiftRight", 6}, {"eTunnelEffect", 7},
    {"eInterfaceDisplacementTop", 0}, {"eInterfaceDisplacementBottom", 1}, {"eInterfaceDisplacementLeft", 2},
    {"eInterfaceDisplacementRight", 3}, {"eInterfaceDisplacementAbsolute", 4},
    {"eInterfaceDisplacementRelative", 5},
    {"eScriptTypeExecution", 0}, {"eScriptTypeDefinition", 1},
    {"eAlignLeft", 0}, {"eAlignRight", 1}, {"eAlignCentered", 2}, {"eAlignLeftWithCenterPos", 3},
    {"eAlignRightWithCenterPos", 4}, {"eAlignCenteredWithLeftPos", 5},
    {"eMusicVolume", 0}, {"eSoundVolume", 1}, {"eSpeechVolume", 2},
    {"eEvtMouseMove", 1}, {"eEvtMouseLeftButtonDoubleClick", 2}, {"eEvtMouseLeftButtonDown", 3},
    {"eEvtMouseLeftButtonUp", 4}, {"eEvtMouseLeftButtonHold", 5}, {"eEvtMouseLeftButtonHolding", 6},
    {"eEvtMouseRightButtonDoubleClick", 7}, {"eEvtMouseRightButtonDown", 8}, {"eEvtMouseRightButtonUp", 9},
    {"eEvtMouseMiddleButtonDown", 10}, {"eEvtMouseMiddleButtonUp", 11}, {"eEvtMouseWheelUp", 12},
    {"eEvtMouseWheelDown", 13},
};

void SetNumberGlobal(lua_State* L, const char* name, double value)
{
    lua_pushnumber(L, value);
    lua_setglobal(L, name);
}

// print: every argument through the global tostring, tab-joined, one log line.
int LuaPrint(lua_State* L)
{
    int count = lua_gettop(L);
    lua_getglobal(L, "tostring");
    std::string line;
    for (int i = 1; i <= count; ++i) {
        // The global tostring lies on top at the start of each round, because the pop at the end
        // removes the converted text. The arguments stay at 1 to count, as count was taken before
        // tostring was pushed.
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (!text)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1)
            line += '\t';
        line.append(text, length);
        lua_pop(L, 1);
    }
    LogText(eLogMessage, line);
    return 0;
}

// Stack: name, arguments. Calls the global of that name with the arguments and
// returns all its results.
int CallGlobal(lua_State* L)
{
    // The name in slot 1 is replaced by the function it names, which gives the layout lua_call
    // wants. With a name and two arguments the top is 3, so the call gets 3 - 1 = 2 arguments. The
    // results then take the place of everything on the stack, and the new top is their number.
    lua_pushvalue(L, 1);
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Pushes the caller and the name; the arguments follow, then ProtectedCall.
bool BeginGlobalCall(const std::string& name)
{
    // On false nothing has been pushed, so the caller must return without pushing arguments or
    // calling ProtectedCall.
    if (!g_State)
        return false;
    lua_rawgeti(g_State, LUA_REGISTRYINDEX, g_CallGlobalRef);
    lua_pushlstring(g_State, name.data(), name.size());
    return true;
}

// The error text of a failed call, left for the caller to pop.
const char* ErrorText(lua_State* L)
{
    const char* text = lua_tostring(L, -1);
    return text ? text : "(error object is not a string)";
}

// Finishes what BeginGlobalCall started. On success resultCount values are on the stack for the
// caller to pop; on failure the error is logged and popped, which leaves the stack as it was
// before BeginGlobalCall.
bool ProtectedCall(int argumentCount, int resultCount, const char* failureFormat, const std::string& name)
{
    TCallScope scope(name);
    // One more than the caller's arguments, since CallGlobal also receives the name: a mouse
    // handler with code and position passes 3.
    if (lua_pcall(g_State, argumentCount + 1, resultCount, 0) == 0)
        return true;
    LogError(failureFormat, name.c_str(), ErrorText(g_State));
    lua_pop(g_State, 1);
    return false;
}

const char* const kHandlerFailure = "failed to execute event handler '%s': %s";
const char* const kHookFailure = "Failed to execute hook function '%s': %s";

// The steps of start-up that set globals; run in a protected call so a failure
// there is logged instead of ending the process.
struct TStartup {
    TQuistralen* game;
    const std::string* dataFolder;
};

int DefineGlobals(lua_State* L)
{
    const TStartup& startup = *static_cast<TStartup*>(lua_touserdata(L, 1));
    lua_register(L, "print", LuaPrint);
    RegisterLuaObjectType(L);
    RegisterLuaSpriteType(L);
    RegisterCommand<CmdGetObject>(L);
    RegisterCommand<CmdGetTime>(L);
    // Defines T101 to T740, each holding its own number.
    for (int id = 101; id <= 740; ++id)
        SetNumberGlobal(L, ("T" + std::to_string(id)).c_str(), id);
    if (startup.game) {
        // Tables whose enum name is empty get no global. Without game data none of these names are
        // defined.
        for (int table = -1; table <= 35; ++table) {
            const std::string& name = startup.game->GetTableEnumName(table, false);
            if (!name.empty())
                SetNumberGlobal(L, name.c_str(), table);
        }
    }
    for (const TNamedValue& constant : kEnumConstants)
        SetNumberGlobal(L, constant.name, constant.value);
    PushObjectUserdata(L, TQuistralenObject());
    lua_setglobal(L, "emptyObject");
    // Without game data the global still exists and holds an empty object.
    PushObjectUserdata(L, startup.game ? startup.game->GetGameObject() : TQuistralenObject());
    lua_setglobal(L, "game");
    PushLuaPoint(L, TPoint(-10000, -10000));
    lua_setglobal(L, "DIVIDING_POINT");
    if (!startup.dataFolder->empty()) {
        lua_pushlstring(L, startup.dataFolder->data(), startup.dataFolder->size());
        lua_setglobal(L, "localAppDir");
    }
    lua_pushcfunction(L, CallGlobal);
    // Takes the function off the stack and keeps it in the registry, so a script that reassigns
    // globals cannot replace it. The reference is valid for this state alone.
    g_CallGlobalRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

int RecordGlobals(lua_State* L)
{
    // A nil key starts the walk; each round pops the value and leaves the key for the next
    // lua_next.
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        // The key's string form from a copy: converting the key itself would break the walk.
        int keyType = lua_type(L, -2);
        // Other key types have no string form to look up. A number key is recorded as text, so 1
        // becomes "1".
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            lua_pushvalue(L, -2);
            PredefinedGlobals().insert(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    return 0;
}

// What a script part changes of the global currentAction, and what it had before.
struct TCurrentActionSwap {
    const TQuistralenObject* action; // null: give the previous value back
    // Filled by the first swap and read by the second. luaL_unref ignores the initial value, so
    // cleaning up works even when no reference was taken.
    int previous = LUA_NOREF;
};

// Stack: light userdata of the swap. A metatable of the globals may run script code
// on the lookup and the assignment, so both are made in a protected call.
int SwapCurrentActionGlobal(lua_State* L)
{
    auto* swap = static_cast<TCurrentActionSwap*>(lua_touserdata(L, 1));
    if (swap->action) {
        lua_getglobal(L, "currentAction");
        // The old value is saved before the assignment, so a failing assignment still leaves a
        // reference for the caller to release. An unset global gives LUA_REFNIL, which reads back
        // as nil and restores the unset state.
        swap->previous = luaL_ref(L, LUA_REGISTRYINDEX);
        PushObjectUserdata(L, *swap->action);
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, swap->previous);
    }
    lua_setglobal(L, "currentAction");
    return 0;
}

// Runs one direction of the swap, chosen by swap.action. The text serves only to show in the log
// which script part was affected.
bool SwapCurrentAction(TCurrentActionSwap& swap, std::string_view text)
{
    if (lua_cpcall(g_State, SwapCurrentActionGlobal, &swap) == 0)
        return true;
    LogError("Failed to run string in Lua: %s", ErrorText(g_State));
    LogError("String content: %.*s", int(text.size()), text.data());
    lua_pop(g_State, 1);
    return false;
}

} // namespace

bool InitLua(TQuistralen* game, const std::string& dataFolder)
{
    // A second start replaces the running state, so references and the game pointer of the old one
    // are dropped first.
    CloseLua();
    g_State = luaL_newstate();
    if (!g_State) {
        LogError("Lua cannot start: out of memory.");
        return false;
    }
    luaL_openlibs(g_State);
    // Coroutines the scripts make take the hook with them.
    lua_sethook(g_State, WatchHook, LUA_MASKCOUNT, kWatchInstructions);
    g_Game = game;
    TStartup startup {game, &dataFolder};
    // The startup struct lives on this stack frame, which is enough because DefineGlobals reads it
    // during this call and keeps no pointer to it.
    if (lua_cpcall(g_State, DefineGlobals, &startup) != 0) {
        LogError("Lua cannot start: %s", ErrorText(g_State));
        CloseLua();
        return false;
    }
    // Comes after DefineGlobals and before any script of the game, so the libraries and start-up
    // globals count as predefined and later script globals do not.
    RecordPredefinedLuaGlobals();
    return true;
}

// May be called with no state open. The reference is reset too, as it names a slot in the closed
// registry.
void CloseLua()
{
    if (g_State)
        lua_close(g_State);
    g_State = nullptr;
    g_Game = nullptr;
    g_CallGlobalRef = LUA_NOREF;
}

lua_State* GetLuaState() { return g_State; }
TQuistralen* GetLuaGameData() { return g_Game; }

void RunLuaString(std::string_view text)
{
    if (!g_State)
        return;
    // The saved top lets one lua_settop clean up every outcome, including the error message that a
    // failed load or call leaves behind.
    int top = lua_gettop(g_State);
    TCallScope scope(text);
    // The script text doubles as the chunk name. It is copied into a string because a string_view
    // need not end in a zero byte. A failed load skips the call, and its message is logged in the
    // same way.
    if (luaL_loadbuffer(g_State, text.data(), text.size(), std::string(text).c_str()) != 0 ||
        lua_pcall(g_State, 0, 0, 0) != 0) {
        LogError("Failed to run string in Lua: %s", ErrorText(g_State));
        LogError("String content: %.*s", int(text.size()), text.data());
    }
    lua_settop(g_State, top);
}

// Hands the error text to the caller instead of logging it; error is left untouched on success.
bool ExecLuaString(const std::string& text, std::string& error)
{
    if (!g_State) {
        error = "Lua is not running";
        return false;
    }
    int top = lua_gettop(g_State);
    TCallScope scope(text);
    bool ok = luaL_loadstring(g_State, text.c_str()) == 0 && lua_pcall(g_State, 0, 0, 0) == 0;
    if (!ok)
        error = ErrorText(g_State);
    lua_settop(g_State, top);
    return ok;
}

void RunLuaStringWithAction(std::string_view text, const TQuistralenObject& action)
{
    if (!g_State)
        return;
    // Restored afterwards, not emptied: the part may run inside another script's call.
    TCurrentActionSwap swap {&action};
    // The part does not run if currentAction could not be set. A failure inside the part is logged
    // by RunLuaString, which returns normally, so the restore still takes place.
    if (SwapCurrentAction(swap, text)) {
        RunLuaString(text);
        swap.action = nullptr;
        SwapCurrentAction(swap, text);
    }
    // Releases the saved value on every path, after the second swap has read it.
    luaL_unref(g_State, LUA_REGISTRYINDEX, swap.previous);
}

void CallLuaEventHandler(const std::string& name, const TQuistralenObject* object)
{
    if (!BeginGlobalCall(name))
        return;
    if (object)
        PushObjectUserdata(g_State, *object);
    // A null object means the handler is called with no arguments, not with nil.
    ProtectedCall(object ? 1 : 0, 0, kHandlerFailure, name);
}

void CallLuaMouseEventHandler(const std::string& name, int code, const TPoint& position)
{
    if (!BeginGlobalCall(name))
        return;
    lua_pushnumber(g_State, code);
    PushLuaPoint(g_State, position);
    ProtectedCall(2, 0, kHandlerFailure, name);
}

// False stands for a missing state, a failed call and a result of the wrong type as well as for
// the hook's own false, so the caller cannot tell them apart.
bool CallLuaHookFunction(const std::string& name, const TQuistralenObject* object)
{
    if (!BeginGlobalCall(name))
        return false;
    if (object)
        PushObjectUserdata(g_State, *object);
    if (!ProtectedCall(object ? 1 : 0, 1, kHookFailure, name))
        return false;
    bool result = false;
    // Lua's own truth rule is not used: a hook returning 1 or nil is logged and counts as false.
    if (lua_isboolean(g_State, -1))
        result = lua_toboolean(g_State, -1) != 0;
    else
        LogError("Hook function '%s' must return a boolean value", name.c_str());
    lua_pop(g_State, 1);
    return result;
}

std::string CallLuaStringHookFunction(const std::string& name, const TPoint& position)
{
    if (!BeginGlobalCall(name))
        return {};
    PushLuaPoint(g_State, position);
    if (!ProtectedCall(1, 1, kHookFailure, name))
        return {};
    std::string result;
    int type = lua_type(g_State, -1);
    // A number is accepted because lua_tolstring converts it: 12 becomes "12". The text is copied
    // before the pop, after which Lua may free it.
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(g_State, -1, &length);
        result.assign(text, length);
    } else
        LogError("Hook function '%s' must return a string value", name.c_str());
    lua_pop(g_State, 1);
    return result;
}

void PushLuaObject(lua_State* L, const TQuistralenObject& object) { PushObjectUserdata(L, object); }

void PushLuaObjectList(lua_State* L, const TQuistralenObjectList& list)
{
    lua_createtable(L, static_cast<int>(list.size()), 0);
    int i = 1;
    for (const TQuistralenObject& object : list) {
        PushObjectUserdata(L, object);
        // Takes the object off the top and stores it in the table below, so the finished table is
        // what remains on the stack.
        lua_rawseti(L, -2, i++);
    }
}

// Reads elements from 1 up to the first nil, so entries after a gap are not seen. The index must
// be absolute, since the pushed key would shift a relative one. On false the elements read before
// the bad one stay in the list.
bool ReadLuaObjectList(lua_State* L, TQuistralenObjectList& list, int index)
{
    for (int i = 1;; ++i) {
        lua_pushinteger(L, i);
        lua_gettable(L, index);
        TQuistralenObject object;
        bool ok = false;
        switch (lua_type(L, -1)) {
        case LUA_TNIL:
            lua_pop(L, 1);
            return true;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            // An empty string is refused here, unlike in a single object argument, where it means
            // the empty object.
            ok = length > 0 && GetObjectByPath(std::string_view(text, length), object, true);
            break;
        }
        case LUA_TUSERDATA:
            ok = ToObjectUserdata(L, object, lua_gettop(L));
            break;
        default:
            break;
        }
        // Popped before the test so that both the refusal and the next round find the stack
        // balanced.
        lua_pop(L, 1);
        if (!ok)
            return false;
        list.Add(object);
    }
}

void SetLuaQuitCheck(std::function<bool()> check)
{
    g_QuitCheck = std::move(check);
    // The remembered answer came from the previous check, so the new one has to be asked afresh.
    g_QuitAsked = false;
}

bool IsPredefinedLuaGlobal(const std::string& name) { return PredefinedGlobals().count(name) != 0; }

// Adds to the names already recorded, so calling it again after defining more globals makes those
// count as predefined too. The walk runs in a protected call because Lua can raise an error when
// memory runs out.
void RecordPredefinedLuaGlobals()
{
    if (g_State && lua_cpcall(g_State, RecordGlobals, nullptr) != 0) {
        LogError("Lua globals cannot be listed: %s", ErrorText(g_State));
        lua_pop(g_State, 1);
    }
}
