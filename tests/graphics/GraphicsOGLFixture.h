/*
 * Gives a test a real GL context with a drawing object on it, and two ways to look at the result.
 * Open makes the window first, then creates, configures and initialises the drawing object, which
 * fills viewport. Capture reads the picture through the drawing object, while ReadWindow reads the
 * window's buffer directly. Both turn the bottom-up rows into a TestImage, so tests use the same
 * top-left coordinates for drawing and checking. On the way down the drawing object goes before
 * the context.
 */
#pragma once
// A TGraphicsOGL on a hidden window of its own, and read-backs of what it drew.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "GlTestContext.h"
#include "graphics/GraphicsOGL.h"
#include "platform/Log.h"

struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // top row first

    // 0xRRGGBB of a pixel, for readable failures.
    uint32_t At(int x, int y) const
    {
        // There is no bounds check: x and y must lie inside the image.
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

// Colours as the drawing takes them: 0xBBGGRR.
constexpr int kRed = 0x0000FF;
// The byte order is the reverse of TestImage::At, so kRed, 0x0000FF, reads back as 0xFF0000.
constexpr int kGreen = 0x00FF00;
constexpr int kBlue = 0xFF0000;
constexpr int kWhiteColour = 0xFFFFFF;

// A picture whose every pixel differs from its neighbours: (x, y) -> colour.
inline std::vector<uint8_t> Pattern(int width, int height, int bytesPerPixel)
{
    std::vector<uint8_t> pixels(size_t(width) * height * bytesPerPixel);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * bytesPerPixel];
            // The sums wrap at 256: x = 40, y = 0 gives 280, stored as 24.
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(y * 5 + 3);
            p[2] = uint8_t(x + y * 11);
            if (bytesPerPixel == 4)
                p[3] = 255;
        }
    }
    return pixels;
}
// What At should return for a pixel of Pattern, so both formulas must change together. For (10,
// 20) the bytes are 90, 103 and 230, giving 0x5A67E6.
inline uint32_t PatternAt(int x, int y)
{
    return (uint32_t(uint8_t(x * 7 + y)) << 16) | (uint32_t(uint8_t(y * 5 + 3)) << 8)
        | uint8_t(x + y * 11);
}

class GraphicsOGLFixture : public ::testing::Test {
protected:
    // By default the surface and the render size are equal, which needs no framebuffer.
    struct Options {
        int surfaceWidth = 64;
        int surfaceHeight = 48;
        int renderWidth = 64;
        int renderHeight = 48;
        bool useTexture = false;
        bool compression = false;
        int quality = 1;
        TGLLimits limits;
        bool nearest = false;
    };

    static Options Sizes(int surfaceWidth, int surfaceHeight, int renderWidth, int renderHeight,
        bool useTexture)
    {
        Options options;
        options.surfaceWidth = surfaceWidth;
        options.surfaceHeight = surfaceHeight;
        options.renderWidth = renderWidth;
        options.renderHeight = renderHeight;
        options.useTexture = useTexture;
        return options;
    }

    // Declared before graphics, so that even without TearDown the drawing object is destroyed
    // first.
    GlTestContext context;
    std::unique_ptr<TGraphicsOGL> graphics;
    TRect viewport;

    void TearDown() override
    {
        graphics.reset();
        context.Close();
    }

    // Opens the window and the drawing object; false (with a test failure) if either fails.
    bool Open(const Options& options)
    {
        // A repeated Open must drop the old drawing object while its context still exists, because
        // context.Open closes that context.
        graphics.reset();
        if (!context.Open(options.surfaceWidth, options.surfaceHeight)) {
            ADD_FAILURE() << context.Error();
            return false;
        }
        // No swap: the tests read the window's buffer after EndFrame.
        graphics = std::make_unique<TGraphicsOGL>(nullptr, options.useTexture, options.compression,
            options.quality, 64, 1, 64);
        // The limits go in before Init, which picks the render target by them.
        graphics->SetLimits(options.limits);
        graphics->SetTextureFilter(options.nearest, options.nearest);
        if (!graphics->Init(options.surfaceWidth, options.surfaceHeight, options.renderWidth,
                options.renderHeight, viewport)) {
            ADD_FAILURE() << "Init failed";
            return false;
        }
        return true;
    }

    // Opens with message-level log lines (the set-up's messages) written.
    bool OpenLoggingMessages(const Options& options)
    {
        const int level = GetLogLevel();
        SetLogLevel(eLogInfo);
        const bool opened = Open(options);
        // Restored on failure too, so later tests keep their log level.
        SetLogLevel(level);
        return opened;
    }

    bool Open(int width, int height)
    {
        Options options;
        options.surfaceWidth = options.renderWidth = width;
        options.surfaceHeight = options.renderHeight = height;
        return Open(options);
    }

    // The render target as the drawing object reads it back.
    TestImage Capture()
    {
        TScreenImage screen;
        // ASSERT cannot be used in a function that returns a value; a failed capture is reported
        // and the copying goes on with whatever screen holds.
        EXPECT_TRUE(graphics->CaptureScreenTo(screen));
        TestImage image;
        image.width = screen.width;
        image.height = screen.height;
        image.rgb.resize(size_t(screen.width) * screen.height * 3);
        const size_t row = size_t(screen.width) * 3;
        // Row y comes from height - 1 - y: in an image 64 high, row 0 is the last one stored.
        for (int y = 0; y < screen.height; ++y)
            std::copy_n(&screen.pixels[size_t(screen.height - 1 - y) * row], row, &image.rgb[size_t(y) * row]);
        return image;
    }

    // The window's own buffer (what EndFrame presented).
    TestImage ReadWindow(int width, int height)
    {
        TestImage image;
        image.width = width;
        image.height = height;
        std::vector<uint8_t> raw(size_t(width) * height * 3);
        // The window's framebuffer stays bound afterwards.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The rows are expected without padding, which relies on the pack alignment of 1 that Init
        // sets.
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
        image.rgb.resize(raw.size());
        const size_t row = size_t(width) * 3;
        for (int y = 0; y < height; ++y)
            std::copy_n(&raw[size_t(height - 1 - y) * row], row, &image.rgb[size_t(y) * row]);
        return image;
    }

    static void ExpectNoGLError()
    {
        // glGetError also clears the flag it returns, so an error is not reported again by the
        // next check.
        const GLenum error = glGetError();
        EXPECT_EQ(error, GLenum(GL_NO_ERROR)) << "GL error 0x" << std::hex << error;
    }
};

// A return inside a helper leaves only that helper, so the macro places it in the test body. The
// variable arguments let it serve both forms of Open.
#define QZ_OPEN_OR_RETURN(...)                                                                     \
    do {                                                                                           \
        if (!Open(__VA_ARGS__))                                                                    \
            return;                                                                                \
    } while (0)
