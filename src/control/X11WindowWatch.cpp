#include "control/X11WindowWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/Log.h"

namespace {

// Xlib calls the handlers on the thread that made the failing call: the main thread,
// which owns the window.
Display* g_Display = nullptr;
Window g_Window = 0;
XErrorHandler g_PreviousHandler = nullptr;
bool g_HandlerInstalled = false;
bool g_FilterInstalled = false;
std::atomic<bool> g_Lost {false};
bool g_Closing = false; // the player destroys the window itself

// Never destroyed: the display may be lost while the process is already ending.
std::function<void()>& g_LastSteps = *new std::function<void()>;
std::atomic<bool> g_Ending {false};
std::atomic<std::thread::id> g_EndingThread {};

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
    // Also when the shutdown destroys the window that is already gone.
    if (display == g_Display && g_Window != 0 && error->resourceid == g_Window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        if (!g_Closing)
            ReportLoss(error->error_code == BadWindow ? "X error BadWindow" : "X error BadDrawable");
        return 0;
    }
    // Anything else goes where it went before (SDL's handler, then Xlib's).
    return g_PreviousHandler ? g_PreviousHandler(display, error) : 0;
}

// Sees the X events before SDL queues them: the destruction of our window is told at
// once, where otherwise only a later call on the window fails (a video's loop makes
// none until the video has played to its end). The raw events are not queued.
int FilterEvent(void*, SDL_Event* event)
{
    if (event->type != SDL_SYSWMEVENT)
        return 1;
    const SDL_SysWMmsg* message = event->syswm.msg;
    if (message && message->subsystem == SDL_SYSWM_X11 && g_Window != 0) {
        const XEvent& x = message->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == g_Window && !g_Closing)
            ReportLoss("destroyed by another X client");
    }
    return 0;
}

[[noreturn]] void EndForLostDisplay(Display* display)
{
    if (g_Ending.exchange(true)) {
        // A last step reached the server again: end now. Another thread waits for the
        // first to finish the last steps.
        if (g_EndingThread.load() != std::this_thread::get_id()) {
            for (;;)
                pause();
        }
        std::fflush(nullptr);
        _exit(TX11WindowWatch::kDisplayLostStatus);
    }
    g_EndingThread = std::this_thread::get_id();
    const char* name = display ? DisplayString(display) : nullptr;
    LogError("The connection to the display '%s' was lost; the player ends.", name ? name : "");
    if (g_LastSteps)
        g_LastSteps();
    // Nothing else may run: exit handlers of the libraries would talk to the dead server.
    std::fflush(nullptr);
    _exit(TX11WindowWatch::kDisplayLostStatus);
}

int HandleIOError(Display* display) { EndForLostDisplay(display); }

void HandleIOErrorExit(Display* display, void*) { EndForLostDisplay(display); }

} // namespace

void TX11WindowWatch::WatchDisplay(std::function<void()> lastSteps)
{
    g_LastSteps = std::move(lastSteps);
    // Process-wide: SDL opens its connection before there is a window to ask it for.
    XSetIOErrorHandler(HandleIOError);
}

bool TX11WindowWatch::Watch(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    g_Display = info.info.x11.display;
    g_Window = info.info.x11.window;
    g_Lost = false;
    g_Closing = false;
    if (!g_HandlerInstalled) {
        g_PreviousHandler = XSetErrorHandler(HandleXError);
        g_HandlerInstalled = true;
    }
    if (!g_FilterInstalled) {
        SDL_SetEventFilter(FilterEvent, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        g_FilterInstalled = true;
    }
    // Also when another handler took the process-wide one over: Xlib's exit handler of
    // the connection runs after it.
    XSetIOErrorExitHandler(g_Display, HandleIOErrorExit, nullptr);
    return true;
}

void TX11WindowWatch::Unwatch() { g_Closing = true; }

void TX11WindowWatch::Closed()
{
    if (!g_Display || g_Window == 0)
        return;
    // The errors of destroying a window that is already gone come back with a later
    // reply; SDL's end puts Xlib's own handler back, which would end the process on them.
    XSync(g_Display, False);
    g_Window = 0;
}

bool TX11WindowWatch::IsWindowLost() { return g_Lost.load(); }
