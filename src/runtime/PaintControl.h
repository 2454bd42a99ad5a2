#pragma once
// The base of every drawable screen control (the scene view, interface panels, the
// master control, the cursor and the loading screen): where the control sits on the
// screen, how large its content is, how far that content is scrolled and how far it
// may scroll. One control at a time is the current paint control; picture drawing
// places pictures in its coordinates while it paints.

#include <cstdint>

#include "data/Geometry.h"

struct TPaintView;

// A point of the window, in game pixels: where the mouse is. Everything placed in a
// scene or a panel (positions, borders, the rectangles pictures were drawn at, text
// anchors) is a TPoint in that control's content coordinates instead; the control
// converts between the two, so that a window point cannot be handed to a hit test.
struct TWindowPoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr TWindowPoint() = default;
    constexpr TWindowPoint(int32_t px, int32_t py) : x(px), y(py) {}
    bool operator==(const TWindowPoint&) const = default;
};

// A width and a height in pixels.
struct TPaintSize {
    int width = 0;
    int height = 0;
    bool operator==(const TPaintSize&) const = default;
};

class TPaintControl {
public:
    TPaintControl() = default;
    // Clears the current paint control when it is this one.
    virtual ~TPaintControl();
    TPaintControl(const TPaintControl&) = delete;
    TPaintControl& operator=(const TPaintControl&) = delete;

    // Draws the control; the base draws nothing.
    virtual void Paint() {}

    // Makes this the current paint control; each control calls it as it starts painting.
    void MakeCurrent();
    static TPaintControl* GetCurrent();

    // Full size := (w, h) and scroll limit := (0, 0, w, h); the scroll is not re-clamped.
    void SetSceneSize(int width, int height);
    const TPaintSize& GetSceneSize() const { return m_FullSize; }
    TRect GetScrollBounds() const { return m_ScrollLimit; }
    void SetViewSize(int width, int height) { m_ViewSize = {width, height}; }
    const TPaintSize& GetViewSize() const { return m_ViewSize; }
    void SetOffset(int x, int y) { m_Offset = {x, y}; }
    const TPoint& GetOffset() const { return m_Offset; }

    // Clamp to the scroll limit and store both copies of one coordinate.
    void SetScrollX(float x);
    void SetScrollY(float y);
    // Sets both copies of both coordinates, without clamping.
    void SetScrollPos(const TPoint& position);
    // Sets the exact position (and the whole one as its truncation), without clamping;
    // puts back what GetScrollPosF returned.
    void SetScrollPosF(double x, double y);
    const TPoint& GetScrollPos() const { return m_Scroll; }
    struct TScrollF {
        double x = 0.0;
        double y = 0.0;
    };
    const TScrollF& GetScrollPosF() const { return m_ScrollF; }

    void SetShown(bool shown) { m_Shown = shown; }
    bool IsShown() const { return m_Shown; }
    // Edge scrolling of a scene (its field 232).
    void SetSceneFlag(bool flag) { m_SceneFlag = flag; }
    bool GetSceneFlag() const { return m_SceneFlag; }

    // Window point to content point: + whole scroll position - screen offset.
    TPoint ScreenToView(const TWindowPoint& window) const;
    // Content point to window point: - whole scroll position + screen offset.
    TWindowPoint ViewToScreen(const TPoint& content) const;
    // The part of the content the view shows: the whole scroll position and view size.
    TRect GetVisibleRect() const;
    // Scroll and offset to zero, the size (w, h) with its full limit, view (w, h).
    void Reset(int width, int height);
    // Full size := (w, h); the limit is r with each axis that lies outside 0..size
    // widened to the whole size; then the scroll position is clamped again.
    void SetScrollLimits(const TRect& limit, int width, int height);

private:
    bool m_Shown = true;
    bool m_SceneFlag = false;
    TScrollF m_ScrollF;
    TPoint m_Scroll;
    TPoint m_Offset;
    TPaintSize m_FullSize;
    TRect m_ScrollLimit;
    TPaintSize m_ViewSize;
};

// What picture drawing asks of the current paint control: its whole scroll position,
// screen offset and view size; false when no control is current.
bool CurrentPaintView(TPaintView& view);
// Makes picture drawing place pictures in the current paint control's coordinates.
void InstallPaintViewProvider();
