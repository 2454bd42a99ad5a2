// The video player's queues: when reading waits for the decoders.
#include <gtest/gtest.h>

#include "mmedialib/MoviePacketQueue.h"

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

} // namespace
