// The reader that walks a document's bytes against pugixml's tree: the same documents
// opened or refused alike, and every step of every walk the same.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProjectFixture.h"
#include "TestSchema.h"
#include "XmlWalk.h"
#include "data/QuistralenGame.h"
#include "data/XmlFileReader.h"
#include "data/XmlPullCursor.h"
#include "data/XmlTreeCursor.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"

using namespace testschema;

namespace {

// Opens one text with both cursors and keeps how each took it, so that a test can compare the
// outcomes before it walks anything. The two bools for the pull cursor tell three results apart:
// opened (true, true), refused as malformed (false, true) and handed on to the tree (false,
// false).
struct TBothCursors {
    TXMLPullCursor pull;
    TXMLTreeCursor tree;
    std::string treeBytes;
    bool pullOpen = false;
    bool treeOpen = false;
    bool pullReadItself = false;

    explicit TBothCursors(const std::string& text)
    {
        // The pull cursor gets the caller's bytes, the tree a copy in treeBytes, so nothing the
        // tree does to its buffer can reach the bytes the pull cursor was given.
        TXMLPullCursor::TOpenResult result = pull.Open(text.data(), text.size());
        pullOpen = result == TXMLPullCursor::eOpened;
        // A refusal counts as having read the document itself; just eTreeNeeded means that the
        // pull cursor left the decision to the tree. For "<r><a>" pullOpen is false and this is
        // true.
        pullReadItself = result != TXMLPullCursor::eTreeNeeded;
        treeBytes = text;
        std::string error;
        treeOpen = tree.Open(treeBytes.data(), treeBytes.size(), true, error);
    }
};

// Walks the document with both cursors fully and by a few pseudo-random scripts.
void ExpectSameWalks(const std::string& text, const std::string& label)
{
    // One pair of cursors serves the full walk and the six scripted ones, so a position or cache
    // left wrong by one walk can show up in a later one.
    TBothCursors both(text);
    // ASSERT leaves this helper alone: the calling test goes on with its next document.
    ASSERT_TRUE(both.pullOpen && both.treeOpen) << label;
    EXPECT_EQ(xmlwalk::WalkAll(both.pull), xmlwalk::WalkAll(both.tree)) << label;
    // The fixed start makes a failure repeatable, and since the seed is not reset between rounds,
    // the rounds get different scripts. Bits 16 to 23 of the state become the operation, because
    // the low bits of such a generator repeat after short periods. The first step gives 12345 *
    // 214013 + 2531011 = 2644521496; shifted right by 16 that is 40352, whose low byte is 160.
    uint32_t seed = 12345;
    for (int round = 0; round < 6; ++round) {
        std::vector<uint8_t> script(300);
        for (uint8_t& op : script) {
            seed = seed * 214013 + 2531011;
            op = static_cast<uint8_t>(seed >> 16);
        }
        EXPECT_EQ(xmlwalk::WalkByScript(both.pull, script.data(), script.size()),
            xmlwalk::WalkByScript(both.tree, script.data(), script.size()))
            << label << " script " << round;
    }
}

// Writes depth elements, one inside the other, around a single leaf. The names run from e0 to e6
// and start again, so from the eighth level on an element has an ancestor of its own name.
// Nested(2) gives <e0 d="0"><e1 d="1"><leaf/></e1></e0>, and Nested(0) just <leaf/>.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<e" + std::to_string(i % 7) + " d=\"" + std::to_string(i) + "\">";
    text += "<leaf/>";
    // The test lowers i before the body uses it, so the end tags run from depth - 1 down to 0, the
    // reverse of the start tags. For 300 the first one closed is level 299, named e5.
    for (int i = depth; i-- > 0;)
        text += "</e" + std::to_string(i % 7) + ">";
    return text;
}

// One document and what is expected of it. wellFormed is the tree's verdict and readByPull says
// whether the pull cursor decides for itself, so the pull cursor must open a document just when
// both are true. The text is a std::string because some rows hold NUL bytes.
struct TSnippet {
    const char* label;
    std::string text;
    bool wellFormed;
    bool readByPull; // false: another encoding or a document type, read by the tree
};

