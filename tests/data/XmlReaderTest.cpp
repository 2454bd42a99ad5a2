/*
 * Feeds short XML texts and edited copies of a project file to the reader and checks the values,
 * the defaults and where the reader stands afterwards. Element and attribute names are T followed
 * by an id, so the names have to be registered before such a text is read. The tests of links run
 * each text twice, once over the tree and once without it, and expect the same result. The last
 * two tests go through files on disk, where damage or a NUL byte has to show up at the right
 * moment.
 */
#include <gtest/gtest.h>

#include "FilesTestUtil.h"
#include "ProjectFixture.h"
#include "data/ComposedFileManager.h"
#include "data/DataGroup.h"
#include "data/File.h"
#include "data/XmlFileReader.h"
#include "platform/Log.h"

using namespace testschema;

namespace {

class TReaderTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureXMLNames(); }

    // A failed ASSERT_TRUE returns from this function alone, so the calling test still goes on
    // after an open that failed.
    void Open(const std::string& text) { ASSERT_TRUE(reader.OpenFromString(text)); }

    TXMLFileReader reader;
};

} // namespace

TEST_F(TReaderTest, SpritesReadTheirModeColourAndPosition)
{
    Open("<T9>"
         "<T300 T12=\"frame\" T32=\"40\" T7=\"pics\\walk\\1.png\" T50=\"1\" T51=\"255\"><T8 T1=\"3\" T2=\"4\"/></T300>"
         "<T301 T50=\"2\" T51=\"255\"/>"
         "<T302><T8 T1=\"1\" T2=\"1\"/><T10 T1=\"-2\" T2=\"-2\"/></T302>"
         "<T303><T10 T1=\"-1\" T2=\"-1\"/></T303>"
         "<T304><T10 T1=\"5\" T2=\"6\"/></T304>"
         "</T9>");
    ASSERT_TRUE(reader.FirstChild());
    TSprite keyed, alpha, old, none, picked;
    // ReadSprite moves the reader on to the next sibling, so the calls below have to follow the
    // order of the elements in the text.
    EXPECT_TRUE(reader.ReadSprite(300, keyed));
    EXPECT_EQ(keyed.GetName(), "frame");
    EXPECT_EQ(keyed.GetPause(), 40);
    // The backslashes of the T7 attribute come out as forward slashes.
    EXPECT_EQ(keyed.GetPath().GetFullPath(), "pics/walk/1.png");
    EXPECT_EQ(keyed.GetTransparency(), eTransparencyColorKey);
    EXPECT_EQ(keyed.GetTransparencyColor(), 255u);
    EXPECT_EQ(keyed.GetPosition(), TPoint(3, 4));
    EXPECT_TRUE(reader.ReadSprite(301, alpha));
    EXPECT_EQ(alpha.GetTransparency(), eTransparencyAlpha);
    // T50 is 2 here, which selects alpha, so the 255 in T51 is not taken over and the colour stays
    // 0. The missing T32 gives a pause of -1.
    EXPECT_EQ(alpha.GetTransparencyColor(), 0u);
    EXPECT_EQ(alpha.GetPause(), -1);
    EXPECT_TRUE(alpha.GetPath().IsEmpty());
    EXPECT_TRUE(reader.ReadSprite(302, old));
    // Elements 302 to 304 have no T50, and the mode comes from the point in T10 instead: (-2, -2)
    // gives alpha, (-1, -1) gives none, and (5, 6) is a pixel whose colour has to be looked up.
    EXPECT_EQ(old.GetTransparency(), eTransparencyAlpha);
    EXPECT_EQ(old.GetPosition(), TPoint(1, 1));
    EXPECT_TRUE(reader.ReadSprite(303, none));
    EXPECT_EQ(none.GetTransparency(), eTransparencyNone);
    // Without a picture loader the pixel cannot be looked up; with one it gives the key.
    EXPECT_TRUE(reader.ReadSprite(304, picked));
    EXPECT_EQ(picked.GetTransparency(), eTransparencyUndefined);
    // The picker makes the colour out of the coordinates, so the point (5, 6) must give 5 * 100 +
    // 6 = 506. That proves both that it was asked and that x and y were not swapped.
    SetSpriteColourKeyPicker([](const TSprite&, int x, int y, uint32_t& colour) {
        colour = static_cast<uint32_t>(x * 100 + y);
        return true;
    });
    // Element 304 was read once already, without a picker. From the root the way back is down to
    // 300 and four siblings on.
    reader.Rewind();
    reader.FirstChild();
    for (int i = 0; i < 4; ++i)
        reader.NextSibling();
    EXPECT_TRUE(reader.ReadSprite(304, picked));
    EXPECT_EQ(picked.GetTransparency(), eTransparencyColorKey);
    EXPECT_EQ(picked.GetTransparencyColor(), 506u);
    // The picker is set through a free function and not on the reader, so it would outlive this
    // test if it were not taken away again.
    SetSpriteColourKeyPicker(nullptr);
}

