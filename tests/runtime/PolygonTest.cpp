#include <gtest/gtest.h>

#include <climits>

#include "runtime/Polygon.h"

namespace {

const TPoint kDivider = kPolygonDivider;

TEST(PolygonTest, SplitPolygons)
{
    struct Case {
        const char* name;
        std::vector<TPoint> points;
        bool valid;
        std::vector<size_t> sizes;
    };
    const Case cases[] = {
        {"one triangle", {{0, 0}, {10, 0}, {10, 10}}, true, {3}},
        {"second polygon of two points", {{0, 0}, {10, 0}, {10, 10}, kDivider, {20, 20}, {30, 20}}, false, {3, 2}},
        {"single point", {{5, 5}}, false, {1}},
        {"consecutive and outer dividers create nothing",
         {kDivider, {0, 0}, {1, 0}, {1, 1}, kDivider, kDivider, {5, 5}, {6, 5}, {6, 6}, kDivider},
         true,
         {3, 3}},
        {"empty list", {}, true, {}},
        {"only dividers", {kDivider, kDivider}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPolygonList out = {{{1, 1}}, {{2, 2}}}; // replaced, not appended to
        EXPECT_EQ(SplitPolygons(c.points, out), c.valid);
        ASSERT_EQ(out.size(), c.sizes.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i].size(), c.sizes[i]);
    }
}

TEST(PolygonTest, BoundingBoxIncludesBothEdgesAndSurvivesHugeSpans)
{
    EXPECT_EQ(BoundingBox({}), TRect(0, 0, 0, 0));
    EXPECT_EQ(BoundingBox({{}, {}}), TRect(0, 0, 0, 0));
    EXPECT_EQ(BoundingBox({{}, {{3, 4}, {10, 2}, {-1, 7}}, {{20, 0}}}), TRect(-1, 0, 22, 8));
    // A span wider than the int range is clamped, never wrapped to a negative width.
    const TRect huge = BoundingBox({{{INT_MIN, 0}, {INT_MAX, 0}, {0, 1}}});
    EXPECT_EQ(huge.x, INT_MIN);
    EXPECT_EQ(huge.width, INT_MAX);
    EXPECT_EQ(huge.height, 2);
}

const TPolygon kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// A "V" whose lower vertex (5, 10) and top corners are where horizontal lines touch it.
const TPolygon kNotch = {{0, 0}, {10, 0}, {10, 20}, {5, 10}, {0, 20}};
const TPolygon kBig = {{-1000000, -1000000}, {1000000, -1000000}, {1000000, 1000000}, {-1000000, 1000000}};

TEST(PolygonTest, PointInPolygonBoundaryRules)
{
    struct Case {
        const char* name;
        const TPolygon* polygon;
        TPoint point;
        bool inside;
    };
    const TPolygon twoPoints = {{0, 0}, {10, 10}};
    const Case cases[] = {
        {"square centre", &kSquare, {5, 5}, true},
        {"square left edge", &kSquare, {0, 5}, false},
        {"square right edge", &kSquare, {10, 5}, false},
        {"square top edge", &kSquare, {5, 0}, false},
        {"square bottom edge", &kSquare, {5, 10}, false},
        {"just inside the left edge", &kSquare, {1, 5}, true},
        {"just inside the right edge", &kSquare, {9, 5}, true},
        {"square top-left vertex", &kSquare, {0, 0}, false},
        {"left of the square", &kSquare, {-5, 5}, false},
        {"right of the square", &kSquare, {15, 5}, false},
        {"above the square", &kSquare, {5, -1}, false},
        // The line y = 10 passes through the notch's vertex (5, 10) whose neighbours both
        // lie below it: recorded twice, so the inside does not change there.
        {"left of a turning vertex", &kNotch, {3, 10}, true},
        {"right of a turning vertex", &kNotch, {7, 10}, true},
        {"on a turning vertex", &kNotch, {5, 10}, false},
        // y = 15 crosses both arms of the notch: outside between them.
        {"inside the notch", &kNotch, {5, 15}, false},
        {"left arm", &kNotch, {1, 15}, true},
        {"fewer than three points", &twoPoints, {5, 5}, false},
        {"large polygon centre", &kBig, {0, 0}, true},
        {"large polygon near its left edge", &kBig, {-999999, 999999}, true},
        {"large polygon left edge", &kBig, {-1000000, 0}, false},
        {"outside the large polygon", &kBig, {1000001, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PointInPolygon(c.point, *c.polygon), c.inside);
    }
}

TEST(PolygonTest, PassingThroughAVertexBetweenItsNeighboursCountsOnce)
{
    // A diamond: the line y = 5 passes through the side vertices (0, 5) and (10, 5),
    // whose neighbours lie on either side.
    const TPolygon diamond = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
    EXPECT_TRUE(PointInPolygon({5, 5}, diamond));
    EXPECT_FALSE(PointInPolygon({0, 5}, diamond));
    EXPECT_FALSE(PointInPolygon({11, 5}, diamond));
}

TEST(PolygonTest, NestedPolygonCutsAHole)
{
    const TPolygonList ring = {kSquare, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}};
    EXPECT_TRUE(PointInPolygons({1, 5}, ring));
    EXPECT_FALSE(PointInPolygons({5, 5}, ring));
    const TPolygonList three = {kSquare, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}, {{4, 4}, {6, 4}, {6, 6}, {4, 6}}};
    EXPECT_TRUE(PointInPolygons({5, 5}, three));
    EXPECT_FALSE(PointInPolygons({20, 5}, ring));
}

