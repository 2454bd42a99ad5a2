// Bitmap fonts: the glyph table, kerning, measuring, wrapping and drawing.

#include "FontFixture.h"

#include <algorithm>

#include "graphics/Font.h"
#include "platform/Log.h"
#include "platform/Utf8.h"

namespace {

using Font = FontFixture;

// Glyph rectangles of the fixture's font "AVTx" with widths 5, 7, 6, 4.
const TRect kA(0, 0, 5, 10), kV(16, 0, 7, 10), kT(32, 0, 6, 10), kX(48, 0, 4, 10);

TEST_F(Font, GlyphTableFollowsTheAlphabetAndTheRectangles)
{
    struct Case {
        std::string alphabet;
        std::vector<int> widths;
        std::u32string characters; // the glyphs, the space glyph last
        bool countMessage;
        bool emptyMessage;
    };
    const Case cases[] = {
        {"ABC", {5, 6}, U"AB ", true, false},
        {"AB", {5, 6, 7}, U"AB ", true, false},
        {"AB", {5, 6}, U"AB ", false, false},
        {"\xC3\xA4\xE2\x82\xAC" "b", {5, 6, 7}, U"\u00E4\u20ACb ", false, false},
        {"", {}, U" ", false, true},
        {"AB", {}, U" ", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alphabet + " with " + std::to_string(c.widths.size()) + " rectangles");
        TLogCapture log;
        TQuistralenObject object = MakeFont(c.alphabet, c.widths);
        TCFont font(object);
        std::u32string characters;
        for (const TFontGlyph& glyph : font.GetGlyphs())
            characters += glyph.character;
        EXPECT_EQ(characters, c.characters);
        for (size_t i = 0; i + 1 < font.GetGlyphs().size(); ++i)
            EXPECT_EQ(font.GetGlyphs()[i].rect, TRect(int(i) * 16, 0, c.widths[i], kGlyphHeight));
        const TFontGlyph& space = font.GetGlyphs().back();
        EXPECT_EQ(space.rect, TRect());
        EXPECT_EQ(space.advance, 4);
        EXPECT_EQ(font.GetBaseHeight(), c.widths.empty() ? 0 : kGlyphHeight);
        EXPECT_EQ(font.GetLineHeight(), font.GetBaseHeight() + 3);

        const std::string count = "Font \"" + object.GetName() + "\" (Id: " + std::to_string(object.GetKey().objectId)
            + "): Number of font characters does not match with alphabet. Alphabet has "
            + std::to_string(Utf8Length(c.alphabet)) + " characters, but there are "
            + std::to_string(c.widths.size()) + " characters in the font picture.";
        EXPECT_EQ(log.Contains(count), c.countMessage);
        EXPECT_EQ(log.Contains("Font '" + object.GetName() + "' (id: " + std::to_string(object.GetKey().objectId)
                      + ") does not have a single character."),
            c.emptyMessage);
        EXPECT_EQ(log.Count(eLogMessage), int(c.countMessage) + int(c.emptyMessage));
        EXPECT_EQ(log.Count(eLogWarning) + log.Count(eLogError), 0);
    }
}

TEST_F(Font, MissingCharactersAreDrawnWithTheFirstGlyphAndSpacesOnlyAdvance)
{
    TCFont font(MakeFont("ABC", {5, 6}));
    EXPECT_EQ(font.FindGlyph(U'C').rect, kA);
    EXPECT_EQ(font.FindGlyph(U'\u20AC').rect, kA);
    EXPECT_EQ(font.FindGlyph(U'B').rect, TRect(16, 0, 6, 10));
    font.DrawText("C B\xE2\x82\xAC", eAlignLeft, TPoint(10, 20), 1.0f);
    // C draws as A (5), the space steps 4, then B (6) and the euro sign as A.
    const std::vector<DrawnGlyph> expected = {
        {kA, {10, 20}},
        {TRect(16, 0, 6, 10), {19, 20}},
        {kA, {25, 20}},
    };
    EXPECT_EQ(TakeDrawn(), expected);

    // An alphabet with a space of its own draws it; the added space glyph stays behind it.
    TCFont withSpace(MakeFont("A ", {5, 6}));
    EXPECT_EQ(withSpace.FindGlyph(U' ').rect, TRect(16, 0, 6, 10));
    withSpace.DrawText(" ", eAlignLeft, TPoint(0, 0), 1.0f);
    EXPECT_EQ(TakeDrawn().size(), 1u);
}

TEST_F(Font, GlyphsWiderThanAByteStepForward)
{
    TCFont font(MakeFont("Wi", {200, 130}, 1));
    EXPECT_EQ(font.GetAdvance(U'W'), 200);
    EXPECT_EQ(font.GetAdvance(U'i'), 130);
    EXPECT_EQ(font.MeasureText("WiW").width, 200 + 1 + 130 + 1 + 200);
    font.DrawText("Wi", eAlignLeft, TPoint(0, 0), 1.0f);
    const std::vector<DrawnGlyph> drawn = TakeDrawn();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].at, TPoint(201, 0));
}