const std::vector<TSnippet>& Snippets()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. Rows with a NUL byte pass their length, since a string made from the bare
    // literal would end at the first NUL: "<r/>", the NUL and "<garbage" make 4 + 1 + 8 = 13. A
    // changed literal needs its length counted again. In the character references, 4294967361 is
    // 2^32 + 65, more than 32 bits hold.
    static const std::vector<TSnippet> snippets = {
        {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<r a=\"1\"/>", true, true},
        {"byte-order mark", "\xEF\xBB\xBF<r a=\"\xC3\xA9\"/>", true, true},
        {"comments", "<!-- c --><r><!-- <x> --><a/><!----><b/></r><!-- after -->", true, true},
        {"processing instructions", "<?pi data?><r><?x y?><a/><?z?></r><?end?>", true, true},
        {"CDATA", "<r><![CDATA[<not> &amp; </r>]]><a b=\"1\"/><![CDATA[]]></r>", true, true},
        {"named references", "<r a=\"&lt;&gt;&amp;&quot;&apos;\" b=\"x&amp;amp;y\"/>", true, true},
        {"character references", "<r a=\"&#65;&#x42;&#x1f600;&#233;&#X41;\" b=\"&#4294967361;&#x110000;\"/>", true, true},
        {"broken references", "<r a=\"&bogus; &#; &#x; &am &ap; &#12a; &lt &qu; &\" b=\"&#0;cut\"/>", true, true},
        {"quoting", "<r a='1' b=\"it's\" c='say \"hi\"' d=\"&gt;'\" e=''/>", true, true},
        {"white space in tags", "<r\n a = \"1\"\t\nb='2' >\r\n<a\r\n/><b\t></b\n></r >", true, true},
        {"white space in values", "<r a=\"x\ty\r\nz\rw\nv\" b=\" \"/>", true, true},
        {"attributes in odd order", "<r c=\"3\" a=\"1\" b=\"2\" a=\"dup\"><x z=\"\" y=\"y\"/></r>", true, true},
        {"empty elements and text", "<r><a></a><b/>text<c>more &amp; &bogus; > </c>  </r>", true, true},
        {"deep nesting", Nested(300), true, true},
        {"several roots", "<r/><s a=\"1\"><t/></s>", true, true},
        {"text around the root", "junk > &<r/>junk", true, true},
        {"a NUL byte ends the document", std::string("<r/>\0<garbage", 13), true, true},
        // pugixml ends the text before the last byte, or at a NUL byte, and lets the
        // last byte close a tag there.
        {"the last byte closes after a NUL", std::string("<r></r \0\0>", 10), true, true},
        {"the last byte closes an empty tag", std::string("<r/\0x>", 6), true, true},
        {"the last byte closes a comment", std::string("<r/><!-- c --\0>", 15), true, true},
        {"a last '<' is refused", "<r/><", false, true},
        {"a last '<' is refused after a NUL", std::string("<r/>\0<", 6), false, true},
        {"names beyond ASCII", "<r\xC3\xA9 \xC3\xB1=\"\xC3\xBC\" _:a-.9=\"1\"/>", true, true},
        {"Latin-1 declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9\"/>", true, false},
        {"UTF-16 with a byte-order mark", std::string("\xFF\xFE<\0r\0/\0>\0", 10), true, false},
        {"document type", "<!DOCTYPE r [<!ENTITY x \"y\">]><r a=\"1\"/>", true, false},
        {"empty", "", false, true},
        {"white space only", " \n\t", false, true},
        {"text only", "this is not xml", false, true},
        {"unclosed", "<r><a>", false, true},
        {"end tag mismatch", "<r></s>", false, true},
        {"end tag prefix", "<rr></r>", false, true},
        {"end tag first", "</r>", false, true},
        {"end tag after the root", "<r/></r>", false, true},
        {"unquoted value", "<r a=1/>", false, true},
        {"attributes run together", "<r a='1'b='2'/>", false, true},
        {"unterminated value", "<r a='1/>", false, true},
        {"attribute without value", "<r a/>", false, true},
        {"space in empty tag", "<r / >", false, true},
        {"unterminated comment", "<r><!-- never</r>", false, true},
        {"comment with one dash", "<r><!-x--></r>", false, true},
        {"unterminated CDATA", "<r><![CDATA[x</r>", false, true},
        {"bad CDATA", "<r><![CDAT[x]]></r>", false, true},
        {"unterminated processing instruction", "<r><?pi</r>", false, true},
        {"processing instruction without target", "<r><? x?></r>", false, true},
        {"name starting with a digit", "<1r/>", false, true},
        {"unknown markup", "<r><!x></r>", false, true},
        {"space after <", "<r>< a/></r>", false, true},
        {"end tag cut", "<r></r", false, true},
        {"start tag cut", "<r a='1'", false, true},
        {"NUL inside", std::string("<r>\0</r>", 8), false, true},
        {"bad character in tag", "<r\"/>", false, true},
        {"document type inside", "<r><!DOCTYPE x></r>", false, false},
        {"markup inside values and comments", "<r><a v=\"x>y\" w='/>' z=\"</a>\"><!-- </a> --><b c='<b>'/><?p </a>?></a><z/></r>",
            true, true},
        {"document type after the root", "<r><a/></r><!DOCTYPE r>", true, false},
        {"end tag mismatch deep inside", "<r><a><b><c/></b></a><a><b></a></b></r>", false, true},
        {"unclosed deep inside", "<r><a><b><c></b></a></r>", false, true},
    };
    return snippets;
}

std::vector<std::string> DocumentFiles()
{
    std::vector<std::string> files;
    for (const char* name : {"fixture.qmd", "fixture-savegame.qmd", "savegame-046.qmd", "savegame-124.qmd", "savegame-150.qmd"})
        files.push_back(GoldenPath(name));
    // The fuzz seed with comments, CDATA, references and both quotes in a project.
    files.push_back(std::string(QZ_SOURCE_DIR) + "/fuzz/corpus/xml_reader/markup.qmd");
    // The demo games lie in the build directory and are listed just when they have been built,
    // while the files above are listed unconditionally and so have to be there.
    for (const char* name : {"demo.qmd", "demo-140.qmd"}) {
        std::string path = std::string(QZ_BINARY_DIR) + "/games/demo/" + name;
        if (std::filesystem::exists(path))
            files.push_back(path);
    }
    return files;
}

} // namespace

