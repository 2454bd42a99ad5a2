/*
 * Keeps a control's scroll position inside its limits and converts points between window and
 * content coordinates. The position is held twice, as an exact value and as a whole number, and
 * each setter writes both; conversions and picture drawing read only the whole one. A file-wide
 * pointer names the control being painted, and picture drawing reaches it through the installed
 * callback. Clamping depends on the view size, so that has to be set before the scroll or its
 * limits.
 */
#include "runtime/PaintControl.h"

#include <cmath>
#include <cstdint>

#include "graphics/PictureIO.h"
#include "platform/NumberUtil.h"

namespace {

// Not an owner: it only borrows the control that last called MakeCurrent.
TPaintControl* g_CurrentPaintControl = nullptr;

// One axis of the clamp. The upper bound is tested first and the lower bound applied
// last, so a view larger than the limit shows the limit's start.
float ClampScroll(float value, int limitStart, int limitLength, int viewLength)
{
    // The last pixel inside the limit. With a limit of 0 to 999 and a view of 800, 199 stays, but
    // 199.5 gives 999 < 999.5 and snaps to 200.
    double last = double(limitStart) + double(limitLength) - 1.0;
    if (last < double(viewLength) + double(value))
        value = float(double(limitStart) + double(limitLength) - double(viewLength));
    // With a limit length of 600 and a view of 800, the step above yields -200, which this raises
    // back to 0.
    if (double(limitStart) > double(value))
        value = float(limitStart);
    return value;
}

// A limit axis outside the content starts at 0, or spans the whole content.
void ClipLimitAxis(int32_t& start, int32_t& length, int32_t givenStart, int32_t givenLength, int size)
{
    if (givenStart < 0 || givenStart > size)
        start = 0;
    // Summed in 64 bits, so a large start plus length cannot wrap and pass the test.
    int64_t end = int64_t(givenStart) + givenLength - 1;
    if (end < 0 || end > size)
        length = size;
}

} // namespace

TPaintControl::~TPaintControl()
{
    // Otherwise GetCurrent would return a dangling pointer.
    if (g_CurrentPaintControl == this)
        g_CurrentPaintControl = nullptr;
}

void TPaintControl::MakeCurrent() { g_CurrentPaintControl = this; }

TPaintControl* TPaintControl::GetCurrent() { return g_CurrentPaintControl; }

void TPaintControl::SetSceneSize(int width, int height)
{
    m_FullSize = {width, height};
    m_ScrollLimit = TRect(0, 0, width, height);
}

void TPaintControl::SetScrollX(float x)
{
    x = ClampScroll(x, m_ScrollLimit.x, m_ScrollLimit.width, m_ViewSize.width);
    m_ScrollF.x = x;
    m_Scroll.x = TruncateToInt(x);
}

void TPaintControl::SetScrollY(float y)
{
    y = ClampScroll(y, m_ScrollLimit.y, m_ScrollLimit.height, m_ViewSize.height);
    m_ScrollF.y = y;
    m_Scroll.y = TruncateToInt(y);
}

void TPaintControl::SetScrollPos(const TPoint& position)
{
    m_Scroll = position;
    m_ScrollF = {double(position.x), double(position.y)};
}

void TPaintControl::SetScrollPosF(double x, double y)
{
    m_ScrollF = {x, y};
    m_Scroll = {TruncateToInt(x), TruncateToInt(y)};
}

TPoint TPaintControl::ScreenToView(const TWindowPoint& window) const
{
    // With scroll 300 and offset 50, window x 120 becomes content x 370; ViewToScreen turns it
    // back into 120.
    return TPoint(static_cast<int32_t>(int64_t(window.x) + m_Scroll.x - m_Offset.x),
        static_cast<int32_t>(int64_t(window.y) + m_Scroll.y - m_Offset.y));
}

TWindowPoint TPaintControl::ViewToScreen(const TPoint& content) const
{
    return TWindowPoint(static_cast<int32_t>(int64_t(content.x) - m_Scroll.x + m_Offset.x),
        static_cast<int32_t>(int64_t(content.y) - m_Scroll.y + m_Offset.y));
}

TRect TPaintControl::GetVisibleRect() const
{
    return TRect(m_Scroll.x, m_Scroll.y, m_ViewSize.width, m_ViewSize.height);
}

void TPaintControl::Reset(int width, int height)
{
    m_ScrollF = {};
    m_Scroll = {};
    m_Offset = {};
    SetSceneSize(width, height);
    m_ViewSize = {width, height};
}

void TPaintControl::SetScrollLimits(const TRect& limit, int width, int height)
{
    m_FullSize = {width, height};
    TRect clipped = limit;
    ClipLimitAxis(clipped.x, clipped.width, limit.x, limit.width, width);
    ClipLimitAxis(clipped.y, clipped.height, limit.y, limit.height, height);
    m_ScrollLimit = clipped;
    // Clamps from the exact position, so a fraction already scrolled survives when it still fits
    // the new limit.
    SetScrollX(float(m_ScrollF.x));
    SetScrollY(float(m_ScrollF.y));
}

bool CurrentPaintView(TPaintView& view)
{
    const TPaintControl* current = TPaintControl::GetCurrent();
    // The caller's view is left untouched here.
    if (!current)
        return false;
    view.scroll = current->GetScrollPos();
    view.offset = current->GetOffset();
    view.viewWidth = current->GetViewSize().width;
    view.viewHeight = current->GetViewSize().height;
    return true;
}

// Registers the lookup, not a control, so a later MakeCurrent needs no new installation.
void InstallPaintViewProvider() { SetPaintViewProvider(CurrentPaintView); }
