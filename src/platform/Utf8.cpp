/*
 * Decodes and encodes UTF-8 and builds counting, cutting, case mapping and UTF-16 conversion on
 * top. Reading goes through Utf8Next, which moves a byte offset forward by at least one, and
 * building by code point goes through Utf8Append, which writes only valid sequences. A malformed
 * byte therefore counts as one character in every function that steps with Utf8Next. No state is
 * kept, so an index is found by walking from the start of the text on each call.
 */
#include "platform/Utf8.h"

#include <cstdint>
#include <cstring>

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}

// The caller must ensure pos < text.size(), as the first byte is read without a test.
char32_t Utf8Next(std::string_view text, size_t& pos)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    unsigned char c = s[pos];
    if (c < 0x80) {
        ++pos;
        return c;
    }
    int extra;
    char32_t cp;
    // The smallest code point that needs this length. It rejects overlong forms: C0 80 decodes to
    // 0, which is below 0x80.
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        // A continuation byte, or a byte from 0xF8 up, cannot start a character.
        ++pos;
        return kReplacement;
    }
    // The last byte needed is at pos + extra: in a text of 3 bytes, a three-byte lead at 1 would
    // need byte 3, which is past the end.
    if (pos + static_cast<size_t>(extra) >= n) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        unsigned char cc = s[pos + i];
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is used up, so the byte that broke the sequence is decoded next:
            // E2 41 42 gives U+FFFD, "A", "B".
            ++pos;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += static_cast<size_t>(extra) + 1;
    return cp;
}

void Utf8Append(std::string& out, char32_t cp)
{
    // Surrogates and values past U+10FFFF have no UTF-8 form; replacing them keeps the output
    // valid.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: its top bits give 3, its low six bits 0x29.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf8FromCodePoint(char32_t codePoint)
{
    std::string out;
    Utf8Append(out, codePoint);
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    // Most text is ASCII: passed over eight bytes at a time, then byte by byte, up to
    // the first byte that is not, which starts a character as the one before is ASCII.
    size_t pos = 0;
    for (; pos + 8 <= text.size(); pos += 8) {
        uint64_t bytes;
        // memcpy allows any alignment. The mask below tests the top bit of all eight bytes, so
        // byte order does not matter.
        std::memcpy(&bytes, text.data() + pos, 8);
        if (bytes & 0x8080808080808080ull)
            break;
    }
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80)
        ++pos;
    while (pos < text.size()) {
        size_t before = pos;
        char32_t cp = Utf8Next(text, pos);
        // A genuine U+FFFD takes three bytes; a one-byte step means a decoding error.
        if (cp == kReplacement && pos - before == 1)
            return false;
    }
    return true;
}

std::string ToUtf8OrLatin1(std::string_view text)
{
    if (IsValidUtf8(text))
        return std::string(text);
    std::string out;
    // A Latin-1 byte needs at most two bytes in UTF-8, so this room is enough.
    out.reserve(text.size() * 2);
    for (unsigned char c : text)
        Utf8Append(out, c);
    return out;
}

size_t Utf8Length(std::string_view text)
{
    size_t count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        Utf8Next(text, pos);
        ++count;
    }
    return count;
}

// Walks from the start, so a loop that asks for index after index gets slow on long text; stepping
// with Utf8Next avoids that.
size_t Utf8ByteOffset(std::string_view text, size_t index)
{
    size_t pos = 0;
    while (index > 0 && pos < text.size()) {
        Utf8Next(text, pos);
        --index;
    }
    return pos;
}

std::string Utf8Substr(std::string_view text, size_t start, size_t count)
{
    size_t begin = Utf8ByteOffset(text, start);
    if (count == std::string::npos)
        return std::string(text.substr(begin));
    // The second offset is counted from begin: in "aéb", start 1 and count 1 give begin 1 and end
    // 1 + 2 = 3.
    size_t end = begin + Utf8ByteOffset(text.substr(begin), count);
    return std::string(text.substr(begin, end - begin));
}

char32_t Utf8At(std::string_view text, size_t index)
{
    size_t pos = Utf8ByteOffset(text, index);
    // Utf8Next must not be called at the end. A result of 0 can also be a NUL character in the
    // text.
    if (pos >= text.size())
        return 0;
    return Utf8Next(text, pos);
}

// Maps to lower case, one code point to one; what lies outside the ranges comes back unchanged.
char32_t FoldCase(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // 0xD7 is the multiplication sign, which has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    // Here capitals are even and the small letter follows: 0x100 becomes 0x101, and 0x101 stays.
    if (c >= 0x100 && c <= 0x137)
        return c | 1;
    // Here capitals are odd, so setting the low bit would not do: 0x139 becomes 0x13A.
    if (c >= 0x139 && c <= 0x148)
        return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177)
        return c | 1;
    // The small letter of U+0178 lies back in Latin-1.
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x179 && c <= 0x17E)
        return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 32;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    // These capitals lie 80 below their small letters: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

// Mirrors the ranges of FoldCase, so a range changed in one needs the same change in the other.
char32_t UpperCase(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x137)
        return c & ~char32_t(1);
    // Small letters are even here: 0x13A becomes 0x139.
    if (c >= 0x139 && c <= 0x148)
        return (c & 1) ? c : c - 1;
    if (c >= 0x14A && c <= 0x177)
        return c & ~char32_t(1);
    if (c >= 0x179 && c <= 0x17E)
        return (c & 1) ? c : c - 1;
    // 0x3C2, the final sigma, has no capital 32 places below it and stays as it is.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return c - 32;
    if (c >= 0x430 && c <= 0x44F)
        return c - 32;
    if (c >= 0x450 && c <= 0x45F)
        return c - 80;
    return c;
}

namespace {
// Malformed bytes come out as U+FFFD, so the result can be longer in bytes than the text.
template <typename Map>
std::string MapCase(std::string_view text, Map map)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size())
        Utf8Append(out, map(Utf8Next(text, pos)));
    return out;
}
} // namespace

std::string Utf8ToLower(std::string_view text) { return MapCase(text, FoldCase); }
std::string Utf8ToUpper(std::string_view text) { return MapCase(text, UpperCase); }

bool Utf8EqualsNoCase(std::string_view a, std::string_view b)
{
    size_t pa = 0;
    size_t pb = 0;
    while (pa < a.size() && pb < b.size()) {
        if (FoldCase(Utf8Next(a, pa)) != FoldCase(Utf8Next(b, pb)))
            return false;
    }
    // Both texts must be used up, or "ab" would equal "abc".
    return pa == a.size() && pb == b.size();
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // No code point takes more UTF-16 units than UTF-8 bytes, so this is enough.
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = Utf8Next(text, pos);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the top ten bits 0x3D give 0xD83D, the low ten 0x200 give
            // 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The reverse: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The second
            // unit is then stepped over.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half a pair on its own.
            c = 0xFFFD;
        }
        Utf8Append(out, c);
    }
    return out;
}
