// Scene-change transitions: the frames they draw and the messages they send, under a
// clock that moves 100 ms with every presented frame.

#include <gtest/gtest.h>

#include "RecordingGraphics.h"

namespace {

constexpr int W = 200;
constexpr int H = 100;

// The recording graphics and both slots write into one log, so the order of drawing, messages and
// frees is checked as a single list. The slots take a reference to that log and the scoped clock
// takes the clock, so each must stay declared after what it uses.
class TransitionTest : public ::testing::Test {
protected:
    TManualClock clock;
    TScopedClock scopedClock{clock};
    RecordingGraphics graphics{W, H};
    RecordingSlot game{graphics.log, "game"};
    RecordingSlot sound{graphics.log, "sound"};

    void SetUp() override
    {
        // With this step a transition of 300 ms that starts at t = 0 draws four frames, at 0, 100,
        // 200 and 300, which is why the expected lists below have four values.
        graphics.clock = &clock;
        graphics.frameStep = 100;
    }

    // The caller gives the set away: nothing here deletes it, and the tests expect the transition
    // to log its freeing. The size is only a label that tells the sets apart in the log.
    static TTextureSet* MakeSet(int size)
    {
        auto* set = new TTextureSet;
        set->width = size;
        set->height = size;
        return set;
    }

    // Set 11 is the old picture and set 22 the new one. Both are made anew for each call because a
    // transition frees them. DrawTransition takes the sound before the game control, the reverse
    // of the order here.
    void Run(int kind, int duration, TSignalSlot* gameControl, TSignalSlot* soundObject)
    {
        graphics.DrawTransition(kind, duration, MakeSet(11), MakeSet(22), soundObject, gameControl);
    }

    // Three decimals hide float rounding, so 2.0f / 3.0f and a value computed another way both
    // read 0.667.
    static std::string Fill(int x, int y, int w, int h, float alpha = 1.0f)
    {
        return RecordingGraphics::Format("Fill (%d,%d,%d,%d) c=0 a=%.3f", x, y, w, h, alpha);
    }
    // Only the horizontal target position varies; the target is always the full screen size. The
    // source size differs from it only for letterboxed captures.
    static std::string Draw(int size, int x, float alpha, int sw = W, int sh = H)
    {
        return RecordingGraphics::Format("Draw %dx%d (0,0,%d,%d)->(%d,0,%d,%d) a=%.3f c=-1", size, size,
            sw, sh, x, W, H, alpha);
    }

