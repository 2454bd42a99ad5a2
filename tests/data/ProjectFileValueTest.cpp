/*
 * Checks how TProjectFileValue turns attribute text into typed values and typed values into
 * attribute text. When reading, the second constructor argument supplies both the kind to parse as
 * and the fallback value. When writing, ToText gives text that can stand between double quotes in
 * XML, and one test sends it through pugixml to prove that it comes back. The last test runs its
 * conversions under a log capture, because text that is not UTF-8 must still convert but leave one
 * warning.
 */
#include <gtest/gtest.h>

#include <functional>

#include <pugixml.hpp>

#include "data/ProjectFileValue.h"
#include "platform/Log.h"

TEST(ProjectFileValue, TextIsParsedByTheDefaultsKind)
{
    struct Case {
        const char* text;
        int expected;
    };
    // Parsing stops at the first character that cannot continue the number: "+3x" gives 3 and
    // "12.9" gives 12. Text without digits gives 0, not the default 5, and numbers out of range
    // stop at the int32 limits. The lower limit is spelt as a subtraction because 2147483648 does
    // not fit an int before the minus applies.
    const Case ints[] = {{"42", 42}, {"  -7", -7}, {"+3x", 3}, {"abc", 0}, {"12.9", 12}, {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1}};
    for (const Case& c : ints)
        EXPECT_EQ(TProjectFileValue(c.text, TProjectFileValue(int32_t(5))).GetInt(), c.expected) << c.text;

    TProjectFileValue falseDefault(false), trueDefault(true);
    EXPECT_TRUE(TProjectFileValue("t", falseDefault).GetBool());
    EXPECT_TRUE(TProjectFileValue("T", falseDefault).GetBool());
    EXPECT_FALSE(TProjectFileValue("F", trueDefault).GetBool());
    EXPECT_FALSE(TProjectFileValue("f", trueDefault).GetBool());
    // Anything else keeps the default's value.
    EXPECT_TRUE(TProjectFileValue("true", trueDefault).GetBool());
    // The letter must stand alone; a text that merely starts with T leaves the false default.
    EXPECT_FALSE(TProjectFileValue("Tx", falseDefault).GetBool());
    EXPECT_EQ(TProjectFileValue("T", falseDefault).GetKind(), TProjectFileValue::eKindBool);

    EXPECT_FLOAT_EQ(TProjectFileValue("0.25", TProjectFileValue(1.0f)).GetFloat(), 0.25f);
    // Leading blanks and an exponent are accepted and the tail is ignored, so -1.5e1 gives -15.
    EXPECT_FLOAT_EQ(TProjectFileValue(" -1.5e1rest", TProjectFileValue(1.0f)).GetFloat(), -15.0f);
    EXPECT_FLOAT_EQ(TProjectFileValue("7", TProjectFileValue(1.0f)).GetFloat(), 7.0f);
    EXPECT_FLOAT_EQ(TProjectFileValue("x", TProjectFileValue(1.0f)).GetFloat(), 0.0f);

    EXPECT_EQ(TProjectFileValue("pics\\scene\\back.png", TProjectFileValue(TFileName())).GetPath().GetFullPath(),
        "pics/scene/back.png");
    // The lone byte E9 is é in Latin-1 and comes out as its two UTF-8 bytes.
    EXPECT_EQ(TProjectFileValue("pics\\caf\xe9.png", TProjectFileValue(TFileName())).GetPath().GetFullPath(),
        "pics/café.png");
    // A path read over another keeps nothing of it.
    TFileName path("old/name.ext");
    // The function fills an existing path, so the old extension would show if it were not reset.
    AttributeTextToPath("new\\file", path);
    EXPECT_EQ(path.GetFullPath(), "new/file");
    EXPECT_EQ(path.GetExt(), "");
    EXPECT_EQ(TProjectFileValue("Grüße", TProjectFileValue(std::string())).GetString(), "Grüße");
    // Bytes that are not UTF-8 are taken as Latin-1.
    EXPECT_EQ(TProjectFileValue("\xe9t\xe9", TProjectFileValue(std::string())).GetString(), "été");
}

TEST(ProjectFileValue, MissingTextGivesTheDefaultButAnEmptyPath)
{
    // Empty text falls back to 9, whereas "abc" in the test above parses to 0.
    EXPECT_EQ(TProjectFileValue("", TProjectFileValue(int32_t(9))).GetInt(), 9);
    EXPECT_EQ(TProjectFileValue(nullptr, TProjectFileValue(std::string("x"))).GetString(), "x");
    EXPECT_TRUE(TProjectFileValue(nullptr, TProjectFileValue(TFileName("a/b.png"))).GetPath().IsEmpty());
}

