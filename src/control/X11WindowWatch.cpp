#include "control/X11WindowWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

#include "platform/Log.h"

namespace {

// Xlib calls the handler on the thread that made the failing call: the main thread,
// which owns the window.
Display* g_Display = nullptr;
Window g_Window = 0;
XErrorHandler g_PreviousHandler = nullptr;
bool g_HandlerInstalled = false;
std::atomic<bool> g_Lost {false};

void ReportLoss(const char* how)
{
    if (g_Lost.exchange(true))
        return;
    LogWarning("The game window was lost (%s); the game ends as when its window is closed.", how);
    // The main loop and a playing video's loop both end on it.
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

int HandleXError(Display* display, XErrorEvent* error)
{
    // "No such window" or "no such drawable" for our window: it was destroyed under us.
    if (display == g_Display && g_Window != 0 && error->resourceid == g_Window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        ReportLoss(error->error_code == BadWindow ? "X error BadWindow" : "X error BadDrawable");
        return 0;
    }
    // Anything else goes where it went before (SDL's handler, then Xlib's).
    return g_PreviousHandler ? g_PreviousHandler(display, error) : 0;
}

} // namespace

bool TX11WindowWatch::Watch(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    g_Display = info.info.x11.display;
    g_Window = info.info.x11.window;
    g_Lost = false;
    if (!g_HandlerInstalled) {
        g_PreviousHandler = XSetErrorHandler(HandleXError);
        g_HandlerInstalled = true;
    }
    return true;
}

bool TX11WindowWatch::IsWindowLost() { return g_Lost.load(); }
