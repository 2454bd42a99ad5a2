/*
 * Turns a font object into lookup tables for glyphs and kerning, then measures, wraps and draws
 * text with them. The constructor fills the tables once; after that FindGlyph and KerningWith
 * answer from them. Measuring and wrapping step through a line with TLineWalker, while drawing
 * first places the glyphs of a line from x 0 and then hands them to a picture batch at the aligned
 * origin. Both ways must add up advances and kerning alike, or drawn text would not match its
 * measured width. Drawing reuses scratch lists in the font, so two draws with one font must not
 * overlap.
 */
#include "graphics/Font.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>

#include "data/GameFields.h"
#include "graphics/PictureIO.h"
#include "platform/Log.h"
#include "platform/NumberUtil.h"
#include "platform/Utf8.h"

namespace {

constexpr size_t kSmallLookupSize = 256;
// Kerning between ASCII characters is looked up in a table; kUseSpacing marks the
// pairs that take the letter spacing (no kerning value negates to it).
constexpr char32_t kAsciiSize = 128;
// Drawing takes runs of printable ASCII (space to DEL) on tables only; the steps' row
// kNoPrevious starts a line.
constexpr char32_t kFirstPrintable = 0x20;
// 96 characters, from 0x20 up to and including 0x7F.
constexpr char32_t kPrintable = kAsciiSize - kFirstPrintable;
// Index 128, the row right behind those of the 128 ASCII characters.
constexpr uint32_t kNoPrevious = kAsciiSize;
// Lies far above the last Unicode code point, so it cannot be mistaken for a character.
constexpr char32_t kNone = ~char32_t(0);
constexpr int kUseSpacing = INT_MIN;

bool IsLineBreak(char32_t c) { return c == '\r' || c == '\n'; }

// Most text is ASCII: that byte is its code point.
inline char32_t NextCharacter(std::string_view text, size_t& pos)
{
    unsigned char byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
        ++pos;
        return byte;
    }
    return Utf8Next(text, pos);
}

// The pair A, V becomes 0x4100000056, so the order of the two characters matters.
uint64_t PairKey(char32_t previous, char32_t character) { return (uint64_t(previous) << 32) | character; }

// The whole text must be a base-10 int whose negation is an int too.
bool ParseKerningValue(std::string_view text, int& value)
{
    // from_chars accepts a minus sign but no plus, so a leading plus is taken off first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long parsed = 0;
    // Parsing into a wider type lets the range check exclude INT_MIN, whose negation would
    // overflow. Text left over behind the number, as in "3x", makes the value invalid.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || parsed < -INT_MAX
        || parsed > INT_MAX)
        return false;
    value = int(parsed);
    return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    // A text with n separators gives n + 1 parts, and an empty text gives one empty part. The
    // parts are views, so the text must outlive them.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Length of the line break at `pos` (a CR-LF or LF-CR pair is one break), 0 when none.
size_t LineBreakLength(std::string_view text, size_t pos)
{
    if (pos >= text.size() || !IsLineBreak(text[pos]))
        return 0;
    // Two equal characters, as in "\n\n", are two breaks and leave an empty line between them.
    if (pos + 1 < text.size() && IsLineBreak(text[pos + 1]) && text[pos + 1] != text[pos])
        return 2;
    return 1;
}

} // namespace

// Steps along a line: the kerning before every character but the first, then the
// glyph's advance.
class TCFont::TLineWalker {
public:
    TLineWalker(const TCFont& font, int spacing, int64_t x = 0) : m_Font(font), m_Spacing(spacing), m_X(x) {}

    // The glyph of `character`; `x` is where it goes.
    const TFontGlyph& Step(char32_t character, int64_t& x)
    {
        // Kerning is added only once a next character exists, so a line's width has no letter
        // spacing behind its last glyph.
        if (m_HasPrevious)
            m_X += m_Font.KerningWith(character, m_Previous, m_Spacing);
        x = m_X;
        const TFontGlyph& glyph = m_Font.FindGlyph(character);
        m_X += glyph.advance;
        m_Previous = character;
        m_HasPrevious = true;
        return glyph;
    }
    // Callers read GetX before this, since the width of the finished line is lost here.
    void Restart()
    {
        m_X = 0;
        m_HasPrevious = false;
    }
    int64_t GetX() const { return m_X; }

private:
    const TCFont& m_Font;
    int m_Spacing;
    int64_t m_X;
    char32_t m_Previous = 0;
    bool m_HasPrevious = false;
};

