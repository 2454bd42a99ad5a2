// Reads the script variables of a crafted savegame into Lua, as a restore does: the
// input is a savegame's state XML, read over the demo game; its ScriptVariables objects
// become the globals of a fresh script side with the player's commands. A script then
// walks every global as a game script might (nested tables, keys, lengths, texts), and
// the globals are saved into the game again and written out as a savegame.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFile.h"
#include "data/Quistralen.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"
#include "script/ScriptHost.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVariables.h"

namespace {

// The globals a script side has before the savegame's come in.
const char* const kNotePredefined = R"(
fuzzPredefined = {}
for name in pairs(_G) do fuzzPredefined[name] = true end
)";

// Every value the savegame brought is touched the way scripts use them.
const char* const kWalk = R"(
local function walk(value, depth)
  if depth > 12 then return 0 end
  local count = 0
  if type(value) == "table" then
    for key, member in pairs(value) do
      count = count + 1 + walk(member, depth + 1)
      local text = tostring(key) .. ":" .. tostring(member)
      count = count + #text
    end
    count = count + #value
  elseif type(value) == "string" then
    count = count + #value + #string.upper(value)
  elseif type(value) == "number" then
    count = count + math.floor(value % 7)
  end
  return count
end
local total = 0
for name, value in pairs(_G) do
  if not fuzzPredefined[name] then total = total + walk(value, 0) end
end
fuzzPredefined = nil
)";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogToStderr(false);
    TQuistralenGame::InitXMLNames();
    // As the player reads a game.
    TQuistralen::SetLoadSaveSwitch(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzFile input;
    TFileName path(input.Fill(data, size));
    // The demo game read again for each input: the savegame's objects refer to its
    // scenes and characters, and nothing of an earlier input is left in it.
    TQuistralenGame game;
    if (!game.LoadProjectFile(TFileName(QZ_DEMO_GAME)))
        std::abort();
    if (!game.LoadSavegame(path, TFileName(path.GetPath())))
        return 0;
    // A fresh script side for each input: nothing of an earlier input is left in it.
    if (!InitScriptCommands(&game, "/nonexistent/"))
        return 0;
    GetScriptHost().RunString(kNotePredefined);
    LoadLuaGlobals(&game);
    GetScriptHost().RunString(kWalk);
    game.ClearSavegameTable(eTableScriptVariables);
    SaveLuaGlobals(&game);
    TXMLWriter writer;
    game.Save(true, writer);
    ShutdownScriptSystem();
    return 0;
}
