/*
 * The event source keeps a reference to the window object rather than to the SDL window, so the
 * window object must outlive it, while the SDL window behind it may come and go.
 */
#pragma once
// The window on SDL2 with a GL context through libepoxy, and SDL's event queue as the
// main loop's event source.

#include <SDL_video.h>

#include "control/GameWindow.h"
#include "control/MainLoop.h"

class TSdlGameWindow : public TGameWindow {
public:
    ~TSdlGameWindow() override;

    bool GetDesktopSize(TSize& size) override;
    bool Open(const TSize& size, bool fullScreen, TSize& surfaceSize) override;
    // The window pointer alone decides; m_Context is not looked at.
    bool IsOpen() const override { return m_Window != nullptr; }
    void Center() override;
    void HideCursor() override;
    void SwapBuffers() override;
    void Close() override;
    bool IsQuitPending() override;

    // Null whenever IsOpen is false, so check before use.
    SDL_Window* GetSdlWindow() const { return m_Window; }

private:
    SDL_Window* m_Window = nullptr;
    SDL_GLContext m_Context = nullptr;
};

class TSdlEventSource : public TEventSource {
public:
    explicit TSdlEventSource(TSdlGameWindow& window) : m_Window(window) {}
    bool PollEvent(SDL_Event& event) override;
    bool WaitEvent(SDL_Event& event) override;
    void Sleep(int milliseconds) override;
    void WarpMouse(int windowX, int windowY) override;
    bool GetPointerPosition(int& windowX, int& windowY) override;

private:
    TSdlGameWindow& m_Window;
};
