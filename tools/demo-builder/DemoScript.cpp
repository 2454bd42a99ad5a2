#include "DemoScript.h"

#include <string>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"

const char* const kDemoScriptMarker = "Demo script: the harbour is ready";

namespace {

constexpr int kDefinitionScript = 1;

// One line each; game files keep a script's lines joined with "<br/>".
const char* const kLines[] = {
    "print('Demo script: the harbour is ready')",
    "frames = 0",
    "function mainLoop() frames = frames + 1 end",
    "function getActionText(position)",
    "  if position.x >= 440 and position.x < 520 and position.y >= 336 and position.y < 396 then",
    "    return 'Look at the old chest'",
    "  end",
    "  return ''",
    "end",
    "registerEventHandler('mainLoop', 'mainLoop')",
    "registerHookFunction('getActionText', 'getActionText')",
    "local harbour = getObject('Scenes[Harbour]')",
    "local chest = getObject('Scenes[Harbour].T136[Chest]')",
    "harbour:getLink(T641):setName('Shore path')",
    "harbour:getObject('.T332[Tide]'):setValue(T328, 0)",
    "local picture = chest:getLink(T170)",
    "local old = picture:getSprite(T237)",
    "local sprite = createSprite(old.path)",
    "sprite:setPosition(old.position)",
    "picture:setValue(T237, {path = sprite:getPath(), position = sprite:getPosition(),",
    "  transparency = old.transparency, transpcolor = old.transpcolor, pause = old.pause})",
    "print('Demo script: ' .. tostring(chest) .. ' shows ' .. tostring(sprite))",
    "local hero = getObject('Characters[Hero]')",
    "getObject('Characters[Fisher]'):setValue(T504, hero)",
    "hero:setValue(T513, {x = 890, y = 312})",
};

} // namespace

void AddDemoScript(TQuistralenGame& game)
{
    std::string source;
    for (const char* line : kLines)
        source += (source.empty() ? "" : "<br/>") + std::string(line);
    TQuistralenObject script = game.CreateObject(eTableScripts, game.GetGameObject(), kFieldGameScripts);
    script.SetName("Harbour script");
    script.SetInt(kFieldScriptKind, kDefinitionScript, eChangeIfDifferent);
    script.SetString(kFieldScriptSource, source, eChangeIfDifferent);
}