TEST(XmlCursor, SnippetsOpenAndWalkAsInTheTree)
{
    // A row checks the tree's verdict first, then the pull cursor's. The Latin-1 row, for example,
    // expects treeOpen true, pullOpen false and pullReadItself false; "unclosed" expects false,
    // false and true.
    for (const TSnippet& snippet : Snippets()) {
        TBothCursors both(snippet.text);
        EXPECT_EQ(both.treeOpen, snippet.wellFormed) << snippet.label;
        EXPECT_EQ(both.pullOpen, snippet.wellFormed && snippet.readByPull) << snippet.label;
        EXPECT_EQ(both.pullReadItself, snippet.readByPull) << snippet.label;
        // Rows that either cursor did not open have no two walks to compare. ExpectSameWalks opens
        // a fresh pair, so this one serves for the verdicts alone.
        if (both.pullOpen && both.treeOpen)
            ExpectSameWalks(snippet.text, snippet.label);
    }
}

TEST(XmlCursor, ProjectsAndSavegamesWalkAsInTheTree)
{
    for (const std::string& path : DocumentFiles()) {
        // A file that yields no text ends the test here with its path, rather than as a puzzling
        // refusal further on.
        std::string text = ReadTextFile(path);
        ASSERT_FALSE(text.empty()) << path;
        ExpectSameWalks(text, path);
        // Cut short, each is refused by both.
        std::string cut = text.substr(0, text.size() * 2 / 3);
        TBothCursors both(cut);
        EXPECT_FALSE(both.pullOpen) << path;
        EXPECT_FALSE(both.treeOpen) << path;
    }
}

// Checked along with the reading, a document walks as when checked first, and a
// malformed one is refused at the latest when the rest is checked, whatever was walked
// before; the walk may then have read some of it.
TEST(XmlCursor, CheckingWhileReadingWalksAndRefusesAsCheckingFirst)
{
    // Compares a cursor that checked the whole text in Open with one that checks while it is read.
    // Round 0 walks everything, rounds 1 to 3 follow a script each, and every round ends by
    // comparing the final verdict with the one from checking first.
    auto expectSame = [](const std::string& text, const std::string& label) {
        TXMLPullCursor first;
        TXMLPullCursor::TOpenResult expected = first.Open(text.data(), text.size());
        uint32_t seed = 777;
        for (int round = 0; round < 4; ++round) {
            // A new cursor for each round, so that no checking done in an earlier round can help
            // this one.
            TXMLPullCursor lazy;
            TXMLPullCursor::TOpenResult result = lazy.Open(text.data(), text.size(), TXMLPullCursor::eCheckWhileReading);
            // Even in this mode Open may refuse a document or ask for the tree at once. That
            // result is then final and goes straight to the comparison at the end of the round.
            if (result == TXMLPullCursor::eOpened) {
                // For a document that checking first did not open, round 0 walks nothing, so
                // CheckRest has to find the fault with nothing read before it.
                if (round == 0 && expected == TXMLPullCursor::eOpened) {
                    EXPECT_EQ(xmlwalk::WalkAll(lazy), xmlwalk::WalkAll(first)) << label;
                } else if (round > 0) {
                    std::vector<uint8_t> script(200);
                    for (uint8_t& op : script) {
                        seed = seed * 214013 + 2531011;
                        op = static_cast<uint8_t>(seed >> 16);
                    }
                    // Walked for malformed documents too, although the text it returns is then not
                    // compared: the point is that CheckRest must still give the right verdict
                    // after a walk that may have run into the damage.
                    std::string walked = xmlwalk::WalkByScript(lazy, script.data(), script.size());
                    if (expected == TXMLPullCursor::eOpened) {
                        // The reference cursor stands where the previous round left it, while the
                        // lazy one has just been opened, so it goes back to the start before both
                        // follow the same script.
                        first.Rewind();
                        EXPECT_EQ(walked, xmlwalk::WalkByScript(first, script.data(), script.size())) << label;
                    }
                }
                // Replaces the first answer of Open, which was given before the whole text was
                // checked.
                result = lazy.CheckRest();
            }
            EXPECT_EQ(result, expected) << label << " round " << round;
        }
    };
    for (const TSnippet& snippet : Snippets())
        expectSame(snippet.text, snippet.label);
    for (const std::string& path : DocumentFiles()) {
        std::string text = ReadTextFile(path);
        expectSame(text, path);
        expectSame(text.substr(0, text.size() * 2 / 3), path + " cut short");
        // Damage deep inside: a tag closed by another name.
        std::string damaged = text;
        // The search starts at the middle, so at least half of the bytes stand unchanged before
        // the damage and a lazy cursor can open the document and read a good part of it before it
        // meets the fault.
        size_t middle = damaged.find("</", damaged.size() / 2);
        ASSERT_NE(middle, std::string::npos);
        damaged.insert(middle, "<a></b>");
        expectSame(damaged, path + " damaged");
    }
}