TCFont::TCFont(const TQuistralenObject& font)
    : m_Object(font)
    , m_Picture(std::make_unique<TPictureIO>(font.GetSprite(kFieldFontPicture), false))
{
    const std::string& alphabet = font.GetString(kFieldFontAlphabet);
    TRectList rects;
    font.GetRectList(kFieldFontRects, rects);
    size_t pos = 0;
    size_t characters = 0;
    while (pos < alphabet.size()) {
        char32_t character = Utf8Next(alphabet, pos);
        // Characters and rectangles are paired by position. Characters without a rectangle get no
        // glyph but are still counted, so that the message below can tell both numbers.
        if (characters < rects.size())
            m_Glyphs.push_back(TFontGlyph{character, rects[characters], rects[characters].width});
        ++characters;
    }
    if (characters != rects.size())
        LogMessage("Font \"%s\" (Id: %d): Number of font characters does not match with alphabet. Alphabet has "
                   "%d characters, but there are %d characters in the font picture.",
            font.GetName().c_str(), font.GetKey().objectId, int(characters), int(rects.size()));
    if (rects.empty())
        LogMessage("Font '%s' (id: %d) does not have a single character.", font.GetName().c_str(),
            font.GetKey().objectId);
    else
        m_BaseHeight = rects.front().height;
    for (TFontGlyph& glyph : m_Glyphs) {
        glyph.shows = glyph.rect.width > 0 && glyph.rect.height > 0;
        if (glyph.shows)
            m_TallestGlyph = std::max(m_TallestGlyph, glyph.rect.height);
    }
    // The added space has an empty rectangle and moves the line on by the font's space width. It
    // also guarantees at least one glyph, which the fallback to the first glyph relies on.
    m_Glyphs.push_back(TFontGlyph{U' ', TRect(), font.GetInt(kFieldFontSpaceWidth), false});

    // The space glyph is found only when the alphabet has no space of its own; the
    // glyphs stay where they are from here on.
    m_SmallLookup.assign(kSmallLookupSize, nullptr);
    // The tables hold pointers into the glyph list, so nothing may be added to it from here on.
    // When the alphabet repeats a character its first glyph wins, in the table through the null
    // check and in the map because emplace keeps an existing entry.
    for (const TFontGlyph& glyph : m_Glyphs) {
        if (glyph.character < kSmallLookupSize) {
            if (m_SmallLookup[glyph.character] == nullptr)
                m_SmallLookup[glyph.character] = &glyph;
        } else {
            m_Lookup.emplace(glyph.character, &glyph);
        }
    }
    // Gaps get the fallback glyph now, so lookups below 256 need no null check.
    for (const TFontGlyph*& glyph : m_SmallLookup) {
        if (glyph == nullptr)
            glyph = &m_Glyphs.front();
    }
    for (char32_t character = 0; character < kAsciiSize; ++character) {
        const TFontGlyph& glyph = *m_SmallLookup[character];
        m_RunRects[character] = glyph.rect;
        // The move is in bytes: one placed entry for a glyph that shows, zero for one that does
        // not.
        m_RunMoves[character] = glyph.shows ? uint8_t(sizeof(TPlacedGlyph)) : 0;
    }
    ReadKerning();
}

TCFont::~TCFont() = default;

