/*
 * A ring of slots for the converted pictures, plus the timing verdict on the oldest one; positions
 * count from m_First modulo kSize, so popping moves an index and leaves the pixel buffers in place
 * for reuse.
 */
#include "mmedialib/MoviePictureQueue.h"

#include <algorithm>

void TMoviePictureQueue::Push()
{
    if (m_Count < kSize)
        ++m_Count;
}

const TMoviePicture* TMoviePictureQueue::GetSecond() const
{
    return m_Count > 1 ? &m_Slots[(m_First + 1) % kSize] : nullptr;
}

void TMoviePictureQueue::Pop()
{
    if (m_Count == 0)
        return;
    m_First = (m_First + 1) % kSize;
    --m_Count;
}

void TMoviePictureQueue::Clear()
{
    m_First = 0;
    m_Count = 0;
}

void TMoviePictureQueue::Resize(size_t bytes)
{
    for (TMoviePicture& slot : m_Slots)
        slot.pixels.assign(bytes, 0);
}

void TMoviePictureQueue::ShiftTargets(double seconds)
{
    for (int i = 0; i < m_Count; ++i)
        m_Slots[(m_First + i) % kSize].target += seconds;
}

TMovieRefreshDecision TMoviePictureQueue::Decide(double now) const
{
    TMovieRefreshDecision decision;
    if (m_Count == 0)
        return decision;
    const TMoviePicture& first = m_Slots[m_First];
    if (now < first.target)
        return decision;
    const TMoviePicture* second = GetSecond();
    // Without a second picture the duration gives the next time: target 10.0 and duration 0.04
    // make 10.04, so at 10.3 the picture is late but shown, and at 10.6 it is dropped.
    const double next = second ? std::max(second->target, first.target) : first.target + first.duration;
    decision.action = eMoviePictureShow;
    if (now > next) {
        decision.late = true;
        if (second || now > next + kMovieDropLateness)
            decision.action = eMoviePictureDrop;
    }
    return decision;
}
