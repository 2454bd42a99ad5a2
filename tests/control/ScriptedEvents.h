#pragma once
// An event source for the main loop that hands out scripted SDL events in batches: one
// batch per drain of the queue; sleeping or waiting moves on to the next batch, and a
// quit event follows the last one. It runs on a manual clock.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "control/MainLoop.h"
#include "data/Geometry.h"
#include "platform/Clock.h"
#include "platform/StringUtil.h"
#include "SdlEvents.h"

class TScriptedEvents : public TEventSource {
public:
    // `note` hears "wait", "sleep N" and "warp X,Y" as they happen, and "read pointer" when
    // reads are recorded.
    explicit TScriptedEvents(TManualClock& clock, std::function<void(const std::string&)> note = nullptr)
        : m_Clock(clock), m_Note(std::move(note))
    {
    }

    void AddBatch(std::vector<SDL_Event> batch) { m_Batches.push_back(std::move(batch)); }
    // Events that arrive while a frame runs: the next drain of the queue takes them.
    void Arrive(const std::vector<SDL_Event>& events) { m_Current.insert(m_Current.end(), events.begin(), events.end()); }
    // The frame before the next sleep takes this much longer.
    void Stall(int milliseconds) { m_Stall = milliseconds; }

    bool PollEvent(SDL_Event& event) override
    {
        if (m_Current.empty())
            return false;
        event = m_Current.front();
        m_Current.pop_front();
        return true;
    }
    bool WaitEvent(SDL_Event& event) override
    {
        Note("wait");
        NextBatch();
        return PollEvent(event);
    }
    void Sleep(int milliseconds) override
    {
        Note(Format("sleep %d", milliseconds));
        m_Clock.Advance(milliseconds + m_Stall);
        m_Stall = 0;
        NextBatch();
    }
    void WarpMouse(int x, int y) override { Note(Format("warp %d,%d", x, y)); }
    bool GetPointerPosition(int& x, int& y) override
    {
        if (recordReads)
            Note("read pointer");
        x = pointer.x;
        y = pointer.y;
        return pointerKnown;
    }

    bool recordReads = false;
    bool pointerKnown = true;
    // Where the pointer rests, in window pixels.
    TPoint pointer;

private:
    void Note(const std::string& text)
    {
        if (m_Note)
            m_Note(text);
    }
    void NextBatch()
    {
        if (m_Batches.empty()) {
            // The script ran out: end the loop rather than spin.
            m_Current.assign(1, QuitEvent());
            return;
        }
        m_Current.assign(m_Batches.front().begin(), m_Batches.front().end());
        m_Batches.pop_front();
    }

    TManualClock& m_Clock;
    std::function<void(const std::string&)> m_Note;
    std::deque<std::vector<SDL_Event>> m_Batches;
    std::deque<SDL_Event> m_Current;
    int m_Stall = 0;
};
