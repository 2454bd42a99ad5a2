/*
 * Opens and closes the SDL window with its OpenGL context, and feeds the main loop with SDL events
 * and pointer positions. Open always starts from a closed state and ends with a black picture
 * shown; Close undoes a complete or half-finished opening. The event source asks the window object
 * for its SDL window at each pointer call, so it follows a reopened window and copes with none.
 */
#include "control/SdlGameWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "control/X11WindowWatch.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/SharedLibrary.h"

namespace {

const char* GlString(GLenum name)
{
    // glGetString gives null on an error, which must not reach the %s of the log calls.
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "(unknown)";
}

} // namespace

TSdlGameWindow::~TSdlGameWindow() { Close(); }

bool TSdlGameWindow::GetDesktopSize(TSize& size)
{
    SDL_DisplayMode mode;
    // Before a window exists the first display is asked. A failure returns false and leaves size
    // as it was.
    int display = m_Window ? SDL_GetWindowDisplayIndex(m_Window) : 0;
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0)
        return false;
    size = {mode.w, mode.h};
    return true;
}

bool TSdlGameWindow::Open(const TSize& size, bool fullScreen, TSize& surfaceSize)
{
    Close();
    // The attributes have to be set before the window and context are created, because SDL reads
    // them at that point.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // Full screen keeps the desktop's mode; the drawing object letterboxes the game.
    Uint32 flags = SDL_WINDOW_OPENGL | (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    m_Window = SDL_CreateWindow("Brakmor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                                flags);
    if (m_Window)
        m_Context = SDL_GL_CreateContext(m_Window);
    if (!m_Window || !m_Context) {
        // Logged before Close, whose own SDL calls could replace the error text.
        LogError("problem with SDL_SetVideoMode (%d, %d): %s", size.width, size.height, SDL_GetError());
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(m_Window, m_Context);
    TX11WindowWatch::Watch(m_Window);
    KeepGLDriverLoadedForLeakChecks();
    LogMessage("OpenGL version: %s", GlString(GL_VERSION));
    LogMessage("OpenGL renderer: %s (%s)", GlString(GL_RENDERER), GlString(GL_VENDOR));
    // The drawing object asks for vertical sync when it sets itself up.

    int width = 0;
    int height = 0;
    // The surface can differ from the requested size: 800 by 600 in full screen on a 1920 by 1080
    // desktop reports 1920 by 1080.
    SDL_GL_GetDrawableSize(m_Window, &width, &height);
    surfaceSize = {width, height};
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(m_Window);
    return true;
}

void TSdlGameWindow::Center()
{
    if (m_Window)
        SDL_SetWindowPosition(m_Window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void TSdlGameWindow::HideCursor() { SDL_ShowCursor(SDL_DISABLE); }

void TSdlGameWindow::SwapBuffers()
{
    // A lost window has nothing to show the picture in; the quit event is on its way.
    if (m_Window && !TX11WindowWatch::IsWindowLost())
        SDL_GL_SwapWindow(m_Window);
}

// The context goes before the window it was made for. Clearing both pointers makes a repeated call
// harmless, which Open and the destructor rely on.
void TSdlGameWindow::Close()
{
    if (m_Context) {
        SDL_GL_DeleteContext(m_Context);
        m_Context = nullptr;
    }
    if (m_Window) {
        TX11WindowWatch::Unwatch();
        SDL_DestroyWindow(m_Window);
        TX11WindowWatch::Closed();
        m_Window = nullptr;
    }
}

// Pumping brings in new system events, and SDL_HasEvent only looks, so the quit event stays queued
// for the main loop to handle.
bool TSdlGameWindow::IsQuitPending()
{
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

bool TSdlEventSource::PollEvent(SDL_Event& event) { return SDL_PollEvent(&event) != 0; }

// False means an SDL error, on which the main loop sleeps instead of spinning.
bool TSdlEventSource::WaitEvent(SDL_Event& event) { return SDL_WaitEvent(&event) != 0; }

void TSdlEventSource::Sleep(int milliseconds) { SleepMilliseconds(milliseconds); }

void TSdlEventSource::WarpMouse(int windowX, int windowY)
{
    if (SDL_Window* window = m_Window.GetSdlWindow())
        SDL_WarpMouseInWindow(window, windowX, windowY);
}

bool TSdlEventSource::GetPointerPosition(int& windowX, int& windowY)
{
    SDL_Window* window = m_Window.GetSdlWindow();
    if (!window)
        return false;
    // SDL_GetMouseState is relative to the window with mouse focus, so it is used only when that
    // is this window.
    if (SDL_GetMouseFocus() == window) {
        SDL_GetMouseState(&windowX, &windowY);
        return true;
    }
    // Outside the window: its desktop place relative to the window; the input keeps it
    // inside, as it does a move out of the window.
    int x = 0, y = 0, left = 0, top = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window, &left, &top);
    // May be negative or beyond the window: pointer 100 with the window at 300 gives -200.
    windowX = x - left;
    windowY = y - top;
    return true;
}
