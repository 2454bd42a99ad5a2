#pragma once
// A bitmap font of the game: one picture with every character, the alphabet naming them
// in order and one rectangle per character. Measures, wraps and draws text one glyph at
// a time; characters are code points of the UTF-8 text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/Geometry.h"
#include "data/QuistralenObject.h"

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

    size_t FindGlyphIndex(char32_t character) const;
    int KerningWith(char32_t character, char32_t previous, int spacing) const;
    void ReadKerning();
    bool IsSpaceGlyph(const TFontGlyph& glyph) const { return &glyph == &m_Glyphs.back(); }
    void DrawGlyph(const TFontGlyph& glyph, int64_t x, int y, float alpha);
    void DrawLine(std::string_view line, int x, int y, float alpha, int spacing);

    TQuistralenObject m_Object;
    std::unique_ptr<TPictureIO> m_Picture;
    std::vector<TFontGlyph> m_Glyphs;
    int m_BaseHeight = 0;
    // Latin-1 characters find their glyph by table; others through the map.
    std::vector<int32_t> m_SmallLookup;
    std::unordered_map<char32_t, size_t> m_Lookup;
    // Kerning by pair (previous << 32 | character) and by the previous character alone.
    std::unordered_map<uint64_t, int> m_PairKerning;
    std::unordered_map<char32_t, int> m_SingleKerning;
    std::vector<int> m_AsciiKerning;
    // Scratch of DrawText: each drawn glyph's place on its line, and the lines' widths.
    struct TPlacedGlyph {
        int64_t x;
        const TFontGlyph* glyph;
        size_t line;
    };
    std::vector<TPlacedGlyph> m_Placed;
    std::vector<int> m_LineWidths;
};
