/*
 * Keeps the loaded fonts and forwards measuring, wrapping and drawing to the one that is current.
 * LoadFonts fills m_Fonts, which owns the fonts; the select methods point m_Current at one of
 * them, so fonts have to be loaded before selecting. HandleMessage leads the two text messages
 * into the same drawing methods that direct callers use.
 */
#include "graphics/FontManager.h"

#include "data/QuistralenObjectList.h"

TFontManager::TFontManager() = default;

TFontManager::~TFontManager() = default;

void TFontManager::LoadFonts(const TQuistralenObjectList& fonts)
{
    // Each font is its own heap object, so growing the vector moves only the pointers and
    // m_Current stays valid.
    for (const TQuistralenObject& font : fonts)
        m_Fonts.push_back(std::make_unique<TCFont>(font));
}

int TFontManager::GetFontCount() const { return int(m_Fonts.size()); }

void TFontManager::SelectFont(const TQuistralenObject& font)
{
    // Cleared before the search, so an object without a loaded font leaves no font current instead
    // of the previous one.
    m_Current = nullptr;
    // An empty link names no font, not one whose object is gone.
    if (font.IsInvalid())
        return;
    for (const auto& loaded : m_Fonts) {
        if (loaded->GetDataObject() == font) {
            m_Current = loaded.get();
            return;
        }
    }
}

void TFontManager::SelectFontByIndex(int& index)
{
    const int count = GetFontCount();
    if (count == 0) {
        m_Current = nullptr;
        return;
    }
    // With 3 fonts, -1 and -5 both become 2, 3 becomes 0 and 7 becomes 1.
    if (index < 0)
        index = count - 1;
    else if (index >= count)
        index %= count;
    m_Current = m_Fonts[size_t(index)].get();
}

TCFont* TFontManager::GetCurrentFont() const { return m_Current; }

void TFontManager::GetTextExtent(const std::string& text, int& width, int& height)
{
    TTextExtent extent;
    if (m_Current)
        extent = m_Current->MeasureText(text);
    width = extent.width;
    height = extent.height;
}

void TFontManager::GetTextExtentWrapped(const std::vector<std::string>& lines, int& width, int& height)
{
    TTextExtent extent;
    if (m_Current)
        extent = m_Current->MeasureLines(lines);
    width = extent.width;
    height = extent.height;
}

int TFontManager::GetLineHeight() { return m_Current ? m_Current->GetLineHeight() : 0; }

void TFontManager::DrawText(const std::string& text, int alignment, const TPoint& position, float alpha)
{
    if (m_Current && !text.empty())
        m_Current->DrawText(text, alignment, position, alpha);
}

void TFontManager::DrawLines(const std::vector<std::string>& lines, const std::vector<TTextExtent>& sizes,
    int alignment, const TPoint& position, float alpha, int scrollFactor)
{
    if (m_Current)
        m_Current->DrawLines(lines, sizes, alignment, position, alpha, scrollFactor);
}

void TFontManager::LayoutText(const std::string& text, std::vector<std::string>& lines)
{
    if (m_Current)
        m_Current->LayoutText(text, lines);
}

void TFontManager::WrapTexts(std::vector<std::string>& texts, int width)
{
    if (!m_Current)
        return;
    std::vector<std::string> wrapped;
    for (size_t i = 0; i < texts.size();) {
        wrapped.clear();
        m_Current->WrapText(texts[i], wrapped, width);
        // Fewer than two lines means nothing was split, so the original text stays as it is, even
        // when the result is empty.
        if (wrapped.size() < 2) {
            ++i;
            continue;
        }
        texts.erase(texts.begin() + std::ptrdiff_t(i));
        texts.insert(texts.begin() + std::ptrdiff_t(i), wrapped.begin(), wrapped.end());
        // Steps over the lines just inserted, so they are not wrapped a second time.
        i += wrapped.size();
    }
}

void TFontManager::DrawMultiLineText(const std::string& text, const TPoint& position)
{
    std::vector<std::string> lines;
    std::vector<TTextExtent> sizes;
    size_t start = 0;
    // Splits at line feeds and drops empty lines: "a\n\nb" gives "a" and "b". Without a final line
    // feed, end becomes the text size and start goes one past it, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start) {
            lines.push_back(text.substr(start, end - start));
            TTextExtent size;
            // Measured for each line kept, so sizes and lines match index by index.
            GetTextExtent(lines.back(), size.width, size.height);
            sizes.push_back(size);
        }
        start = end + 1;
    }
    DrawLines(lines, sizes, eAlignCentered, position, 1.0f, 0);
}

void TFontManager::HandleMessage(const TSignalMessage& message, TSignalReply& reply)
{
    // An id of 0 tells the sender that the message was not handled; a handled one gets its own id
    // back, even when no font is current.
    reply.id = 0;
    const TPoint position(message.values[0], message.values[1]);
    if (message.id == eSignalDrawText) {
        reply.id = eSignalDrawText;
        DrawText(message.text, eAlignCentered, position, 1.0f);
    } else if (message.id == eSignalDrawMultiLineText) {
        reply.id = eSignalDrawMultiLineText;
        DrawMultiLineText(message.text, position);
    }
}