// Reads entries such as "AV=2|T=1": two characters set the value for that pair, one character sets
// it for whatever follows it. A value is subtracted from the position, so "AV=2" moves the V two
// pixels to the left. A bad value skips its entry, but an entry without exactly one equals sign
// discards all kerning.
void TCFont::ReadKerning()
{
    const std::string& kerning = m_Object.GetString(kFieldFontKerning);
    if (kerning.empty())
        return;
    std::vector<std::string_view> entries = Split(kerning, '|');
    // A closing bar ends the list; it is no empty entry.
    if (entries.size() > 1 && entries.back().empty())
        entries.pop_back();
    const std::string& name = m_Object.GetName();
    const int id = m_Object.GetKey().objectId;
    for (std::string_view entry : entries) {
        std::vector<std::string_view> parts = Split(entry, '=');
        if (parts.size() != 2) {
            LogWarning("Invalid kerning for font '%s' (id: %d). Kerning is ignored.", name.c_str(), id);
            m_PairKerning.clear();
            m_SingleKerning.clear();
            return;
        }
        size_t length = Utf8Length(parts[0]);
        int value = 0;
        if ((length != 1 && length != 2) || !ParseKerningValue(parts[1], value)) {
            LogWarning("Invalid kerning value in font '%s' (id: %d) for '%s'.", name.c_str(), id,
                std::string(entry).c_str());
            continue;
        }
        size_t pos = 0;
        char32_t first = Utf8Next(parts[0], pos);
        // An entry repeated later in the list replaces the earlier value.
        if (length == 1)
            m_SingleKerning[first] = value;
        else
            m_PairKerning[PairKey(first, Utf8Next(parts[0], pos))] = value;
    }
    // The ASCII table then stays empty, which tells KerningWith and PrepareRuns that the letter
    // spacing applies everywhere.
    if (m_PairKerning.empty() && m_SingleKerning.empty())
        return;
    m_AsciiKerning.assign(size_t(kAsciiSize) * kAsciiSize, kUseSpacing);
    // Single values fill whole rows first and pairs overwrite their cells afterwards, so a pair
    // takes precedence. With "A=1|AV=3" the step from A to B is -1 and from A to V is -3.
    for (const auto& [previous, value] : m_SingleKerning) {
        if (previous < kAsciiSize)
            std::fill_n(m_AsciiKerning.begin() + std::ptrdiff_t(previous * kAsciiSize), kAsciiSize, -value);
    }
    for (const auto& [key, value] : m_PairKerning) {
        char32_t previous = char32_t(key >> 32), character = char32_t(key & 0xffffffffu);
        if (previous < kAsciiSize && character < kAsciiSize)
            m_AsciiKerning[previous * kAsciiSize + character] = -value;
    }
}

// The font's line height setting is the gap between lines, added to the height of the first
// rectangle.
int TCFont::GetLineHeight() const { return SaturateToInt(int64_t(m_Object.GetInt(kFieldFontLineHeight)) + m_BaseHeight); }

const TFontGlyph& TCFont::FindGlyph(char32_t character) const
{
    if (character < kSmallLookupSize)
        return *m_SmallLookup[character];
    auto found = m_Lookup.find(character);
    return found == m_Lookup.end() ? m_Glyphs.front() : *found->second;
}

// A kerning value replaces the letter spacing; the two are not added. Font spacing 1 with a
// kerning of 2 for the pair gives -2, not -1.
int TCFont::KerningWith(char32_t character, char32_t previous, int spacing) const
{
    if (previous < kAsciiSize && character < kAsciiSize) {
        if (m_AsciiKerning.empty())
            return spacing;
        int value = m_AsciiKerning[previous * kAsciiSize + character];
        return value == kUseSpacing ? spacing : value;
    }
    return KerningBeyondAscii(character, previous, spacing);
}

// Searches in the same precedence as the ASCII table: the pair, then the previous character alone,
// then the letter spacing.
int TCFont::KerningBeyondAscii(char32_t character, char32_t previous, int spacing) const
{
    if (!m_PairKerning.empty()) {
        auto pair = m_PairKerning.find(PairKey(previous, character));
        if (pair != m_PairKerning.end())
            return -pair->second;
    }
    if (!m_SingleKerning.empty()) {
        auto single = m_SingleKerning.find(previous);
        if (single != m_SingleKerning.end())
            return -single->second;
    }
    return spacing;
}

int TCFont::GetKerning(char32_t character, char32_t previous) const
{
    return KerningWith(character, previous, m_Object.GetInt(kFieldFontSpacing));
}

// With x 100, a line of 40 and a block of 60, the modes 0 to 5 give 100, 60, 80, 70, 90 and 110.
// Modes 0 to 2 ignore the block width, which lets DrawText align such lines before it knows the
// widest one.
int TCFont::AlignX(int mode, int x, int lineWidth, int blockWidth)
{
    const int64_t left = x;
    switch (mode) {
    case 0:
        return x;
    case 1:
        return SaturateToInt(left - lineWidth);
    case 2:
        return SaturateToInt(left - (lineWidth >> 1));
    case 3:
        return SaturateToInt(left - (blockWidth >> 1));
    case 4:
        return SaturateToInt(left + (blockWidth >> 1) - lineWidth);
    case 5:
        return SaturateToInt(left + ((int64_t(blockWidth) - lineWidth) >> 1));
    default:
        return 0;
    }
}

