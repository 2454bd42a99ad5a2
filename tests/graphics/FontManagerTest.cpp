// The font manager: loaded fonts, the current font, the text messages and wrapping lists.

#include "FontFixture.h"

#include <filesystem>

#include "control/GameParts.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "data/XmlFileReader.h"
#include "graphics/FontManager.h"
#include "platform/Log.h"
#include "platform/Utf8.h"

namespace {

// Checks a font manager against fonts built in the fixture's game. A test makes font objects,
// hands them to the manager in a list, selects one by object or by index, and then reads results
// from the current font's measurements or from the glyphs in the drawing log. Loading and
// selecting are separate steps: until a selection succeeds there is no current font, and measuring
// gives zero while drawing leaves the log empty.
class FontManagerTest : public FontFixture {
protected:
    // Fonts "A" (5 wide), "AV" and "AVT"; glyph A is 5, 6 and 7 wide in them.
    void LoadThree()
    {
        TQuistralenObjectList list;
        for (int i = 0; i < 3; ++i) {
            // Three rectangles are given whatever the alphabet's length; those beyond it get no
            // glyph, so the first font has only A besides the space. The differing width of A
            // tells which font is current.
            fonts.push_back(MakeFont(std::string("AVT").substr(0, size_t(i) + 1), {5 + i, 7, 6}));
            list.Add(fonts.back());
        }
        manager.LoadFonts(list);
    }

    // Identifies the current font by its A: 5, 6 or 7 after LoadThree, and 0 when no font is
    // current.
    int CurrentWidthOfA()
    {
        int width = 0, height = 0;
        manager.GetTextExtent("A", width, height);
        return width;
    }

