#pragma once
// The program's one source of time: whole milliseconds of a monotonic clock.
// Game code reads time only through this (or TStopwatch), so tests can replace it.

#include <atomic>
#include <cstdint>

class TClock {
public:
    virtual ~TClock() = default;
    virtual int64_t NowMilliseconds() = 0;
};

// Current time in milliseconds: the installed clock, else the monotonic system clock.
int64_t NowMilliseconds();

// Installs a clock for the whole program (nullptr restores the system clock).
void SetClock(TClock* clock);

// A clock that moves only when told to; for tests.
class TManualClock : public TClock {
public:
    explicit TManualClock(int64_t start = 1000000) : m_Now(start) {}
    int64_t NowMilliseconds() override { return m_Now.load(); }
    void Advance(int64_t milliseconds) { m_Now += milliseconds; }
    void Set(int64_t now) { m_Now = now; }

private:
    std::atomic<int64_t> m_Now;
};

// Installs a clock for the lifetime of this object.
class TScopedClock {
public:
    explicit TScopedClock(TClock& clock) { SetClock(&clock); }
    ~TScopedClock() { SetClock(nullptr); }
    TScopedClock(const TScopedClock&) = delete;
    TScopedClock& operator=(const TScopedClock&) = delete;
};

// Sleeps the calling thread (real time, whatever clock is installed).
void SleepMilliseconds(int milliseconds);
