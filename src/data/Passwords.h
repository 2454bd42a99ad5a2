#pragma once
// The keys built into the player. They are build settings (CMake cache variables,
// see docs/formats.md) and must equal the keys the game's tools used. Never log them.

#include <string>

// Enciphers the main data container's table and entries.
const std::string& GetMainContainerPassword();
// Enciphers savegame containers.
const std::string& GetSavegamePassword();
// Scrambles the first bytes of the video files.
const std::string& GetVideoKey();