TEST(ProjectFileValue, TextForms)
{
    EXPECT_EQ(TProjectFileValue(int32_t(-12)).ToText(), "-12");
    EXPECT_EQ(TProjectFileValue(true).ToText(), "T");
    EXPECT_EQ(TProjectFileValue(false).ToText(), "F");
    EXPECT_EQ(TProjectFileValue(0.5f).ToText(), "0.500000");
    EXPECT_EQ(TProjectFileValue(-1.0f).ToText(), "-1.000000");
    // The nearest float to 3.4e38 lies slightly below it, hence 3399 and not 3400.
    EXPECT_EQ(TProjectFileValue(3.4e38f).ToText().substr(0, 4), "3399");
    EXPECT_EQ(TProjectFileValue(std::string("a<b & \"c\" 'd'>")).ToText(),
        "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;");
    // Text that already looks like an entity has its ampersand escaped again; otherwise it would
    // read back as a bare "&".
    EXPECT_EQ(TProjectFileValue(std::string("&amp;")).ToText(), "&amp;amp;");
    EXPECT_EQ(TProjectFileValue(TFileName("a/b & c.png")).ToText(), "a/b &amp; c.png");
}

TEST(ProjectFileValue, WhitespaceSurvivesAnXmlReaderAndForbiddenCharactersAreDropped)
{
    std::string text = std::string("line 1\r\nline 2\tend") + '\x01' + "\x7f" + "\xef\xbf\xbe" + "!";
    std::string escaped = TProjectFileValue(text).ToText();
    // Line ends and tabs become character references, since an XML parser turns raw ones in an
    // attribute into spaces. U+0001 and U+FFFE are not allowed in XML 1.0 and vanish, while 0x7F
    // is allowed and stays.
    EXPECT_EQ(escaped, "line 1&#13;&#10;line 2&#9;end\x7f!");

    std::string document = "<e a=\"" + escaped + "\"/>";
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(document.c_str()));
    std::string read = TProjectFileValue(xml.first_child().attribute("a").value(), std::string()).GetString();
    EXPECT_EQ(read, "line 1\r\nline 2\tend\x7f!");
}

TEST(ProjectFileValue, TextThatIsNotUtf8IsTakenAsLatin1WithAWarning)
{
    // The message quotes the text after its conversion, so it holds C3 A9 and not the raw E9.
    const std::string warning = "Text that is not valid UTF-8 is taken as Latin-1: \"\xc3\xa9t\xc3\xa9\"";
    struct TCase {
        const char* what;
        // A function, so that the conversion runs inside the loop under the capture and not while
        // the table is built.
        std::function<std::string()> convert;
        std::string expected;
        bool warned;
    };
    const TCase cases[] = {
        {"read string", [] { return TProjectFileValue("\xe9t\xe9", TProjectFileValue(std::string())).GetString(); },
            "\xc3\xa9t\xc3\xa9", true},
        {"read path",
            [] { return TProjectFileValue("\xe9t\xe9", TProjectFileValue(TFileName())).GetPath().GetFullPath(); },
            "\xc3\xa9t\xc3\xa9", true},
        {"written string", [] { return TProjectFileValue(std::string("\xe9t\xe9")).ToText(); }, "\xc3\xa9t\xc3\xa9", true},
        {"written path", [] { return TProjectFileValue(TFileName("\xe9t\xe9")).ToText(); }, "\xc3\xa9t\xc3\xa9", true},
        {"UTF-8 read", [] { return TProjectFileValue("\xc3\xa9t\xc3\xa9", TProjectFileValue(std::string())).GetString(); },
            "\xc3\xa9t\xc3\xa9", false},
        {"UTF-8 written", [] { return TProjectFileValue(std::string("\xc3\xa9t\xc3\xa9")).ToText(); }, "\xc3\xa9t\xc3\xa9",
            false},
    };
    for (const TCase& entry : cases) {
        SCOPED_TRACE(entry.what);
        // New for each case, so a warning from one case cannot count in the next.
        TLogCapture capture;
        EXPECT_EQ(entry.convert(), entry.expected);
        EXPECT_EQ(capture.Contains(warning), entry.warned);
        EXPECT_EQ(capture.Count(eLogWarning), entry.warned ? 1 : 0);
    }
}
