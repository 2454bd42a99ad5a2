/*
 * Passes packets and markers between threads in first-in, first-out order under one mutex, and
 * keeps a running total of the queued packet bytes. The rule for pausing the reader works on a
 * snapshot of such totals and takes no lock.
 */
#include "mmedialib/MoviePacketQueue.h"

extern "C" {
#include <libavcodec/packet.h>
}

TMoviePacketQueue::~TMoviePacketQueue() { Clear(); }

bool TMoviePacketQueue::PutEntry(const TMoviePacket& entry)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Abort) {
            m_Entries.push_back(entry);
            if (entry.packet)
                m_Bytes += entry.packet->size;
            m_Condition.notify_one();
            return true;
        }
    }
    // The refused packet is freed after the lock is released; for a marker the pointer is null and
    // nothing happens.
    AVPacket* packet = entry.packet;
    av_packet_free(&packet);
    return false;
}

bool TMoviePacketQueue::Put(AVPacket* packet) { return PutEntry({packet, eMoviePacketData}); }

bool TMoviePacketQueue::PutMarker(int kind) { return PutEntry({nullptr, kind}); }

int TMoviePacketQueue::Get(TMoviePacket& out, bool block)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        // Checked before the entries, so an aborted queue gives out nothing even when entries
        // remain; Clear frees those.
        if (m_Abort)
            return -1;
        if (!m_Entries.empty()) {
            out = m_Entries.front();
            m_Entries.pop_front();
            if (out.packet)
                m_Bytes -= out.packet->size;
            return 1;
        }
        if (!block)
            return 0;
        m_Condition.wait(lock);
    }
}

void TMoviePacketQueue::Abort()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Abort = true;
    m_Condition.notify_all();
}

void TMoviePacketQueue::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (TMoviePacket& entry : m_Entries)
        av_packet_free(&entry.packet);
    m_Entries.clear();
    m_Bytes = 0;
}

int TMoviePacketQueue::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return int(m_Entries.size());
}

int64_t TMoviePacketQueue::GetBytes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Bytes;
}

bool TMoviePacketQueue::IsAborted() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Abort;
}

bool MovieReadingWaits(const TMovieQueueLevels& levels)
{
    if (levels.audioBytes + levels.videoBytes + levels.subtitleBytes > kMovieMaxQueueBytes)
        return true;
    // A stream that is not played counts as having enough. With 400000 audio bytes and 3 video
    // packets reading goes on; at 6 video packets it waits.
    const bool audioEnough = !levels.audio || levels.audioBytes > kMovieMaxAudioQueueBytes;
    const bool videoEnough = !levels.video || levels.videoPackets > kMovieMaxVideoPackets;
    return audioEnough && videoEnough;
}