TEST(PolygonTest, ManyCrossingsBeyondTheInlineBuffer)
{
    // A comb of 100 teeth: the line through the teeth crosses 200 edges.
    TPolygon comb;
    for (int i = 0; i < 100; ++i) {
        comb.push_back({i * 10, 0});
        comb.push_back({i * 10 + 5, 0});
        comb.push_back({i * 10 + 5, 50});
        comb.push_back({i * 10 + 10, 50});
    }
    comb.push_back({1000, 100});
    comb.push_back({0, 100});
    EXPECT_TRUE(PointInPolygon({992, 25}, comb));
    EXPECT_FALSE(PointInPolygon({997, 25}, comb));
    EXPECT_TRUE(PointInPolygon({997, 75}, comb));
}

TEST(PolygonTest, OrientationAndSegments)
{
    EXPECT_EQ(Orientation({0, 0}, {10, 0}, {5, 5}), 1);
    EXPECT_EQ(Orientation({0, 0}, {10, 0}, {5, -5}), -1);
    EXPECT_EQ(Orientation({0, 0}, {10, 0}, {20, 0}), 0);
    // Products of these differences overflow 64 bits, let alone 32.
    EXPECT_EQ(Orientation({INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}), 1);
    EXPECT_EQ(Orientation({INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MIN + 1}), 1);
    EXPECT_EQ(Orientation({INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}), 1);

    struct Case {
        const char* name;
        TPoint a, b;
        bool crosses;
    };
    const Case cases[] = {
        {"through the square", {-5, 5}, {15, 5}, true},
        {"ends on the left edge", {-5, 5}, {0, 5}, true},
        {"runs along the top edge", {2, 0}, {8, 0}, false},
        {"wholly inside", {2, 2}, {8, 8}, false},
        {"wholly outside", {-5, -5}, {-1, 20}, false},
        {"zero length on the edge", {0, 5}, {0, 5}, false},
        {"through a corner", {-5, -5}, {5, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SegmentCrossesPolygon(c.a, c.b, kSquare), c.crosses);
        EXPECT_EQ(SegmentCrossesPolygons(c.a, c.b, {{}, kSquare}), c.crosses);
    }
    EXPECT_FALSE(SegmentCrossesPolygon({-5, 5}, {15, 5}, {}));
    EXPECT_FALSE(SegmentCrossesPolygons({-5, 5}, {15, 5}, {}));
}

TEST(PolygonTest, Angle)
{
    struct Case {
        float dx, dy;
        int degrees;
    };
    const Case cases[] = {
        {1, 0, 360}, {-1, 0, 180}, {0, -1, 90}, {0, 1, 270}, {1, -1, 45}, {-1, 1, 225}, {0, 0, 270},
        {-1, -1, 135}, {1, 1, 315}, {2, -1, 26}, {-2, -1, 154}, {1, -2, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        EXPECT_EQ(Angle(c.dx, c.dy), c.degrees);
    }
}

} // namespace