    TFontManager manager;
    std::vector<TQuistralenObject> fonts;
};

TEST_F(FontManagerTest, SelectingByIndexWrapsRound)
{
    struct Case {
        int fonts, index, selected, written;
    };
    // The index is taken by reference and the wrapped value written back: with three fonts 7
    // becomes 7 - 2 * 3 = 1, while -7 becomes 2, not the 2 - or 1 - of a modulo.
    const Case cases[] = {
        {3, 0, 0, 0},
        {3, 2, 2, 2},
        {3, 3, 0, 0},
        {3, 7, 1, 1},
        {3, -1, 2, 2},
        {3, -7, 2, 2}, // every negative index is the last font
        {1, 5, 0, 0},
        {0, 5, -1, 5}, // no fonts: none is current and the index stays
        {0, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fonts << " fonts, index " << c.index);
        TFontManager fonts;
        TQuistralenObjectList list;
        for (int i = 0; i < c.fonts; ++i)
            list.Add(MakeFont("A", {5 + i}));
        fonts.LoadFonts(list);
        EXPECT_EQ(fonts.GetFontCount(), c.fonts);
        // Starts from a known current font, so a call that left the selection alone would show in
        // the cases that expect another font.
        if (c.fonts > 0) {
            int first = 0;
            fonts.SelectFontByIndex(first);
        }
        int index = c.index;
        fonts.SelectFontByIndex(index);
        EXPECT_EQ(index, c.written);
        if (c.selected < 0) {
            EXPECT_EQ(fonts.GetCurrentFont(), nullptr);
        } else {
            ASSERT_NE(fonts.GetCurrentFont(), nullptr);
            EXPECT_EQ(fonts.GetCurrentFont()->GetDataObject(), list[size_t(c.selected)]);
        }
    }
}

TEST_F(FontManagerTest, AFontThatIsNotLoadedLeavesNoneCurrent)
{
    LoadThree();
    EXPECT_EQ(manager.GetCurrentFont(), nullptr); // loading selects nothing
    manager.SelectFont(fonts[1]);
    EXPECT_EQ(CurrentWidthOfA(), 6);
    // Glyph height 10 plus the fixture's default line spacing of 3.
    EXPECT_EQ(manager.GetLineHeight(), 13);

    // Loading more keeps the current font.
    TQuistralenObjectList more;
    more.Add(MakeFont("A", {9}));
    manager.LoadFonts(more);
    EXPECT_EQ(manager.GetFontCount(), 4);
    EXPECT_EQ(CurrentWidthOfA(), 6);

    // Neither an empty link nor one to a font that is not loaded selects a font, even
    // when a loaded font's object is gone.
    fonts[0].Remove();
    manager.SelectFont(TQuistralenObject());
    EXPECT_EQ(manager.GetCurrentFont(), nullptr);
    // Selects a loaded font again, so that the null below comes from the failed selection and not
    // from the one before it.
    manager.SelectFont(fonts[1]);
    // MakeFont only creates the object in the game; without LoadFonts the manager doesn't know it.
    manager.SelectFont(MakeFont("A", {9}));
    EXPECT_EQ(manager.GetCurrentFont(), nullptr);
    // Starting at -1 proves that the zeros are written by the call.
    int width = -1, height = -1;
    manager.GetTextExtent("A", width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    manager.GetTextExtentWrapped({"A", "A"}, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(manager.GetLineHeight(), 0);
    std::vector<std::string> lines;
    manager.LayoutText("A A", lines);
    EXPECT_TRUE(lines.empty());
    manager.DrawText("A", eAlignLeft, TPoint(0, 0), 1.0f);
    manager.DrawLines({"A"}, {{5, 10}}, eAlignLeft, TPoint(0, 0), 1.0f, 0);
    TSignalMessage message;
    TSignalReply reply;
    message.id = eSignalDrawText;
    message.text = "A";
    manager.HandleMessage(message, reply);
    // The message is answered even though there is no font to draw it with.
    EXPECT_EQ(reply.id, eSignalDrawText);
    EXPECT_TRUE(TakeDrawn().empty());
}

TEST_F(FontManagerTest, ThePlayersPartsMakeAFontManagerThatLoadsTheGamesFonts)
{
    std::unique_ptr<TFontManager> made = DefaultGameParts().CreateFontManager();
    TQuistralenObjectList list;
    list.Add(MakeFont("A", {5}));
    list.Add(MakeFont("A", {6}));
    made->LoadFonts(list);
    EXPECT_EQ(made->GetFontCount(), 2);
    made->SelectFont(list[1]);
    ASSERT_NE(made->GetCurrentFont(), nullptr);
    // Only the second font has an A of width 6, so this also proves which one was selected.
    EXPECT_EQ(made->GetCurrentFont()->GetAdvance(U'A'), 6);
}

TEST_F(FontManagerTest, TextMessagesDrawCentredLines)
{
    LoadThree();
    manager.SelectFont(fonts[2]); // A 7, V 7, T 6; spacing 0, lines 13 apart
    struct Case {
        int id;
        std::string text;
        int replyId;
        std::vector<DrawnGlyph> drawn;
    };
    const TRect a(0, 0, 7, 10), v(16, 0, 7, 10), t(32, 0, 6, 10);
    // Each line is centred on x = 100: "AV" is 14 wide and starts at 100 - 7 = 93, "T" is 6 wide
    // and starts at 97. The second line is at 40 + 13 = 53. In the multi-line message empty lines
    // take no room, so T still lands at 53 after a blank line.
    const Case cases[] = {
        {eSignalDrawText, "AV", eSignalDrawText, {{a, {93, 40}}, {v, {100, 40}}}},
        {eSignalDrawText, "T\nAV", eSignalDrawText, {{t, {97, 40}}, {a, {93, 53}}, {v, {100, 53}}}},
        {eSignalDrawText, "", eSignalDrawText, {}},
        {eSignalDrawMultiLineText, "AV\nT", eSignalDrawMultiLineText, {{a, {93, 40}}, {v, {100, 40}}, {t, {97, 53}}}},
        {eSignalDrawMultiLineText, "\nAV\n\nT\n", eSignalDrawMultiLineText,
            {{a, {93, 40}}, {v, {100, 40}}, {t, {97, 53}}}},
        {eSignalDrawMultiLineText, "", eSignalDrawMultiLineText, {}},
        {eSignalPaintInterfaces, "AV", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.id << " " << ::testing::PrintToString(c.text));
        TSignalMessage message;
        message.id = c.id;
        message.text = c.text;
        message.values[0] = 100;
        message.values[1] = 40;
        TSignalReply reply;
        // A non-zero start shows that a message the manager doesn't handle sets the reply's id to
        // 0.
        reply.id = 1;
        manager.HandleMessage(message, reply);
        EXPECT_EQ(reply.id, c.replyId);
        // TakeDrawn also clears the log, so each case sees only its own glyphs.
        EXPECT_EQ(TakeDrawn(), c.drawn);
    }
}

TEST_F(FontManagerTest, WrappingAListReplacesLongEntriesInPlace)
{
    std::vector<std::string> texts = {"A", "AA AA AA", "AA", "A A"};
    manager.WrapTexts(texts, 14);
    EXPECT_EQ(texts, std::vector<std::string>({"A", "AA AA AA", "AA", "A A"})); // no current font

    LoadThree();
    int index = 0;
    manager.SelectFontByIndex(index); // A is 5 wide, the space 4: "A A" just fits
    manager.WrapTexts(texts, 14);
    // "AA AA" would be 10 + 4 + 10 = 24 wide, so the second entry becomes three; the fourth "AA"
    // is the old third entry, and "A A" at 5 + 4 + 5 = 14 stays whole.
    EXPECT_EQ(texts, std::vector<std::string>({"A", "AA", "AA", "AA", "AA", "A A"}));
}

TEST_F(FontManagerTest, TheDemoFontLoadsCleanlyWithKerning)
{
    const std::string demo = std::string(QZ_BINARY_DIR) + "/games/demo/demo.qmd";
    if (!std::filesystem::exists(demo))
        GTEST_SKIP() << "the demo game is made by the build (demo_game)";
    // Read as the player reads it, with the load-and-save switch on.
    TQuistralenGame game;
    TXMLFileReader reader;
    const bool wasOn = TQuistralen::GetLoadSaveSwitch();
    TQuistralen::SetLoadSaveSwitch(true);
    const bool loaded = game.ReadVersion(TFileName(demo), reader) && game.LoadProject(reader, false);
    // The switch is shared by the whole process, so it is put back before the assertion, which
    // leaves the test on failure.
    TQuistralen::SetLoadSaveSwitch(wasOn);
    ASSERT_TRUE(loaded);
    TQuistralenObjectList list;
    game.GetObjects(eTableFonts, list, false);
    TLogCapture log;
    manager.LoadFonts(list);
    // The streamed text is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    ASSERT_EQ(manager.GetFontCount(), 1);
    int index = 0;
    manager.SelectFontByIndex(index);
    const TCFont& font = *manager.GetCurrentFont();
    const TQuistralenObject& object = font.GetDataObject();
    // One more than the alphabet's characters, for the space glyph added at the end. Characters
    // are counted, not bytes.
    EXPECT_EQ(font.GetGlyphs().size(), Utf8Length(object.GetString(kFieldFontAlphabet)) + 1);
    EXPECT_GT(font.GetKerningCount(), 0u);
    EXPECT_GT(object.GetInt(kFieldFontLineHeight), 0);
    EXPECT_NE(object.GetString(kFieldFontAlphabet), "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

} // namespace
