/*
 * Stores just a start moment and subtracts it from the clock at each query, so nothing has to
 * tick.
 */
#include "platform/Stopwatch.h"

#include "platform/Clock.h"

TStopwatch::TStopwatch()
    : m_Start(NowMilliseconds())
{
}

int64_t TStopwatch::Restart()
{
    m_Start = NowMilliseconds();
    return m_Start;
}

void TStopwatch::ShiftStart(int32_t milliseconds) { m_Start += static_cast<int64_t>(milliseconds); }

int32_t TStopwatch::GetElapsed() const
{
    // Only the low 32 bits are kept: 2147483648 ms reads as -2147483648.
    uint64_t diff = static_cast<uint64_t>(NowMilliseconds() - m_Start);
    return static_cast<int32_t>(static_cast<uint32_t>(diff));
}
