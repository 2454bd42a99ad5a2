#pragma once
// Plays one video in its own event loop, with its sound and subtitles. The master
// control prepares a player for every video it shows.
//
// TMovieVideoPlayer chooses the file a request names and plays it through the movie
// core with the frame sink, event source and audio output it is given;
// TSdlVideoPlayer (SdlVideoPlayer.h) gives it the window, the drawing object and
// SDL's sound device.

#include <string>

#include "data/Geometry.h"
#include "platform/FileName.h"

class TSoundInterface;
class TFontManager;
class TMovieAudioOutput;
class TMovieEventSource;
class TMovieFrameSink;

struct TVideoRequest {
    TFileName file;
    TSoundInterface* sound = nullptr;     // asked for the music volume, muted flag
    TFontManager* fonts = nullptr;        // subtitles, with the font already selected
    TPoint subtitlePosition {-1, -1};     // game field 736; (-1, -1) centred near the bottom
    std::string subtitleLanguage;         // game field 737
    std::string audioLanguage;            // game field 738
    bool scrambled = false;               // the videos' first bytes are scrambled (field 699)
    int mode = 1;
    bool flag = false;                    // the caller's flag
};

class TVideoPlayer {
public:
    virtual ~TVideoPlayer() = default;
    // Plays until the video ends; false when it could not be played.
    virtual bool Play(const TVideoRequest& request) = 0;
};

// The file a request plays: a video entry's own file (deciphered while it is read when
// the videos are scrambled), else the entry copied to a private temporary file, else
// the plain file named, relative to the game's folder.
struct TVideoSource {
    std::string path;
    bool scrambled = false;
    bool temporary = false; // a copy to delete after playing
};
TVideoSource ChooseVideoSource(const TVideoRequest& request);

class TMovieVideoPlayer : public TVideoPlayer {
public:
    TMovieVideoPlayer(TMovieFrameSink& sink, TMovieEventSource& events, TMovieAudioOutput* audio);
    bool Play(const TVideoRequest& request) override;
    // The window was closed during the last video.
    bool WasQuitRequested() const { return m_QuitRequested; }

private:
    TMovieFrameSink& m_Sink;
    TMovieEventSource& m_Events;
    TMovieAudioOutput* m_Audio;
    bool m_QuitRequested = false;
};
