/*
 * Turns the raw bytes of a file into UTF-8 text and cuts text into lines. DecodeText picks the
 * encoding from a byte-order mark or a validity test and hands the rest to one of the converters,
 * which append through the Utf8 helpers. SplitLines compares single bytes, so UTF-16 or UTF-32
 * input has to pass through DecodeText first.
 */
#include "platform/TextFile.h"

#include <cstdio>

#include "platform/Utf8.h"

namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F (0 where it has none).
const uint16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
    0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

std::string FromCp1252(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        uint32_t cp = c;
        // Outside this range byte and code point are equal: 0xE9 stays U+00E9, while 0x80 becomes
        // U+20AC. 0x81 has a 0 in the table and stays U+0081.
        if (c >= 0x80 && c < 0xA0)
            cp = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : c;
        Utf8Append(out, cp);
    }
    return out;
}

std::string FromUtf16(std::string_view s, bool bigEndian)
{
    std::u16string units;
    units.reserve(s.size() / 2);
    // An odd last byte is dropped, since it makes no whole unit.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned char a = static_cast<unsigned char>(s[i]);
        unsigned char b = static_cast<unsigned char>(s[i + 1]);
        // The bytes 20 AC give 0x20AC when big-endian, else 0xAC20. Surrogate pairs are joined
        // later, by Utf16ToUtf8.
        units += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    return Utf16ToUtf8(units);
}

std::string FromUtf32(std::string_view s, bool bigEndian)
{
    std::string out;
    for (size_t i = 0; i + 3 < s.size(); i += 4) {
        // Unsigned 32-bit values, so that shifting a byte of 0x80 or more by 24 does not overflow
        // a signed int.
        uint32_t b[4];
        for (int k = 0; k < 4; ++k)
            b[k] = static_cast<unsigned char>(s[i + k]);
        uint32_t cp = bigEndian ? (b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3])
                                : (b[3] << 24 | b[2] << 16 | b[1] << 8 | b[0]);
        Utf8Append(out, cp);
    }
    return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

} // namespace

std::string DecodeText(std::string_view bytes)
{
    using namespace std::string_view_literals;
    // The UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so it must be tested first.
    // After a UTF-8 mark the text still has to pass the validity test below.
    if (StartsWith(bytes, "\xEF\xBB\xBF"sv))
        bytes.remove_prefix(3);
    else if (StartsWith(bytes, "\xFF\xFE\x00\x00"sv))
        return FromUtf32(bytes.substr(4), false);
    else if (StartsWith(bytes, "\x00\x00\xFE\xFF"sv))
        return FromUtf32(bytes.substr(4), true);
    else if (StartsWith(bytes, "\xFF\xFE"sv))
        return FromUtf16(bytes.substr(2), false);
    else if (StartsWith(bytes, "\xFE\xFF"sv))
        return FromUtf16(bytes.substr(2), true);
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return FromCp1252(bytes);
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            // Both counters move past the line end: in "a\r\nb" the "\r" is at 1, the step above
            // goes to 2, and the next line starts at 3.
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
    // After a failed read, bytes keeps what was read so far.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
