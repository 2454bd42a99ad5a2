#pragma once
// "config.ini": the user's settings file, read at start-up and given the volumes back
// at exit. Lines are "Key = Value"; a line starting with "'" or "#" is a comment.

#include <string>

#include "control/StartupSettings.h"

// Where each key's value goes; a null destination makes the reader skip that key, so
// what the command line fixed stays.
struct TConfigTargets {
    std::string* inputFile = nullptr;
    bool* fullScreen = nullptr;
    bool* intro = nullptr;
    int* resolutionMode = nullptr;
    bool* textureForWidescreen = nullptr;
    bool* textureCompression = nullptr;
    int* textureCompressionQuality = nullptr;
    TSize* windowSize = nullptr;
    int* logLevel = nullptr;
    std::string* language = nullptr;
    int* musicVolume = nullptr;
    int* soundVolume = nullptr;
    int* speechVolume = nullptr;
};

extern const char* const kConfigFileName;

// Reads folder + "config.ini" (the folder ends with "/"). A missing file, a malformed
// line or a bad value leaves the settings as they were.
void ReadConfigFile(const std::string& folder, const TConfigTargets& targets);

// Writes the three volumes into folder + "config.ini", keeping every other line, and
// creates the file when there is none. The file is replaced whole, never half-written.
bool WriteConfigVolumes(const std::string& folder, int musicVolume, int soundVolume, int speechVolume);