namespace {

// Markup of every kind a skim over passed-over elements must count right, or leave to
// the tag-by-tag reading: values holding '<', '>', "/>", an end tag or an apostrophe,
// single-quoted values, quotes and '>' in text, '!' and '?' in values and in text,
// comments, CDATA and processing instructions holding end tags, end tags with white
// space, and elements inside one of their own name.
std::string SkimPiece(uint32_t& seed, int depth)
{
    // Gives a number from 0 to range - 1. The seed is held by reference and shared with the nested
    // calls, so a child element continues the sequence instead of repeating its parent's choices.
    auto next = [&seed](uint32_t range) {
        seed = seed * 214013 + 2531011;
        return (seed >> 16) % range;
    };
    // About one piece in five may get up to 69 bytes of white space, more than a 64-byte block,
    // and the others at most 2. This moves the markup to many different places within the blocks
    // the skim reads.
    std::string padding(next(5) == 0 ? next(70) : next(3), next(2) ? ' ' : '\n');
    // Cases 0 to 17 are leaves and 18 to 21 fall to the default, which nests. From depth 4 on the
    // range is 18, so just leaves come and the recursion ends: with a start at depth 1, elements
    // nest at most three deep here.
    switch (next(depth < 4 ? 22 : 18)) {
    case 0: return padding + "<a v=\"x\"/>";
    case 1: return padding + "<c v=\"x>y\" w=\"a/>b\" z=\"</e>\"/>";
    case 2: return padding + "<d v=\"<c>\" w=\"<e n='1'>\"/>";
    case 3: return padding + "<f t=\"it's\" u=\"don't > stop\"/>";
    case 4: return padding + "<f t='single \"quoted\"' u='a>b'/>";
    case 5: return padding + "<!-- </e> <e> -->";
    case 6: return padding + "<![CDATA[</e> \"]]>";
    case 7: return padding + "<?p </e> \"?>";
    case 8: return padding + "text \"quoted\" > more";
    case 9: return padding + "<g></g><h/><i\n a=\"1\"\t/>";
    case 10: return padding + "<j k=\"" + std::string(next(150), 'v') + "\"/>";
    case 11: return padding + "<b w=\"1\"></b >";
    case 12: return padding + "<!-- plain -->";
    case 13: return padding + "<?p plain?><![CDATA[ plain ]]>";
    case 14: return padding + "text \"quoted\" and one \" more";
    case 15: return padding + "it's";
    case 16: return padding + "<k q=\"why? no!\" r='ok!?'/>";
    case 17: return padding + "hello! why? it's <k q=\"<!-- ?>\"/>";
    default: {
        // With just two names to choose from, elements often lie inside one of their own name,
        // where stopping at the first matching end tag would end the outer element too early. Case
        // 11 adds more elements named b.
        std::string name = next(2) ? "e" : "b";
        std::string text = padding + "<" + name + " n=\"" + std::to_string(next(1000)) + "\">";
        for (uint32_t i = next(6); i > 0; --i)
            text += SkimPiece(seed, depth + 1);
        return text + "</" + name + (next(4) == 0 ? " >" : ">");
    }
    }
}

std::string SkimDocument(uint32_t seed)
{
    // The seed is a copy, so the same number yields the same document again. The twelve pieces in
    // each group are children of a child of the root, which is the level WalkPassingOver steps
    // across without entering.
    std::string text = "<r>";
    for (int group = 0; group < 4; ++group) {
        text += "\n<g i=\"" + std::to_string(group) + "\">";
        for (int element = 0; element < 12; ++element)
            text += SkimPiece(seed, 1);
        text += "</g>";
    }
    return text + "</r>";
}

// The children of the root's children, each passed over without a look inside it.
std::string WalkPassingOver(TXMLCursor& cursor)
{
    std::string out;
    // A cursor that cannot rewind, or a root without children, gives an empty string.
    if (!cursor.Rewind() || !cursor.FirstChild())
        return out;
    do {
        xmlwalk::NoteElement(cursor, out);
        // The inner loop goes from one element to its next sibling without asking for children, so
        // the cursor has to find the element's end by itself. That is the step this walk is there
        // to exercise.
        if (cursor.FirstChild()) {
            do
                xmlwalk::NoteElement(cursor, out);
            while (cursor.NextSibling());
            // Needed just after a successful FirstChild. Without it the outer NextSibling would
            // look for siblings among the grandchildren, and the walk would end after the first
            // group.
            cursor.Parent();
        }
    } while (cursor.NextSibling());
    return out;
}

} // namespace