TEST_F(TReaderTest, ElementReadersMoveOnAndListsReadEveryChildByPosition)
{
    Open("<T9>"
         "<T310><T15 T21=\"F\" T13=\"4\" T19=\"2\"/><T15 T21=\"F\"/><T99 T13=\"5\" T19=\"2\"/></T310>"
         "<T311><T27 T27=\"1\"/>text<T1 T27=\"2\"/><T27/></T311>"
         "<T312><T34 T34=\"3\"/><T34 T34=\"0.5\"/></T312>"
         "<T313 T3=\"20\" T4=\"10\" T5=\"59\" T6=\"39\"/>"
         "<T314/>"
         "</T9>");
    ASSERT_TRUE(reader.FirstChild());
    EXPECT_TRUE(reader.IsElement(310));
    reader.NextSibling();
    TIntList ints;
    EXPECT_TRUE(reader.ReadIntList(311, ints));
    // The entries are taken by position: the T1 element counts as well as the T27 ones, the text
    // between them is passed over, and the entry without a T27 attribute gives 0.
    EXPECT_EQ(ints, (TIntList{1, 2, 0}));
    TFloatList floats;
    EXPECT_TRUE(reader.ReadFloatList(312, floats));
    EXPECT_EQ(floats, (TFloatList{3.0f, 0.5f}));
    TPoint point;
    EXPECT_FALSE(reader.ReadPoint(312, point)); // not there: reports it and moves on
    EXPECT_TRUE(reader.IsElement(314));
    TRect rect;
    // The reader stands at 314 by now, so 313 is not found. There is no sibling left to move on
    // to, and the failed read leaves it where it is.
    EXPECT_FALSE(reader.ReadRect(313, rect));
    EXPECT_FALSE(reader.NextSibling()); // the last element: the reader stays
    EXPECT_TRUE(reader.IsElement(314));
    EXPECT_TRUE(reader.Parent());
    EXPECT_TRUE(reader.IsElement(9));
    EXPECT_FALSE(reader.Parent());
    // The root has no T17 attribute, so the given default comes back unchanged.
    EXPECT_EQ(reader.ReadValue(17, TProjectFileValue(int32_t(-1))).GetInt(), -1);

    reader.Rewind();
    reader.FirstChild();
    reader.NextSibling();
    reader.NextSibling();
    reader.NextSibling();
    EXPECT_TRUE(reader.ReadRect(313, rect));
    // The attributes hold the first and last row and column, both inclusive: T3 is 20 and T5 is 20
    // + 40 - 1 = 59, T4 is 10 and T6 is 10 + 30 - 1 = 39.
    EXPECT_EQ(rect, TRect(10, 20, 30, 40));
}

TEST(ProjectReader, LinkListsDropEmptyLinksAndObjectsWithoutChildrenKeepDefaults)
{
    std::string text = ReadTextFile(GoldenPath("fixture.qmd"));
    // Bob's favourites get a third link without a key.
    size_t at = text.find("<T15 T21=\"F\" T13=\"1\" T19=\"2\" T36=\"F\"/>");
    // If the fixture no longer held this link, insert would throw at npos, so the test stops here
    // with a clear failure.
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "<T15 T21=\"F\" T36=\"F\"/>");
    // Ann loses every child element and her T232 attribute.
    size_t ann = text.find("<T222 T12=\"Ann\"");
    // The 7 is the length of the end tag, which has to go with the rest so that the replacement
    // stands as one complete element.
    size_t end = text.find("</T222>", ann) + 7;
    text.replace(ann, end - ann, "<T222 T12=\"Ann\" T13=\"1\" T14=\"1\"/>");
    TTestProject project;
    TLogCapture capture;
    ASSERT_TRUE(ReadProject(project, text));
    // An empty link and missing children count as normal input, so they must not leave a warning
    // or an error in the log.
    EXPECT_EQ(capture.Count(eLogWarning) + capture.Count(eLogError), 0);
    EXPECT_FALSE(capture.Contains("Problem reading"));
    TQuistralenObject bob, ann2;
    project.GetObjectByName("Bob", kCharacters, bob);
    project.GetObjectByName("Ann", kCharacters, ann2);
    // The inserted entry has neither T13 nor T19 and so points to no object. It is dropped, and
    // the two links from the fixture remain.
    EXPECT_EQ(bob.GetListSize(kCharacterFavourites), 2);
    EXPECT_EQ(ann2.GetString(kCharacterNote), "");
    EXPECT_EQ(ann2.GetDataGroup()->GetStoredInt(), -1);
    EXPECT_EQ(ann2.GetPoint(kCharacterPosition), TPoint(0, 0));
    EXPECT_TRUE(ann2.GetLink(kCharacterScene).IsInvalid());
}

