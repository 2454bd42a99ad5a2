/*
 * Turns places in a picture's content into window rectangles and sends the visible parts to the
 * back end. The constructor takes the texture set, scale, scroll shift and view bounds once and
 * the drawing methods only read them, so a later scroll or rescale is not seen by an existing
 * batch. DrawRow tests the row's height once and then only the sides of each part; whatever
 * crosses an edge goes through Draw to DrawClipped.
 */
#include "graphics/PicturePartBatch.h"

TPicturePartBatch::TPicturePartBatch(TPictureIO& picture, float alpha, int colour) : m_Alpha(alpha), m_Colour(colour)
{
    // Returning here leaves m_Graphics null, which is what IsDrawable reports. DrawRow checks that
    // itself, Draw does not, so ask before calling Draw.
    if (!picture.EnsureTexture(false) || !GetPaintView(m_View) || picture.GetScale() <= 0)
        return;
    m_Set = picture.GetTextureSet();
    m_Graphics = m_Set ? GetGraphicsInterface() : nullptr;
    m_Scale = picture.GetScale();
    // With a factor of 50 and a scroll of 200 the shift is 100: the part moves 300 in the window,
    // 200 for the scroll and 100 for the shift.
    m_ShiftX = int64_t(m_View.scroll.x) * picture.GetScrollFactorX() / 100;
    m_ShiftY = int64_t(m_View.scroll.y) * picture.GetScrollFactorY() / 100;
    m_Left = m_View.scroll.x;
    m_Top = m_View.scroll.y;
    m_Right = m_Left + m_View.viewWidth;
    m_Bottom = m_Top + m_View.viewHeight;
    m_ToWindowX = int64_t(m_View.offset.x) - m_View.scroll.x;
    m_ToWindowY = int64_t(m_View.offset.y) - m_View.scroll.y;
    m_WindowFits = int64_t(m_View.offset.x) + m_View.viewWidth <= INT32_MAX
        && int64_t(m_View.offset.y) + m_View.viewHeight <= INT32_MAX;
}

void TPicturePartBatch::DrawRow(int originX, int y, int maxHeight, const TPartInRow* parts, size_t count)
{
    if (!IsDrawable())
        return;
    const TPartInRow* const end = parts + count;
    const int64_t top = int64_t(y) - m_ShiftY;
    // Rounded to the nearest: 15 rows at scale 50 give (750 + 50) / 100 = 8.
    const int64_t height = m_Scale == 100 ? maxHeight : int32_t((m_Scale * maxHeight + 50) / 100);
    if (height <= 0 || top >= m_Bottom || top + height <= m_Top)
        return;
    // Scaled parts, rows cut at the top or the bottom and views beyond an int all go
    // the long way.
    if (m_Scale != 100 || !m_WindowFits || top < m_Top || top + height > m_Bottom) {
        for (; parts != end; ++parts)
            Draw(parts->part, TPoint(SaturateToInt(originX + parts->x), y));
        return;
    }
    // The row shows whole in its height: a part at a step x with first <= x and
    // x + width <= last shows whole too, and needs no clamping of its position to an int.
    const int64_t first = std::max(m_Left + m_ShiftX - originX, int64_t(INT32_MIN) - originX);
    // The + 1 matches the exclusive right edge: a part has at least one column, so originX + x
    // still fits an int. With originX 10, m_Right 100 and no shift, last is 90: a part 8 wide
    // passes at x = 82 and is clipped at 83.
    const int64_t last = std::min(m_Right + m_ShiftX - originX, int64_t(INT32_MAX) - originX + 1);
    const int64_t toWindowX = int64_t(originX) - m_ShiftX + m_ToWindowX;
    TRect destination(0, int32_t(top + m_ToWindowY), 0, 0);
    for (; parts != end; ++parts) {
        const int64_t x = parts->x;
        if (x >= first && x + parts->part.width <= last) {
            destination.x = int32_t(x + toWindowX);
            destination.width = parts->part.width;
            destination.height = parts->part.height;
            m_Graphics->DrawTextureSet(m_Set, parts->part, destination, m_Alpha, m_Colour);
        } else {
            DrawAtEdge(parts->part, TPoint(SaturateToInt(originX + x), y));
        }
    }
}

void TPicturePartBatch::DrawAtEdge(const TRect& part, const TPoint& position)
{
    Draw(part, position);
}

void TPicturePartBatch::DrawClipped(const TRect& part, int64_t x, int64_t y, int64_t width, int64_t height)
{
    TRect source, destination;
    ClipToView(m_View, x, y, width, height, part, m_Scale, source, destination);
    if (source.width <= 0 || source.height <= 0 || destination.width <= 0 || destination.height <= 0)
        return;
    // The clipped source counts from the part's own corner, so the part's place in the picture is
    // added.
    source.x = SaturateToInt(int64_t(source.x) + part.x);
    source.y = SaturateToInt(int64_t(source.y) + part.y);
    m_Graphics->DrawTextureSet(m_Set, source, destination, m_Alpha, m_Colour);
}
