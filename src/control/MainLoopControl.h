#pragma once
// What the main loop drives: the game control (the master control implements it).

#include "control/MouseEvents.h"

class TMainLoopControl {
public:
    virtual ~TMainLoopControl() = default;

    virtual void OnMouseDown(int x, int y, int button) = 0;
    virtual void OnMouseMove(int x, int y) = 0;
    virtual void OnMouseClick(int x, int y, int clickKind) = 0;
    virtual void OnMouseHold(int x, int y) = 0;
    virtual void OnKeyDown(int unicode, int keySymbol, int modifiers) = 0;
    // A key release becomes a key press with the Unicode value (when its low 16 bits are
    // not 0) and the key symbol (when not 0) raised by 10000.
    virtual void OnKeyUp(int unicode, int keySymbol, int modifiers);

    // One game update and one painted frame (present: swap the buffers at the end).
    virtual void Update() = 0;
    virtual void Paint(bool present) = 0;

    virtual bool IsQuitRequested() = 0;
    // Returns whether the pending mouse event is to be dropped, and clears the request.
    virtual bool TakeDiscardPendingMouseEvent() = 0;
    // Returns whether the pointer may have moved without motion events reaching the main
    // loop (a video ran its own event loop), and clears the request.
    virtual bool TakePointerStale() { return false; }
    // Mutes or unmutes the sound object (the window lost or regained input focus).
    virtual void SetSoundMuted(bool muted) = 0;

    // Hands one numbered mouse event to the game control. The master control first
    // offers it to the script's handler; this base maps the event to the calls above.
    virtual void DispatchMouseEvent(int event, int x, int y);
};