TEST(ProjectReader, AMissingOptionalFieldIsPassedOver)
{
    std::string text = ReadTextFile(GoldenPath("fixture.qmd"));
    size_t at = text.find("\t\t<T662>\r\n\t\t</T662>\r\n");
    ASSERT_NE(at, std::string::npos);
    text.erase(at, 22);
    TTestProject project;
    ASSERT_TRUE(ReadProject(project, text));
    // Moved before the start link, it is still missing where it is expected.
    std::string moved = ReadTextFile(GoldenPath("fixture.qmd"));
    moved.erase(moved.find("\t\t<T662>\r\n\t\t</T662>\r\n"), 22);
    moved.insert(moved.find("\t\t<T121 "), "\t\t<T662>\r\n\t\t</T662>\r\n");
    TLogCapture capture;
    EXPECT_FALSE(ReadProject(project, moved));
    // Fields are expected in a fixed order. The moved element stands where T121 should come, so
    // the report names T121 and not T662.
    EXPECT_TRUE(capture.Contains("Problem reading from field T121"));
}

// A link element's attributes come out as the tree reads them, whichever reader walks
// the bytes: in any order, missing (their defaults), encoded, or named twice (the first
// counts).
TEST(ProjectReader, LinkAttributesReadAsInTheTree)
{
    EnsureXMLNames();
    struct TCase {
        const char* element;
        bool owning;
        int table;
        int object;
        bool any;
    };
    // T21 gives owning, T13 the object, T19 the table and T36 any. A missing or empty number
    // counts as -1, but one that is no number, such as x, gives 0. For the flags both T and t are
    // true, while x is false. An encoded digit is decoded first, so character 49 followed by 2
    // reads as 12. T210 and T1300 merely begin like T21 and T13 and must not be taken for them.
    const TCase cases[] = {
        {"<T15 T21=\"T\" T13=\"7\" T19=\"2\" T36=\"F\"/>", true, 2, 7, false},
        {"<T15 T36=\"T\" T19=\"3\" T21=\"F\" T13=\"-4\"/>", false, 3, -4, true},
        {"<T15 T13=\"9\"/>", false, -1, 9, false},
        {"<T15/>", false, -1, -1, false},
        {"<T15 T13=\"&#49;2\" T19 = '5' T21=\"t\"/>", true, 5, 12, false},
        {"<T15 T13=\"1\" T13=\"2\" T21=\"T\" T21=\"F\"/>", true, -1, 1, false},
        {"<T15 T13=\"\" T19=\"x\" T210=\"T\" T1300=\"8\"/>", false, 0, -1, false},
        // In the written order: plain, empty, encoded, and with one more after them.
        {"<T15 T21=\"x\" T13=\"\" T19=\"\" T36=\"t\"/>", false, -1, -1, true},
        {"<T15 T21=\"T\" T13=\"&#55;\" T19=\"2\" T36=\"F\"/>", true, 2, 7, false},
        {"<T15 T21=\"F\" T13=\"5\" T19=\"1\" T36=\"F\" T21=\"T\"/>", false, 1, 5, false},
    };
    for (const TCase& c : cases) {
        const std::string text = std::string("<T9>") + c.element + "</T9>";
        for (bool tree : {false, true}) {
            TXMLFileReader reader;
            reader.SetTreeOnly(tree);
            ASSERT_TRUE(reader.OpenFromString(text)) << c.element;
            // Makes sure that the two rounds really take different ways, since otherwise the
            // comparison would prove nothing.
            ASSERT_EQ(reader.IsReadFromTree(), tree);
            ASSERT_TRUE(reader.FirstChild()) << c.element;
            // The field id is not part of the element. The caller passes it in, and the link has
            // to carry it.
            const TLink link = reader.ReadLinkAttributes(42);
            EXPECT_EQ(link.IsOwning(), c.owning) << c.element << (tree ? " (tree)" : "");
            // TObjectKey takes the object first and the table second, the reverse of their order
            // in TCase.
            EXPECT_EQ(link.GetKey(), TObjectKey(c.object, c.table)) << c.element << (tree ? " (tree)" : "");
            EXPECT_EQ(link.IsAny(), c.any) << c.element << (tree ? " (tree)" : "");
            EXPECT_EQ(link.GetFieldId(), 42);
        }
    }
}

