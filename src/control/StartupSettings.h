#pragma once
// The settings start-up gathers from its defaults, the command line and "config.ini",
// and the words both of them accept.

#include <string>
#include <string_view>

// The texture-compression qualities (eCompressionLow, ...) are the drawing object's.
#include "graphics/Texture.h"

struct TSize {
    int width = 0;
    int height = 0;
    bool operator==(const TSize&) const = default;
};

enum TResolutionMode : int {
    eResolutionGame = 0,
    eResolutionAuto = 1,
    eResolutionDesktop = 2,
    eResolutionSize = 3,
};

struct TStartupSettings {
    std::string inputFile;
    bool fullScreen = true;
    bool intro = true;
    bool noSounds = false;
    bool noVideos = false;
    int resolutionMode = eResolutionAuto;
    TSize windowSize {640, 480};
    bool textureForWidescreen = true;
    bool textureCompression = false;
    int textureCompressionQuality = eCompressionMedium;
    int logLevel = 2;
    std::string logFile;
    int savegameNumber = -1;
    std::string language;
    bool useLocalFolder = true;
    int musicVolume = 100;
    int soundVolume = 100;
    int speechVolume = 100;

    // What the command line gave: its settings are "fixed", so "config.ini" leaves them.
    bool commandLineGiven = false;
    bool resolutionGiven = false;
    bool fixedFullScreen = false;
    bool fixedResolution = false;
    bool fixedTextureForWidescreen = false;
    bool fixedLogLevel = false;
    bool fixedSavegame = false;
    bool fixedLanguage = false;
};

// The accepted words, compared without regard to case; false leaves the outputs alone.
bool ParseResolutionValue(std::string_view value, int& mode, TSize& size);
// Decimal digits, a lower-case "x", decimal digits.
bool ParseSizeValue(std::string_view value, TSize& size);
bool ParseLogLevelValue(std::string_view value, int& level);
bool ParseCompressionValue(std::string_view value, bool& enabled);
bool ParseCompressionQualityValue(std::string_view value, int& quality);
bool ParseWordPair(std::string_view value, const char* trueWord, const char* falseWord, bool& result);
