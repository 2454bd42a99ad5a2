#pragma once
// UTF-8 helpers that count, cut and index by code point: the player's strings are
// UTF-8, but games count characters (text lengths, cursor positions, substrings).

#include <cstdint>
#include <string>
#include <string_view>

// Decodes the code point at byte offset `pos` and advances `pos` past it. Invalid or
// truncated sequences decode as U+FFFD and advance one byte, so loops always end.
char32_t Utf8Next(std::string_view text, size_t& pos);
void Utf8Append(std::string& out, char32_t codePoint);
std::string Utf8FromCodePoint(char32_t codePoint);

bool IsValidUtf8(std::string_view text);
// Text that is valid UTF-8 stays; anything else is read as Latin-1, the usual fallback
// for text files written by older editors.
std::string ToUtf8OrLatin1(std::string_view text);

// Number of code points.
size_t Utf8Length(std::string_view text);
// Byte offset of code point `index` (text.size() when index is at or past the end).
size_t Utf8ByteOffset(std::string_view text, size_t index);
// `count` code points from code point `start` (npos: to the end).
std::string Utf8Substr(std::string_view text, size_t start, size_t count = std::string::npos);
// The code point at `index`, or 0 past the end.
char32_t Utf8At(std::string_view text, size_t index);

// Simple case mapping of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic: enough
// for comparing names and paths the way the editor's users type them.
char32_t FoldCase(char32_t c);
char32_t UpperCase(char32_t c);
std::string Utf8ToLower(std::string_view text);
std::string Utf8ToUpper(std::string_view text);
bool Utf8EqualsNoCase(std::string_view a, std::string_view b);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
