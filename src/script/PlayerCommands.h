#pragma once
// The commands through which scripts drive the player: actions and animations, volumes,
// the cursor, screenshots, event handlers and hooks, and the stats and achievements.

#include <string>
#include <vector>

#include "data/QuistralenObject.h"
#include "script/Command.h"

#define QZ_DECLARE_COMMAND(ClassName, LuaName, Members)  \
    class ClassName : public TCommand {                    \
    public:                                                \
        static constexpr const char* kName = LuaName;      \
        static void BuildSyntax(TArgSyntax& syntax);       \
        bool Prepare(lua_State* L) override;               \
        bool Execute(lua_State* L) override;               \
                                                           \
    private:                                               \
        Members                                            \
    };

QZ_DECLARE_COMMAND(CmdStartAction, "startAction", TQuistralenObject m_Action;)
QZ_DECLARE_COMMAND(CmdStopAction, "stopAction", TQuistralenObject m_Action;)
QZ_DECLARE_COMMAND(CmdStartAnimation, "startAnimation", TQuistralenObject m_Animation; bool m_Reverse = false;)
QZ_DECLARE_COMMAND(CmdStopAnimation, "stopAnimation", TQuistralenObject m_Animation;)
QZ_DECLARE_COMMAND(CmdGetVolume, "getVolume", int m_Type = 0;)
QZ_DECLARE_COMMAND(CmdSetVolume, "setVolume", int m_Type = 0; int m_Volume = 0;)
QZ_DECLARE_COMMAND(CmdGetCursorPos, "getCursorPos", )
QZ_DECLARE_COMMAND(CmdSetCursorPos, "setCursorPos", int m_X = 0; int m_Y = 0;)
QZ_DECLARE_COMMAND(CmdCreateScreenshot, "createScreenshot", std::string m_Target; bool m_HasTarget = false;
                   bool m_Clear = false;)
QZ_DECLARE_COMMAND(CmdRegisterEventHandler, "registerEventHandler", int m_Event = -1; std::string m_Handler;
                   std::vector<int> m_MouseEvents;)
QZ_DECLARE_COMMAND(CmdRegisterHookFunction, "registerHookFunction", int m_Hook = -1; std::string m_Function;)
QZ_DECLARE_COMMAND(CmdGetSteamStat, "getSteamStat", std::string m_Name;)
QZ_DECLARE_COMMAND(CmdSetSteamStat, "setSteamStat", std::string m_Name; int m_Value = 0;)
QZ_DECLARE_COMMAND(CmdResetSteamStats, "resetSteamStats", bool m_Achievements = false;)
QZ_DECLARE_COMMAND(CmdGetSteamAchievement, "getSteamAchievement", std::string m_Name;)
QZ_DECLARE_COMMAND(CmdSetSteamAchievement, "setSteamAchievement", std::string m_Name; bool m_Clear = false;)

#undef QZ_DECLARE_COMMAND

// Registers the sixteen commands above.
void RegisterPlayerCommands(lua_State* L);

// Where the window shows a game point: the viewport's origin plus the point scaled from
// the game size to the viewport size; false for a game of no size.
bool MapGamePointToWindow(int x, int y, int gameWidth, int gameHeight, int viewportX, int viewportY,
    int viewportWidth, int viewportHeight, int& windowX, int& windowY);
