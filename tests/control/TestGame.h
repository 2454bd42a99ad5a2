#pragma once
// A small game written for the game control's tests: two scenes ("Hall" to start in and
// "Options", a menu), the start object "Door", the characters "Hero" (the start
// character) and "Cat", the languages "English" (the game's) and "Deutsch", the cursor
// "Arrow" with the command button "Walk" of the interface "Verbs", the font "Sans", key
// actions and scripts. It is written as the editor's project file and as a main
// container whose last entry is that project, with the player's load-and-save switch on.

#include <string>

class TQuistralenGame;

// Fills a new game with the objects named above.
void FillTestGame(TQuistralenGame& game);

// Writes the project file with the load-and-save switch on; false when it failed.
bool WriteGameFile(TQuistralenGame& game, const std::string& path);

// A new container holding `fillerEntries` small files and then the project file as its
// last entry, written with the main-container password.
bool WriteContainer(const std::string& projectFile, const std::string& containerFile, int fillerEntries);

struct TTestGameFiles {
    std::string projectFile;   // <folder>game.qmd
    std::string containerFile; // <folder>game.qul, with 11 entries before the project
};
// Writes the test game in both forms into the folder (ending with "/").
TTestGameFiles WriteTestGame(const std::string& folder);
