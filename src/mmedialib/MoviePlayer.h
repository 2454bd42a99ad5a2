#pragma once
// Plays one video file in a modal loop: a read thread demultiplexes into packet
// queues, a video decoder thread converts frames to RGB into a picture queue of two,
// a subtitle decoder thread fills a queue of four, the audio output's thread pulls
// decoded sound, and the calling (main) thread allocates pictures, shows them at their
// time and reacts to the player's keys and the window. The sound and the pictures' clock
// start when the first picture is on the screen.
//
// The core knows nothing of the window system: the picture goes to a frame sink, the
// keys and window changes come from an event source, and the sound goes to an audio
// output, all handed in, so tests drive it without a display or a sound device.

#include <cstdint>
#include <functional>
#include <string>

#include "data/Geometry.h"

class TSignalSlot;

// Where pictures go; called on the playing thread only.
class TMovieFrameSink {
public:
    virtual ~TMovieFrameSink() = default;
    // A picture of that size follows; false when it cannot be shown (ends the video).
    virtual bool CreatePicture(int width, int height) = 0;
    virtual void BeginFrame() = 0;
    // Blue, green, red and an opaque alpha a pixel, top row first, rows without padding,
    // of the size given to CreatePicture;
    // `due` is when it was to be shown, in seconds of NowMilliseconds' clock.
    virtual void DrawPicture(const uint8_t* pixels, double due) = 0;
    virtual void EndFrame() = 0;
    // The game's render size, for the default subtitle position.
    virtual void GetRenderSize(int& width, int& height) = 0;
    // The window was resized to that size.
    virtual void Resize(int width, int height) {}
};

enum TMovieEventKind : int {
    eMovieEventEscape = 1, // ends the video
    eMovieEventPause = 2,  // toggles the pause
    eMovieEventQuit = 3,   // the window is being closed
    eMovieEventResize = 4,
};

struct TMovieEvent {
    int kind = 0;
    int width = 0;
    int height = 0;
};

class TMovieEventSource {
public:
    virtual ~TMovieEventSource() = default;
    // The next pending event; false when there is none.
    virtual bool Poll(TMovieEvent& event) = 0;
    virtual bool HasInputFocus() = 0;
};

// Signed 16-bit native samples, interleaved.
using TMovieAudioFill = std::function<void(uint8_t* stream, int length)>;

class TMovieAudioOutput {
public:
    virtual ~TMovieAudioOutput() = default;
    // Starts calling fill from its own thread for buffers of 1024 samples; false after
    // a logged error.
    virtual bool Open(int sampleRate, int channels, TMovieAudioFill fill) = 0;
    // Stops calling fill; returns once no call runs.
    virtual void Close() = 0;
};

struct TMovieSettings {
    std::string path;
    std::string key;                 // the file's first bytes are scrambled with it
    TSignalSlot* sound = nullptr;    // asked for the music volume and the muted flag
    TSignalSlot* fonts = nullptr;    // draws the subtitles
    TPoint subtitlePosition {-1, -1}; // (-1, -1): centred, 100 above the bottom
    std::string subtitleLanguage;
    std::string audioLanguage;
    bool pacing = true;              // false: every frame is shown when decoded, none dropped
};

// What one playback did, for the caller's checks.
struct TMovieResult {
    bool opened = false; // the file was read as a video with streams to play
    bool played = false; // false: the file could not be opened, decoded or shown
    int framesShown = 0;
    int framesDropped = 0; // late pictures not shown
    int framesSkipped = 0; // decoded frames the decoder did not convert, to catch up
    bool quitRequested = false; // the window was closed during the video
};

// The sample rate, channels and the mix volume (0 to 128) the audio output is given.
constexpr int kMovieAudioSamples = 1024;
constexpr int kMovieMaxVolume = 128;

class TMoviePlayer {
public:
    // Plays until the video ends, Escape is pressed or the window is closed.
    static TMovieResult Play(const TMovieSettings& settings, TMovieFrameSink& sink, TMovieEventSource& events,
        TMovieAudioOutput* audio);
};
