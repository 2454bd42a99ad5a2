// The OpenGL back end on Mesa: render targets, frames, primitives, read-back, video.

#include "GraphicsOGLFixture.h"

#include <cmath>
#include <limits>

#include "platform/Log.h"

namespace {

using GraphicsOGLTest = GraphicsOGLFixture;

// The fixture's own Open is not called, so no context is current when Init runs.
TEST_F(GraphicsOGLTest, InitFailsCleanlyWithoutAContext)
{
    TLogCapture log;
    TGraphicsOGL orphan(nullptr, false, false, 1, 64, 1, 64);
    TRect rect;
    EXPECT_FALSE(orphan.Init(640, 480, 640, 480, rect));
    EXPECT_TRUE(log.Contains("OpenGL initialization error: "));
    EXPECT_TRUE(log.Contains("No current OpenGL context"));
}

// The same picture is drawn in each mode. The game is 96 x 64; a surface 128 wide leaves (128 -
// 96) / 2 = 16 pixels at each side, and one 96 high leaves 16 above and below. Without a
// framebuffer the picture is drawn straight into that box of the window.
TEST_F(GraphicsOGLTest, EachRenderTargetModeInitialisesAndDraws)
{
    struct Case {
        const char* name;
        int surfaceWidth, surfaceHeight;
        bool useTexture;
        TGLLimits limits;
        bool framebuffer;
        TRect viewport;
        const char* message;
    };
    TGLLimits noFramebuffer;
    noFramebuffer.noFramebuffer = true;
    TGLLimits smallTextures;
    // 64 is below the render width of 96, so a render target of that size is not possible and the
    // window is used instead.
    smallTextures.maxTextureSize = 64;
    const Case cases[] = {
        {"same size", 96, 64, false, {}, false, {0, 0, 96, 64}, nullptr},
        {"texture, bars left and right", 128, 64, true, {}, true, {16, 0, 96, 64},
            "Using Framebuffer with texture."},
        {"renderbuffer, bars above and below", 96, 96, false, {}, true, {0, 16, 96, 64},
            "Using Framebuffer without texture."},
        {"no framebuffers", 128, 64, true, noFramebuffer, false, {16, 0, 96, 64},
            "Framebuffers not supported. Make sure your OpenGL driver is up-to-date."},
        {"textures too small", 128, 64, false, smallTextures, false, {16, 0, 96, 64},
            "Maximum texture size (64x64) is too low for widescreen support."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLogCapture log;
        Options options;
        options.surfaceWidth = c.surfaceWidth;
        options.surfaceHeight = c.surfaceHeight;
        options.renderWidth = 96;
        options.renderHeight = 64;
        options.useTexture = c.useTexture;
        options.limits = c.limits;
        // The texts checked below are informational, so they are logged only at the raised level.
        if (!OpenLoggingMessages(options))
            return;
        EXPECT_TRUE(log.Contains("Initializing graphics interface. Surface size: "));
        EXPECT_EQ(graphics->IsUsingFramebuffer(), c.framebuffer);
        EXPECT_EQ(viewport.x, c.viewport.x);
        EXPECT_EQ(viewport.y, c.viewport.y);
        EXPECT_EQ(viewport.width, c.viewport.width);
        EXPECT_EQ(viewport.height, c.viewport.height);
        if (c.message != nullptr) {
            EXPECT_TRUE(log.Contains(c.message));
        } else {
            // At equal sizes a framebuffer is not even mentioned.
            EXPECT_FALSE(log.Contains("Framebuffer"));
        }

        // The clear colour has to be set before BeginFrame to show in this frame.
        graphics->SetClearColour(kBlue);
        graphics->BeginFrame();
        graphics->FillRect({0, 0, 10, 10}, kRed, 1.0f);
        // 86 + 10 and 54 + 10 reach exactly 96 and 64, so this square ends in the bottom-right
        // corner. With the red one at the top left, a flipped or shifted picture is noticed.
        graphics->FillRect({86, 54, 10, 10}, kGreen, 1.0f);
        const TestImage frame = Capture();
        // Without a framebuffer the capture covers the viewport box and not the whole surface, so
        // the same coordinates hold in each mode.
        ASSERT_EQ(frame.width, c.framebuffer ? 96 : c.viewport.width);
        ASSERT_EQ(frame.height, c.framebuffer ? 64 : c.viewport.height);
        EXPECT_EQ(frame.At(0, 0), 0xFF0000u);
        EXPECT_EQ(frame.At(9, 9), 0xFF0000u);
        EXPECT_EQ(frame.At(10, 10), 0x0000FFu);
        EXPECT_EQ(frame.At(95, 63), 0x00FF00u);
        EXPECT_EQ(frame.At(85, 53), 0x0000FFu);
        graphics->EndFrame();
        ExpectNoGLError();

        // Presented upright inside the letterbox, the bars in the clear colour.
        const TestImage window = ReadWindow(c.surfaceWidth, c.surfaceHeight);
        const TRect& box = c.viewport;
        // The probes keep a few pixels away from the edges of the squares; the exact edges of the
        // box are tested in TheWidescreenCopyFillsTheWholeBox.
        EXPECT_EQ(window.At(box.x + 2, box.y + 2), 0xFF0000u);
        EXPECT_EQ(window.At(box.x + box.width - 4, box.y + box.height - 4), 0x00FF00u);
        EXPECT_EQ(window.At(box.x + box.width / 2, box.y + box.height / 2), 0x0000FFu);
        if (box.x > 0) {
            EXPECT_EQ(window.At(box.x - 1, box.y + 2), 0x0000FFu);
        }
        // The next case needs a new window size, and the drawing object must go while its context
        // is alive.
        graphics.reset();
        context.Close();
    }
}

TEST_F(GraphicsOGLTest, TheWidescreenCopyFillsTheWholeBox)
{
    // The game picture is red all over; the clear colour (blue) may show only in the bars.
    struct Case {
        const char* name;
        int surfaceWidth, surfaceHeight;
        bool useTexture;
        TRect box;
        bool scaled; // filtered edges: red must dominate, not be exact
    };
    // Each way of copying, from a texture and from a renderbuffer, is tried with both kinds of
    // bars and enlarged.
    const Case cases[] = {
        {"texture, bars left and right", 128, 64, true, {16, 0, 96, 64}, false},
        {"texture, bars above and below", 96, 96, true, {0, 16, 96, 64}, false},
        {"texture, twice the size", 192, 128, true, {0, 0, 192, 128}, true},
        {"renderbuffer, bars left and right", 128, 64, false, {16, 0, 96, 64}, false},
        {"renderbuffer, bars above and below", 96, 96, false, {0, 16, 96, 64}, false},
        {"renderbuffer, twice the size", 192, 128, false, {0, 0, 192, 128}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZ_OPEN_OR_RETURN(Sizes(c.surfaceWidth, c.surfaceHeight, 96, 64, c.useTexture));
        ASSERT_TRUE(graphics->IsUsingFramebuffer());
        graphics->SetClearColour(kBlue);
        graphics->BeginFrame();
        graphics->FillRect({0, 0, 96, 64}, kRed, 1.0f);
        graphics->EndFrame();
        ExpectNoGLError();

        const TestImage window = ReadWindow(c.surfaceWidth, c.surfaceHeight);
        const TRect& box = c.box;
        const int left = box.x, top = box.y;
        const int right = box.x + box.width - 1, bottom = box.y + box.height - 1;
        const int midX = box.x + box.width / 2, midY = box.y + box.height / 2;
        // The four corners and the middle of each side: a copy one pixel short on a side shows
        // blue at one of them. For the box at x = 16, 96 wide, the right edge is 16 + 96 - 1 =
        // 111.
        const TPoint edges[] = {{left, top}, {right, top}, {left, bottom}, {right, bottom},
            {midX, top}, {midX, bottom}, {left, midY}, {right, midY}};
        for (const TPoint& edge : edges) {
            const uint32_t pixel = window.At(edge.x, edge.y);
            if (c.scaled) {
                // Enlarging may mix the edge with the blue around it, so red only has to outweigh
                // blue.
                EXPECT_GT(pixel >> 16, pixel & 0xFF) << edge.x << "," << edge.y;
            } else {
                EXPECT_EQ(pixel, 0xFF0000u) << edge.x << "," << edge.y;
            }
        }
        // One pixel further out must still be blue, so the copy is not too wide either.
        if (box.x > 0) {
            EXPECT_EQ(window.At(left - 1, midY), 0x0000FFu);
            EXPECT_EQ(window.At(right + 1, midY), 0x0000FFu);
        }
        if (box.y > 0) {
            EXPECT_EQ(window.At(midX, top - 1), 0x0000FFu);
            EXPECT_EQ(window.At(midX, bottom + 1), 0x0000FFu);
        }
        graphics.reset();
        context.Close();
    }
}

// The first set-up needs a framebuffer for 96 x 64 in a 128 x 64 window. The second asks for equal
// sizes, so the framebuffer has to be given up and the capture block resized for 128 * 64 * 3
// bytes.
TEST_F(GraphicsOGLTest, SetupRenderTargetCanRunAgain)
{
    Options options;
    options.surfaceWidth = 128;
    options.renderWidth = 96;
    options.surfaceHeight = options.renderHeight = 64;
    QZ_OPEN_OR_RETURN(options);
    ASSERT_TRUE(graphics->IsUsingFramebuffer());
    TRect rect;
    ASSERT_TRUE(graphics->SetupRenderTarget(128, 64, 128, 64, rect));
    EXPECT_FALSE(graphics->IsUsingFramebuffer());
    EXPECT_EQ(graphics->GetCaptureBlock().GetSize(), 128u * 64u * 3u);
    // A surface without width is refused and must leave no GL error.
    EXPECT_FALSE(graphics->SetupRenderTarget(0, 64, 128, 64, rect));
    ExpectNoGLError();
}

// GL starts with an alignment of 4, which pads rows of three-byte pixels whose length is no
// multiple of 4. The read-backs and uploads here use rows without gaps.
TEST_F(GraphicsOGLTest, PixelStorageIsPackedFromInit)
{
    QZ_OPEN_OR_RETURN(32, 32);
    GLint pack = 0, unpack = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    EXPECT_EQ(pack, 1);
    EXPECT_EQ(unpack, 1);
}

TEST_F(GraphicsOGLTest, WideOddReadBackIsExact)
{
    // 1366 x 3 bytes is not a multiple of 4: padded rows would skew every row.
    struct Case {
        int surfaceWidth, surfaceHeight;
        bool useTexture;
    };
    // The three cases read from the window itself, from a renderbuffer and from a texture. A row
    // has 1366 * 3 = 4098 bytes and would be padded to 4100.
    for (const Case& c : {Case{1366, 768, false}, Case{1600, 900, false}, Case{1600, 900, true}}) {
        SCOPED_TRACE(c.surfaceWidth);
        QZ_OPEN_OR_RETURN(Sizes(c.surfaceWidth, c.surfaceHeight, 1366, 768, c.useTexture));
        graphics->BeginFrame();
        // Marks in the last column, the last row and the middle. If rows were skewed by two bytes
        // each, the column would wander and its colours would change.
        graphics->FillRect({1365, 0, 1, 768}, kRed, 1.0f);
        graphics->FillRect({0, 767, 1366, 1}, kGreen, 1.0f);
        graphics->FillRect({683, 300, 1, 1}, kWhiteColour, 1.0f);
        TScreenImage screen;
        ASSERT_TRUE(graphics->CaptureScreenTo(screen));
        EXPECT_EQ(screen.pixels.size(), 1366u * 768u * 3u);
        const TestImage image = Capture();
        ASSERT_EQ(image.width, 1366);
        // Row 767 is left out, because the green line drawn later covers the corner.
        for (int y : {0, 1, 300, 766})
            EXPECT_EQ(image.At(1365, y), 0xFF0000u) << y;
        EXPECT_EQ(image.At(1364, 400), 0x000000u);
        EXPECT_EQ(image.At(0, 767), 0x00FF00u);
        EXPECT_EQ(image.At(683, 300), 0xFFFFFFu);
        // The direct neighbour is black, so the white point has not been smeared or moved.
        EXPECT_EQ(image.At(682, 300), 0x000000u);
        graphics->EndFrame();
        graphics.reset();
        context.Close();
    }
}

TEST_F(GraphicsOGLTest, PrimitivesAreDrawnPixelExact)
{
    for (bool framebuffer : {false, true}) {
        SCOPED_TRACE(framebuffer);
        Options options;
        options.renderWidth = 64;
        options.renderHeight = 48;
        // A window 80 wide for a picture of 64 forces a framebuffer; equal sizes draw straight
        // into the window.
        options.surfaceWidth = framebuffer ? 80 : 64;
        QZ_OPEN_OR_RETURN(options);
        ASSERT_EQ(graphics->IsUsingFramebuffer(), framebuffer);
        graphics->BeginFrame();
        graphics->FillRect({2, 3, 5, 4}, kRed, 1.0f);
        graphics->DrawRect({10, 10, 6, 5}, kGreen, 1.0f);
        graphics->DrawLine({20, 20}, {30, 20}, kBlue, 1.0f);
        // The break entry ends one line and starts another, so this is two separate lines at y = 2
        // and y = 6.
        graphics->DrawPolyline({{40, 2}, {50, 2}, {kPolylineBreak, kPolylineBreak}, {40, 6}, {50, 6}},
            kWhiteColour, 1.0f);
        graphics->DrawPolygon({{40, 30}, {45, 30}, {45, 35}, {40, 35}}, kRed, 1.0f);
        graphics->FillRect({2, 30, 4, 4}, kWhiteColour, 1.0f);
        // Black at half alpha over white: the alpha becomes 127 of 255, which leaves about 128.
        graphics->FillRect({2, 30, 4, 4}, 0x000000, 0.5f);
        const TestImage image = Capture();
        graphics->EndFrame();

        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 10; ++x) {
                // A width of 5 from x = 2 covers columns 2 to 6; the far edge is not drawn.
                const bool inside = x >= 2 && x < 7 && y >= 3 && y < 7;
                EXPECT_EQ(image.At(x, y), inside ? 0xFF0000u : 0u) << x << "," << y;
            }
        }
        for (int y = 9; y < 16; ++y) {
            for (int x = 9; x < 17; ++x) {
                // Where one line ends and the next begins, the rasteriser may leave the
                // shared corner pixel out; every other outline pixel is exact.
                const bool corner = (x == 10 || x == 15) && (y == 10 || y == 14);
                if (corner)
                    continue;
                // The outline stays inside its rectangle: 6 x 5 at (10, 10) covers columns 10 to
                // 15 and rows 10 to 14.
                const bool inBox = x >= 10 && x <= 15 && y >= 10 && y <= 14;
                const bool edge = inBox && (x == 10 || x == 15 || y == 10 || y == 14);
                EXPECT_EQ(image.At(x, y), edge ? 0x00FF00u : 0u) << x << "," << y;
            }
        }
        // The end point at x = 30 is not checked, since GL may leave out the last pixel of a line.
        for (int x = 20; x < 30; ++x)
            EXPECT_EQ(image.At(x, 20), 0x0000FFu) << x;
        // The rows above and below are empty, so the line is one pixel thick.
        EXPECT_EQ(image.At(20, 19), 0u);
        EXPECT_EQ(image.At(20, 21), 0u);
        for (int x = 41; x < 50; ++x) {
            EXPECT_EQ(image.At(x, 2), 0xFFFFFFu) << x;
            EXPECT_EQ(image.At(x, 6), 0xFFFFFFu) << x;
            EXPECT_EQ(image.At(x, 4), 0u) << "the break leaves no joining line";
        }
        for (int i = 1; i < 5; ++i) {
            EXPECT_EQ(image.At(40 + i, 30), 0xFF0000u);
            EXPECT_EQ(image.At(40 + i, 35), 0xFF0000u);
            EXPECT_EQ(image.At(40, 30 + i), 0xFF0000u);
            // The side from the fourth point back to the first is not in the list; DrawPolygon
            // adds it.
            EXPECT_EQ(image.At(45, 30 + i), 0xFF0000u) << "closed outline";
        }
        // Only the outline is drawn, so the inside stays black.
        EXPECT_EQ(image.At(42, 32), 0u);
        const uint32_t half = image.At(3, 31);
        EXPECT_NEAR(int(half >> 16), 128, 1);
        // Equal red and blue mean that the mix is grey.
        EXPECT_EQ(half >> 16, half & 0xFF);
        ExpectNoGLError();
        graphics.reset();
        context.Close();
    }
}

// Alphas come from fades a game or savegame sets: one far outside 0..1 (as a fade
// percent of the int range gives) draws opaque above and nothing below, NaN nothing.
TEST_F(GraphicsOGLTest, AlphasOutsideTheirRangeDrawOpaqueOrNothing)
{
    QZ_OPEN_OR_RETURN(64, 16);
    // Both a filled rectangle and a line are tried with each alpha, as each passes its own alpha
    // to the driver.
    struct Case {
        float alpha;
        uint32_t drawn;
    } cases[] = {
        {-5.47608e+09f, 0x000000u}, {-1.0f, 0x000000u}, {std::nanf(""), 0x000000u}, {2.0f, 0xFFFFFFu},
        {5.47608e+09f, 0xFFFFFFu}, {std::numeric_limits<float>::infinity(), 0xFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        // A frame for each case starts from a cleared picture, so white from the case before
        // cannot pass for this one.
        graphics->BeginFrame();
        graphics->FillRect({0, 0, 8, 8}, kWhiteColour, c.alpha);
        graphics->DrawLine({10, 5}, {30, 5}, kWhiteColour, c.alpha);
        const TestImage image = Capture();
        graphics->EndFrame();
        EXPECT_EQ(image.At(3, 3), c.drawn);
        EXPECT_EQ(image.At(15, 5), c.drawn);
    }
    ExpectNoGLError();
}

// GL uses the pattern from its lowest bit on: 0x00FF with a factor of 1 draws eight pixels and
// skips eight. So x = 3 falls in a drawn stretch and x = 12 in a gap.
TEST_F(GraphicsOGLTest, LineStyleStipplesLines)
{
    QZ_OPEN_OR_RETURN(64, 16);
    graphics->SetLineStyle(true, false, 1.0f, 1, 0x00FF);
    graphics->BeginFrame();
    graphics->DrawLine({0, 5}, {32, 5}, kWhiteColour, 1.0f);
    const TestImage image = Capture();
    graphics->EndFrame();
    EXPECT_EQ(image.At(3, 5), 0xFFFFFFu);
    EXPECT_EQ(image.At(12, 5), 0u);
    // Back to solid lines, which puts this call under the GL error check as well.
    graphics->SetLineStyle(false, false, 1.0f, 1, 0xFFFF);
    ExpectNoGLError();
}

TEST_F(GraphicsOGLTest, CaptureScreenTextureRoundTrip)
{
    for (bool framebuffer : {false, true}) {
        SCOPED_TRACE(framebuffer);
        Options options;
        options.renderWidth = 90;
        options.renderHeight = 40;
        // The framebuffer run doubles the window, so the 90 x 40 result shows that the capture has
        // the render size and not the window's.
        options.surfaceWidth = framebuffer ? 180 : 90;
        options.surfaceHeight = framebuffer ? 80 : 40;
        options.useTexture = framebuffer;
        // Nearest filtering keeps the colours exact when the captured texture is drawn again.
        options.nearest = true;
        QZ_OPEN_OR_RETURN(options);
        graphics->BeginFrame();
        graphics->FillRect({0, 0, 45, 40}, kRed, 1.0f);
        graphics->FillRect({45, 0, 45, 20}, kGreen, 1.0f);
        graphics->FillRect({89, 39, 1, 1}, kWhiteColour, 1.0f);
        TTextureSet* captured = nullptr;
        ASSERT_TRUE(graphics->CaptureScreenTexture(captured));
        ASSERT_NE(captured, nullptr);
        EXPECT_EQ(captured->width, 90);
        EXPECT_EQ(captured->height, 40);
        graphics->EndFrame();

        // A new frame, so what is seen comes from the texture and not from the first drawing.
        graphics->BeginFrame();
        graphics->DrawTextureSet(captured, {0, 0, 90, 40}, {0, 0, 90, 40}, 1.0f, -1);
        const TestImage image = Capture();
        graphics->EndFrame();
        EXPECT_EQ(image.At(10, 10), 0xFF0000u);
        EXPECT_EQ(image.At(60, 10), 0x00FF00u);
        // Green was drawn in the upper half only; an upside-down capture would put it here and
        // leave (60, 10) black.
        EXPECT_EQ(image.At(60, 30), 0u);
        EXPECT_EQ(image.At(89, 39), 0xFFFFFFu) << "the top row comes first";
        // The caller owns the captured set and frees it while the drawing object and its context
        // exist.
        graphics->FreeTextureSet(captured);
        ExpectNoGLError();
        graphics.reset();
        context.Close();
    }
}

// CaptureScreen(true) marks the screenshot as kept. From then on ordinary captures and
// ReleaseScreenshot(false) leave it alone, and only ReleaseScreenshot(true) removes it and lifts
// the mark.
TEST_F(GraphicsOGLTest, KeptScreenshotsSurviveLaterCaptures)
{
    QZ_OPEN_OR_RETURN(32, 24);
    graphics->BeginFrame();
    graphics->FillRect({0, 0, 32, 24}, kRed, 1.0f);
    graphics->CaptureScreen(true);
    ASSERT_FALSE(graphics->GetScreenshot().IsEmpty());
    EXPECT_TRUE(graphics->IsScreenshotKept());
    // A copy and not a reference, so that a later overwrite would be seen in the comparison.
    const std::vector<uint8_t> first = graphics->GetScreenshot().pixels;
    EXPECT_EQ(first[0], 255);
    EXPECT_EQ(graphics->GetScreenshot().width, 32);
    // The rows are stored from the bottom up, which users of the pixels have to allow for.
    EXPECT_TRUE(graphics->GetScreenshot().bottomUp);

    // The screen now differs from the kept picture, so a capture that replaced it could not go
    // unnoticed.
    graphics->FillRect({0, 0, 32, 24}, kGreen, 1.0f);
    graphics->CaptureScreen(false);
    EXPECT_EQ(graphics->GetScreenshot().pixels, first);
    // A scene change captures the screen for its transition: the kept picture stays.
    TTextureSet* captured = nullptr;
    ASSERT_TRUE(graphics->CaptureScreenTexture(captured));
    graphics->FreeTextureSet(captured);
    EXPECT_EQ(graphics->GetScreenshot().pixels, first);

    graphics->ReleaseScreenshot(false);
    EXPECT_EQ(graphics->GetScreenshot().pixels, first);
    graphics->ReleaseScreenshot(true);
    EXPECT_TRUE(graphics->GetScreenshot().IsEmpty());
    EXPECT_FALSE(graphics->IsScreenshotKept());

    // With the mark gone a plain capture is stored again, and a plain release is enough to drop
    // it.
    graphics->CaptureScreen(false);
    EXPECT_EQ(graphics->GetScreenshot().pixels[1], 255) << "green now";
    graphics->ReleaseScreenshot(false);
    EXPECT_TRUE(graphics->GetScreenshot().IsEmpty());
    graphics->EndFrame();
}

// The render size is 64 x 48 throughout. With the aspect kept, a frame is scaled until one side
// fits and centred on the other; u and v tell which part of the texture the frame covers.
TEST_F(GraphicsOGLTest, VideoTextureSizesAndPlacement)
{
    {
        // A driver that wants powers of two gets the smallest square that holds the frame.
        Options options;
        options.limits.noNonPowerOfTwo = true;
        QZ_OPEN_OR_RETURN(options);
        ASSERT_TRUE(graphics->CreateVideoTexture(320, 240, true));
        const TVideoTexture* square = graphics->GetVideoTexture();
        ASSERT_NE(square, nullptr);
        EXPECT_EQ(square->textureWidth, 512);
        EXPECT_EQ(square->textureHeight, 512);
        // 320 / 512 = 0.625 and 240 / 512 = 0.46875: the rest of the square is unused and must not
        // be drawn.
        EXPECT_FLOAT_EQ(square->u, 0.625f);
        EXPECT_FLOAT_EQ(square->v, 0.46875f);
        graphics->DeleteVideoTexture();
    }
    QZ_OPEN_OR_RETURN(64, 48);
    ASSERT_TRUE(graphics->CreateVideoTexture(320, 240, true));
    const TVideoTexture* video = graphics->GetVideoTexture();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->textureWidth, 320);
    EXPECT_EQ(video->textureHeight, 240);
    EXPECT_FLOAT_EQ(video->u, 1.0f);
    EXPECT_FLOAT_EQ(video->v, 1.0f);
    // 320 x 240 has the same 4:3 shape as the screen, so it fills it without bars.
    EXPECT_FLOAT_EQ(video->left, 0.0f);
    EXPECT_FLOAT_EQ(video->right, 64.0f);
    EXPECT_FLOAT_EQ(video->top, 0.0f);

    // Creating a texture replaces the one before, so the pointer is fetched again. 32 x 16 doubles
    // to 64 x 32, which leaves (48 - 32) / 2 = 8 rows above and ends at 40.
    ASSERT_TRUE(graphics->CreateVideoTexture(32, 16, true));
    video = graphics->GetVideoTexture();
    EXPECT_FLOAT_EQ(video->top, 8.0f);
    EXPECT_FLOAT_EQ(video->bottom, 40.0f);
    // 16 x 24 doubles to 32 x 48, which leaves 16 columns at each side.
    ASSERT_TRUE(graphics->CreateVideoTexture(16, 24, true));
    video = graphics->GetVideoTexture();
    EXPECT_FLOAT_EQ(video->left, 16.0f);
    EXPECT_FLOAT_EQ(video->right, 48.0f);

    // Without keeping the aspect the frame is centred at its own size.
    ASSERT_TRUE(graphics->CreateVideoTexture(21, 10, false));
    video = graphics->GetVideoTexture();
    // (64 - 21) / 2 = 21.5 goes up to 22, a whole pixel, and the right edge follows at 22 + 21 =
    // 43.
    EXPECT_FLOAT_EQ(video->left, 22.0f);
    EXPECT_FLOAT_EQ(video->top, 19.0f);
    EXPECT_FLOAT_EQ(video->right, 43.0f);
    EXPECT_EQ(video->textureWidth, 21);

    graphics->DeleteVideoTexture();
    EXPECT_EQ(graphics->GetVideoTexture(), nullptr);
    // Four bytes are far too few for a frame; they suffice because nothing is read when there is
    // no texture.
    std::vector<uint8_t> frame(4);
    graphics->DrawVideoFrame(frame.data()); // nothing without a texture
    EXPECT_FALSE(graphics->CreateVideoTexture(0, 10, true));
    ExpectNoGLError();
}

// Four bytes a pixel, blue first: whether the frame is copied at its own size (into the
// window or the render framebuffer) or drawn as a textured quad, it shows its colours,
// right way up, in its place.
TEST_F(GraphicsOGLTest, VideoFramesShowTheirColoursCopiedOrDrawn)
{
    // Without the blit the copying path is closed and the frame has to be drawn as a quad.
    TGLLimits noBlit;
    noBlit.noFramebufferBlit = true;
    TGLLimits square = noBlit; // and a texture larger than the frame
    square.noNonPowerOfTwo = true;
    const struct {
        const char* name;
        int surfaceWidth, surfaceHeight;
        bool useTexture;
        TGLLimits limits;
    } cases[] = {
        {"copied into the window", 64, 48, false, TGLLimits()},
        {"drawn into the window", 64, 48, false, noBlit},
        {"drawn from a square texture", 64, 48, false, square},
        {"copied into the render framebuffer", 128, 96, false, TGLLimits()},
        {"copied into the render texture", 100, 48, true, TGLLimits()},
        {"drawn into the render texture", 100, 48, true, noBlit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture is 64 x 48 in each case, so the frame lands in the same place however large
        // the window is.
        Options options = Sizes(c.surfaceWidth, c.surfaceHeight, 64, 48, c.useTexture);
        options.limits = c.limits;
        QZ_OPEN_OR_RETURN(options);
        // At its own size the frame covers columns 22 to 42 and rows 19 to 28.
        ASSERT_TRUE(graphics->CreateVideoTexture(21, 10, false));
        std::vector<uint8_t> frame(21 * 10 * 4);
        for (size_t i = 0; i < frame.size(); i += 4) {
            // Bytes 30, 200, 10 are blue, green and red, so the pixel reads back as 0x0AC81E.
            frame[i] = 30;
            frame[i + 1] = 200;
            frame[i + 2] = 10;
            frame[i + 3] = 255;
        }
        // Two opposite corners get a colour of their own: more red at the top left gives 0xFFC81E,
        // more blue at the bottom right 0x0AC8FA. A mirrored or flipped frame would swap them.
        frame[2] = 255; // top-left pixel
        frame[(9 * 21 + 20) * 4] = 250; // bottom-right pixel
        graphics->BeginFrame();
        graphics->DrawVideoFrame(frame.data());
        const TestImage image = Capture();
        graphics->EndFrame();
        for (int y = 19; y < 29; ++y) {
            for (int x = 22; x < 43; ++x) {
                const uint32_t expected = x == 22 && y == 19 ? 0xFFC81Eu : x == 42 && y == 28 ? 0x0AC8FAu : 0x0AC81Eu;
                EXPECT_EQ(image.At(x, y), expected) << x << "," << y;
            }
        }
        // One pixel beyond each side stays black, so the frame has not grown or moved.
        EXPECT_EQ(image.At(21, 19), 0u);
        EXPECT_EQ(image.At(43, 24), 0u);
        EXPECT_EQ(image.At(30, 29), 0u);
        EXPECT_EQ(image.At(30, 18), 0u);

        // Each following frame shows its own pixels, and what is drawn over it blends.
        for (uint8_t red : {40, 90, 140}) {
            for (size_t i = 0; i < frame.size(); i += 4)
                frame[i + 2] = red;
            graphics->BeginFrame();
            graphics->DrawVideoFrame(frame.data());
            // Drawn after the video to show that blending works again: black at half alpha leaves
            // half of the red and 100 of the green 200.
            graphics->FillRect({22, 19, 4, 4}, 0x000000, 0.5f);
            const TestImage next = Capture();
            graphics->EndFrame();
            // For red = 40 this is 0x28C81E; a frame left over from the round before would show
            // another red.
            EXPECT_EQ(next.At(30, 24), uint32_t(red) << 16 | 0xC81Eu);
            const uint32_t shaded = next.At(23, 20);
            EXPECT_NEAR(int(shaded >> 16), red / 2, 1);
            EXPECT_NEAR(int(shaded >> 8 & 0xFF), 100, 1);
        }
        graphics->DeleteVideoTexture();
        ExpectNoGLError();
    }
}

// The program that owns the window can supply the swap itself. The fixture passes none, so the
// callback set here is the only one that can count.
TEST_F(GraphicsOGLTest, HostedSwapAndCanvas)
{
    QZ_OPEN_OR_RETURN(32, 32);
    int swaps = 0;
    TLogCapture log;
    EXPECT_FALSE(graphics->CreateCanvas(nullptr));
    // The callback refers to a local variable, so no frame may end after this test returns.
    graphics->SetDeviceContext([&swaps] { ++swaps; }, 32, 32);
    graphics->BeginFrame();
    EXPECT_TRUE(graphics->IsInFrame());
    graphics->EndFrame();
    EXPECT_FALSE(graphics->IsInFrame());
    // EndFrame swaps exactly once, and BeginFrame not at all.
    EXPECT_EQ(swaps, 1);
}

} // namespace
