#pragma once
// The pictures a video's decoder has converted ahead of their time. Two of them, so that
// the next frame is converted while the one before is uploaded and drawn. The decoder
// fills the free slot and queues it; the playing thread shows or drops the first queued
// picture and frees it. Not locked itself: the player guards it with its own lock.

#include <cstddef>
#include <cstdint>
#include <vector>

struct TMoviePicture {
    std::vector<uint8_t> pixels;
    double pts = 0.0;      // seconds of the stream
    double target = 0.0;   // when it is due, in seconds of NowMilliseconds' clock
    double duration = 0.0; // from its time to the next picture's
};

enum TMoviePictureAction : int {
    eMoviePictureWait = 0, // not due yet
    eMoviePictureShow = 1,
    eMoviePictureDrop = 2, // too late to be worth showing
};

struct TMovieRefreshDecision {
    int action = eMoviePictureWait;
    bool late = false; // past the next picture's time: the decoder should skip more frames
};

// A picture is dropped unseen when it is this far past the next one's time.
constexpr double kMovieDropLateness = 0.5;

class TMoviePictureQueue {
public:
    static constexpr int kSize = 2;

    int GetCount() const { return m_Count; }
    bool IsEmpty() const { return m_Count == 0; }
    bool IsFull() const { return m_Count == kSize; }

    // The slot the decoder fills next; it stays the same slot while pictures leave the
    // queue, so it may be filled without the lock. Only while the queue is not full.
    TMoviePicture& GetFree() { return m_Slots[(m_First + m_Count) % kSize]; }
    void Push();
    // The first queued picture; only while the queue is not empty.
    TMoviePicture& GetFirst() { return m_Slots[m_First]; }
    // The picture queued after the first one, or null.
    const TMoviePicture* GetSecond() const;
    void Pop();
    void Clear();

    // Every slot gets room for that many bytes; only while the queue is empty.
    void Resize(size_t bytes);
    // The queued pictures are due that much later (a pause, the clock's start).
    void ShiftTargets(double seconds);

    // What the refresh does with the first picture at `now` when pictures are paced: it
    // waits for its time; once the next picture's time has passed too, it is late, and
    // dropped when the next picture is already there or it is more than
    // kMovieDropLateness past that time.
    TMovieRefreshDecision Decide(double now) const;

private:
    TMoviePicture m_Slots[kSize];
    int m_First = 0;
    int m_Count = 0;
};
