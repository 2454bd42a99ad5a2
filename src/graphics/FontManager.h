#pragma once
// The game's fonts and the one current font: the single entry point for measuring and
// drawing text. Without a current font text is neither measured nor drawn. A receiver
// of the two text messages (8195 one line, 8196 several lines) so code that only holds
// a message receiver can draw text. The operations are virtual so tests can record them.

#include <memory>
#include <string>
#include <vector>

#include "data/Geometry.h"
#include "graphics/Font.h"
#include "platform/SignalSlot.h"

class TQuistralenObject;
class TQuistralenObjectList;

class TFontManager : public TSignalSlot {
public:
    TFontManager();
    ~TFontManager() override;
    TFontManager(const TFontManager&) = delete;
    TFontManager& operator=(const TFontManager&) = delete;

    void HandleMessage(const TSignalMessage& message, TSignalReply& reply) override;

    // A font for every Fonts object, appended in list order; the current font stays.
    virtual void LoadFonts(const TQuistralenObjectList& fonts);
    virtual int GetFontCount() const;
    // The first font made from that object becomes current; none when there is none.
    virtual void SelectFont(const TQuistralenObject& font);
    // Any negative index is the last font, a larger one wraps round; the index is
    // written back. Without fonts nothing is current and the index stays.
    virtual void SelectFontByIndex(int& index);
    virtual TCFont* GetCurrentFont() const;

    // (0, 0) without a current font.
    virtual void GetTextExtent(const std::string& text, int& width, int& height);
    virtual void GetTextExtentWrapped(const std::vector<std::string>& lines, int& width, int& height);
    virtual int GetLineHeight();
    virtual void DrawText(const std::string& text, int alignment, const TPoint& position, float alpha);
    // scrollFactor: the glyphs' parallax offset (TCFont::DrawLines).
    virtual void DrawLines(const std::vector<std::string>& lines, const std::vector<TTextExtent>& sizes,
        int alignment, const TPoint& position, float alpha, int scrollFactor);
    virtual void LayoutText(const std::string& text, std::vector<std::string>& lines);
    // Each text wider than the width is replaced in place by its lines.
    virtual void WrapTexts(std::vector<std::string>& texts, int width);

private:
    void DrawMultiLineText(const std::string& text, const TPoint& position);

    std::vector<std::unique_ptr<TCFont>> m_Fonts;
    TCFont* m_Current = nullptr;
};
