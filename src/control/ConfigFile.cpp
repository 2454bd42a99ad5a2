/*
 * Loads user settings from the configuration file and writes the three volumes back into it.
 * Reading decodes the file, splits each line into key and value and parses the value into the
 * destination given for that key; a later line overrides an earlier one. Writing goes through the
 * same line reader, drops the old volume lines, appends new ones and commits the result as a
 * replacement. The folder and file name are simply joined, so the folder must bring its own
 * separator.
 */
#include "control/ConfigFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "data/File.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"
#include "platform/TextFile.h"

const char* const kConfigFileName = "config.ini";

namespace {

// Tabs count as blanks: editors put them between key and value.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct TSettingLine {
    std::string key;
    std::string value;
};

// Takes the first blank-free word on each side of the "=": "MusicVolume = 80 loud" gives
// "MusicVolume" and "80". Values therefore cannot contain blanks. False means a comment, an empty
// line or one without "=".
bool SplitSettingLine(const std::string& line, TSettingLine& out)
{
    if (line.empty() || line[0] == '\'' || line[0] == '#')
        return false;
    size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    size_t keyEnd = 0;
    // Stopping at "=" as well lets "Intro=No" work without blanks. A line with a leading blank
    // yields an empty key, which matches no setting.
    while (keyEnd < line.size() && !IsBlank(line[keyEnd]) && line[keyEnd] != '=')
        ++keyEnd;
    out.key = line.substr(0, keyEnd);
    size_t valueStart = equals + 1;
    while (valueStart < line.size() && IsBlank(line[valueStart]))
        ++valueStart;
    size_t valueEnd = valueStart;
    while (valueEnd < line.size() && !IsBlank(line[valueEnd]))
        ++valueEnd;
    out.value = line.substr(valueStart, valueEnd - valueStart);
    return true;
}

// Accepts a whole decimal number from 0 to 100; for anything else, such as "101" or "50%", volume
// keeps its value.
bool ParseVolume(const std::string& text, int& volume)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < 0 || v > 100)
        return false;
    volume = static_cast<int>(v);
    return true;
}

void StoreYesNo(const std::string& value, bool* target)
{
    ParseWordPair(value, "Yes", "No", *target);
}

// On failure lines stays untouched: the reader then keeps its settings, and the writer gives up on
// an existing file.
bool ReadConfigLines(const std::string& path, std::vector<std::string>& lines)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    lines = SplitLines(DecodeText(bytes));
    return true;
}

} // namespace

void ReadConfigFile(const std::string& folder, const TConfigTargets& t)
{
    std::vector<std::string> lines;
    if (!ReadConfigLines(folder + kConfigFileName, lines))
        return;
    for (const std::string& line : lines) {
        TSettingLine setting;
        if (!SplitSettingLine(line, setting))
            continue;
        const std::string& key = setting.key;
        const std::string& value = setting.value;
        if (EqualsNoCase(key, "Language")) {
            // Language and File take the value as it stands, even an empty one.
            if (t.language)
                *t.language = value;
        } else if (EqualsNoCase(key, "File")) {
            if (t.inputFile)
                *t.inputFile = value;
        } else if (EqualsNoCase(key, "MusicVolume")) {
            if (t.musicVolume)
                ParseVolume(value, *t.musicVolume);
        } else if (EqualsNoCase(key, "SoundVolume")) {
            if (t.soundVolume)
                ParseVolume(value, *t.soundVolume);
        } else if (EqualsNoCase(key, "SpeechVolume")) {
            if (t.speechVolume)
                ParseVolume(value, *t.speechVolume);
        } else if (EqualsNoCase(key, "Fullscreen")) {
            if (t.fullScreen)
                StoreYesNo(value, t.fullScreen);
        } else if (EqualsNoCase(key, "Intro")) {
            if (t.intro)
                StoreYesNo(value, t.intro);
        } else if (EqualsNoCase(key, "Resolution")) {
            if (t.resolutionMode) {
                // The parser works on a copy, so the window size changes only after success, and
                // the mode can be read without a size destination.
                TSize size = t.windowSize ? *t.windowSize : TSize {};
                if (ParseResolutionValue(value, *t.resolutionMode, size)) {
                    if (t.windowSize)
                        *t.windowSize = size;
                } else {
                    LogWarning("Invalid value for parameter Resolution in config file.");
                }
            }
        } else if (EqualsNoCase(key, "UseTextureForWidescreen")) {
            if (t.textureForWidescreen)
                StoreYesNo(value, t.textureForWidescreen);
        } else if (EqualsNoCase(key, "UseTextureCompression")) {
            if (t.textureCompression)
                ParseCompressionValue(value, *t.textureCompression);
        } else if (EqualsNoCase(key, "TextureCompressionQuality")) {
            if (t.textureCompressionQuality)
                ParseCompressionQualityValue(value, *t.textureCompressionQuality);
        } else if (EqualsNoCase(key, "LogLevel")) {
            // The null test comes first, so a key fixed elsewhere is neither parsed nor warned
            // about.
            if (t.logLevel && !ParseLogLevelValue(value, *t.logLevel))
                LogWarning("Invalid value for parameter LogLevel in config file.");
        }
    }
}

bool WriteConfigVolumes(const std::string& folder, int musicVolume, int soundVolume, int speechVolume)
{
    std::string path = folder + kConfigFileName;
    std::vector<std::string> lines;
    struct stat st {};
    // A missing file is no error: lines stays empty and the new file gets just the volumes.
    bool exists = stat(path.c_str(), &st) == 0;
    // A file that is there but cannot be read is left alone rather than replaced by
    // one that holds only the volumes.
    if (exists && !ReadConfigLines(path, lines)) {
        LogWarning("Could not read '%s'; the volumes were not saved.", path.c_str());
        return false;
    }
    std::string text;
    for (const std::string& line : lines) {
        // Comparing the start of the line without case catches "musicvolume=5" and "MusicVolume =
        // 5" alike, and removes duplicates too.
        if (StartsWithNoCase(line, "musicvolume") || StartsWithNoCase(line, "soundvolume") ||
            StartsWithNoCase(line, "speechvolume"))
            continue;
        text += line;
        text += '\n';
    }
    text += Format("MusicVolume = %d\n", musicVolume);
    text += Format("SoundVolume = %d\n", soundVolume);
    text += Format("SpeechVolume = %d\n", speechVolume);
    TFile file;
    // The order matters: a failed open or a short write skips Commit.
    if (!file.OpenWriteBeside(TFileName(path)) || file.Write(text.data(), static_cast<int>(text.size())) !=
                                                      static_cast<int>(text.size()) ||
        !file.Commit()) {
        LogWarning("Could not write '%s'; the volumes were not saved.", path.c_str());
        return false;
    }
    return true;
}
