#include <gtest/gtest.h>

#include "graphics/PictureIO.h"
#include "runtime/PaintControl.h"

namespace {

// A limit of 1000 x 600 seen through a 640 x 480 view.
class PaintControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        control.SetSceneSize(1000, 600);
        control.SetViewSize(640, 480);
    }
    TPaintControl control;
};

struct ClampCase {
    float requested;
    double exact;
    int whole;
};

TEST_F(PaintControlTest, HorizontalScrollIsClampedToTheLimit)
{
    const ClampCase cases[] = {
        {359.5f, 360.0, 360}, // within one unit below the bound: raised to it
        {359.0f, 359.0, 359},
        {400.0f, 360.0, 360},
        {-20.0f, 0.0, 0},
        {0.75f, 0.75, 0},     // truncated toward zero in the whole copy
    };
    for (const ClampCase& c : cases) {
        control.SetScrollX(c.requested);
        EXPECT_DOUBLE_EQ(control.GetScrollPosF().x, c.exact) << c.requested;
        EXPECT_EQ(control.GetScrollPos().x, c.whole) << c.requested;
    }
}

TEST_F(PaintControlTest, VerticalScrollUsesTheLimitsHeightAndTheViewsHeight)
{
    control.SetScrollY(500.0f);
    EXPECT_EQ(control.GetScrollPos().y, 120);
    control.SetScrollY(-1.0f);
    EXPECT_EQ(control.GetScrollPos().y, 0);
}

TEST_F(PaintControlTest, ALimitNarrowerThanTheViewAlwaysShowsItsStart)
{
    control.SetScrollLimits(TRect(50, 20, 300, 200), 1000, 600);
    for (float x : {-100.0f, 0.0f, 50.0f, 400.0f}) {
        control.SetScrollX(x);
        control.SetScrollY(x);
        EXPECT_EQ(control.GetScrollPos().x, 50) << x;
        EXPECT_EQ(control.GetScrollPos().y, 20) << x;
    }
}

TEST_F(PaintControlTest, SizeAndScrollPositionNeverReclamp)
{
    control.SetScrollX(300.0f);
    control.SetSceneSize(700, 480);
    EXPECT_EQ(control.GetScrollPos().x, 300);
    control.SetScrollPos(TPoint(5000, -7));
    EXPECT_EQ(control.GetScrollPos(), TPoint(5000, -7));
    EXPECT_DOUBLE_EQ(control.GetScrollPosF().y, -7.0);
    // The next clamping call brings it back.
    control.SetScrollX(float(control.GetScrollPosF().x));
    EXPECT_EQ(control.GetScrollPos().x, 60);
}

struct LimitCase {
    TRect given;
    TRect expected;
};

TEST_F(PaintControlTest, ScrollLimitsOutsideTheContentAreWidened)
{
    const LimitCase cases[] = {
        {TRect(-5, 0, 400, 600), TRect(0, 0, 400, 600)},      // starts before 0: keeps its width
        {TRect(100, 0, 2000, 600), TRect(100, 0, 1000, 600)}, // ends beyond: full width
        {TRect(1200, 0, 10, 600), TRect(0, 0, 1000, 600)},    // starts beyond: both
        {TRect(0, -10, 1000, 5), TRect(0, 0, 1000, 600)},     // ends before 0: full height
        {TRect(10, 20, 300, 200), TRect(10, 20, 300, 200)},
    };
    for (const LimitCase& c : cases) {
        control.SetScrollLimits(c.given, 1000, 600);
        EXPECT_EQ(control.GetScrollBounds(), c.expected) << c.given.x << "," << c.given.y;
        EXPECT_EQ(control.GetSceneSize(), (TPaintSize{1000, 600}));
    }
}

TEST_F(PaintControlTest, NewScrollLimitsClampTheScrollPosition)
{
    control.SetScrollX(360.0f);
    control.SetScrollY(120.0f);
    control.SetScrollLimits(TRect(0, 0, 800, 500), 800, 500);
    EXPECT_EQ(control.GetScrollPos(), TPoint(160, 20));
}

TEST_F(PaintControlTest, WindowAndContentPointsConvertByTheWholeScrollAndTheOffset)
{
    control.SetScrollX(100.7f);
    control.SetScrollY(10.0f);
    control.SetOffset(20, 30);
    EXPECT_EQ(control.ScreenToView(TWindowPoint(50, 60)), TPoint(130, 40));
    EXPECT_EQ(control.ViewToScreen(TPoint(130, 40)), TWindowPoint(50, 60));
    // The view shows the content from the whole scroll position on, whatever its offset.
    EXPECT_EQ(control.GetVisibleRect(), TRect(100, 10, 640, 480));
}

TEST_F(PaintControlTest, ResetZeroesScrollAndOffsetAndTakesTheSize)
{
    control.SetScrollX(200.0f);
    control.SetOffset(4, 5);
    control.Reset(320, 200);
    EXPECT_EQ(control.GetScrollPos(), TPoint(0, 0));
    EXPECT_DOUBLE_EQ(control.GetScrollPosF().x, 0.0);
    EXPECT_EQ(control.GetOffset(), TPoint(0, 0));
    EXPECT_EQ(control.GetScrollBounds(), TRect(0, 0, 320, 200));
    EXPECT_EQ(control.GetViewSize(), (TPaintSize{320, 200}));
}

TEST(PaintControlCurrentTest, DestroyingOnlyTheCurrentControlClearsIt)
{
    TPaintControl kept;
    {
        TPaintControl other;
        kept.MakeCurrent();
        EXPECT_EQ(TPaintControl::GetCurrent(), &kept);
    }
    EXPECT_EQ(TPaintControl::GetCurrent(), &kept);
    {
        TPaintControl current;
        current.MakeCurrent();
    }
    EXPECT_EQ(TPaintControl::GetCurrent(), nullptr);
}

TEST(PaintControlDefaultsTest, ANewControlIsShownAndEmpty)
{
    TPaintControl control;
    EXPECT_TRUE(control.IsShown());
    EXPECT_FALSE(control.GetSceneFlag());
    EXPECT_EQ(control.GetScrollBounds(), TRect());
    EXPECT_EQ(control.GetScrollPos(), TPoint());
}

} // namespace

namespace {

// Pictures are placed in the coordinates of whichever control paints; none current
// draws nothing.
TEST(CurrentPaintViewTest, AnswersFromTheCurrentControlOnly)
{
    TPaintView view;
    {
        TPaintControl scene;
        scene.SetSceneSize(1280, 480);
        scene.SetViewSize(640, 480);
        scene.SetOffset(5, 7);
        scene.SetScrollX(300.0f);
        scene.MakeCurrent();
        ASSERT_TRUE(CurrentPaintView(view));
        EXPECT_EQ(view.scroll, TPoint(300, 0));
        EXPECT_EQ(view.offset, TPoint(5, 7));
        EXPECT_EQ(view.viewWidth, 640);
        EXPECT_EQ(view.viewHeight, 480);
    }
    EXPECT_FALSE(CurrentPaintView(view));
}

} // namespace
