#pragma once
// A typed attribute value of a project or savegame file. As a default it decides how
// attribute text is parsed; as a value it is turned into attribute text.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileName.h"

class TProjectFileValue {
public:
    enum TKind : int {
        eKindInt = 1,
        eKindString = 2,
        eKindBool = 3,
        eKindFloat = 4,
        eKindPath = 5,
    };

    TProjectFileValue(int32_t value) : m_Int(value), m_Kind(eKindInt) {}
    TProjectFileValue(const std::string& value) : m_String(value), m_Kind(eKindString) {}
    TProjectFileValue(const char* value) : m_String(value ? value : ""), m_Kind(eKindString) {}
    TProjectFileValue(bool value) : m_Bool(value), m_Kind(eKindBool) {}
    TProjectFileValue(float value) : m_Float(value), m_Kind(eKindFloat) {}
    TProjectFileValue(const TFileName& value) : m_Path(value), m_Kind(eKindPath) {}
    // Parses attribute text by the default's kind; missing or empty text gives the
    // default (an empty path for paths).
    TProjectFileValue(const char* text, const TProjectFileValue& defaultValue);

    int GetKind() const { return m_Kind; }
    int32_t GetInt() const { return m_Int; }
    const std::string& GetString() const { return m_String; }
    bool GetBool() const { return m_Bool; }
    float GetFloat() const { return m_Float; }
    const TFileName& GetPath() const { return m_Path; }

    // The attribute text, escaped where the kind needs it.
    std::string ToText() const;

private:
    int32_t m_Int = 0;
    std::string m_String;
    bool m_Bool = false;
    float m_Float = 0.0f;
    TFileName m_Path;
    int m_Kind = eKindInt;
};

// Attribute text parsers: blanks and a sign allowed, stopping at the first character
// that does not fit, 0 when nothing fits. Ints saturate at the 32-bit range.
int32_t ParseAttributeIntInFull(std::string_view text);
inline int32_t ParseAttributeInt(std::string_view text)
{
    // Most values are a few digits, perhaps after a minus: read here, the rest by the
    // whole rule.
    const size_t length = text.size();
    const size_t first = length > 0 && text[0] == '-' ? 1 : 0;
    if (length == first || length - first > 9)
        return ParseAttributeIntInFull(text);
    int32_t value = 0;
    for (size_t i = first; i < length; ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned('0');
        if (digit > 9)
            return ParseAttributeIntInFull(text);
        value = value * 10 + int32_t(digit);
    }
    return first ? -value : value;
}
float ParseAttributeFloat(std::string_view text);
// One letter, T or F in either case; anything else gives the default.
inline bool ParseAttributeBool(std::string_view text, bool defaultValue)
{
    if (text.size() == 1) {
        if (text[0] == 'T' || text[0] == 't')
            return true;
        if (text[0] == 'F' || text[0] == 'f')
            return false;
    }
    return defaultValue;
}
// Attribute text as a UTF-8 string (text that is not UTF-8 is read as Latin-1, with a
// warning), and as a path with '/' for '\\'; empty text gives an empty path.
void AttributeTextToString(std::string_view text, std::string& out);
void AttributeTextToPath(std::string_view text, TFileName& out);
// Six decimals with a full stop, whatever the process locale.
std::string FormatAttributeFloat(float value);
// Escapes the five markup characters and writes tab, line feed and carriage return
// as character references, so that they survive attribute-value normalisation;
// other characters XML cannot hold are dropped. Text that is not UTF-8 is read as
// Latin-1 first.
std::string EscapeAttributeText(std::string_view text);