TEST_F(Font, KerningPairsAndSingleCharacters)
{
    struct Case {
        std::string kerning;
        int afterAbeforeV, afterTbeforeX, afterTbeforeA, afterVbeforeA;
        int warnings;
        std::string warning;
    };
    const std::string invalid = "Invalid kerning for font '";
    const std::string value = "Invalid kerning value in font '";
    const Case cases[] = {
        {"", 2, 2, 2, 2, 0, ""},
        {"AV=2|T=1", -2, -1, -1, 2, 0, ""},
        {"AV=2|T=1|", -2, -1, -1, 2, 0, ""}, // a closing bar is no empty entry
        {"TA=5|T=1", 2, -1, -5, 2, 0, ""},     // the pair wins over the single character
        {"AV=-3", 3, 2, 2, 2, 0, ""},
        {"AV=+3", -3, 2, 2, 2, 0, ""},
        {"AV=2|T", 2, 2, 2, 2, 1, invalid},   // a malformed entry empties the whole map
        {"T=1|A=V=2", 2, 2, 2, 2, 1, invalid},
        {"AV=2||T=1", 2, 2, 2, 2, 1, invalid},
        {"AV=x|T=1", 2, -1, -1, 2, 1, value + "%s' (id: %d) for 'AV=x'."},
        {"AV=2|TAV=1", -2, 2, 2, 2, 1, value + "%s' (id: %d) for 'TAV=1'."},
        {"=1|AV=2", -2, 2, 2, 2, 1, value},
        {"AV=2 |T=1", 2, -1, -1, 2, 1, value},
        {"AV=2.5|T=1", 2, -1, -1, 2, 1, value},
        {"AV=|T=1", 2, -1, -1, 2, 1, value},
        {"AV=2147483648|T=-2147483648|A=2147483647", -2147483647, 2, 2, 2, 2, value},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kerning);
        TLogCapture log;
        TQuistralenObject object = MakeFont("AVTx", {5, 7, 6, 4}, 2, c.kerning);
        TCFont font(object);
        EXPECT_EQ(font.GetKerning(U'V', U'A'), c.afterAbeforeV);
        EXPECT_EQ(font.GetKerning(U'x', U'T'), c.afterTbeforeX);
        EXPECT_EQ(font.GetKerning(U'A', U'T'), c.afterTbeforeA);
        EXPECT_EQ(font.GetKerning(U'A', U'V'), c.afterVbeforeA);
        EXPECT_EQ(log.Count(eLogWarning), c.warnings);
        std::string warning = c.warning;
        if (size_t at = warning.find("%s"); at != std::string::npos)
            warning.replace(at, 2, object.GetName());
        if (size_t at = warning.find("%d"); at != std::string::npos)
            warning.replace(at, 2, std::to_string(object.GetKey().objectId));
        if (!warning.empty()) {
            EXPECT_TRUE(log.Contains(warning)) << warning;
        }
        if (c.warning == invalid) {
            EXPECT_TRUE(log.Contains(invalid + object.GetName() + "' (id: " + std::to_string(object.GetKey().objectId)
                + "). Kerning is ignored."));
        }
        // The step along a line is the kerning plus the glyph's advance; no line is narrower than nothing.
        EXPECT_EQ(font.MeasureText("AV").width, std::max(0, 5 + c.afterAbeforeV + 7));
    }
}

