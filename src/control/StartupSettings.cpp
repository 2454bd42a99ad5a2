/*
 * Turns the words used for settings into values. Each parser returns false for a word it does not
 * know and then leaves its outputs untouched, so callers can pass in the live setting and keep its
 * default.
 */
#include "control/StartupSettings.h"

#include "data/FileHelpers.h"
#include "platform/StringUtil.h"

bool ParseSizeValue(std::string_view value, TSize& size)
{
    // Parsed into a local, so a failure halfway through cannot leave a new width beside an old
    // height.
    TSize parsed;
    if (!ParseResolution(value, parsed.width, parsed.height))
        return false;
    size = parsed;
    return true;
}

// The size is written only in the last case: "Auto" sets just the mode, "800x600" both.
bool ParseResolutionValue(std::string_view value, int& mode, TSize& size)
{
    if (EqualsNoCase(value, "Desktop"))
        mode = eResolutionDesktop;
    else if (EqualsNoCase(value, "Game"))
        mode = eResolutionGame;
    else if (EqualsNoCase(value, "Auto"))
        mode = eResolutionAuto;
    else if (ParseSizeValue(value, size))
        mode = eResolutionSize;
    else
        return false;
    return true;
}

bool ParseLogLevelValue(std::string_view value, int& level)
{
    // Other levels have no word; "Warning" equals the default of 2.
    if (EqualsNoCase(value, "Error"))
        level = 1;
    else if (EqualsNoCase(value, "Warning"))
        level = 2;
    else if (EqualsNoCase(value, "Info"))
        level = 5;
    else
        return false;
    return true;
}

bool ParseCompressionValue(std::string_view value, bool& enabled)
{
    return ParseWordPair(value, "Enabled", "Disabled", enabled);
}

bool ParseCompressionQualityValue(std::string_view value, int& quality)
{
    if (EqualsNoCase(value, "Low"))
        quality = eCompressionLow;
    else if (EqualsNoCase(value, "Medium"))
        quality = eCompressionMedium;
    else if (EqualsNoCase(value, "High"))
        quality = eCompressionHigh;
    else
        return false;
    return true;
}

bool ParseWordPair(std::string_view value, const char* trueWord, const char* falseWord, bool& result)
{
    if (EqualsNoCase(value, trueWord))
        result = true;
    else if (EqualsNoCase(value, falseWord))
        result = false;
    else
        return false;
    return true;
}
