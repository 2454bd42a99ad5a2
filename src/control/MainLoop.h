#pragma once
// The one loop of the program: drain the event queue, run a frame (mouse dispatch,
// update, paint) and pace. The event source is an interface so tests script it.

#include <SDL_events.h>

#include <cstdint>

#include "control/InputTranslator.h"

class TEventSource {
public:
    virtual ~TEventSource() = default;
    // Takes the next queued event; false when the queue is empty.
    virtual bool PollEvent(SDL_Event& event) = 0;
    // Blocks until an event arrives; false on an error of the event system.
    virtual bool WaitEvent(SDL_Event& event) = 0;
    virtual void Sleep(int milliseconds) = 0;
    // Moves the system pointer to a point of the window.
    virtual void WarpMouse(int windowX, int windowY) = 0;
    // Where the system pointer is now, in window pixels; false when that is not known.
    virtual bool GetPointerPosition(int& windowX, int& windowY) { return false; }
};

// The pause after a frame: 50 ms without input focus, else what is left of 5 ms (a
// negative reading counts as 0).
int FramePacingDelay(bool inputFocus, int32_t frameMilliseconds);

class TMainLoop {
public:
    TMainLoop(TMainLoopControl& control, TEventSource& events, const TInputSettings& settings);
    ~TMainLoop();
    TMainLoop(const TMainLoop&) = delete;
    TMainLoop& operator=(const TMainLoop&) = delete;

    // Runs until the quit event or the game's quit request.
    void Run();

    TInputTranslator& GetTranslator() { return m_Translator; }

private:
    // The pointer's place as the system has it: until the mouse moves, no motion event
    // tells it (at the start, and after a video whose own loop took the events).
    void TakePointerPosition();

    TMainLoopControl& m_Control;
    TEventSource& m_Events;
    TInputTranslator m_Translator;
};
