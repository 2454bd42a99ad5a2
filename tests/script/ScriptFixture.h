#pragma once
// A game with a scene "Harbour" holding an object "Boat", and the script system
// started on it; log lines are captured at every level.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "platform/Log.h"
#include "script/LuaBridge.h"
#include "script/ScriptSystem.h"

constexpr int kScenesTable = 4;
constexpr int kObjectsTable = 6;

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Harbour = m_Game.CreateObject(kScenesTable, m_Game.GetGameObject(), kFieldGameScenes);
        m_Harbour.SetName("Harbour");
        m_Boat = m_Game.CreateObject(kObjectsTable, m_Harbour, kFieldSceneObjects);
        m_Boat.SetName("Boat");
        ASSERT_TRUE(InitScriptCommands(&m_Game, "/data/folder"));
        L = GetLuaState();
        m_Log.Clear();
    }
    void TearDown() override { ShutdownScriptSystem(); }

    // The string form of a Lua expression, as tostring gives it.
    std::string Eval(const std::string& expression)
    {
        RunLuaString("evalResult = tostring(" + expression + ")");
        lua_getglobal(L, "evalResult");
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<error>";
        lua_pop(L, 1);
        RunLuaString("evalResult = nil");
        return text;
    }

    bool Logged(const std::string& fragment) const { return m_Log.Contains(fragment); }

    TQuistralenGame m_Game;
    TQuistralenObject m_Harbour;
    TQuistralenObject m_Boat;
    TLogCapture m_Log;
    lua_State* L = nullptr;
};