TEST(XmlCursor, ElementsPassedOverEndWhereTheTreeEndsThem)
{
    // The skim goes back to the processor's own choice whatever fails below.
    struct TChoice {
        ~TChoice() { TXMLPullCursor::UseBaselineSkim(false); }
    } choice;
    // Both settings must give the tree's walk, so the skim the processor would not choose by
    // itself is tested as well.
    for (bool baseline : {false, true}) {
        TXMLPullCursor::UseBaselineSkim(baseline);
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            const std::string text = SkimDocument(seed);
            const std::string label = "seed " + std::to_string(seed) + (baseline ? " baseline" : "");
            TBothCursors both(text);
            ASSERT_TRUE(both.pullOpen && both.treeOpen) << label;
            const std::string expected = WalkPassingOver(both.tree);
            EXPECT_EQ(WalkPassingOver(both.pull), expected) << label;
            // Walks the same document before it has been checked, so passing over an element must
            // find the right end without relying on an earlier full check. CheckRest then has to
            // accept the text, including what was skipped.
            TXMLPullCursor lazy;
            ASSERT_EQ(lazy.Open(text.data(), text.size(), TXMLPullCursor::eCheckWhileReading), TXMLPullCursor::eOpened);
            EXPECT_EQ(WalkPassingOver(lazy), expected) << label;
            EXPECT_EQ(lazy.CheckRest(), TXMLPullCursor::eOpened) << label;
            ExpectSameWalks(text, label);
            // An end tag of another name inside an element passed over is still refused
            // after the walk.
            size_t inside = text.find("<e n=\"", text.size() / 3);
            // Not every seed has to produce such an element in the last two thirds. The search
            // cannot stop inside an attribute value, because the one value that holds a similar
            // tag writes it with single quotes, as <e n='1'>.
            if (inside == std::string::npos)
                continue;
            std::string damaged = text;
            // The value of n is made of digits, so the first '>' after the match closes this start
            // tag. <e n="12"> becomes <e n="12"></zz>, with the wrong end tag as the very first
            // content of the element.
            damaged.insert(text.find('>', inside) + 1, "</zz>");
            // Makes sure first that the tree refuses the damaged text, so that the lazy cursor is
            // held to a real fault.
            EXPECT_FALSE(TBothCursors(damaged).treeOpen) << label;
            TXMLPullCursor damagedLazy;
            ASSERT_EQ(damagedLazy.Open(damaged.data(), damaged.size(), TXMLPullCursor::eCheckWhileReading),
                TXMLPullCursor::eOpened)
                << label;
            // The result is dropped on purpose: the walk may pass over the damage without
            // noticing, and CheckRest must report it all the same.
            WalkPassingOver(damagedLazy);
            EXPECT_EQ(damagedLazy.CheckRest(), TXMLPullCursor::eMalformed) << label;
        }
    }
}

TEST(XmlCursor, MarkupStartingAtTheEndOfABlockIsPassedOverAsInTheTree)
{
    // The skim reads 64 bytes at a time: a comment, processing instruction or CDATA
    // whose '<' is the last byte of one block and whose mark opens the next is not a tag.
    struct TChoice {
        ~TChoice() { TXMLPullCursor::UseBaselineSkim(false); }
    } choice;
    // These 40 tags take 10 * 10 + 30 * 11 = 430 bytes, so several whole blocks of 64 still follow
    // the markup under test before the element ends.
    std::string tail;
    for (int i = 0; i < 40; ++i)
        tail += "<a v=\"" + std::to_string(i) + "\"/>";
    for (bool baseline : {false, true}) {
        TXMLPullCursor::UseBaselineSkim(baseline);
        for (const char* markup : {"<!-- plain -->", "<?p plain?>", "<![CDATA[ plain ]]>", "<!-- <b/> -->"}) {
            // The '<' of the markup stands at byte 9 + padding, so with blocks counted from the
            // start of the text, a padding of 54 puts it at byte 63, the last of the first block.
            // As 140 is more than twice 64, each place in a block is reached at least twice,
            // wherever the blocks begin.
            for (size_t padding = 0; padding < 140; ++padding) {
                // The element passed over is a child of a child of the root.
                const std::string text =
                    "<r><g><e>" + std::string(padding, ' ') + markup + tail + "</e><f/></g><h/></r>";
                const std::string label = std::string(markup) + " after " + std::to_string(padding);
                TBothCursors both(text);
                ASSERT_TRUE(both.pullOpen && both.treeOpen) << label;
                const std::string expected = WalkPassingOver(both.tree);
                EXPECT_EQ(WalkPassingOver(both.pull), expected) << label;
                TXMLPullCursor lazy;
                ASSERT_EQ(lazy.Open(text.data(), text.size(), TXMLPullCursor::eCheckWhileReading),
                    TXMLPullCursor::eOpened);
                EXPECT_EQ(WalkPassingOver(lazy), expected) << label;
            }
        }
    }
}

namespace {

// A start tag with many attributes, most written as a project writes them ("T", the
// id, a value in double quotes, one space between), some otherwise: ids of one to ten
// digits, with a leading zero or none, other names, values to decode, single quotes,
// other white space, and now and then a fault.
std::string AttributeTag(uint32_t& seed, bool mayFault, bool& faulty)
{
    auto next = [&seed](uint32_t range) {
        seed = seed * 214013 + 2531011;
        return (seed >> 16) % range;
    };
    // The first digit is 1 to 9, so the number has no leading zero; names that need one add it
    // themselves. A count of 0 would still give one digit.
    auto digits = [&](uint32_t count) {
        std::string id(1, char('1' + next(9)));
        while (id.size() < count)
            id += char('0' + next(10));
        return id;
    };
    std::string tag = "<e";
    for (uint32_t i = 0, n = 1 + next(14); i < n; ++i) {
        std::string space = " ";
        std::string name = "T" + digits(1 + next(3));
        std::string value = std::to_string(next(100000));
        char quote = '"';
        // Cases 0 to 15 each change one thing about the attribute; 16 to 23 leave it in the usual
        // form, so about a third stay plain through this choice alone.
        switch (next(24)) {
        case 0: name = "T" + digits(8 + next(3)); break;
        case 1: name = "T0" + digits(1 + next(2)); break;
        case 2: name = "T"; break;
        case 3: name = "Tx" + digits(2); break;
        case 4: name = "T" + digits(2) + "a"; break;
        case 5: name = "t" + digits(2); break;
        case 6: value = "a&amp;b"; break;
        case 7: value = "x\ty"; break;
        case 8: value = ""; break;
        case 9: value = std::string(40 + next(80), 'v'); break;
        case 10: quote = '\''; value = "say \"hi\""; break;
        case 11: space = next(2) ? "  " : "\n\t"; break;
        case 12: name += " "; break;
        case 13: value = "a > b /> </e>"; break;
        case 15: name = "T" + digits(4 + next(4)); break;
        case 14:
            // Without the space the attribute runs into what stands before it, as in a="1"b="2",
            // or into the tag name if it is the first. Either is malformed, and faulty tells the
            // caller to expect a refusal. The flag is set and never cleared here, so it holds for
            // the whole document.
            if (mayFault && next(20) == 0) {
                space = "";
                faulty = true;
            }
            break;
        default: break;
        }
        tag += space + name + "=" + quote + value + quote;
    }
    switch (next(4)) {
    case 0: return tag + ">t</e>";
    case 1: return tag + " />";
    default: return tag + "/>";
    }
}

} // namespace

