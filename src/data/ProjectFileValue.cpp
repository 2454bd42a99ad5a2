/*
 * Converts between typed values and the attribute text of project files. Reading starts from a
 * default value whose kind picks the parser; writing goes through ToText, which picks the matching
 * formatter. Strings and paths are brought to UTF-8 on both ways, with Latin-1 as the fallback.
 * The number parsers take what fits at the start of the text and do not report errors.
 */
#include "data/ProjectFileValue.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/Log.h"
#include "platform/Utf8.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view SkipBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return text.substr(i);
}

// Leading blanks and one sign; true for a minus.
bool TakeSign(std::string_view& text)
{
    // Moves the caller's view past what it takes: "  -12" leaves "12" and gives true. A second
    // sign stays in the text, so "--5" then parses as 0.
    text = SkipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    return negative;
}

// Characters an XML 1.0 document may hold.
bool IsXmlChar(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0a || c == 0x0d;
    if (c >= 0xd800 && c <= 0xdfff)
        return false;
    return c != 0xfffe && c != 0xffff && c <= 0x10ffff;
}

// Text that is not UTF-8 is taken as Latin-1, and said so: bytes of another encoding
// come out wrong.
std::string ProjectTextToUtf8(std::string_view text)
{
    std::string converted;
    AttributeTextToString(text, converted);
    return converted;
}

} // namespace

TProjectFileValue::TProjectFileValue(const char* text, const TProjectFileValue& defaultValue)
    : TProjectFileValue(defaultValue)
{
    // The default has been copied already, so returning here keeps its kind and value. Only paths
    // drop the default. Text that is present but does not parse is another case: "abc" gives 0 for
    // an int, whatever the default, while a bool keeps its default.
    if (!text || !*text) {
        if (m_Kind == eKindPath)
            m_Path.Clear();
        return;
    }
    switch (defaultValue.m_Kind) {
    case eKindInt:
        m_Int = ParseAttributeInt(text);
        break;
    case eKindString:
        AttributeTextToString(text, m_String);
        break;
    case eKindBool:
        m_Bool = ParseAttributeBool(text, m_Bool);
        break;
    case eKindFloat:
        m_Float = ParseAttributeFloat(text);
        break;
    case eKindPath:
        AttributeTextToPath(text, m_Path);
        break;
    default:
        break;
    }
}

void AttributeTextToString(std::string_view text, std::string& out)
{
    if (IsValidUtf8(text)) {
        out.assign(text.data(), text.size());
        return;
    }
    out = ToUtf8OrLatin1(text);
    LogWarning("Text that is not valid UTF-8 is taken as Latin-1: \"%s\"", out.c_str());
}

void AttributeTextToPath(std::string_view text, TFileName& out)
{
    if (text.empty()) {
        out.Clear();
        return;
    }
    // Assign turns '\\' into '/'; most paths are UTF-8 already and need no copy first.
    if (IsValidUtf8(text)) {
        out.Assign(text);
        return;
    }
    std::string path;
    AttributeTextToString(text, path);
    out.Assign(path);
}

std::string TProjectFileValue::ToText() const
{
    switch (m_Kind) {
    case eKindInt:
        return std::to_string(m_Int);
    case eKindString:
        return EscapeAttributeText(m_String);
    case eKindBool:
        return m_Bool ? "T" : "F";
    case eKindFloat:
        return FormatAttributeFloat(m_Float);
    case eKindPath:
        return EscapeAttributeText(m_Path.GetFullPath());
    default:
        return std::string();
    }
}

int32_t ParseAttributeIntInFull(std::string_view text)
{
    bool negative = TakeSign(text);
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Held at 2147483648, one above the largest int, so that a long run of digits cannot
        // overflow the 64-bit sum. That one extra is needed for the minus side: "-2147483648"
        // comes out exactly, while the same digits without a sign are cut to 2147483647 below.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

float ParseAttributeFloat(std::string_view text)
{
    bool negative = TakeSign(text);
    // from_chars takes no sign of its own before the digits we allow.
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        return 0.0f;
    float value = 0.0f;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars leaves the value alone when it is out of range and does not say on which side.
    // The wider parse decides: 1e39 is above 1 and becomes infinity, 1e-60 is below 1 and becomes
    // 0.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a float: saturate as strtof does.
        double wide = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), wide, std::chars_format::general);
        value = std::abs(wide) >= 1.0 ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (result.ec != std::errc()) {
        value = 0.0f;
    }
    return negative ? -value : value;
}

std::string FormatAttributeFloat(float value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) {
        // Only huge values get here: 3.4e38 needs 46 characters with six decimals.
        return "0.000000";
    }
    // to_chars writes no terminating null, so the end comes from its result. 0.5 gives "0.500000".
    return std::string(buffer, result.ptr);
}

std::string EscapeAttributeText(std::string_view raw)
{
    // Decoding below relies on valid UTF-8, so the conversion has to come first.
    std::string text = ProjectTextToUtf8(raw);
    std::string out;
    out.reserve(text.size() + 16);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = pos;
        char32_t c = Utf8Next(text, pos);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // Copies the bytes just decoded, from start to pos, so a character of several bytes
            // passes through unchanged.
            if (IsXmlChar(c))
                out.append(text, start, pos - start);
            break;
        }
    }
    return out;
}