    static void Append(std::vector<std::string>& log, std::initializer_list<std::string> lines)
    {
        log.insert(log.end(), lines);
    }
    // The end shared by the kinds when sound and both sets are given. The closing sound message
    // carries 1, where those sent during frames carry 0, and it comes before the sets are freed.
    static void AppendTail(std::vector<std::string>& log)
    {
        Append(log, {"sound:4112(1)", "Free 11x11", "Free 22x22"});
    }
};

TEST_F(TransitionTest, FadeInStartsWithAnEmptyFrameAndLightensToTheGame)
{
    Run(eTransitionFadeIn, 300, &game, &sound);
    std::vector<std::string> want = {"Begin", "End"};
    // Alpha is 1 - t / 300. The empty frame before has already moved the clock by 100, yet the
    // first value is 1, so the time must start counting after that frame.
    for (float alpha : {1.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0.0f})
        Append(want, {"Begin", "game:4113", "game:8194", Fill(0, 0, W, H, alpha), "End"});
    AppendTail(want);
    EXPECT_EQ(graphics.log, want);
}

TEST_F(TransitionTest, FadeOutDarkensAndEndsWithAnEmptyFrame)
{
    Run(eTransitionFadeOut, 300, &game, &sound);
    std::vector<std::string> want;
    for (float alpha : {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f})
        Append(want, {"Begin", "game:4113", "game:8194", Fill(0, 0, W, H, alpha), "End"});
    Append(want, {"Begin", "End"});
    AppendTail(want);
    EXPECT_EQ(graphics.log, want);
}

TEST_F(TransitionTest, CrossFadeDrawsBothCapturesAndOnlyTicksTheSound)
{
    Run(eTransitionCrossFade, 300, &game, &sound);
    std::vector<std::string> want;
    // The old picture stays opaque underneath while the new one gains alpha t / 300 above it.
    // Fading both would let the background show through halfway.
    for (float alpha : {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f})
        Append(want, {"Begin", Draw(11, 0, 1.0f), Draw(22, 0, alpha), "sound:4112(0)", "End"});
    AppendTail(want);
    EXPECT_EQ(graphics.log, want);
}

TEST_F(TransitionTest, SlidesMoveBothCapturesAcrossTheScreen)
{
    struct Case {
        int kind;
        std::vector<int> oldX;
        // The new picture's distance from the old one: one screen width, on the side it comes
        // from. Sliding left at t = 100, the old one is at -66 (200 / 3, cut toward zero) and the
        // new one at 134.
        int newOffset;
    };
    for (const Case& c : {Case{eTransitionSlideLeft, {0, -66, -133, -200}, W},
             Case{eTransitionSlideRight, {0, 66, 133, 200}, -W}}) {
        SCOPED_TRACE(c.kind);
        // The log is emptied between cases but the clock runs on, so the second case also shows
        // that a transition measures time from its own start.
        graphics.log.clear();
        Run(c.kind, 300, &game, &sound);
        std::vector<std::string> want;
        for (int x : c.oldX)
            Append(want, {"Begin", Draw(11, x, 1.0f), Draw(22, x + c.newOffset, 1.0f), "game:8193",
                             "sound:4112(0)", "End"});
        AppendTail(want);
        EXPECT_EQ(graphics.log, want);
    }
}

TEST_F(TransitionTest, SlidesRunWithoutAGameControl)
{
    Run(eTransitionSlideLeft, 100, nullptr, &sound);
    std::vector<std::string> want;
    Append(want, {"Begin", Draw(11, 0, 1.0f), Draw(22, W, 1.0f), "sound:4112(0)", "End"});
    Append(want, {"Begin", Draw(11, -W, 1.0f), Draw(22, 0, 1.0f), "sound:4112(0)", "End"});
    AppendTail(want);
    EXPECT_EQ(graphics.log, want);
}

TEST_F(TransitionTest, IrisOpensFromTheCentreWithBlackBands)
{
    Run(eTransitionIrisOpen, 300, &game, &sound);
    ASSERT_GE(graphics.log.size(), 1u);
    EXPECT_EQ(graphics.log[0], "Upload 256x256x4 stride 1024 exact 1");
    // The second frame, t = 100 of 300: diameter 240 / 3 = 80, a square of 80 at (60, 10).
    std::vector<std::string> frame(graphics.log.begin() + 1 + 9, graphics.log.begin() + 1 + 18);
    // The lower band starts at 89 and the right one at 139, one pixel inside the square's ends at
    // 90 and 140, so no gap can open between mask and bands.
    const std::vector<std::string> want = {"Begin", "game:4113", "game:8194",
        "Draw 256x256 (0,0,256,256)->(60,10,80,80) a=1.000 c=-1", Fill(0, 0, W, 10),
        Fill(0, 89, W, 11), Fill(0, 0, 60, H), Fill(139, 0, 61, H), "End"};
    EXPECT_EQ(frame, want);
    // The last frame uncovers everything (diameter 240 > width): no bands at all.
    const std::vector<std::string> tail(graphics.log.end() - 9, graphics.log.end());
    // Centred on (100, 50), a square of 240 starts at 100 - 120 = -20 and 50 - 120 = -70. The mask
    // is freed before the closing sound message.
    const std::vector<std::string> wantTail = {"Begin", "game:4113", "game:8194",
        "Draw 256x256 (0,0,256,256)->(-20,-70,240,240) a=1.000 c=-1", "End", "Free 256x256",
        "sound:4112(1)", "Free 11x11", "Free 22x22"};
    EXPECT_EQ(tail, wantTail);
    EXPECT_EQ(std::count(graphics.log.begin(), graphics.log.end(), "Begin"), 4);

    // Corners of the mask are opaque black, its centre clear; the circle has radius 127.
    const std::vector<uint8_t>& mask = graphics.lastUpload;
    // Must stop the test on failure, since the lookups below index the mask without a bounds
    // check.
    ASSERT_EQ(mask.size(), 256u * 256u * 4u);
    auto alphaAt = [&](int row, int column) { return mask[(size_t(row) * 256 + column) * 4 + 3]; };
    EXPECT_EQ(alphaAt(0, 0), 255);
    EXPECT_EQ(alphaAt(255, 255), 255);
    EXPECT_EQ(alphaAt(127, 127), 0);
    EXPECT_EQ(alphaAt(0, 127), 255); // y = 127, x = 0: exactly on the circle
    // One row further in, the distance to the centre is 126, below the radius, so the pixel is
    // already fully clear.
    EXPECT_EQ(alphaAt(1, 127), 0);
    EXPECT_EQ(mask[0], 0);
}

TEST_F(TransitionTest, IrisClosesToBlackAndEndsWithAnEmptyFrame)
{
    Run(eTransitionIrisClose, 300, &game, &sound);
    const std::vector<std::string> tail(graphics.log.end() - 16, graphics.log.end());
    // At t = 300 the diameter is 0 and the bands alone cover the screen: rows 0 to 49 and 49 to 99
    // overlap by one.
    const std::vector<std::string> want = {"Begin", "game:4113", "game:8194",
        "Draw 256x256 (0,0,256,256)->(100,50,0,0) a=1.000 c=-1", Fill(0, 0, W, 50),
        Fill(0, 49, W, 51), Fill(0, 0, 100, H), Fill(99, 0, 101, H), "End", "Begin", "End",
        "Free 256x256", "sound:4112(1)", "Free 11x11", "Free 22x22"};
    EXPECT_EQ(std::vector<std::string>(tail.begin() + 1, tail.end()), want);
}

TEST_F(TransitionTest, IrisWithoutItsMaskDrawsNothingButFinishes)
{
    graphics.failUploads = true;
    Run(eTransitionIrisOpen, 300, &game, &sound);
    // The mask's set is freed even though its upload failed, and the sound still gets its closing
    // message.
    const std::vector<std::string> want = {"Upload 256x256x4 stride 1024 exact 1", "Free 256x256",
        "sound:4112(1)", "Free 11x11", "Free 22x22"};
    EXPECT_EQ(graphics.log, want);
}

TEST_F(TransitionTest, DurationZeroDrawsOneFrame)
{
    struct Case {
        int kind;
        int begins;
    };
    // One frame for each kind, plus the empty frame that comes before a fade in and after a fade
    // out or a closing iris.
    for (const Case& c : {Case{eTransitionFadeIn, 2}, Case{eTransitionFadeOut, 2},
             Case{eTransitionCrossFade, 1}, Case{eTransitionSlideLeft, 1}, Case{eTransitionSlideRight, 1},
             Case{eTransitionIrisClose, 2}, Case{eTransitionIrisOpen, 1}}) {
        SCOPED_TRACE(c.kind);
        graphics.log.clear();
        Run(c.kind, 0, &game, &sound);
        EXPECT_EQ(std::count(graphics.log.begin(), graphics.log.end(), "Begin"), c.begins);
        EXPECT_EQ(graphics.log.back(), "Free 22x22");
    }
    graphics.log.clear();
    Run(eTransitionFadeIn, 0, &game, &sound);
    // Index 5 follows Begin, End, Begin and the two game messages. Alpha 0 means that a zero
    // duration counts as finished, not as just begun.
    EXPECT_EQ(graphics.log[5], Fill(0, 0, W, H, 0.0f)) << "the end state is shown";
}

TEST_F(TransitionTest, UnknownKindsDrawNothingButFinishTheFadesAndFreeTheSets)
{
    for (int kind : {0, 3, 7, 10, -1}) {
        SCOPED_TRACE(kind);
        graphics.log.clear();
        Run(kind, 300, &game, &sound);
        std::vector<std::string> want;
        AppendTail(want);
        EXPECT_EQ(graphics.log, want);
    }
}

TEST_F(TransitionTest, WithoutSoundOrSetsNothingIsSentOrFreed)
{
    graphics.DrawTransition(eTransitionFadeOut, 0, nullptr, nullptr, nullptr, &game);
    const std::vector<std::string> want = {"Begin", "game:4113", "game:8194", Fill(0, 0, W, H, 1.0f),
        "End", "Begin", "End"};
    EXPECT_EQ(graphics.log, want);
}

TEST_F(TransitionTest, LetterboxedCapturesAreDrawnFromTheViewportSize)
{
    RecordingGraphics letterboxed(W, H, false);
    letterboxed.clock = &clock;
    letterboxed.frameStep = 100;
    letterboxed.DrawTransition(eTransitionCrossFade, 0, MakeSet(11), nullptr, nullptr, nullptr);
    // Entry 0 is Begin. The source is 100x50, half the screen each way, stretched over the full
    // 200x100.
    EXPECT_EQ(letterboxed.log[1], Draw(11, 0, 1.0f, W / 2, H / 2));
}

TEST_F(TransitionTest, TimeIsReadOncePerFrame)
{
    // A slow frame jumps ahead: 250 ms per frame over 300 ms gives t = 0, 250, 500.
    graphics.frameStep = 250;
    Run(eTransitionFadeOut, 300, &game, &sound);
    std::vector<std::string> fills;
    for (const std::string& line : graphics.log)
        if (line.rfind("Fill", 0) == 0)
            fills.push_back(line);
    // At t = 500 the progress is held at 1, so the last fill is exactly opaque; the middle one is
    // 250 / 300 = 0.833.
    const std::vector<std::string> want = {Fill(0, 0, W, H, 0.0f), Fill(0, 0, W, H, 250.0f / 300.0f),
        Fill(0, 0, W, H, 1.0f)};
    EXPECT_EQ(fills, want);
}

} // namespace
