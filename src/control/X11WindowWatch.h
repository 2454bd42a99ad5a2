#pragma once
// What the X server can do to the player from outside.
// - Another X client can destroy the player's window (a window tool, a task killer)
//   without the window manager's close. Xlib's default answer to the errors of drawing
//   into a window that is gone is to end the process on the spot, without shutdown: the
//   settings would not be written. The watch turns the loss of the window into the quit
//   event instead, so the game ends as on a close, also during a video.
// - The connection to the server can break (the session ends, a remote display drops).
//   Xlib's default then calls exit(): whatever runs at exit talks to the dead server
//   again or races the player's threads. The watch logs the loss, runs the player's
//   last steps (its settings, its threads) and ends the process at once with
//   kDisplayLostStatus; no step may reach the window system any more.

#include <functional>

struct SDL_Window;

class TX11WindowWatch {
public:
    // The process's status when the display was lost.
    static constexpr int kDisplayLostStatus = 1;

    // Takes over the loss of any X connection of the process; call once SDL's video runs.
    // lastSteps run on the thread that noticed the loss (the main thread, which makes
    // the X calls), before the process ends.
    static void WatchDisplay(std::function<void()> lastSteps);
    // Watches the window when SDL shows it through X11; false (nothing done) under
    // other video drivers.
    static bool Watch(SDL_Window* window);
    // Before the player destroys the window itself: that is no loss (and the errors of
    // destroying one that is already gone are taken as well).
    static void Unwatch();
    // After the player destroyed the window: its errors are taken now, while the watch's
    // handler is in place.
    static void Closed();
    // True once the watched window was lost.
    static bool IsWindowLost();
};