TEST_F(Font, KerningKeysAreCharactersNotBytes)
{
    TCFont font(MakeFont("\xC3\xA4V", {5, 7}, 2, "\xC3\xA4V=3|\xE2\x82\xAC=4|V\xE2\x82\xAC=5|A=6"));
    EXPECT_EQ(font.GetKerning(U'V', U'\u00E4'), -3);
    EXPECT_EQ(font.GetKerning(U'V', U'\u20AC'), -4);
    EXPECT_EQ(font.GetKerning(U'\u20AC', U'V'), -5);
    EXPECT_EQ(font.GetKerning(U'\u20AC', U'A'), -6);
    EXPECT_EQ(font.GetKerning(U'V', U'A'), -6);
    EXPECT_EQ(font.GetKerning(U'A', U'\u00E4'), 2);
    EXPECT_EQ(font.GetKerningCount(), 4u);
}

TEST_F(Font, MeasuringCountsEachBreakOnce)
{
    struct Case {
        std::string text;
        int width, breaks;
    };
    // Spacing 1: "AV" is 5 + 1 + 7, "T" 6, "AVx" 18, " " 4.
    const Case cases[] = {
        {"", 0, 0},
        {"AV", 13, 0},
        {"AV\r\nT", 13, 1},
        {"T\n\rAV", 13, 1},
        {"AV\n\nT", 13, 2},
        {"AV\r\rT", 13, 2},
        {"T\r\n\r\nAVx", 18, 2},
        {"T\n", 6, 1},
        {"A V", 5 + 1 + 4 + 1 + 7, 0},
    };
    TCFont font(MakeFont("AVTx", {5, 7, 6, 4}, 1, "", 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TTextExtent extent = font.MeasureText(c.text);
        EXPECT_EQ(extent.width, c.width);
        EXPECT_EQ(extent.height, kGlyphHeight + c.breaks * (3 + kGlyphHeight));
    }
    TTextExtent lines = font.MeasureLines({"AV", "T\nT", "AVx"});
    EXPECT_EQ(lines.width, 18);
    EXPECT_EQ(lines.height, 10 + 23 + 10 + 2 * 3);
}

TEST_F(Font, WrappingBreaksAtTheLastSpace)
{
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    // Spacing 0: every letter but x is 5 wide here, x 4 and the space 4.
    const Case cases[] = {
        {"AAAAAAAAAAAAAAAAAAAA", 10, {"AAAAAAAAAAAAAAAAAAAA"}}, // no space: never broken
        {"A\n\nA", -1, {"A", "A"}},
        {"A\r\nA", 100, {"A", "A"}},
        {"A\n\n\nA", 100, {"A", "", "A"}},
        {"A\n", 100, {"A", ""}},
        {"", 100, {""}},
        {"AA AA AA", 23, {"AA", "AA", "AA"}}, // "AA AA" is 24 wide
        {"AA AA AA", 24, {"AA AA", "AA"}}, // exactly the width fits
        {"AA AA", 23, {"AA", "AA"}},       // the last word is wrapped too
        {"AA AA AA", -1, {"AA AA AA"}},
        {"AAAAAA AA", 10, {"AAAAAA", "AA"}}, // only a single word exceeds the width
        {"AA AAAAAA AA", 12, {"AA", "AAAAAA", "AA"}},
        {"AA AA\nAA AA AA", 24, {"AA AA", "AA AA", "AA"}},
    };
    TCFont font(MakeFont("AVTx", {5, 5, 5, 4}));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " at " + std::to_string(c.width));
        std::vector<std::string> lines;
        font.WrapText(c.text, lines, c.width);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(Font, LayoutFollowsTheFontsWrapSettings)
{
    TQuistralenObject object = MakeFont("AVTx", {5, 5, 5, 4});
    object.SetInt(kFieldFontWrapWidth, 12, eChangeIfDifferent);
    TCFont font(object);
    std::vector<std::string> lines;
    font.LayoutText("AA AA", lines);
    EXPECT_EQ(lines, std::vector<std::string>({"AA AA"}));
    object.SetBool(kFieldFontWrap, true, eChangeIfDifferent);
    lines.clear();
    font.LayoutText("AA AA", lines);
    EXPECT_EQ(lines, std::vector<std::string>({"AA", "AA"}));
}

TEST_F(Font, AlignmentModes)
{
    struct Case {
        int mode, lineWidth, x;
    };
    // x0 100, block width 50.
    const Case cases[] = {
        {eAlignLeft, 30, 100},
        {eAlignRight, 30, 70},
        {eAlignCentered, 30, 85},
        {eAlignCentered, 31, 85},
        {eAlignLeftWithCenterPos, 30, 75},
        {eAlignRightWithCenterPos, 30, 95},
        {eAlignCenteredWithLeftPos, 30, 110},
        {eAlignCenteredWithLeftPos, 47, 101},
        {6, 30, 0},
        {-1, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " width " << c.lineWidth);
        EXPECT_EQ(TCFont::AlignX(c.mode, 100, c.lineWidth, 50), c.x);
    }
}

TEST_F(Font, CentredTextCentresEachLineOnX)
{
    TCFont font(MakeFont("AVTx", {5, 7, 6, 4}, 1, "", 3));
    // Lines 13, 6 and 18 wide; lines 13 apart.
    font.DrawText("AV\nT\r\nAVx", eAlignCentered, TPoint(100, 50), 0.5f);
    EXPECT_EQ(std::count_if(graphics->log.begin(), graphics->log.end(),
                  [](const std::string& line) { return line.find("a=0.500 c=-1") != std::string::npos; }),
        6);
    const std::vector<DrawnGlyph> expected = {
        {kA, {94, 50}},
        {kV, {100, 50}},
        {kT, {97, 63}},
        {kA, {91, 76}},
        {kV, {97, 76}},
        {kX, {105, 76}},
    };
    EXPECT_EQ(TakeDrawn(), expected);

    // Right alignment of the block's centre: the block is as wide as the widest line.
    font.DrawText("T\nAVx", eAlignRightWithCenterPos, TPoint(100, 0), 1.0f);
    const std::vector<DrawnGlyph> right = {{kT, {100 + 9 - 6, 0}}, {kA, {91, 13}}, {kV, {97, 13}}, {kX, {105, 13}}};
    EXPECT_EQ(TakeDrawn(), right);
}

TEST_F(Font, DrawnLinesTakeTheirSizesAndStopAtTheShorterList)
{
    TCFont font(MakeFont("AVTx", {5, 7, 6, 4}, 1, "", 3));
    // A line break inside a line is drawn as a character (the first glyph).
    font.DrawLines({"A", "V\nT", "T"}, {{5, 10}, {20, 10}}, eAlignCentered, TPoint(50, 5), 1.0f, 0);
    const std::vector<DrawnGlyph> expected = {
        {kA, {48, 5}},
        {kV, {40, 18}},
        {kA, {48, 18}},
        {kT, {54, 18}},
    };
    EXPECT_EQ(TakeDrawn(), expected);
    font.DrawLines({"A"}, {}, eAlignLeft, TPoint(0, 0), 1.0f, 0);
    EXPECT_TRUE(TakeDrawn().empty());
}

// Under a scrolled control text stands in the content like any picture; lines drawn
// with the factor -100 keep their place in the window, and the next text does not
// inherit that factor.
TEST_F(Font, TextFollowsTheScrollUnlessItsLinesAreFixedInTheWindow)
{
    TCFont font(MakeFont("AVTx", {5, 7, 6, 4}));
    TestPaintView() = TPaintView {{100, 40}, {0, 0}, 640, 480};
    font.DrawLines({"A"}, {{5, 10}}, eAlignLeft, TPoint(150, 60), 1.0f, 0);
    EXPECT_EQ(TakeDrawn(), (std::vector<DrawnGlyph> {{kA, {50, 20}}}));
    font.DrawLines({"A"}, {{5, 10}}, eAlignLeft, TPoint(150, 60), 1.0f, -100);
    EXPECT_EQ(TakeDrawn(), (std::vector<DrawnGlyph> {{kA, {150, 60}}}));
    font.DrawText("A", eAlignLeft, TPoint(150, 60), 1.0f);
    EXPECT_EQ(TakeDrawn(), (std::vector<DrawnGlyph> {{kA, {50, 20}}}));
}

// Text goes to the back end in one sweep per call; every glyph must still be drawn exactly
// as the font picture's DrawPart draws it at the glyph's place: the same calls with the
// same rectangles, cut at the view's edges, scaled, shifted by the scroll factor, and
// missing characters drawn as the first glyph.
class FontSweep : public FontFixture {
protected:
    // C and the euro sign are not in the alphabet; the space only steps. The three lines
    // are 39, 18 and 25 wide.
    std::vector<std::string> m_Lines = {"AVxT CV", "\xE2\x82\xAC" "AT", "xVAT"};
    int m_Mode = eAlignCentered;

    TSprite ScaledSprite(int scale)
    {
        TSprite sprite = Sprite(m_PicturePath);
        sprite.SetPosition(TPoint(), int16_t(scale));
        return sprite;
    }

    std::unique_ptr<TCFont> MakeSweepFont(const TSprite& sprite, const std::string& kerning = "AV=2|T=1")
    {
        TQuistralenObject object = MakeFont("AVTx", {5, 7, 6, 4}, 1, kerning, 3);
        object.SetSprite(kFieldFontPicture, sprite, eChangeAndNotify);
        return std::make_unique<TCFont>(object);
    }

    // The lines aligned at `position` (centred unless m_Mode says otherwise): as lines with their scroll factor, or as one text
    // (which has none) broken by LF and CR-LF in turn.
    void DrawThroughFont(TCFont& font, bool asLines, const TPoint& position, int factor)
    {
        if (asLines) {
            font.DrawLines(m_Lines, Sizes(font), m_Mode, position, 0.75f, factor);
            return;
        }
        std::string text;
        for (size_t i = 0; i < m_Lines.size(); ++i)
            text += (i == 0 ? "" : i % 2 ? "\n" : "\r\n") + m_Lines[i];
        font.DrawText(text, m_Mode, position, 0.75f);
    }

    // The same glyphs placed by the kerning and alignment rules, each drawn on its own
    // with the font's picture. Gives the number of glyphs.
    int DrawOneByOne(const TCFont& font, const TSprite& sprite, const TPoint& position, int factor)
    {
        TPictureIO picture(sprite, false);
        picture.SetScrollFactor(factor, factor);
        const std::vector<TTextExtent> sizes = Sizes(font);
        int blockWidth = 0;
        for (const TTextExtent& size : sizes)
            blockWidth = std::max(blockWidth, size.width);
        int glyphs = 0;
        for (size_t i = 0; i < m_Lines.size(); ++i) {
            int x = TCFont::AlignX(m_Mode, position.x, sizes[i].width, blockWidth);
            const int y = position.y + int(i) * font.GetLineHeight();
            size_t pos = 0;
            char32_t previous = 0;
            while (pos < m_Lines[i].size()) {
                const char32_t character = Utf8Next(m_Lines[i], pos);
                if (previous != 0)
                    x += font.GetKerning(character, previous);
                previous = character;
                const TFontGlyph& glyph = font.FindGlyph(character);
                if (&glyph != &font.GetGlyphs().back()) {
                    picture.SetPosition(TPoint(x, y));
                    picture.DrawPart(glyph.rect, 0.75f, -1);
                    ++glyphs;
                }
                x += glyph.advance;
            }
        }
        return glyphs;
    }

    std::vector<TTextExtent> Sizes(const TCFont& font) const
    {
        std::vector<TTextExtent> sizes;
        for (const std::string& line : m_Lines)
            sizes.push_back(font.MeasureText(line));
        return sizes;
    }
};

TEST_F(FontSweep, TextDrawsTheSameCallsAsItsGlyphsDrawnOneByOne)
{
    struct Case {
        const char* name;
        TPaintView view;
        int scale;
        int scrollFactor; // DrawLines; DrawText has none and runs only where this is 0
        TPoint position;
        bool someCut;    // a glyph cut at an edge of the view
        bool someHidden; // a glyph wholly outside it
    };
    // Centred at (60, 30) the lines span x 41 to 80 and y 30 to 66.
    const Case cases[] = {
        {"whole view", {{0, 0}, {0, 0}, 640, 480}, 100, 0, {60, 30}, false, false},
        {"scrolled with an offset", {{100, 40}, {30, 20}, 320, 200}, 100, 0, {160, 70}, false, false},
        {"cut at the left and the top", {{100, 40}, {5, 7}, 320, 200}, 100, 0, {111, 33}, true, true},
        {"cut at the right and the bottom", {{0, 0}, {0, 0}, 78, 47}, 100, 0, {60, 30}, true, true},
        {"a view smaller than a line", {{70, 33}, {0, 0}, 9, 5}, 100, 0, {60, 30}, true, true},
        {"half size", {{0, 0}, {0, 0}, 75, 60}, 50, 0, {60, 30}, true, false},
        {"one and a half", {{0, 0}, {0, 0}, 80, 50}, 150, 0, {60, 30}, true, true},
        {"a third", {{42, 31}, {0, 0}, 640, 480}, 33, 0, {60, 30}, true, false},
        {"fixed in the window", {{100, 40}, {0, 0}, 640, 480}, 100, -100, {60, 30}, false, false},
        {"half the scroll", {{100, 40}, {0, 0}, 640, 480}, 100, -50, {60, 30}, true, true},
        {"faster than the scroll, scaled", {{40, 20}, {3, 4}, 640, 480}, 150, 50, {60, 30}, true, true},
    };
    for (const Case& c : cases) {
        for (bool asLines : {false, true}) {
            if (!asLines && c.scrollFactor != 0)
                continue;
            SCOPED_TRACE(std::string(c.name) + (asLines ? ", DrawLines" : ", DrawText"));
            TestPaintView() = c.view;
            const TSprite sprite = ScaledSprite(c.scale);
            std::unique_ptr<TCFont> font = MakeSweepFont(sprite);
            DrawThroughFont(*font, asLines, c.position, c.scrollFactor);
            const std::vector<std::string> drawn = DrawCalls();
            const int glyphs = DrawOneByOne(*font, sprite, c.position, asLines ? c.scrollFactor : 0);
            EXPECT_EQ(drawn, DrawCalls(false));
            // The case shows what it is named for.
            const std::vector<DrawnGlyph> calls = TakeDrawn();
            EXPECT_EQ(int(calls.size()) < glyphs, c.someHidden);
            const bool cut = std::any_of(calls.begin(), calls.end(), [](const DrawnGlyph& call) {
                return call.source.height != kGlyphHeight
                    || (call.source != kA && call.source != kV && call.source != kT && call.source != kX);
            });
            EXPECT_EQ(cut, c.someCut);
        }
    }
}

// Every glyph crosses every edge of a small view pixel by pixel: no place where the text
// and its glyphs one by one part ways. Also without kerning, with kerning too large for
// the tables of plain text, with characters that are no plain text (a tab, DEL), and in
// every alignment (lines aligned by their own width and lines aligned in the block's).
TEST_F(FontSweep, AtEveryPlaceAcrossTheViewsEdges)
{
    struct Variant {
        std::string kerning;
        std::vector<std::string> lines;
        std::vector<int> scales, factors;
        std::vector<int> modes = {eAlignCentered};
    };
    const std::vector<std::string> plain = m_Lines;
    const Variant variants[] = {
        {"AV=2|T=1", plain, {100, 150, 50}, {0, -50}},
        {"", plain, {100}, {0}},
        {"V=-40000|AV=2", plain, {100}, {0}},
        {"AV=2|T=1", {"AV\txT", "T x\x7f" "A", "\xE2\x82\xAC" "\t"}, {100}, {0}},
        {"AV=2|T=1", plain, {100}, {0, -50},
            {eAlignLeft, eAlignRight, eAlignLeftWithCenterPos, eAlignRightWithCenterPos, eAlignCenteredWithLeftPos}},
    };
    TestPaintView() = TPaintView {{50, 40}, {7, 9}, 30, 20};
    for (const Variant& variant : variants) {
        m_Lines = variant.lines;
        for (int scale : variant.scales) {
            for (int factor : variant.factors) {
                const TSprite sprite = ScaledSprite(scale);
                std::unique_ptr<TCFont> font = MakeSweepFont(sprite, variant.kerning);
                for (int mode : variant.modes) {
                    for (bool asLines : {true, false}) {
                        if (!asLines && factor != 0)
                            continue;
                        m_Mode = mode;
                        int differing = 0;
                        for (int y = 0; y <= 80; ++y) {
                            for (int x = 0; x <= 130; ++x) {
                                DrawThroughFont(*font, asLines, TPoint(x, y), factor);
                                const std::vector<std::string> drawn = DrawCalls();
                                DrawOneByOne(*font, sprite, TPoint(x, y), factor);
                                differing += drawn != DrawCalls() ? 1 : 0;
                            }
                        }
                        EXPECT_EQ(differing, 0) << "kerning " << variant.kerning << ", first line " << m_Lines[0]
                                                << ", scale " << scale << ", factor " << factor << ", alignment " << mode
                                                << (asLines ? ", DrawLines" : ", DrawText");
                    }
                }
            }
        }
    }
}

} // namespace
