#pragma once
// Many parts of one picture, each drawn exactly as TPictureIO::DrawPart draws it with the
// picture moved to the part's place, but with the texture, the view and the scroll taken
// once for them all, and the clip once for a row of parts: text draws its glyphs this way.
// A part that lies wholly in the view goes straight to the back end; only parts at the
// view's edges are clipped. The picture's own position and last screen rectangle are left
// as they were.

#include <algorithm>
#include <cstdint>

#include "data/Geometry.h"
#include "graphics/GraphicsInterface.h"
#include "graphics/PictureIO.h"
#include "platform/NumberUtil.h"

class TPicturePartBatch {
public:
    // Loads the picture's texture when it has none yet.
    TPicturePartBatch(TPictureIO& picture, float alpha, int colour);

    // False when nothing can be drawn: no texture, no current paint control or no scale.
    bool IsDrawable() const { return m_Graphics != nullptr; }

    // The part (x, y, w, h) of the picture with its top left corner at `position` of the
    // content.
    void Draw(const TRect& part, const TPoint& position)
    {
        const int64_t x = int64_t(position.x) - m_ShiftX;
        const int64_t y = int64_t(position.y) - m_ShiftY;
        int64_t width = part.width;
        int64_t height = part.height;
        if (m_Scale != 100) {
            // As the sprite scales its size, to the int.
            width = int32_t((m_Scale * width + 50) / 100);
            height = int32_t((m_Scale * height + 50) / 100);
        }
        if (part.width > 0 && part.height > 0 && width > 0 && height > 0 && x >= m_Left && y >= m_Top
            && x + width <= m_Right && y + height <= m_Bottom) {
            m_Graphics->DrawTextureSet(m_Set, part,
                TRect(SaturateToInt(x + m_ToWindowX), SaturateToInt(y + m_ToWindowY), int32_t(width), int32_t(height)), m_Alpha,
                m_Colour);
            return;
        }
        DrawClipped(part, x, y, width, height);
    }

    // A part of the picture and how far right of its row's origin it goes.
    struct TPartInRow {
        TRect part;
        int64_t x;
    };
    // Parts with their tops at `y` of the content and their left edges `x` right of
    // `originX`, each as Draw draws it at TPoint(originX + x clamped to an int, y). Every
    // part has at least one column and 1 to `maxHeight` rows (as a font's glyphs that
    // show): the clip is worked out once for the row, and parts that lie wholly in the
    // view go straight to the back end.
    void DrawRow(int originX, int y, int maxHeight, const TPartInRow* parts, size_t count);

private:
    void DrawClipped(const TRect& part, int64_t x, int64_t y, int64_t width, int64_t height);
    // Draw, out of the loop of calls for the few parts at the view's edges.
    [[gnu::noinline]] void DrawAtEdge(const TRect& part, const TPoint& position);

    TGraphicsInterface* m_Graphics = nullptr;
    const TTextureSet* m_Set = nullptr;
    TPaintView m_View;
    float m_Alpha = 1.0f;
    int m_Colour = -1;
    int64_t m_Scale = 100;
    // The parallax shift of the scroll, subtracted from every position.
    int64_t m_ShiftX = 0;
    int64_t m_ShiftY = 0;
    // The visible part of the content (right and bottom exclusive) and the step from the
    // content to the window.
    int64_t m_Left = 0;
    int64_t m_Top = 0;
    int64_t m_Right = 0;
    int64_t m_Bottom = 0;
    int64_t m_ToWindowX = 0;
    int64_t m_ToWindowY = 0;
    // No place in the view lies beyond an int in the window.
    bool m_WindowFits = false;
};
