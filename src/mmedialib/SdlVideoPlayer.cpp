/*
 * Connects the movie core to the game's window and sound device for the length of one video.
 * TSdlVideoPlayer::Play builds the sink, the event source and the audio output on its stack, hands
 * them to TMovieVideoPlayer and, once that returns, closes the sound, clears the picture and
 * passes on a request to quit. The audio callback runs on SDL's own thread and reads m_Fill, so
 * that member may change only while no device is open.
 */
#include "mmedialib/SdlVideoPlayer.h"

#include <SDL.h>

#include "graphics/GraphicsInterface.h"
#include "platform/Log.h"

bool TGraphicsMovieSink::CreatePicture(int width, int height)
{
    return m_Graphics.CreateVideoTexture(width, height, true);
}

void TGraphicsMovieSink::BeginFrame() { m_Graphics.BeginFrame(); }

// The time in `due` is ignored: the picture is drawn as soon as the call comes.
void TGraphicsMovieSink::DrawPicture(const uint8_t* pixels, double due) { m_Graphics.DrawVideoFrame(pixels); }

void TGraphicsMovieSink::EndFrame() { m_Graphics.EndFrame(); }

void TGraphicsMovieSink::GetRenderSize(int& width, int& height)
{
    width = m_Graphics.GetRenderWidth();
    height = m_Graphics.GetRenderHeight();
}

void TGraphicsMovieSink::Resize(int width, int height)
{
    // An empty size leaves the render target as it was.
    if (width <= 0 || height <= 0)
        return;
    // Only the window size changes; the game's render size is passed back in unchanged.
    TRect viewport;
    m_Graphics.SetupRenderTarget(width, height, m_Graphics.GetRenderWidth(), m_Graphics.GetRenderHeight(), viewport);
}

void TGraphicsMovieSink::Finish()
{
    m_Graphics.DeleteVideoTexture();
    m_Graphics.BeginFrame();
    m_Graphics.EndFrame();
}

bool TSdlMovieEvents::Poll(TMovieEvent& event)
{
    SDL_Event sdl;
    // Events of no interest are taken off the queue and dropped, so false means that the queue is
    // empty.
    while (SDL_PollEvent(&sdl)) {
        switch (sdl.type) {
        case SDL_QUIT:
            event = {eMovieEventQuit, 0, 0};
            return true;
        case SDL_KEYDOWN:
            if (sdl.key.keysym.sym == SDLK_ESCAPE) {
                event = {eMovieEventEscape, 0, 0};
                return true;
            }
            // Repeats from a held Space are ignored, as each one would toggle the pause again.
            if (sdl.key.keysym.sym == SDLK_SPACE && sdl.key.repeat == 0) {
                event = {eMovieEventPause, 0, 0};
                return true;
            }
            break;
        case SDL_WINDOWEVENT:
            if (sdl.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                int width = sdl.window.data1, height = sdl.window.data2;
                // The event carries the size in window units, which can differ from pixels on
                // high-density displays. The drawable size replaces it, unless the window no
                // longer exists.
                if (SDL_Window* window = SDL_GetWindowFromID(sdl.window.windowID))
                    SDL_GL_GetDrawableSize(window, &width, &height);
                event = {eMovieEventResize, width, height};
                return true;
            }
            break;
        default:
            break;
        }
    }
    return false;
}

bool TSdlMovieEvents::HasInputFocus()
{
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    // Without a current GL window the focus counts as present.
    return !window || (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// The device must be closed before m_Fill is destroyed, because the callback uses it through
// `this`.
TSdlMovieAudio::~TSdlMovieAudio() { Close(); }

void TSdlMovieAudio::Callback(void* self, uint8_t* stream, int length)
{
    // SDL gives the length in bytes: 1024 stereo samples of 16 bits make 4096.
    static_cast<TSdlMovieAudio*>(self)->m_Fill(stream, length);
}

bool TSdlMovieAudio::Open(int sampleRate, int channels, TMovieAudioFill fill)
{
    // A device left from an earlier Open would still be calling m_Fill while it is replaced below.
    Close();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        LogError("SDL_OpenAudio: %s", "the audio subsystem is not initialised");
        return false;
    }
    m_Fill = std::move(fill);
    SDL_AudioSpec wanted {};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Uint8(channels);
    wanted.samples = kMovieAudioSamples;
    wanted.callback = Callback;
    wanted.userdata = this;
    SDL_AudioSpec got {};
    // The last 0 allows no deviation from `wanted`; SDL converts to the hardware's format itself,
    // so `got` needs no check.
    m_Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (m_Device == 0) {
        LogError("SDL_OpenAudio: %s", SDL_GetError());
        return false;
    }
    // SDL opens a device paused, and the callback does not run until this call.
    SDL_PauseAudioDevice(m_Device, 0);
    return true;
}

void TSdlMovieAudio::Close()
{
    if (m_Device != 0)
        SDL_CloseAudioDevice(m_Device);
    // With the handle cleared, a second Close, such as the destructor's after Play's, does
    // nothing.
    m_Device = 0;
}

bool TSdlVideoPlayer::Play(const TVideoRequest& request)
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    if (!graphics) {
        LogWarning("Video '%s' is not played: there is no window", request.file.GetFullPath().c_str());
        return false;
    }
    TGraphicsMovieSink sink(*graphics);
    TSdlMovieEvents events;
    TSdlMovieAudio audio;
    TMovieVideoPlayer player(sink, events, &audio);
    bool played = player.Play(request);
    audio.Close();
    sink.Finish();
    // Closing the window during the video still ends the game.
    if (player.WasQuitRequested()) {
        LogInfo("The video '%s' ends: the player is asked to quit.", request.file.GetFullPath().c_str());
        // Poll has already taken the original SDL_QUIT off the queue, so the game's own event loop
        // sees only this new one.
        SDL_Event quit {};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    return played;
}
