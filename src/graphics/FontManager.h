#pragma once
// The game's fonts and the one current font: the single entry point for measuring and
// drawing text. A receiver of the two text messages (8195 one line, 8196 several lines)
// so code that only holds a message receiver can draw text.
//
// Only the operations the game control uses so far are here. Until the bitmap fonts
// are part of the player, TNoFontManager stands in: it loads nothing, so no font is
// ever current and text is neither measured nor drawn.

#include <string>

#include "platform/SignalSlot.h"
#include "data/Geometry.h"

class TQuistralenObject;
class TQuistralenObjectList;

// Text alignment modes (the scripts' eAlign... values).
enum TTextAlignment : int {
    eAlignLeft = 0,
    eAlignRight = 1,
    eAlignCentered = 2,
    eAlignLeftWithCenterPos = 3,
    eAlignRightWithCenterPos = 4,
    eAlignCenteredWithLeftPos = 5,
};

class TFontManager : public TSignalSlot {
public:
    ~TFontManager() override = default;

    // A font for every Fonts object, appended in list order.
    virtual void LoadFonts(const TQuistralenObjectList& fonts) = 0;
    // The first font made from that object becomes current; none when there is none.
    virtual void SelectFont(const TQuistralenObject& font) = 0;
    // (0, 0) without a current font.
    virtual void GetTextExtent(const std::string& text, int& width, int& height) = 0;
    virtual void DrawText(const std::string& text, int alignment, const TPoint& position, float alpha) = 0;
};

class TNoFontManager : public TFontManager {
public:
    void HandleMessage(const TSignalMessage& message, TSignalReply& reply) override { reply.id = 0; }
    void LoadFonts(const TQuistralenObjectList& fonts) override {}
    void SelectFont(const TQuistralenObject& font) override {}
    void GetTextExtent(const std::string& text, int& width, int& height) override
    {
        width = 0;
        height = 0;
    }
    void DrawText(const std::string& text, int alignment, const TPoint& position, float alpha) override {}
};
