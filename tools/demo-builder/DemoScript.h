#pragma once
// The demo's definition script: it runs when the game is loaded, prints its marker
// line, defines the main-loop handler and the action-text hook and registers them
// where the player offers it, and reads and changes the harbour through the object
// methods (a rename, a value set through setValue, the chest's picture replaced by a
// sprite made with createSprite). The arrival ends with a script part of its own.

#include <string>

class TQuistralenGame;

// The line the script prints first.
extern const char* const kDemoScriptMarker;

void AddDemoScript(TQuistralenGame& game);
// The script parts around the lighthouse's autosave: the one after it logs "Loaded the
// demo at visit N" when a load goes on from there, and nothing right after the save.
std::string DemoBeforeAutosaveScript();
std::string DemoAfterAutosaveScript();
