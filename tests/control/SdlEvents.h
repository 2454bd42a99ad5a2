/*
 * Builders for single SDL events, so that tests can feed a loop without a real device or window.
 * Each one sets the type and the fields named by its parameters; positions, timestamps and window
 * ids are not filled in.
 */
#pragma once
// SDL2 events built by hand, as the event queue would deliver them.

#include <SDL_events.h>

#include <cstring>

inline SDL_Event KeyEvent(bool down, SDL_Keycode key, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, bool repeat = false)
{
    SDL_Event e {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    // SDL tells press from release twice, in the type and in the state, so both are set to agree.
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    return e;
}

inline SDL_Event TextEvent(const char* text)
{
    SDL_Event e {};
    e.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the field holds, which leaves room for the terminator; a
    // longer text is cut.
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

inline SDL_Event ButtonEvent(bool down, Uint8 button)
{
    SDL_Event e {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

inline SDL_Event MotionEvent(int x, int y)
{
    SDL_Event e {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

inline SDL_Event WheelEvent(int y, bool flipped = false)
{
    SDL_Event e {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

inline SDL_Event WindowEvent(SDL_WindowEventID id)
{
    SDL_Event e {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
}

inline SDL_Event QuitEvent()
{
    SDL_Event e {};
    e.type = SDL_QUIT;
    return e;
}
