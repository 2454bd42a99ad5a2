#pragma once
// An event source for running the real main loop in tests: no input at all. Every
// pause moves the manual clock on, by the pause asked for or by a fixed frame time. A
// loop that never ends by itself gets a quit event after a number of pauses, so a
// failing test still returns. The pointer rests where the test puts it.

#include <SDL_events.h>

#include <optional>

#include "control/MainLoop.h"
#include "data/Geometry.h"
#include "platform/Clock.h"

class TIdleEvents : public TEventSource {
public:
    // A frame time of 0 takes the pauses as they are asked for.
    explicit TIdleEvents(TManualClock& clock, int limit = 1000, int frameMilliseconds = 0)
        : limit(limit), m_Clock(clock), m_FrameMilliseconds(frameMilliseconds)
    {
    }
    bool PollEvent(SDL_Event& event) override
    {
        if (sleeps < limit || m_QuitSent)
            return false;
        m_QuitSent = true;
        event = SDL_Event {};
        event.type = SDL_QUIT;
        return true;
    }
    bool WaitEvent(SDL_Event& event) override { return PollEvent(event); }
    void Sleep(int milliseconds) override
    {
        ++sleeps;
        m_Clock.Advance(m_FrameMilliseconds > 0 ? m_FrameMilliseconds : milliseconds);
    }
    void WarpMouse(int, int) override {}
    bool GetPointerPosition(int& x, int& y) override
    {
        if (!pointer)
            return false;
        x = pointer->x;
        y = pointer->y;
        return true;
    }

    const int limit;
    int sleeps = 0;
    // Where the pointer rests, in window pixels; unknown when empty.
    std::optional<TPoint> pointer;

private:
    TManualClock& m_Clock;
    const int m_FrameMilliseconds;
    bool m_QuitSent = false;
};
