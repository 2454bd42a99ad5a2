/*
 * Checks the path from a file's raw bytes to text: reading them whole, decoding them to UTF-8 and
 * splitting the result into lines.
 */
#include <gtest/gtest.h>

#include "platform/TextFile.h"
#include "support/TempFolder.h"

namespace {

// FF FE opens both the UTF-16 LE and the UTF-32 LE mark, so the longer one must win or "A" would
// come out with NULs. The s suffix keeps zero bytes that a plain literal would stop at.
TEST(TextFile, DecodesByByteOrderMarkElseUtf8ElseWindows1252)
{
    using namespace std::string_literals;
    struct TCase {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"ASCII", "Intro = No", "Intro = No"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBFx\xC3\xA9", "x\xC3\xA9"},
        {"UTF-16 LE", "\xFF\xFEx\0\xE9\0"s, "x\xC3\xA9"},
        {"UTF-16 BE with a pair", "\xFE\xFF\xD8\x3D\xDE\x00"s, "\xF0\x9F\x98\x80"},
        {"UTF-32 LE", "\xFF\xFE\0\0A\0\0\0"s, "A"},
        {"Windows-1252", "caf\xE9 \x80 \x81", "caf\xC3\xA9 \xE2\x82\xAC \xC2\x81"},
        {"overlong UTF-8 is not UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"empty", "", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DecodeText(c.bytes), c.text) << c.name;
}

// CR LF counts as one break, CR CR as two, and a final break adds no empty line.
TEST(TextFile, SplitsLinesAtLfCrLfAndCr)
{
    using TLines = std::vector<std::string>;
    struct TCase {
        const char* text;
        TLines lines;
    } cases[] = {
        {"a\nb", {"a", "b"}},       {"a\r\nb\r\n", {"a", "b"}}, {"a\rb\r", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}}, {"\n\n", {"", ""}},         {"", {}},
        {"a\n\r\nb", {"a", "", "b"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(TextFile, ReadsWholeFiles)
{
    TTempFolder folder;
    folder.Write("a.ini", std::string("x\0y", 3));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(folder / "a.ini", bytes));
    EXPECT_EQ(bytes, std::string("x\0y", 3));
    // A failed read must also clear what the previous read left in the buffer.
    EXPECT_FALSE(ReadWholeFile(folder / "missing.ini", bytes));
    EXPECT_TRUE(bytes.empty());
}

} // namespace
