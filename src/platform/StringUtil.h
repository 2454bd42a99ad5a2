#pragma once
// Small string helpers shared by every layer (byte-based; see Utf8.h for code points).

#include <cstdarg>
#include <string>
#include <string_view>

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

// ASCII case folding, as the game files' keys and words are compared.
std::string ToLowerAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Every occurrence of `search`, scanned from the left without overlap, replaced.
std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement);
