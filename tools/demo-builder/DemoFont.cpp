/*
 * Draws the demo's bitmap font, fills in the matching font object's fields, and draws or measures
 * text with the same glyphs. The order of the string from Alphabet ties these together: a
 * character's index there is also the index of its rectangle. Drawing text builds the font picture
 * again on each call and copies the shapes of the glyphs out of it, and measuring is a drawing
 * whose pixels are not kept.
 */
#include "DemoFont.h"

#include <iterator>
#include <string>

#include "data/GameFields.h"
#include "data/QuistralenObject.h"

namespace {

// These 62 characters come first in the alphabet, so the punctuation starts at index 62.
const std::string kLettersAndDigits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Punctuation in the letters' 5 x 7 grid.
struct TPunctuation {
    char character;
    // Top row first; a '1' is a painted dot. Each string needs at least five characters, because
    // the drawing loop reads columns 0 to 4 unchecked.
    const char* rows[7];
};

const TPunctuation kPunctuation[] = {
    {'.', {"00000", "00000", "00000", "00000", "00000", "01100", "01100"}},
    {',', {"00000", "00000", "00000", "00000", "01100", "00100", "01000"}},
    {'!', {"00100", "00100", "00100", "00100", "00100", "00000", "00100"}},
    {'?', {"01110", "10001", "00001", "00110", "00100", "00000", "00100"}},
    {'\'', {"00100", "00100", "01000", "00000", "00000", "00000", "00000"}},
    {'-', {"00000", "00000", "00000", "11111", "00000", "00000", "00000"}},
    {':', {"00000", "01100", "01100", "00000", "01100", "01100", "00000"}},
    // What the debug console prints besides: its help, page line, names in quotes.
    {'/', {"00001", "00010", "00010", "00100", "01000", "01000", "10000"}},
    {'[', {"01110", "01000", "01000", "01000", "01000", "01000", "01110"}},
    {']', {"01110", "00010", "00010", "00010", "00010", "00010", "01110"}},
    {'(', {"00010", "00100", "01000", "01000", "01000", "00100", "00010"}},
    {')', {"01000", "00100", "00010", "00010", "00010", "00100", "01000"}},
    {'"', {"01010", "01010", "00000", "00000", "00000", "00000", "00000"}},
    {'%', {"11001", "11010", "00010", "00100", "01000", "01011", "10011"}},
    {'<', {"00010", "00100", "01000", "10000", "01000", "00100", "00010"}},
    {'>', {"01000", "00100", "00010", "00001", "00010", "00100", "01000"}},
    {'_', {"00000", "00000", "00000", "00000", "00000", "00000", "11111"}},
    {'|', {"00100", "00100", "00100", "00100", "00100", "00100", "00100"}},
    {'+', {"00000", "00100", "00100", "11111", "00100", "00100", "00000"}},
    {'=', {"00000", "00000", "11111", "00000", "11111", "00000", "00000"}},
    {'\\', {"10000", "01000", "01000", "00100", "00010", "00010", "00001"}},
    {'#', {"01010", "01010", "11111", "01010", "11111", "01010", "01010"}},
    {'*', {"00000", "10101", "01110", "11111", "01110", "10101", "00000"}},
    {'&', {"01100", "10010", "10100", "01000", "10101", "10010", "01101"}},
    {';', {"00000", "01100", "01100", "00000", "01100", "00100", "01000"}},
};

// Tight pairs of the blocky capitals, and a little room after the r.
const char* const kKerning = "AV=2|VA=2|AT=2|TA=2|LT=2|Te=1|To=1|Yo=1|r=1";
constexpr int kLineSpacing = 4;
// Between characters, and the width of a space.
constexpr int kCharacterSpacing = 2;
constexpr int kSpaceWidth = 8;

// Marks follow in table order, which DrawDemoFont relies on to find their cells.
std::string Alphabet()
{
    std::string alphabet = kLettersAndDigits;
    for (const TPunctuation& mark : kPunctuation)
        alphabet += mark.character;
    return alphabet;
}

} // namespace

// DrawFont supplies the picture and the rectangles; the marks from the table are then painted into
// their cells, each dot as a 2 x 2 square, so a mark covers 10 x 14 pixels. The '-' has only row 3
// set and becomes a bar 10 wide and 2 high, 6 pixels below the cell's top.
TDemoPicture DrawDemoFont(std::vector<TRect>& rects)
{
    TDemoPicture picture = DrawFont(Alphabet(), rects);
    const int scale = 2;
    for (size_t i = 0; i < std::size(kPunctuation); ++i) {
        // Skips the letters and digits: '!' is mark 2 and gets rects[64].
        const TRect& cell = rects[kLettersAndDigits.size() + i];
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                if (kPunctuation[i].rows[row][column] == '1')
                    picture.FillRect(cell.x + column * scale, cell.y + row * scale, scale, scale, 0xffffff);
            }
        }
    }
    return picture;
}

// Returns the distance advanced, not the right edge. Kerning pairs are not applied here.
int DrawDemoText(TDemoPicture& picture, int x, int y, const std::string& text, uint32_t rgb)
{
    std::vector<TRect> rects;
    const TDemoPicture font = DrawDemoFont(rects);
    const std::string alphabet = Alphabet();
    int left = x;
    for (char character : text) {
        const size_t index = alphabet.find(character);
        // A space has no glyph and only moves the pen by 8; any other character outside the
        // alphabet is dropped without a gap.
        if (character == ' ' || index == std::string::npos || index >= rects.size()) {
            left += character == ' ' ? kSpaceWidth : 0;
            continue;
        }
        const TRect& glyph = rects[index];
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                // Four bytes per pixel, row by row, with alpha last. Only alpha is tested, so the
                // glyph's own colour gives way to rgb.
                const size_t at = (size_t(glyph.y + row) * size_t(font.width) + size_t(glyph.x + column)) * 4;
                if (font.pixels[at + 3] != 0)
                    picture.Set(left + column, y + row, rgb);
            }
        }
        // The spacing also follows the last glyph, so a text ending in one measures 2 pixels more
        // than its cells and inner gaps.
        left += glyph.width + kCharacterSpacing;
    }
    return left - x;
}

int DemoTextWidth(const std::string& text)
{
    TDemoPicture nowhere(0, 0);
    return DrawDemoText(nowhere, 0, 0, text, 0);
}

void SetUpDemoFont(TQuistralenObject& font)
{
    font.SetString(kFieldFontAlphabet, Alphabet(), eChangeIfDifferent);
    font.SetString(kFieldFontKerning, kKerning, eChangeIfDifferent);
    font.SetInt(kFieldFontLineHeight, kLineSpacing, eChangeIfDifferent);
    font.SetInt(kFieldFontSpacing, kCharacterSpacing, eChangeIfDifferent);
    font.SetInt(kFieldFontSpaceWidth, kSpaceWidth, eChangeIfDifferent);
}
