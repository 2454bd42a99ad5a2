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