// An empty text has width 0 but the height of one line, and a break at the end of the text adds
// another line.
TTextExtent TCFont::MeasureText(std::string_view text) const
{
    TLineWalker walker(*this, m_Object.GetInt(kFieldFontSpacing));
    int64_t widest = 0;
    int64_t breaks = 0;
    int64_t x = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        if (size_t length = LineBreakLength(text, pos)) {
            widest = std::max(widest, walker.GetX());
            walker.Restart();
            ++breaks;
            pos += length;
            continue;
        }
        walker.Step(NextCharacter(text, pos), x);
    }
    widest = std::max(widest, walker.GetX());
    int64_t lineStep = int64_t(m_Object.GetInt(kFieldFontLineHeight)) + m_BaseHeight;
    // With a base height of 10 and a line height setting of 2, two lines give 10 + 1 * 12 = 22.
    return {SaturateToInt(widest), SaturateToInt(m_BaseHeight + breaks * lineStep)};
}

TTextExtent TCFont::MeasureLines(const std::vector<std::string>& lines) const
{
    int width = 0;
    int64_t height = 0;
    const int spacing = m_Object.GetInt(kFieldFontLineHeight);
    for (size_t i = 0; i < lines.size(); ++i) {
        TTextExtent extent = MeasureText(lines[i]);
        width = std::max(width, extent.width);
        // The gap is added before every line but the first, so an empty list measures 0 by 0.
        height += extent.height + (i > 0 ? spacing : 0);
    }
    return {width, SaturateToInt(height)};
}

// Appends to the list without clearing it. With glyphs 10 wide, no spacing and a width of 50, "aa
// bb cc" reaches exactly 50 after "bb" and stays whole; the following space makes 60, so "aa bb"
// is cut off and "cc" begins the next line.
void TCFont::WrapText(std::string_view text, std::vector<std::string>& lines, int width) const
{
    TLineWalker walker(*this, m_Object.GetInt(kFieldFontSpacing));
    size_t start = 0;
    size_t lastSpace = std::string_view::npos;
    size_t pos = 0;
    int64_t x = 0;
    while (pos < text.size()) {
        const size_t at = pos;
        char32_t character = NextCharacter(text, pos);
        if (IsLineBreak(character)) {
            // Any two line-break characters in a row make one break.
            lines.emplace_back(text.substr(start, at - start));
            if (pos < text.size() && IsLineBreak(text[pos]))
                ++pos;
            start = pos;
            lastSpace = std::string_view::npos;
            walker.Restart();
            continue;
        }
        if (character == ' ')
            lastSpace = at;
        walker.Step(character, x);
        // Only a line with a space breaks, so a single word wider than the line stays whole.
        if (width != -1 && walker.GetX() > width && lastSpace != std::string_view::npos) {
            lines.emplace_back(text.substr(start, lastSpace - start));
            // The space at the break belongs to neither line. Characters already walked behind it
            // are walked again from x 0, and the new start lies beyond the old one, so the loop
            // always gets on.
            start = pos = lastSpace + 1;
            lastSpace = std::string_view::npos;
            walker.Restart();
        }
    }
    // The rest is added even when empty, so an empty text gives one empty line.
    lines.emplace_back(text.substr(start));
}

void TCFont::LayoutText(std::string_view text, std::vector<std::string>& lines) const
{
    WrapText(text, lines, m_Object.GetBool(kFieldFontWrap) ? m_Object.GetInt(kFieldFontWrapWidth) : -1);
}

// The steps depend on the letter spacing and on tables fixed since construction, so the spacing is
// enough to tell whether they are still valid.
bool TCFont::PrepareRuns(int spacing)
{
    if (m_RunsMade && m_RunSpacing == spacing)
        return m_RunsFit;
    m_RunsMade = true;
    m_RunSpacing = spacing;
    m_RunsFit = true;
    // Row kNoPrevious starts a line: the first glyph goes at the line's start.
    const bool kerned = !m_AsciiKerning.empty();
    // With kerning there are 129 rows of 128 steps, without it one step per previous character.
    // The last row keeps its zeros, so a line's first glyph is not shifted.
    m_RunSteps.assign(kerned ? size_t(kAsciiSize + 1) * kAsciiSize : kAsciiSize + 1, 0);
    for (char32_t previous = 0; previous < kAsciiSize; ++previous) {
        const int64_t advance = m_SmallLookup[previous]->advance;
        for (char32_t character = 0; character < (kerned ? kAsciiSize : 1); ++character) {
            const int64_t step = advance + (kerned ? KerningWith(character, previous, spacing) : spacing);
            // A step outside 16 bits is cut short when stored, which does no harm because the
            // answer false keeps drawing off the table.
            m_RunsFit = m_RunsFit && step >= INT16_MIN && step <= INT16_MAX;
            m_RunSteps[previous * (kerned ? kAsciiSize : 1) + character] = int16_t(step);
        }
    }
    return m_RunsFit;
}

