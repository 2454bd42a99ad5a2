#pragma once
// The video player of the running game: the movie core with the drawing object as its
// frame sink, SDL's events as its event source and an SDL audio device for the sound.

#include <memory>

#include "mmedialib/MoviePlayer.h"
#include "mmedialib/VideoPlayer.h"

class TGraphicsInterface;

// Pictures through the drawing object's video texture, kept in the picture's aspect.
class TGraphicsMovieSink : public TMovieFrameSink {
public:
    explicit TGraphicsMovieSink(TGraphicsInterface& graphics) : m_Graphics(graphics) {}
    bool CreatePicture(int width, int height) override;
    void BeginFrame() override;
    void DrawPicture(const uint8_t* pixels, double due) override;
    void EndFrame() override;
    void GetRenderSize(int& width, int& height) override;
    void Resize(int width, int height) override;
    // Deletes the video texture and shows one empty frame.
    void Finish();

private:
    TGraphicsInterface& m_Graphics;
};

// Escape, Space, closing and resizing the window; other keys and the mouse are ignored.
class TSdlMovieEvents : public TMovieEventSource {
public:
    bool Poll(TMovieEvent& event) override;
    bool HasInputFocus() override;
};

// Signed 16-bit samples through an SDL audio device of 1024-sample buffers.
class TSdlMovieAudio : public TMovieAudioOutput {
public:
    ~TSdlMovieAudio() override;
    bool Open(int sampleRate, int channels, TMovieAudioFill fill) override;
    void Close() override;

private:
    static void Callback(void* self, uint8_t* stream, int length);

    unsigned m_Device = 0;
    TMovieAudioFill m_Fill;
};

class TSdlVideoPlayer : public TVideoPlayer {
public:
    bool Play(const TVideoRequest& request) override;
};
