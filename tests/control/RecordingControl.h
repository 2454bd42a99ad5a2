/*
 * Turns the handler calls of a main loop into lines of text, appended in order to one shared list
 * that a test drains and compares. The polled questions (quit, discard, stale pointer) leave no
 * line; they answer from public flags that the test sets beforehand. Mouse moves are recorded only
 * when recordMoves is on.
 */
#pragma once
// A game control that writes down every call the main loop makes, as short lines.

#include <functional>
#include <string>
#include <vector>

#include "control/MainLoopControl.h"
#include "platform/StringUtil.h"

class TRecordingControl : public TMainLoopControl {
public:
    void OnMouseDown(int x, int y, int button) override { Add(Format("down %d,%d b%d", x, y, button)); }
    void OnMouseMove(int x, int y) override
    {
        if (recordMoves)
            Add(Format("move %d,%d", x, y));
    }
    void OnMouseClick(int x, int y, int kind) override { Add(Format("click %d,%d k%d", x, y, kind)); }
    void OnMouseHold(int x, int y) override { Add(Format("hold %d,%d", x, y)); }
    void OnKeyDown(int unicode, int symbol, int modifiers) override
    {
        Add(Format("key %d %d %d", unicode, symbol, modifiers));
    }
    void Update() override
    {
        Add("update");
        // Calling an empty std::function throws, so the hook is optional. It runs after "update"
        // is recorded, so lines it adds come later.
        if (onUpdate)
            onUpdate();
    }
    void Paint(bool present) override { Add(present ? "paint" : "paint-no-present"); }
    bool IsQuitRequested() override { return quitRequested; }
    bool TakeDiscardPendingMouseEvent() override
    {
        // Reading clears the flag: one request is answered true once, then false until it is set
        // again.
        bool discard = discardPending;
        discardPending = false;
        return discard;
    }
    bool TakePointerStale() override
    {
        bool stale = pointerStale;
        pointerStale = false;
        return stale;
    }
    void SetSoundMuted(bool muted) override { Add(muted ? "mute" : "unmute"); }
    void DispatchMouseEvent(int event, int x, int y) override
    {
        // Recorded before the base class dispatches, so lines added during that dispatch follow
        // this one.
        if (event != eEvtMouseMove || recordMoves)
            Add(Format("event %d", event));
        TMainLoopControl::DispatchMouseEvent(event, x, y);
    }

    // The calls since the last Take, in order.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    void Add(const std::string& call) { calls.push_back(call); }

    std::vector<std::string> calls;
    bool recordMoves = false;
    bool quitRequested = false;
    bool discardPending = false;
    bool pointerStale = false;
    std::function<void()> onUpdate;
};
