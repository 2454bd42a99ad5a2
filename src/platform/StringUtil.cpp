/*
 * Builds strings from printf formats and offers case and replacement helpers. Case folding covers
 * A to Z only and ignores the locale, so the bytes of UTF-8 letters beyond ASCII pass unchanged.
 */
#include "platform/StringUtil.h"

#include <cstdio>

std::string FormatV(const char* format, va_list args)
{
    va_list copy;
    // vsnprintf uses up the list it is given, so the first try takes a copy and args stays fresh
    // for the second.
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    // n leaves out the closing NUL: 255 characters still fit, 256 need the second pass.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = FormatV(format, args);
    va_end(args);
    return out;
}

static char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ToLowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement)
{
    // An empty search would match without moving from forward, and the loop below would never end.
    if (search.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(search); at != std::string_view::npos; at = text.find(search, from)) {
        out.append(text, from, at - from);
        out.append(replacement);
        // The search goes on behind the match in the source, so replacements are not searched
        // again: "aaa" with "aa" to "a" gives "aa".
        from = at + search.size();
    }
    out.append(text, from);
    return out;
}
