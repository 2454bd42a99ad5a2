/*
 * Compares the text that the XML writer produces with its exact expected form, down to tabs and
 * line ends. A new writer already holds the declaration, and each call appends its element after
 * it. Two tests go further than single elements: one saves a whole project both as a savegame and
 * as a project, the other closes a string writer, which compresses and enciphers the text as its
 * flags ask. The death test closes such a writer while memory is short and expects a second close
 * to make up for it.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "TestSchema.h"
#include "data/XmlStringWriter.h"
#include "data/XmlWriter.h"
#include "support/ScopedEnv.h"

using namespace testschema;

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// Cuts the declaration off by its length without comparing it, which relies on the check in the
// first test that a new writer holds exactly this text.
std::string Body(const TXMLWriter& writer)
{
    return writer.GetText().substr(kDeclaration.size());
}

} // namespace

TEST(XmlWriter, ValueElementsHaveTheirExactForms)
{
    EnsureXMLNames();
    TXMLWriter writer;
    EXPECT_EQ(writer.GetText(), kDeclaration);
    writer.WritePoint(300, TPoint(3, 4));
    // T5 and T6 are the last row and column inside the rectangle: 20 + 40 - 1 = 59 and 10 + 30 - 1
    // = 39.
    writer.WriteRect(301, TRect(10, 20, 30, 40));
    // An empty list still gets a start and an end tag on lines of their own, unlike the point
    // above, which is a single empty element.
    writer.WriteIntList(302, {});
    writer.WriteIntList(303, {5, -6});
    EXPECT_EQ(Body(writer),
        "<T300 T1=\"3\" T2=\"4\"/>\r\n"
        "<T301 T3=\"20\" T4=\"10\" T5=\"59\" T6=\"39\"/>\r\n"
        "<T302>\r\n"
        "</T302>\r\n"
        "<T303>\r\n"
        "\t<T27 T27=\"5\"/>\r\n"
        "\t<T27 T27=\"-6\"/>\r\n"
        "</T303>\r\n");
}

TEST(XmlWriter, SpritesWriteTheColourOnlyInColourKeyMode)
{
    EnsureXMLNames();
    TXMLWriter writer;
    TSprite keyed;
    keyed.SetName("a&b");
    keyed.SetPath(TFileName("pics/a.png"));
    keyed.SetTransparency(eTransparencyColorKey, 255);
    keyed.SetPosition(TPoint(-1, 2));
    // The copy changes nothing but the mode, so the T51 missing from the second entry can be put
    // down to the mode alone.
    TSprite alpha(keyed);
    alpha.SetTransparency(eTransparencyAlpha);
    writer.WriteSpriteList(310, {keyed, alpha});
    EXPECT_EQ(Body(writer),
        "<T310>\r\n"
        "\t<T29 T12=\"a&amp;b\" T32=\"-1\" T7=\"pics/a.png\" T50=\"1\" T51=\"255\">\r\n"
        "\t\t<T8 T1=\"-1\" T2=\"2\"/>\r\n"
        "\t</T29>\r\n"
        "\t<T29 T12=\"a&amp;b\" T32=\"-1\" T7=\"pics/a.png\" T50=\"2\">\r\n"
        "\t\t<T8 T1=\"-1\" T2=\"2\"/>\r\n"
        "\t</T29>\r\n"
        "</T310>\r\n");
}

TEST(XmlWriter, OtherListsUseTheirEntryElements)
{
    EnsureXMLNames();
    TXMLWriter writer;
    // The tab has to be written as a character reference, because an XML parser turns a plain tab
    // in an attribute into a space.
    writer.WriteStringList(320, {"x\ty"});
    writer.WriteFloatList(321, {0.5f});
    writer.WritePathList(322, {TFileName("m/s.ogg")});
    writer.WritePointList(323, {TPoint(1, 1)});
    // A rectangle one wide and one high ends where it starts, 0 + 1 - 1 = 0, so all four values
    // are 0.
    writer.WriteRectList(324, {TRect(0, 0, 1, 1)});
    EXPECT_EQ(Body(writer),
        "<T320>\r\n\t<T25 T26=\"x&#9;y\"/>\r\n</T320>\r\n"
        "<T321>\r\n\t<T34 T34=\"0.500000\"/>\r\n</T321>\r\n"
        "<T322>\r\n\t<T7 T7=\"m/s.ogg\"/>\r\n</T322>\r\n"
        "<T323>\r\n\t<T24 T1=\"1\" T2=\"1\"/>\r\n</T323>\r\n"
        "<T324>\r\n\t<T22 T3=\"0\" T4=\"0\" T5=\"0\" T6=\"0\"/>\r\n</T324>\r\n");
}

TEST(XmlWriter, TransientObjectsAreLeftOutOfSavegames)
{
    TTestProject project;
    TQuistralenObject hall = project.AddScene("Hall");
    TQuistralenObject lamp = project.AddItem(hall, "Lamp");
    TQuistralenObject first = project.CreateSaveGameObject(kActiveItems, lamp);
    TQuistralenObject second = project.CreateSaveGameObject(kActiveItems, lamp);
    second.SetTransient(true);
    TXMLWriter writer;
    ASSERT_TRUE(project.Save(true, writer));
    const std::string& text = writer.GetText();
    // The objects get the keys 0 and 1 in the order they were created, so T13 tells the one that
    // is kept from the transient one.
    EXPECT_NE(text.find("<T252 T12=\"Unnamed\" T13=\"0\""), std::string::npos);
    EXPECT_EQ(text.find("<T252 T12=\"Unnamed\" T13=\"1\""), std::string::npos);
    // The 16 characters reach up to the carriage return after the root's start tag, which shows
    // that T17 is its sole attribute.
    EXPECT_EQ(text.substr(kDeclaration.size(), 16), "<T33 T17=\"151\">\r");
    // Project-only fields are not in a savegame, nor savegame-only tables and fields
    // in a project.
    EXPECT_EQ(text.find(" T243="), std::string::npos);
    EXPECT_NE(text.find(" T246="), std::string::npos);
    TXMLWriter projectWriter;
    ASSERT_TRUE(project.Save(false, projectWriter));
    EXPECT_EQ(projectWriter.GetText().find("<T251"), std::string::npos);
    EXPECT_EQ(projectWriter.GetText().find(" T246="), std::string::npos);
    EXPECT_NE(projectWriter.GetText().find(" T243="), std::string::npos);
}

TEST(XmlStringWriter, ClosingCompressesAndEnciphersAsTheFlagsAsk)
{
    EnsureXMLNames();
    TXMLStringWriter plain;
    plain.WritePoint(300, TPoint(1, 2));
    ASSERT_TRUE(plain.Close());
    std::string text(plain.GetBuffer().View());
    EXPECT_EQ(text, plain.GetText());

    TXMLStringWriter packed;
    packed.SetFlags(eEntryCompressed | eEntryEnciphered);
    packed.SetPassword("secret");
    packed.WritePoint(300, TPoint(1, 2));
    ASSERT_TRUE(packed.Close());
    // Packing the buffer a second time would change it again, and undoing each step once, as
    // below, would no longer give the text.
    ASSERT_TRUE(packed.Close()); // once only
    TMemoryBuffer& buffer = packed.GetBuffer();
    EXPECT_NE(std::string(buffer.View()), text);
    // The steps are undone in reverse: closing compresses first and enciphers the result, so the
    // cipher has to come off before the unpacking, which is told the full length of the text.
    ASSERT_TRUE(buffer.Xor("secret"));
    ASSERT_TRUE(buffer.Deompress(static_cast<int>(text.size())));
    EXPECT_EQ(std::string(buffer.View()), text);
}

// ThreadSanitizer and MemorySanitizer map more memory as the program goes than the
// limit below leaves (their runs never build these tests). AddressSanitizer reserves
// its shadow and heap at the start, inside the limit, and gives null for an allocation
// it cannot map when told to (below), as the C library does.
#if defined(__SANITIZE_THREAD__)
#define QZ_ADDRESS_SPACE_GROWS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QZ_ADDRESS_SPACE_GROWS 1
#endif
#endif

#ifndef QZ_ADDRESS_SPACE_GROWS
namespace {

// The first number in statm is the size of the whole address space in pages, the same quantity
// that RLIMIT_AS bounds.
long AddressSpaceBytes()
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}

// Closes a compressed writer while memory runs out, then again with memory back;
// exits with 0 when the failed close failed and the retry gave the packed document.
void CloseAfterACompressionFailure()
{
    EnsureXMLNames();
    TXMLStringWriter writer;
    writer.SetFlags(eEntryCompressed);
    // 1024 strings of 8192 equal characters make over 8 MiB of text, far more than the limit below
    // leaves free, yet they pack very small.
    writer.WriteStringList(300, TStringList(1024, std::string(8192, 'x')));
    // The copy is taken before the limit is set, since it would not fit under it.
    std::string text = writer.GetText();
    writer.GetBuffer();
    rlimit before{};
    getrlimit(RLIMIT_AS, &before);
    rlimit tight = before;
    // Lowers the soft limit to 2 MiB above present use. The hard limit stays as it was, because a
    // process without privileges could not raise that one again for the retry.
    tight.rlim_cur = rlim_t(AddressSpaceBytes() + 2 * 1024 * 1024);
    setrlimit(RLIMIT_AS, &tight);
    bool first = writer.Close();
    setrlimit(RLIMIT_AS, &before);
    // The exit codes tell the failures apart: 2 when the first close succeeded, 3 when the retry
    // failed, 4 when the result is no shorter than the text, 5 when it does not unpack to the
    // text.
    if (first)
        std::_Exit(2);
    if (!writer.Close())
        std::_Exit(3);
    TMemoryBuffer& buffer = writer.GetBuffer();
    if (buffer.GetLength() >= static_cast<int>(text.size()))
        std::_Exit(4);
    if (!buffer.Deompress(static_cast<int>(text.size())) || std::string(buffer.View()) != text)
        std::_Exit(5);
    std::_Exit(0);
}

} // namespace

TEST(XmlStringWriterDeathTest, AFailedCompressionIsDoneAgainByTheNextClose)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child starts afresh and reads these; without AddressSanitizer they change nothing.
    const char* options = std::getenv("ASAN_OPTIONS");
    // Appended to the options already set, so that those stay in force in the child.
    const std::string failing = std::string(options ? options : "") + ":allocator_may_return_null=1";
    TScopedEnv allocation("ASAN_OPTIONS", failing.c_str());
    EXPECT_EXIT(CloseAfterACompressionFailure(), ::testing::ExitedWithCode(0), "");
}
#endif
