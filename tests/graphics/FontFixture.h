#pragma once
// Fonts of a small game drawn through the recording back end: each glyph drawn is one
// "Draw" line of the log, with its source rectangle and its place on the screen.

#include <cstdio>
#include <string>
#include <vector>

#include "PictureIOTestUtil.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"

// One glyph drawn: the rectangle taken from the font picture and where it went.
struct DrawnGlyph {
    TRect source;
    TPoint at;
    bool operator==(const DrawnGlyph&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const DrawnGlyph& glyph)
{
    return out << "(" << glyph.source.x << "," << glyph.source.y << "," << glyph.source.width << ","
               << glyph.source.height << ")@" << glyph.at.x << "," << glyph.at.y;
}

class FontFixture : public PictureIOFixture {
protected:
    void SetUp() override
    {
        PictureIOFixture::SetUp();
        m_Game.ResetToNewGame();
        m_PicturePath = WritePng("font.png", fixtures::Pattern(256, 16));
    }

    // A font whose glyph i sits at (16 i, 0) with the given widths and a height of 10.
    TQuistralenObject MakeFont(const std::string& alphabet, const std::vector<int>& widths, int spacing = 0,
        const std::string& kerning = "", int lineSpacing = 3, int spaceWidth = 4)
    {
        TQuistralenObject font = m_Game.CreateObject(eTableFonts, m_Game.GetGameObject(), kFieldGameFonts);
        font.SetName("Font" + std::to_string(++m_Fonts));
        font.SetSprite(kFieldFontPicture, Sprite(m_PicturePath), eChangeIfDifferent);
        TRectList rects;
        for (size_t i = 0; i < widths.size(); ++i)
            rects.push_back(TRect(int(i) * 16, 0, widths[i], kGlyphHeight));
        font.SetRectList(kFieldFontRects, rects, eChangeIfDifferent);
        font.SetString(kFieldFontAlphabet, alphabet, eChangeIfDifferent);
        font.SetInt(kFieldFontSpacing, spacing, eChangeIfDifferent);
        font.SetInt(kFieldFontLineHeight, lineSpacing, eChangeIfDifferent);
        font.SetInt(kFieldFontSpaceWidth, spaceWidth, eChangeIfDifferent);
        font.SetString(kFieldFontKerning, kerning, eChangeIfDifferent);
        return font;
    }

    // The glyphs drawn since the last call.
    std::vector<DrawnGlyph> TakeDrawn()
    {
        std::vector<DrawnGlyph> drawn;
        for (const std::string& line : graphics->log) {
            DrawnGlyph glyph;
            int width = 0, height = 0;
            if (std::sscanf(line.c_str(), "Draw %*dx%*d (%d,%d,%d,%d)->(%d,%d,%d,%d)", &glyph.source.x,
                    &glyph.source.y, &glyph.source.width, &glyph.source.height, &glyph.at.x, &glyph.at.y, &width,
                    &height)
                == 8)
                drawn.push_back(glyph);
        }
        graphics->log.clear();
        return drawn;
    }

    // The draw calls since the log was last cleared, as logged (set, rectangles, alpha,
    // colour); the log is cleared unless `clear` is false.
    std::vector<std::string> DrawCalls(bool clear = true)
    {
        std::vector<std::string> calls;
        for (const std::string& line : graphics->log) {
            if (line.rfind("Draw ", 0) == 0)
                calls.push_back(line);
        }
        if (clear)
            graphics->log.clear();
        return calls;
    }

    static constexpr int kGlyphHeight = 10;
    TQuistralenGame m_Game;
    std::string m_PicturePath;
    int m_Fonts = 0;
};