// Attributes are read as in the tree wherever they stand in the file, and an id is
// found only under the name a project writes for it.
TEST(XmlCursor, AttributesAtEveryPlaceReadAsInTheTree)
{
    for (uint32_t seed = 1; seed <= 80; ++seed) {
        uint32_t state = seed;
        bool faulty = false;
        // The leading spaces shift all that follows by 0 to 66 bytes, and the 80 seeds go through
        // each of these shifts at least once. Faults are allowed just in documents whose seed is a
        // multiple of 4.
        std::string text = "<r>" + std::string(seed % 67, ' ');
        for (int element = 0; element < 30; ++element)
            text += AttributeTag(state, seed % 4 == 0, faulty) + std::string(state % 5, '\n');
        text += "</r>";
        const std::string label = "seed " + std::to_string(seed);
        TBothCursors both(text);
        EXPECT_EQ(both.treeOpen, !faulty) << label;
        EXPECT_EQ(both.pullOpen, both.treeOpen) << label;
        if (!both.pullOpen || !both.treeOpen)
            continue;
        ExpectSameWalks(text, label);
        ASSERT_TRUE(both.pull.Rewind() && both.pull.FirstChild() && both.tree.Rewind() && both.tree.FirstChild());
        do {
            EXPECT_EQ(both.pull.Name(), both.tree.Name()) << label;
            // The short ids, and those of every name of "T" and digits the element has.
            std::vector<int> ids;
            // Asks for ids the element mostly does not have, so that wrong hits are caught too. A
            // name such as T07 must not answer for id 7.
            for (int id = 1; id < 1000; ++id)
                ids.push_back(id);
            TXMLAttributeList attributes;
            both.tree.GetAttributes(attributes);
            for (const auto& attribute : attributes) {
                const std::string& name = attribute.first;
                // At most ten characters means at most nine digits, which fit an int; a ten-digit
                // number could make std::stoi throw. A name with a leading zero adds the id
                // without it, so T012 leads to a search for T12.
                if (name.size() >= 2 && name.size() <= 10 && name[0] == 'T' &&
                    name.find_first_not_of("0123456789", 1) == std::string::npos)
                    ids.push_back(std::stoi(name.substr(1)));
            }
            for (int id : ids) {
                const std::string name = "T" + std::to_string(id);
                std::string_view fromTree, fromPull;
                const bool inTree = both.tree.FindFieldAttribute(id, name.c_str(), fromTree);
                // A miss gives an empty string here, so the comparison below also requires the
                // pull cursor to leave its view empty when it finds nothing.
                const std::string treeValue(inTree ? fromTree : std::string_view());
                const bool inPull = both.pull.FindFieldAttribute(id, name.c_str(), fromPull);
                ASSERT_EQ(inPull, inTree) << label << " " << name;
                EXPECT_EQ(std::string(fromPull), treeValue) << label << " " << name;
            }
        } while (both.pull.NextSibling() && both.tree.NextSibling());
    }
}

TEST(XmlCursor, TheShortestAttributesAreAllRead)
{
    // Attributes of six bytes, as many as a window of the tag can hold, repeated as
    // the tree allows.
    for (int count : {1, 10, 11, 12, 40, 200}) {
        std::string text = "<r><e";
        for (int i = 0; i < count; ++i)
            text += " T" + std::to_string(1 + i % 3) + "=\"\"";
        text += "/></r>";
        TXMLPullCursor cursor;
        ASSERT_EQ(cursor.Open(text.data(), text.size()), TXMLPullCursor::eOpened) << count;
        ASSERT_TRUE(cursor.FirstChild());
        int read = 0;
        // The ids run 1, 2, 3, 1, 2, 3 and so on, which checks that repeated attributes are
        // reported each time and in the order of the document, not just once per id.
        cursor.ForEachFieldAttribute([&](int id, std::string_view value) {
            EXPECT_EQ(id, 1 + read % 3);
            EXPECT_TRUE(value.empty());
            ++read;
            return true;
        });
        EXPECT_EQ(read, count);
    }
}

