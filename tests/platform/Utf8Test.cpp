/*
 * Checks the UTF-8 helpers, which count in code points, not bytes, and must get through malformed
 * input without stalling.
 */
#include <gtest/gtest.h>

#include "platform/Utf8.h"

TEST(Utf8, CountsCutsAndIndexesByCodePoint)
{
    const std::string text = "Grüße, Мир €𝄞!"; // 2-, 3- and 4-byte sequences
    EXPECT_EQ(Utf8Length(text), 14u);
    EXPECT_EQ(Utf8Substr(text, 2, 3), "üße");
    EXPECT_EQ(Utf8Substr(text, 7), "Мир €𝄞!");
    EXPECT_EQ(Utf8Substr(text, 12, 100), "𝄞!");
    EXPECT_EQ(Utf8Substr(text, 50), "");
    EXPECT_EQ(Utf8At(text, 11), U'€');
    EXPECT_EQ(Utf8At(text, 12), U'𝄞');
    // The text has 14 code points, so index 14 is one past the last and gives 0.
    EXPECT_EQ(Utf8At(text, 14), 0u);
    // "G" and "r" take one byte each and "ü" two, so the fourth code point starts at byte 4.
    EXPECT_EQ(Utf8ByteOffset(text, 3), 4u);
}

// Every byte that belongs to no valid sequence counts as one code point: the surrogate case with
// 16 digits before it and 8 letters after gives 16 + 3 + 8 = 27.
TEST(Utf8, InvalidBytesNeverStallAndFallBackToLatin1)
{
    struct Case {
        std::string bytes;
        bool valid;
        size_t length;
    } cases[] = {
        {"plain", true, 5},
        {"\xC3", false, 1},             // truncated
        {"\xE2\x82", false, 2},         // truncated 3-byte
        {"\xC0\xAF", false, 2},         // overlong
        {"\xED\xA0\x80", false, 3},     // surrogate
        {"\xF4\x90\x80\x80", false, 4}, // above U+10FFFF
        {"\xEF\xBF\xBD", true, 1},      // a real U+FFFD
        {"a\xFF" "b", false, 3},
        // Past a run of ASCII, as long texts have it: at, across and after a step of eight.
        {"12345678\xFF", false, 9},
        {"1234567\xC3\xA9" "x", true, 9},
        {"12345678abcdefg\xC3", false, 16},
        {"1234567890123456\xE2\x82\xAC", true, 17},
        {"1234567890123456\xED\xA0\x80" "abcdefgh", false, 27},
        {"1234567890\x80", false, 11},
        {"ab\x80" "cdefghij", false, 11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(Utf8Length(c.bytes), c.length) << c.bytes;
    }
    EXPECT_EQ(ToUtf8OrLatin1("caf\xE9"), "café");
    EXPECT_EQ(ToUtf8OrLatin1("café"), "café");
}

TEST(Utf8, CaseFoldingAndUtf16RoundTrip)
{
    EXPECT_TRUE(Utf8EqualsNoCase("ÄBC Ωмир", "äbc ωМИР"));
    EXPECT_FALSE(Utf8EqualsNoCase("abc", "abcd"));
    EXPECT_EQ(Utf8ToLower("ÀÉÎ ŁŽ"), "àéî łž");
    // "Ÿ" is U+0178, outside Latin-1, so the fixed distance between most accented pairs does not
    // reach it.
    EXPECT_EQ(Utf8ToUpper("àéî łž ÿ"), "ÀÉÎ ŁŽ Ÿ");
    const std::string text = "a€𝄞";
    std::u16string wide = Utf8ToUtf16(text);
    // One unit each for "a" and "€", two for the surrogate pair of "𝄞".
    EXPECT_EQ(wide.size(), 4u);
    EXPECT_EQ(Utf16ToUtf8(wide), text);
    // A lone surrogate has no UTF-8 form and becomes U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}