// The entries of a link list read as in the tree however they are written (empty as
// the player writes them, with an end tag, with content, none at all), and the reading
// goes on from the list's next sibling.
TEST(ProjectReader, LinkListEntriesReadAsInTheTree)
{
    EnsureXMLNames();
    const std::string a = "<T15 T21=\"T\" T13=\"7\" T19=\"2\" T36=\"F\"/>";
    const std::string b = "<T15 T21=\"F\" T13=\"8\" T19=\"3\" T36=\"T\"/>";
    const std::string empty = "<T15 T21=\"F\" T13=\"-1\" T19=\"-1\" T36=\"F\"/>";
    const std::string ended = "<T15 T21=\"T\" T13=\"9\" T19=\"4\" T36=\"F\"></T15>";
    // The nested T15 with object 99 belongs to the content of the entry and is no entry of the
    // list, so it must not turn up among the links.
    const std::string full = "<T15 T13=\"10\" T19=\"5\">text<T15 T13=\"99\" T19=\"9\"/><!-- c --></T15>";
    const struct {
        const char* label;
        std::string list;
    } cases[] = {
        {"written empty", "<T162>\n\t" + a + "\n\t" + empty + b + "\n</T162>"},
        {"an entry with an end tag", "<T162>" + a + ended + b + "</T162>"},
        {"an entry with content first", "<T162>" + full + a + "</T162>"},
        {"an entry with content last", "<T162>" + a + b + full + "</T162>"},
        {"no entries", "<T162></T162>"},
        {"an empty list", "<T162/>"},
        {"only text and a comment", "<T162> <!-- none --> </T162>"},
    };
    for (const auto& c : cases) {
        // The siblings before and after the list have a T13 of their own, so the value read at the
        // end tells which element the reader has reached.
        const std::string text = "<T9><T5 T13=\"1\"/>" + c.list + "<T6 T13=\"2\"/></T9>";
        // The bool of the loop below serves as the index: read[0] is filled without the tree and
        // read[1] from it.
        std::vector<TLink> read[2];
        for (bool tree : {false, true}) {
            TXMLFileReader reader;
            reader.SetTreeOnly(tree);
            ASSERT_TRUE(reader.OpenFromString(text)) << c.label;
            ASSERT_TRUE(reader.FirstChild() && reader.NextSibling()) << c.label;
            ASSERT_TRUE(reader.IsElement(162)) << c.label;
            reader.ReadLinkEntries(42, read[tree]);
            // Unlike ReadIntList, ReadLinkEntries leaves the reader on the list element, and the
            // caller has to move on itself.
            EXPECT_TRUE(reader.IsElement(162)) << c.label << (tree ? " (tree)" : "");
            // The list has no T13, so the default must come back. A 7, 8 or 10 would mean that the
            // reader was still on one of the entries.
            EXPECT_EQ(reader.ReadInt(13, -7), -7) << c.label << (tree ? " (tree)" : ""); // the list's own
            ASSERT_TRUE(reader.NextSibling()) << c.label << (tree ? " (tree)" : "");
            EXPECT_TRUE(reader.IsElement(6)) << c.label << (tree ? " (tree)" : "");
            EXPECT_EQ(reader.ReadInt(13, 0), 2) << c.label << (tree ? " (tree)" : "");
            EXPECT_FALSE(reader.NextSibling()) << c.label;
            EXPECT_TRUE(reader.CheckDocument()) << c.label;
        }
        // The loop takes its bound from the first list and indexes both, so the sizes must be
        // known to agree before it starts.
        ASSERT_EQ(read[0].size(), read[1].size()) << c.label;
        for (size_t i = 0; i < read[0].size(); ++i) {
            EXPECT_EQ(read[0][i].GetKey(), read[1][i].GetKey()) << c.label << " " << i;
            EXPECT_EQ(read[0][i].IsOwning(), read[1][i].IsOwning()) << c.label << " " << i;
            EXPECT_EQ(read[0][i].IsAny(), read[1][i].IsAny()) << c.label << " " << i;
            EXPECT_EQ(read[0][i].GetFieldId(), 42);
        }
    }
    // What the cases read, from their data: the empty link is left out.
    std::vector<TLink> links;
    TXMLFileReader reader;
    ASSERT_TRUE(reader.OpenFromString("<T9><T162>" + a + empty + full + b + "</T162></T9>"));
    ASSERT_TRUE(reader.FirstChild());
    reader.ReadLinkEntries(42, links);
    // Four entries were written. The one with -1 for both object and table is left out, and the
    // others keep their written order.
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].GetKey(), TObjectKey(7, 2));
    EXPECT_EQ(links[1].GetKey(), TObjectKey(10, 5));
    EXPECT_EQ(links[2].GetKey(), TObjectKey(8, 3));
}

