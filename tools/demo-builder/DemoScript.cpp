#include "DemoScript.h"

#include <string>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "runtime/ActionInterpreter.h"

const char* const kDemoScriptMarker = "Demo script: the harbour is ready";

namespace {

constexpr int kDefinitionScript = 1;

// One line each.
const char* const kLines[] = {
    "print('Demo script: the harbour is ready')",
    "frames = 0",
    "function mainLoop() frames = frames + 1 end",
    "registerEventHandler('mainLoop', 'mainLoop')",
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
    "getObject('Characters[Hero]'):setValue(T513, {x = 890, y = 344})",
};

// The arrival's own script: it reads the clock and a volume, sets the gull flying
// backwards, logs the left and right clicks, keeps the demo's state in a global a savegame
// holds (and a scratch table it does not), and asks for stats, which answer -1 and false
// without the stats library.
const char* const kArrivalLines[] = {
    "local started = getTime()",
    "local flying = getObject('Scenes[Harbour].T136[Gull].T176[Flying]')",
    "stopAnimation(flying)",
    "local gull = startAnimation(flying, true)",
    "print('Demo arrival: the sound volume is ' .. getVolume(1) .. ', the gull flies back as ' .. tostring(gull))",
    "function demoMouse(code, position)",
    "  print('Demo mouse: ' .. code .. ' at ' .. position.x .. ',' .. position.y .. ', ' .. getTime() ..",
    "    ' ms after the arrival')",
    "end",
    "registerEventHandler('mouseEvent', 'demoMouse', {3, 8})",
    "demoState = {visits = (demoState and demoState.visits or 0) + 1, seen = {chest = true}}",
    "demoScratch = {_temporary_ = true, arrivedAt = started}",
    "print('Demo arrival: visit ' .. demoState.visits .. ', stat ' .. getSteamStat('VISITS') .. ', achievement ' ..",
    "  tostring(getSteamAchievement('ARRIVED')))",
};

// Around the lighthouse's autosave: a mark in a table savegames leave out is set before
// the save and cleared by the part after it, so that part logs only when a load resumes
// the welcome there.
const char* const kBeforeAutosaveLines[] = {
    "demoAutosave = {_temporary_ = true, saving = true}",
};
const char* const kAfterAutosaveLines[] = {
    "if demoAutosave and demoAutosave.saving then",
    "  demoAutosave.saving = false",
    "else",
    "  local visits = getObject('Scenes[Lighthouse].T332[LighthouseVisits]'):getInt(T328)",
    "  print('Loaded the demo at visit ' .. visits)",
    "end",
};

// A game file keeps a script's lines joined with "<br/>".
template <size_t count>
std::string JoinLines(const char* const (&lines)[count])
{
    std::string source;
    for (const char* line : lines)
        source += (source.empty() ? "" : "<br/>") + std::string(line);
    return source;
}

} // namespace

std::string DemoBeforeAutosaveScript() { return JoinLines(kBeforeAutosaveLines); }

std::string DemoAfterAutosaveScript() { return JoinLines(kAfterAutosaveLines); }

void AddDemoScript(TQuistralenGame& game)
{
    const std::string source = JoinLines(kLines);
    TQuistralenObject script = game.CreateObject(eTableScripts, game.GetGameObject(), kFieldGameScripts);
    script.SetName("Harbour script");
    script.SetInt(kFieldScriptKind, kDefinitionScript, eChangeIfDifferent);
    script.SetString(kFieldScriptSource, source, eChangeIfDifferent);

    // The arrival (the new game's action) ends with a part that runs its own script.
    TQuistralenObject arrival = game.GetGameObject().GetLink(kFieldGameNewGameAction);
    TQuistralenObject part = game.CreateObject(eTableActionParts, arrival, kFieldActionParts);
    part.SetName("Run the arrival script");
    part.SetInt(kFieldActionPartCode, eActionPartRunPartScript, eChangeIfDifferent);
    part.SetString(kFieldActionPartString, JoinLines(kArrivalLines), eChangeIfDifferent);
}
