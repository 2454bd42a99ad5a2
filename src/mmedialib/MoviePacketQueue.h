#pragma once
// A queue of demultiplexed packets between the video's read thread and one decoder.
// Besides packets it carries two markers: the end of the input (the decoder drains
// what it holds) and a flush (the decoder forgets what it holds). Aborting wakes every
// waiting taker and makes further takes fail, so the threads can be joined.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

struct AVPacket;

enum TMoviePacketKind : int {
    eMoviePacketData = 0,
    eMoviePacketEnd = 1,
    eMoviePacketFlush = 2,
};

struct TMoviePacket {
    AVPacket* packet = nullptr; // owned by whoever holds the entry; null for markers
    int kind = eMoviePacketData;
};

class TMoviePacketQueue {
public:
    TMoviePacketQueue() = default;
    ~TMoviePacketQueue();
    TMoviePacketQueue(const TMoviePacketQueue&) = delete;
    TMoviePacketQueue& operator=(const TMoviePacketQueue&) = delete;

    // Takes over the packet (freed here when the queue is aborted). False when aborted.
    bool Put(AVPacket* packet);
    bool PutMarker(int kind);
    // 1 with an entry, 0 when empty and not blocking, -1 when aborted.
    int Get(TMoviePacket& out, bool block);
    void Abort();
    // Frees every entry; the abort flag stays.
    void Clear();

    int GetCount() const;
    int64_t GetBytes() const;
    bool IsAborted() const;

private:
    bool PutEntry(const TMoviePacket& entry);

    mutable std::mutex m_Mutex;
    std::condition_variable m_Condition;
    std::deque<TMoviePacket> m_Entries;
    int64_t m_Bytes = 0;
    bool m_Abort = false;
};

// What the queues of the played streams hold, for the read thread's pause.
struct TMovieQueueLevels {
    bool audio = false; // an audio stream is played
    bool video = false;
    int64_t audioBytes = 0;
    int64_t videoBytes = 0;
    int64_t subtitleBytes = 0;
    int videoPackets = 0;
};

constexpr int64_t kMovieMaxQueueBytes = 15 * 1024 * 1024;
constexpr int64_t kMovieMaxAudioQueueBytes = 327680;
constexpr int kMovieMaxVideoPackets = 5;

// Reading waits while every played audio and video stream has enough queued, or all
// queues together hold too much. Files interleave their streams in long runs (Ogg writes
// a second of pictures, then a second of sound): waiting for one full queue would starve
// the other. Subtitles come seldom, so they count only towards the total.
bool MovieReadingWaits(const TMovieQueueLevels& levels);