// A malformed entry in a link list is refused when the document is checked along with
// the reading, as any other damage is.
TEST(ProjectReader, AMalformedLinkListEntryFailsTheCheck)
{
    EnsureXMLNames();
    TTempFolder dir;
    const std::string entry = "<T15 T21=\"T\" T13=\"7\" T19=\"2\" T36=\"F\"/>";
    // One entry is closed by the end tag of another element, the other has an attribute without a
    // value.
    for (const std::string& broken : {std::string("<T15 T13=\"1\"></T16>"), std::string("<T15 T13=\"1\" T13/>")}) {
        const std::string text = "<T9><T162>" + entry + broken + entry + "</T162></T9>";
        const std::string path = dir / "broken.qmd";
        WriteBytes(path, TBytes(text.begin(), text.end()));
        TLogCapture capture;
        TXMLFileReader reader;
        ASSERT_TRUE(TComposedFileManager::Open(reader, TFileName(path))) << broken;
        reader.SetFileName(TFileName(path));
        // Opened with true, the damaged file is accepted at first. The damage is reported by
        // CheckDocument after the reading, so a caller has to ask it before relying on the links.
        ASSERT_TRUE(reader.OpenFromFile(true)) << broken;
        ASSERT_TRUE(reader.FirstChild()) << broken;
        std::vector<TLink> links;
        reader.ReadLinkEntries(42, links);
        EXPECT_FALSE(reader.CheckDocument()) << broken;
    }
}

// A NUL byte ends the text wherever the reading of the file meets it, in its first
// piece or a later one: a file reads as the same bytes given from memory.
TEST(ProjectReader, AFileEndsAtItsFirstNulInWhicheverPiece)
{
    EnsureXMLNames();
    TTempFolder dir;
    // One hundred bytes longer than a piece, so whatever follows the padding cannot lie in the
    // first piece of the file.
    const std::string padding(TFile::kPieceSize + 100, ' ');
    // Built from a count and a character, because a string made from a literal holding just a NUL
    // would come out empty.
    const std::string nul(1, '\0');
    struct TCase {
        const char* label;
        std::string text;
        bool opens;
    };
    // What stands before the NUL decides. A root that is closed by then opens, whatever garbage
    // follows, while a root cut off in the middle is not well-formed.
    const TCase cases[] = {
        {"after the root, in a later piece", "<r>" + padding + "</r>" + nul + "<garbage", true},
        {"inside the root, in a later piece", "<r>" + padding + nul + "</r>", false},
        {"inside the root, in the first piece", "<r>" + nul + padding + "</r>", false},
        {"the last byte, which is never text", "<r>" + padding + "</r>" + nul, true},
    };
    for (const TCase& c : cases) {
        TLogCapture capture;
        const std::string path = dir / "nul.qmd";
        WriteBytes(path, TBytes(c.text.begin(), c.text.end()));
        TXMLFileReader fromFile;
        ASSERT_TRUE(TComposedFileManager::Open(fromFile, TFileName(path))) << c.label;
        fromFile.SetFileName(TFileName(path));
        EXPECT_EQ(fromFile.OpenFromFile(), c.opens) << c.label;
        EXPECT_EQ(capture.Contains("not well-formed"), !c.opens) << c.label;
        TXMLFileReader fromMemory;
        // The string carries its length, so the NUL and the bytes after it reach the reader here
        // too, and it has to stop at the same place.
        EXPECT_EQ(fromMemory.OpenFromString(c.text), c.opens) << c.label;
    }
}
