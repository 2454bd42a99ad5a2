#pragma once
// Another X client can destroy the player's window (a window tool, a task killer)
// without the window manager's close. Xlib's default answer to the errors of drawing
// into a window that is gone is to end the process on the spot, without shutdown: the
// settings would not be written. The watch turns the loss of the window into the quit
// event instead, so the game ends as on a close.

struct SDL_Window;

class TX11WindowWatch {
public:
    // Watches the window when SDL shows it through X11; false (nothing done) under
    // other video drivers.
    static bool Watch(SDL_Window* window);
    // True once the watched window was lost.
    static bool IsWindowLost();
};
