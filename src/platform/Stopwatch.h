#pragma once
// The one timer of the program: milliseconds elapsed since a start moment.
// A plain value, copied freely; already running when constructed.

#include <cstdint>

class TStopwatch {
public:
    TStopwatch();

    // start := now; returns the new start.
    int64_t Restart();
    // A positive shift makes the elapsed time smaller (time spent paused is left out).
    void ShiftStart(int32_t milliseconds);
    // now - start, as 32 bits: about 24.8 days wrap, as timed things always did.
    int32_t GetElapsed() const;

    int64_t GetStart() const { return m_Start; }

private:
    int64_t m_Start;
};
