// The video player's queues: when reading waits for the decoders, and the two pictures
// converted ahead of their time, in order, each shown at its time or dropped when late.
#include <gtest/gtest.h>

#include "mmedialib/MoviePacketQueue.h"
#include "mmedialib/MoviePictureQueue.h"

namespace {

TEST(MovieReading, WaitsOnlyWhileEveryPlayedStreamHasEnoughOrTheTotalIsTooMuch)
{
    constexpr int64_t kAudioFull = kMovieMaxAudioQueueBytes + 1;
    constexpr int kVideoFull = kMovieMaxVideoPackets + 1;
    struct Case {
        const char* what;
        bool audio, video;
        int64_t audioBytes, videoBytes, subtitleBytes;
        int videoPackets;
        bool waits;
    };
    const Case cases[] = {
        {"both empty", true, true, 0, 0, 0, 0, false},
        // A run of pictures while the sound has nothing: reading goes on to the sound.
        {"pictures full, sound empty", true, true, 0, 400000, 0, 40, false},
        {"sound full, pictures empty", true, true, kAudioFull, 0, 0, 0, false},
        {"both full", true, true, kAudioFull, 500000, 0, kVideoFull, true},
        {"both at their limit", true, true, kMovieMaxAudioQueueBytes, 500000, 0, kMovieMaxVideoPackets, false},
        {"no sound, pictures full", false, true, 0, 500000, 0, kVideoFull, true},
        {"no sound, pictures not full", false, true, 0, 500000, 0, kMovieMaxVideoPackets, false},
        {"no pictures, sound full", true, false, kAudioFull, 0, 0, 0, true},
        {"no pictures, sound not full", true, false, kMovieMaxAudioQueueBytes, 0, 0, 0, false},
        // Subtitles count only towards the total.
        {"many subtitles", true, true, 1000, 1000, 1000000, 2, false},
        {"total too much", true, true, 0, kMovieMaxQueueBytes + 1, 0, 2, true},
        {"total too much with subtitles", true, true, 1000, kMovieMaxQueueBytes - 1000, 1000, 2, true},
        {"total at the limit", true, true, 1000, kMovieMaxQueueBytes - 2000, 1000, 2, false},
    };
    for (const Case& c : cases) {
        TMovieQueueLevels levels;
        levels.audio = c.audio;
        levels.video = c.video;
        levels.audioBytes = c.audioBytes;
        levels.videoBytes = c.videoBytes;
        levels.subtitleBytes = c.subtitleBytes;
        levels.videoPackets = c.videoPackets;
        EXPECT_EQ(MovieReadingWaits(levels), c.waits) << c.what;
    }
}

// Queues pictures with the given times.
void Queue(TMoviePictureQueue& queue, double pts, double target, double duration)
{
    ASSERT_FALSE(queue.IsFull());
    TMoviePicture& picture = queue.GetFree();
    picture.pts = pts;
    picture.target = target;
    picture.duration = duration;
    queue.Push();
}

TEST(MoviePictureQueue, TwoPicturesLeaveInTheOrderTheyCameAndTheFreeSlotStaysPut)
{
    TMoviePictureQueue queue;
    queue.Resize(16);
    EXPECT_TRUE(queue.IsEmpty());
    double nextPts = 0.0, expectedPts = 0.0;
    for (int round = 0; round < 5; ++round) {
        while (!queue.IsFull())
            Queue(queue, nextPts += 1.0, 0.0, 0.04);
        EXPECT_EQ(queue.GetCount(), 2);
        ASSERT_NE(queue.GetSecond(), nullptr);
        EXPECT_EQ(queue.GetSecond()->pts, queue.GetFirst().pts + 1.0);
        // The slot the decoder fills is the one a picture leaving frees, and never one
        // still queued.
        EXPECT_EQ(queue.GetFirst().pts, expectedPts += 1.0);
        queue.Pop();
        TMoviePicture* free = &queue.GetFree();
        EXPECT_NE(free, &queue.GetFirst());
        EXPECT_EQ(free->pixels.size(), 16u);
        if (round % 2 == 1) {
            EXPECT_EQ(queue.GetFirst().pts, expectedPts += 1.0);
            queue.Pop();
            EXPECT_EQ(&queue.GetFree(), free);
            EXPECT_TRUE(queue.IsEmpty());
            EXPECT_EQ(queue.GetSecond(), nullptr);
        }
    }
}

TEST(MoviePictureQueue, APictureIsShownAtItsTimeAndDroppedWhenTheNextIsDueAndThere)
{
    // The first picture is due at 10 s and lasts 40 ms; a second one, when queued, is due
    // at 10.04 s.
    struct Case {
        const char* what;
        bool second;
        double secondTarget;
        double now;
        int action;
        bool late;
    };
    const Case cases[] = {
        {"before its time", false, 0, 9.999, eMoviePictureWait, false},
        {"before its time, the next there", true, 10.04, 9.999, eMoviePictureWait, false},
        {"at its time", false, 0, 10.0, eMoviePictureShow, false},
        {"at its time, the next there", true, 10.04, 10.0, eMoviePictureShow, false},
        {"at the next one's time", true, 10.04, 10.04, eMoviePictureShow, false},
        // Late with the next one there: the next is shown in its place.
        {"past the next one's time, the next there", true, 10.04, 10.041, eMoviePictureDrop, true},
        // Late alone: still shown unless it is more than half a second late.
        {"past its end, alone", false, 0, 10.3, eMoviePictureShow, true},
        {"just under half a second past its end, alone", false, 0, 10.539, eMoviePictureShow, true},
        {"more than half a second past its end, alone", false, 0, 10.541, eMoviePictureDrop, true},
        // The next one's time never counts as earlier than this one's.
        {"the next due at once", true, 9.5, 10.0, eMoviePictureShow, false},
        {"the next due at once, later", true, 9.5, 10.001, eMoviePictureDrop, true},
    };
    for (const Case& c : cases) {
        TMoviePictureQueue queue;
        Queue(queue, 1.0, 10.0, 0.04);
        if (c.second)
            Queue(queue, 1.04, c.secondTarget, 0.04);
        TMovieRefreshDecision decision = queue.Decide(c.now);
        EXPECT_EQ(decision.action, c.action) << c.what;
        EXPECT_EQ(decision.late, c.late) << c.what;
    }
    TMoviePictureQueue empty;
    EXPECT_EQ(empty.Decide(100.0).action, eMoviePictureWait);
}

TEST(MoviePictureQueue, AShiftMovesTheQueuedPicturesOnly)
{
    TMoviePictureQueue queue;
    Queue(queue, 0.0, 1.0, 0.04);
    Queue(queue, 0.04, 1.04, 0.04);
    queue.Pop();
    queue.ShiftTargets(0.5);
    EXPECT_DOUBLE_EQ(queue.GetFirst().target, 1.54);
    EXPECT_EQ(queue.GetFirst().pts, 0.04);
    // The slot that left keeps its time: it is filled anew before it is queued again.
    EXPECT_DOUBLE_EQ(queue.GetFree().target, 1.0);
    EXPECT_EQ(queue.Decide(1.53).action, eMoviePictureWait);
    EXPECT_EQ(queue.Decide(1.54).action, eMoviePictureShow);
}

} // namespace