// Places glyphs by table until it meets a byte that is not printable ASCII, and leaves that byte
// to PlaceLine. The cursor's x lies behind the last glyph's advance, while x in the loop is the
// last glyph's own place, so it is converted on entry and on exit.
template <bool kKerned>
void TCFont::PlaceAsciiRun(TLineCursor& cursor, const char* text, size_t size)
{
    // Locals only, so that everything stays in registers. Within the run x is where the
    // previous glyph went, and one table step leads to the next.
    const int16_t* const steps = m_RunSteps.data();
    const TRect* const rects = m_RunRects.data();
    const uint8_t* const moves = m_RunMoves.data();
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
    size_t previous = cursor.previous < kAsciiSize ? cursor.previous : kNoPrevious;
    // The table steps already contain the previous advance, so it is taken back here. With an
    // advance of 12 and spacing 1, a cursor at 12 becomes 0 and the step of 13 leads to 13.
    int64_t x = previous == kNoPrevious ? cursor.x : cursor.x - m_SmallLookup[previous]->advance;
    char* placed = reinterpret_cast<char*>(cursor.placed);
    size_t at = cursor.at;
    for (; at < size; ++at) {
        const size_t character = bytes[at];
        // The subtraction is unsigned, so one comparison covers both ends: a line feed wraps round
        // to a huge number, and 0x80 gives 96.
        if (character - kFirstPrintable >= kPrintable)
            break;
        x += kKerned ? steps[previous * kAsciiSize + character] : steps[previous];
        *reinterpret_cast<TPlacedGlyph*>(placed) = {rects[character], x};
        // A glyph that cannot show is written over by the next one.
        placed += moves[character];
        previous = character;
    }
    // When nothing precedes and nothing was placed, the cursor keeps its x and its mark for no
    // previous character.
    if (previous != kNoPrevious) {
        cursor.x = x + m_SmallLookup[previous]->advance;
        cursor.previous = char32_t(previous);
    }
    cursor.placed = reinterpret_cast<TPlacedGlyph*>(placed);
    cursor.at = at;
}

int64_t TCFont::PlaceLine(std::string_view text, size_t& pos, int spacing, bool breakLines, bool runs)
{
    // Every byte gives at most one glyph (and one more is written over), so the room is
    // made once and the loops only write. This runs for every character drawn: runs of
    // printable ASCII take tables only.
    if (m_Placed.size() < m_PlacedCount + (text.size() - pos) + 1)
        m_Placed.resize(m_PlacedCount + (text.size() - pos) + 1);
    const bool kerned = !m_AsciiKerning.empty();
    // The pointer into the list is taken after the resize above, which could have moved the
    // storage.
    TLineCursor cursor {m_Placed.data() + m_PlacedCount, 0, kNone, pos};
    const size_t size = text.size();
    while (cursor.at < size) {
        // After a character beyond ASCII the tables have no row for it, so the next one goes the
        // long way and gets its kerning from the maps.
        if (runs && (cursor.previous < kAsciiSize || cursor.previous == kNone)) {
            if (kerned)
                PlaceAsciiRun<true>(cursor, text.data(), size);
            else
                PlaceAsciiRun<false>(cursor, text.data(), size);
            if (cursor.at >= size)
                break;
        }
        const unsigned char byte = static_cast<unsigned char>(text[cursor.at]);
        char32_t character = byte;
        if (byte >= 0x80) {
            character = Utf8Next(text, cursor.at);
        } else if (breakLines && IsLineBreak(byte)) {
            // The break itself is not consumed; DrawText steps over it.
            break;
        } else {
            ++cursor.at;
        }
        if (cursor.previous != kNone)
            cursor.x += KerningWith(character, cursor.previous, spacing);
        const TFontGlyph& glyph = FindGlyph(character);
        *cursor.placed = {glyph.rect, cursor.x};
        // Adds 1 or 0, so the entry of a glyph that does not show is reused.
        cursor.placed += glyph.shows;
        cursor.x += glyph.advance;
        cursor.previous = character;
    }
    pos = cursor.at;
    m_PlacedCount = size_t(cursor.placed - m_Placed.data());
    return cursor.x;
}

