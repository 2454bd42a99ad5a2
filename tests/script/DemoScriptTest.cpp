/*
 * Loads the demo game, runs its definition scripts and checks what they logged and changed in the
 * game data. The order matters: the project is loaded first, then the script system is started on
 * it, and only then the log capture begins, so it holds just the scripts' own output. Values
 * needed for comparison are read before the scripts run. At the end the main loop handler runs
 * once, and the log must still be free of errors.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <climits>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "platform/Log.h"
#include "script/LuaBridge.h"
#include "script/ScriptSystem.h"

namespace {

// Runs the definition scripts of the demo as game loading does, lines restored.
void RunDefinitionScripts(TQuistralenGame& game)
{
    TQuistralenObjectList scripts;
    game.GetGameObject().GetLinksSorted(kFieldGameScripts, scripts);
    for (const TQuistralenObject& script : scripts) {
        std::string text = script.GetString(kFieldScriptSource);
        // The stored source marks line ends with `<br/>`, 5 characters long. The search goes on
        // from the replaced spot, so "a<br/>b" becomes "a", a newline and "b", and following marks
        // are found in turn.
        for (size_t at = text.find("<br/>"); at != std::string::npos; at = text.find("<br/>", at))
            text.replace(at, 5, "\n");
        // Kind 1 is the value scripts see as eScriptTypeDefinition; scripts of other kinds are not
        // run here.
        if (script.GetInt(kFieldScriptKind) == 1)
            RunLuaString(text);
    }
}

} // namespace

TEST(DemoScript, RunsCleanlyAndChangesTheHarbour)
{
    TQuistralenGame game;
    TXMLFileReader reader;
    // The switch is on only while the project is read and is turned off before the data is used.
    TQuistralen::SetLoadSaveSwitch(true);
    ASSERT_TRUE(game.ReadVersion(TFileName(std::string(QZ_BINARY_DIR) + "/games/demo/demo.qmd"), reader) &&
        game.LoadProject(reader, false));
    TQuistralen::SetLoadSaveSwitch(false);
    TQuistralenObject harbour = game.GetGameObject().GetLink(kFieldGameStartScene);
    TQuistralenObject chest;
    ASSERT_TRUE(harbour.FindLinkByName("Chest", kFieldSceneObjects, chest));
    // The chest's picture before the scripts run, to show below that they leave it unchanged.
    const TSprite picture = chest.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture);

    ASSERT_TRUE(InitScriptCommands(&game, ""));
    TLogCapture log;
    RunDefinitionScripts(game);
    EXPECT_EQ(log.Count(eLogError), 0);
    EXPECT_EQ(log.Count(eLogWarning), 0);
    auto lines = log.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Demo script: the harbour is ready");
    EXPECT_EQ(lines[0].level, eLogMessage);
    // rfind with position 0 tests for a prefix, so the x of 6 is fixed while the rest of the line
    // may vary.
    EXPECT_EQ(lines[1].text.rfind("Demo script: Chest (6,", 0), 0u) << lines[1].text;

    EXPECT_EQ(harbour.GetLink(kFieldSceneActiveWaySystem).GetName(), "Shore path");
    TQuistralenObject tide;
    ASSERT_TRUE(harbour.FindLinkByName("Tide", kFieldSceneValues, tide));
    EXPECT_EQ(tide.GetInt(kFieldValueValue), 0);
    EXPECT_EQ(chest.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture), picture);
    // The fisher stays at his place, out of the chest's way; the hero walks behind the
    // crates.
    TQuistralenObject hero = game.GetGameObject().GetLink(kFieldGameStartCharacter), fisher;
    ASSERT_TRUE(game.GetGameObject().FindLinkByName("Fisher", kFieldGameCharacters, fisher));
    EXPECT_TRUE(fisher.GetLink(kFieldCharacterFollowing).IsInvalid());
    // Behind them: on the way system's back row, between its ends.
    TQuistralenObjectList points;
    harbour.GetLink(kFieldSceneActiveWaySystem).GetLinks(kFieldWaySystemPoints, 0, points);
    // Guards points[0] below.
    ASSERT_FALSE(points.empty());
    // The back row is the smallest y among the points. left and right start at the opposite
    // extremes, so the first point on that row sets both.
    int back = points[0].GetPoint(kFieldPointPosition).y, left = INT_MAX, right = INT_MIN;
    for (const TQuistralenObject& point : points)
        back = std::min(back, point.GetPoint(kFieldPointPosition).y);
    for (const TQuistralenObject& point : points) {
        const TPoint at = point.GetPoint(kFieldPointPosition);
        if (at.y == back) {
            left = std::min(left, at.x);
            right = std::max(right, at.x);
        }
    }
    // The hero's target has to be on the back row and strictly between its outer points. With
    // points at (10,50), (90,50) and (40,80), the row is 50 and x may be 11 to 89.
    const TPoint target = hero.GetPoint(kFieldCharacterWalkTarget);
    EXPECT_EQ(target.y, back);
    EXPECT_GT(target.x, left);
    EXPECT_LT(target.x, right);

    lua_State* L = GetLuaState();
    lua_getglobal(L, "mainLoop");
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);
    // A failure in the handler shows only in the log, which the last error count covers.
    CallLuaEventHandler("mainLoop", nullptr);
    // The action text is the game's own (the selected verb and the name of what the mouse
    // is over): the script sets no hook that would replace it.
    lua_getglobal(L, "getActionText");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(log.Count(eLogError), 0);
    ShutdownScriptSystem();
}
