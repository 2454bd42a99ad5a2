#pragma once
// A bitmap font of the game: one picture with every character, the alphabet naming them
// in order and one rectangle per character. Measures, wraps and draws text one glyph at
// a time; characters are code points of the UTF-8 text.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/Geometry.h"
#include "data/QuistralenObject.h"
#include "graphics/PicturePartBatch.h"

class TPictureIO;

// Text alignment modes (the scripts' eAlign... values).
enum TTextAlignment : int {
    eAlignLeft = 0,
    eAlignRight = 1,
    eAlignCentered = 2,
    eAlignLeftWithCenterPos = 3,
    eAlignRightWithCenterPos = 4,
    eAlignCenteredWithLeftPos = 5,
};

struct TFontGlyph {
    char32_t character = 0;
    TRect rect;     // in the font picture
    int advance = 0; // the step after the glyph: a full int, so wide glyphs never step back
    bool shows = false; // drawing it can put pixels on the screen: not the added space, not empty
};

// Width and height of a measured text.
struct TTextExtent {
    int width = 0;
    int height = 0;
};

class TCFont {
public:
    explicit TCFont(const TQuistralenObject& font);
    virtual ~TCFont();
    TCFont(const TCFont&) = delete;
    TCFont& operator=(const TCFont&) = delete;

    const TQuistralenObject& GetDataObject() const { return m_Object; }
    const std::vector<TFontGlyph>& GetGlyphs() const { return m_Glyphs; }
    int GetBaseHeight() const { return m_BaseHeight; }
    int GetLineHeight() const;

    // The first glyph of the character; the first glyph of the table when none has it.
    const TFontGlyph& FindGlyph(char32_t character) const;
    int GetAdvance(char32_t character) const { return FindGlyph(character).advance; }
    // The step between `previous` and `character` besides the glyph's advance.
    int GetKerning(char32_t character, char32_t previous) const;
    size_t GetKerningCount() const { return m_PairKerning.size() + m_SingleKerning.size(); }

    // The x of a line of width `lineWidth` in a block of width `blockWidth` (0 for an
    // unknown mode).
    static int AlignX(int mode, int x, int lineWidth, int blockWidth);

    TTextExtent MeasureText(std::string_view text) const;
    TTextExtent MeasureLines(const std::vector<std::string>& lines) const;
    // Lines of at most `width` pixels broken at spaces; -1 never breaks at spaces.
    void WrapText(std::string_view text, std::vector<std::string>& lines, int width) const;
    // Wrapped as the font's own wrap settings say.
    void LayoutText(std::string_view text, std::vector<std::string>& lines) const;
    // Text is drawn like any picture of the current paint control: at a position in its
    // content. DrawLines takes the parallax offset of its glyphs (-100 keeps them at their
    // place in the window), DrawText none.
    void DrawText(std::string_view text, int mode, const TPoint& position, float alpha);
    void DrawLines(const std::vector<std::string>& lines, const std::vector<TTextExtent>& sizes, int mode,
        const TPoint& position, float alpha, int scrollFactor);

private:
    class TLineWalker;

    int KerningWith(char32_t character, char32_t previous, int spacing) const;
    int KerningBeyondAscii(char32_t character, char32_t previous, int spacing) const;
    void ReadKerning();
    // Appends the glyphs of the line at `pos` (up to a line break when `breakLines`) to the
    // placed glyphs; `pos` ends behind them. Gives the line's width. `runs`: what
    // PrepareRuns answered for this spacing.
    int64_t PlaceLine(std::string_view text, size_t& pos, int spacing, bool breakLines, bool runs);
    struct TLineCursor;
    // From the cursor on while the bytes are printable ASCII; the previous character is
    // ASCII or none.
    template <bool kKerned>
    void PlaceAsciiRun(TLineCursor& cursor, const char* bytes, size_t size);
    // Makes the steps of runs for this letter spacing; false when one does not fit them
    // (then every character goes the long way).
    bool PrepareRuns(int spacing);
    // The placed glyphs from `first` to `end`, as one row at `origin`.
    void DrawPlacedLine(TPicturePartBatch& batch, size_t first, size_t end, const TPoint& origin);

    TQuistralenObject m_Object;
    std::unique_ptr<TPictureIO> m_Picture;
    std::vector<TFontGlyph> m_Glyphs;
    int m_BaseHeight = 0;
    int m_TallestGlyph = 0; // of the glyphs that show
    // Latin-1 characters find their glyph by table; others through the map.
    std::vector<const TFontGlyph*> m_SmallLookup;
    std::unordered_map<char32_t, const TFontGlyph*> m_Lookup;
    // Kerning by pair (previous << 32 | character) and by the previous character alone.
    std::unordered_map<uint64_t, int> m_PairKerning;
    std::unordered_map<char32_t, int> m_SingleKerning;
    std::vector<int> m_AsciiKerning;
    // Drawing's tables for runs of printable ASCII. The step from one glyph's x to the
    // next: the previous glyph's advance and the kerning, by the previous character and
    // (with kerning) the character, made anew when the letter spacing changes. And what
    // each character places: its rectangle, and how far the placed list moves on (nothing
    // for a glyph that cannot show).
    std::vector<int16_t> m_RunSteps;
    int m_RunSpacing = 0;
    bool m_RunsMade = false;
    bool m_RunsFit = false;
    std::array<TRect, 128> m_RunRects {};
    std::array<uint8_t, 128> m_RunMoves {};
    // Scratch of the drawing: each drawn glyph's place on its line (the first
    // m_PlacedCount), and the lines that wait for the block's width (their glyphs end at
    // `end`).
    using TPlacedGlyph = TPicturePartBatch::TPartInRow;
    struct TPlacedLine {
        size_t end;
        int width;
        int y;
    };
    // Where placing a line has got to: the next free place, x, the previous character
    // and the next byte.
    struct TLineCursor {
        TPlacedGlyph* placed;
        int64_t x;
        char32_t previous;
        size_t at;
    };
    std::vector<TPlacedGlyph> m_Placed;
    size_t m_PlacedCount = 0;
    std::vector<TPlacedLine> m_Lines;
};
