#pragma once
// The one window of the program with its OpenGL context. An interface so that start-up
// is tested without a display; TSdlGameWindow is the real one.

#include "control/StartupSettings.h"

class TGameWindow {
public:
    virtual ~TGameWindow() = default;

    // The size of the display the window would be shown on; false when unknown.
    virtual bool GetDesktopSize(TSize& size) = 0;
    // Opens the window ("Brakmor") with an OpenGL compatibility context (8 bits per
    // colour and alpha, 16-bit depth, double buffered), logs the GL version and
    // shows it black. surfaceSize receives the drawable size. False after logging why.
    virtual bool Open(const TSize& size, bool fullScreen, TSize& surfaceSize) = 0;
    virtual bool IsOpen() const = 0;
    virtual void Center() = 0;
    virtual void HideCursor() = 0;
    virtual void SwapBuffers() = 0;
    virtual void Close() = 0;
    // A quit (the window closed or destroyed, SIGTERM, SIGINT) waits to be handled.
    virtual bool IsQuitPending() { return false; }
};