// The elements of a name mostly repeat the attributes of the one before, as the player
// writes them; those that differ anywhere (a name, a value that is long or decoded, the
// space or quotes around it, one attribute fewer or more) read as in the tree too.
TEST(XmlCursor, ElementsRepeatingTheirAttributesReadAsInTheTree)
{
    uint32_t seed = 7;
    auto next = [&seed](uint32_t range) {
        seed = seed * 214013 + 2531011;
        return (seed >> 16) % range;
    };
    const char* const names[] = {"T21", "T13", "T19", "T36", "T370", "T1234", "T5"};
    std::string text = "<r>";
    for (int element = 0; element < 3000; ++element) {
        // Two element names alternate at random, three in four being T15, so the element before is
        // often one of the other name.
        const char* tagName = next(3) ? "T15" : "T9999";
        std::string tag = std::string("<") + tagName;
        // Seven elements in eight carry all seven names in the same order; the rest stop after 0
        // to 7 of them. The lone T77 further down is added to about one element in ten on top of
        // this.
        const int count = next(8) ? 7 : int(next(8));
        for (int i = 0; i < count; ++i) {
            std::string space = " ", name = names[i], value = std::to_string(next(2) ? next(10) : next(2000000));
            std::string quote = "\"";
            // Nine of the 40 outcomes alter an attribute. With seven attributes, some elements
            // come out in the plain form and others differ in one place or more, so the reader has
            // to switch between the two again and again.
            switch (next(40)) {
            case 0: name = "T14"; break;
            case 1: name = "T12345"; break;
            case 2: value = std::string(12 + next(12), 'v'); break;
            case 3: value = "a&amp;b"; break;
            case 4: value = "x\ty"; break;
            case 5: value = ""; break;
            case 6: quote = "'"; break;
            case 7: space = next(2) ? "  " : "\n"; break;
            case 8: name += " "; break;
            default: break;
            }
            tag += space + name + "=" + quote + value + quote;
        }
        if (next(10) == 0)
            tag += " T77=\"extra\"";
        text += tag + (next(12) ? "/>" : "><c/></" + std::string(tagName) + ">") + std::string(next(3), '\n');
    }
    text += "</r>";
    TBothCursors both(text);
    ASSERT_TRUE(both.pullOpen && both.treeOpen);
    ASSERT_TRUE(both.pull.FirstChild() && both.tree.FirstChild());
    int elements = 0;
    do {
        TXMLAttributeList fromPull, fromTree;
        both.pull.GetAttributes(fromPull);
        both.tree.GetAttributes(fromTree);
        EXPECT_EQ(fromPull, fromTree) << "element " << elements;
        // The first seven ids are the usual names and the last three occur just now and then, so
        // both hits and misses are compared.
        for (int id : {21, 13, 19, 36, 370, 1234, 5, 14, 12345, 77}) {
            const std::string name = "T" + std::to_string(id);
            std::string_view inPull, inTree;
            // The pull cursor gets a null name and must find the attribute by its id alone, while
            // the tree is given the name to look for.
            EXPECT_EQ(both.pull.FindFieldAttribute(id, nullptr, inPull), both.tree.FindFieldAttribute(id, name.c_str(), inTree))
                << "element " << elements << " " << name;
            EXPECT_EQ(std::string(inPull), std::string(inTree)) << "element " << elements << " " << name;
        }
        ++elements;
    } while (both.pull.NextSibling() && both.tree.NextSibling());
    // The loop ends as soon as one cursor has no further sibling, so without this count a cursor
    // that stopped early would pass unnoticed.
    EXPECT_EQ(elements, 3000);
    ExpectSameWalks(text, "repeated attributes");
}

// Field ids of every length name their elements and attributes, and a name the
// writer would not write for an id (a leading zero, a letter) names none.
TEST(XmlCursor, FieldNamesOfEveryLengthAreFound)
{
    const struct {
        const char* name;
        int id; // -1: no field
    } cases[] = {
        {"T7", 7}, {"T741", 741}, {"T1000", 1000}, {"T9999", 9999}, {"T10000", 10000},
        {"T1234567", 1234567}, {"T12345678", 12345678}, {"T123456789", 123456789},
        {"T0", -1}, {"T0741", -1}, {"T74a", -1}, {"t741", -1}, {"T", -1},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        // Room after the tag, so that it is read as a long document's tags are.
        const std::string text = "<r><" + name + " " + name + "=\"v\" T5=\"w\"/>" + std::string(100, ' ') + "</r>";
        TXMLPullCursor cursor;
        ASSERT_EQ(cursor.Open(text.data(), text.size()), TXMLPullCursor::eOpened) << name;
        ASSERT_TRUE(cursor.FirstChild()) << name;
        // Looks for the element's own id and for four others. Id 0 is among them because T0 is not
        // a field name, so not even asking for 0 may find it. The -1 of a name without a field is
        // skipped.
        for (int id : {c.id, 741, 1000, 10000, 0}) {
            if (id < 0)
                continue;
            std::string_view value;
            EXPECT_EQ(cursor.IsFieldElement(id, nullptr), id == c.id) << name << " " << id;
            EXPECT_EQ(cursor.FindFieldAttribute(id, nullptr, value), id == c.id) << name << " " << id;
            // On a miss the view must stay empty, so "v" may come back for the id the name really
            // stands for and for no other.
            EXPECT_EQ(value, id == c.id ? "v" : "") << name << " " << id;
        }
        std::string_view other;
        // T5 stands after the attribute under test, so this shows that a name which is no field
        // does not stop the search before later attributes.
        EXPECT_TRUE(cursor.FindFieldAttribute(5, nullptr, other) && other == "w") << name;
        std::vector<int> ids;
        cursor.ForEachFieldAttribute([&](int id, std::string_view) {
            ids.push_back(id);
            return true;
        });
        // Attributes whose names are no field are left out and the others come in document order:
        // T741 gives 741 and 5, T0741 just 5.
        const std::vector<int> expected = c.id < 0 ? std::vector<int>{5} : std::vector<int>{c.id, 5};
        EXPECT_EQ(ids, expected) << name;
    }
}