// Places count from the line's start, so the alignment can be decided after the line's width is
// known.
void TCFont::DrawPlacedLine(TPicturePartBatch& batch, size_t first, size_t end, const TPoint& origin)
{
    batch.DrawRow(origin.x, origin.y, m_TallestGlyph, m_Placed.data() + first, end - first);
}

void TCFont::DrawText(std::string_view text, int mode, const TPoint& position, float alpha)
{
    // DrawLines sets a factor on the same picture, so it is set anew for each draw.
    m_Picture->SetScrollFactor(0, 0);
    // The view and the texture are looked up once for all glyphs, the clip once a line.
    TPicturePartBatch batch(*m_Picture, alpha, -1);
    if (!batch.IsDrawable())
        return;
    // One walk places every glyph and measures every line (split at the breaks drawing
    // uses). A line aligned by its own width is drawn as soon as it is placed, while its
    // glyphs are fresh in the cache; lines aligned in the block's width wait for the
    // widest.
    const bool byBlock = mode == eAlignLeftWithCenterPos || mode == eAlignRightWithCenterPos
        || mode == eAlignCenteredWithLeftPos;
    const int spacing = m_Object.GetInt(kFieldFontSpacing);
    const bool runs = PrepareRuns(spacing);
    const int64_t lineStep = int64_t(m_Object.GetInt(kFieldFontLineHeight)) + m_BaseHeight;
    m_PlacedCount = 0;
    m_Lines.clear();
    int blockWidth = 0;
    size_t pos = 0;
    for (int64_t y = position.y;; y += lineStep) {
        const size_t first = m_PlacedCount;
        const int width = SaturateToInt(PlaceLine(text, pos, spacing, true, runs));
        if (byBlock) {
            // The end is kept as an index because placing later lines may move the list's storage.
            m_Lines.push_back({m_PlacedCount, width, SaturateToInt(y)});
            blockWidth = std::max(blockWidth, width);
        } else {
            DrawPlacedLine(batch, first, m_PlacedCount, TPoint(AlignX(mode, position.x, width, 0), SaturateToInt(y)));
            // The line is drawn, so the next one reuses its room.
            m_PlacedCount = 0;
        }
        if (pos >= text.size())
            break;
        // Placing stopped before the end, so a break stands here and the position moves on. A
        // break at the very end still gives one more, empty line, as in MeasureText.
        pos += LineBreakLength(text, pos);
    }
    // The glyphs of waiting lines lie one behind the other, so each line begins where the one
    // before ended. For the other modes the list is empty.
    size_t first = 0;
    for (const TPlacedLine& line : m_Lines) {
        DrawPlacedLine(batch, first, line.end, TPoint(AlignX(mode, position.x, line.width, blockWidth), line.y));
        first = line.end;
    }
}

// Draws lines that are already split and measured, one row each. Alignment relies on the given
// sizes, not on the width found while placing, and lines without a size are left out.
void TCFont::DrawLines(const std::vector<std::string>& lines, const std::vector<TTextExtent>& sizes, int mode,
    const TPoint& position, float alpha, int scrollFactor)
{
    m_Picture->SetScrollFactor(scrollFactor, scrollFactor);
    TPicturePartBatch batch(*m_Picture, alpha, -1);
    if (!batch.IsDrawable())
        return;
    const int spacing = m_Object.GetInt(kFieldFontSpacing);
    const size_t count = std::min(lines.size(), sizes.size());
    int blockWidth = 0;
    for (size_t i = 0; i < count; ++i)
        blockWidth = std::max(blockWidth, sizes[i].width);
    const int64_t lineStep = int64_t(m_Object.GetInt(kFieldFontLineHeight)) + m_BaseHeight;
    const bool runs = PrepareRuns(spacing);
    int64_t y = position.y;
    for (size_t i = 0; i < count; ++i) {
        size_t pos = 0;
        m_PlacedCount = 0;
        // Line breaks are not looked for here, so such a character inside a line is placed like
        // any other.
        PlaceLine(lines[i], pos, spacing, false, runs);
        DrawPlacedLine(batch, 0, m_PlacedCount, TPoint(AlignX(mode, position.x, sizes[i].width, blockWidth), SaturateToInt(y)));
        y += lineStep;
    }
}