TEST(XmlCursor, AttributeValuesAreDecoded)
{
    // Unknown or unfinished references stay as written, and each tab or line break turns into one
    // space, with "\r\n" counting as a single break. A reference to character 0 ends the value,
    // since it is read as a C string.
    const struct {
        const char* value;
        const char* decoded;
    } cases[] = {
        {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
        {"&#65;&#x42;&#x1F600;", "AB\xF0\x9F\x98\x80"},
        {"a&bogus;b&#;&am", "a&bogus;b&#;&am"},
        {"x\ty\r\nz\rw\nv", "x y z w v"},
        {"before&#0;after", "before"},
    };
    for (const auto& c : cases) {
        std::string text = std::string("<r v=\"") + c.value + "\"/>";
        TXMLPullCursor cursor;
        ASSERT_EQ(cursor.Open(text.data(), text.size()), TXMLPullCursor::eOpened) << c.value;
        const char* value = cursor.FindAttribute("v");
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value, c.decoded) << c.value;
    }
}

TEST(XmlCursor, MalformedDocumentsAreRefusedWithALoggedReason)
{
    for (const TSnippet& snippet : Snippets()) {
        if (snippet.wellFormed)
            continue;
        // A new capture for each document, so the count below covers this one alone. Exactly one
        // error is expected, also for the row that the pull cursor hands to the tree.
        TLogCapture capture;
        TXMLFileReader reader;
        EXPECT_FALSE(reader.OpenFromString(snippet.text)) << snippet.label;
        EXPECT_FALSE(reader.IsOpen()) << snippet.label;
        EXPECT_FALSE(reader.FirstChild());
        EXPECT_EQ(capture.Count(eLogError), 1) << snippet.label;
    }
}

// The reason and the byte (counted from the file's start, a byte-order mark too) are
// pugixml's, as the player has always logged them.
TEST(XmlCursor, MalformedDocumentsLogTheTreesReason)
{
    for (const TSnippet& snippet : Snippets()) {
        if (snippet.wellFormed)
            continue;
        // Each text is tried as it is and with a three-byte mark in front, which moves the place
        // of the fault by 3 in the logged message.
        for (const std::string& text : {snippet.text, "\xEF\xBB\xBF" + snippet.text}) {
            std::string bytes = text;
            std::string reason;
            TXMLTreeCursor tree;
            // The expected reason comes from the tree itself rather than from a list, so the
            // reader's message is compared with what the tree says about the same bytes.
            ASSERT_FALSE(tree.Open(bytes.data(), bytes.size(), true, reason)) << snippet.label;
            TLogCapture capture;
            TXMLFileReader reader;
            EXPECT_FALSE(reader.OpenFromString(text)) << snippet.label;
            EXPECT_TRUE(capture.Contains("The project file is not well-formed XML: " + reason))
                << snippet.label << ": " << reason;
        }
    }
}

TEST(XmlCursor, ProjectsLoadTheSameThroughEitherReader)
{
    testschema::EnsureXMLNames();
    std::string text = ReadTextFile(GoldenPath("fixture.qmd"));
    std::string saved[2];
    // The bool also serves as the index: saved[0] holds what came through the default reader and
    // saved[1] what came through the tree.
    for (bool treeOnly : {false, true}) {
        TXMLFileReader reader;
        reader.SetTreeOnly(treeOnly);
        ASSERT_TRUE(reader.OpenFromString(text));
        // Shows that the run really used the reader it was meant to. If both went through the same
        // one, the comparison of the saved texts would prove nothing.
        EXPECT_EQ(reader.IsReadFromTree(), treeOnly);
        testschema::TTestProject project;
        ASSERT_TRUE(project.LoadFromReader(reader, nullptr, false));
        saved[treeOnly] = WriteProject(project);
    }
    EXPECT_EQ(saved[0], saved[1]);
    // Loading and saving must also give back the file byte for byte; with both results equal,
    // checking one is enough.
    EXPECT_EQ(saved[0], text);

    std::string demo = std::string(QZ_BINARY_DIR) + "/games/demo/demo.qmd";
    if (!std::filesystem::exists(demo))
        return;
    // The demo is written with its tables in the load-and-save order.
    bool wasOn = TQuistralen::GetLoadSaveSwitch();
    TQuistralen::SetLoadSaveSwitch(true);
    for (bool treeOnly : {false, true}) {
        TQuistralenGame game;
        TXMLFileReader reader;
        reader.SetTreeOnly(treeOnly);
        EXPECT_TRUE(game.ReadVersion(TFileName(demo), reader) && game.LoadProject(reader, false)) << treeOnly;
        EXPECT_EQ(reader.IsReadFromTree(), treeOnly);
        TXMLWriter writer;
        EXPECT_TRUE(game.Save(false, writer));
        saved[treeOnly] = writer.GetText();
    }
    TQuistralen::SetLoadSaveSwitch(wasOn);
    EXPECT_EQ(saved[0], saved[1]);
}
