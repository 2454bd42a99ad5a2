/*
 * Turns a request into a file to open and plays it. ChooseVideoSource settles the path, whether it
 * must be deciphered and whether it is a temporary copy; Play builds the movie settings from that,
 * runs the movie core, then removes the copy and keeps the quit flag.
 */
#include "mmedialib/VideoPlayer.h"

#include <unistd.h>

#include "data/ComposedFileManager.h"
#include "data/Passwords.h"
#include "mmedialib/MovieInput.h"
#include "mmedialib/MoviePlayer.h"
#include "mmedialib/SoundInterface.h"
#include "graphics/FontManager.h"
#include "platform/Log.h"

namespace {

// Relative to the game's folder, found without regard to letter case.
std::string GamePath(const TFileName& name)
{
    // When no file matches, the resolved spelling is returned, so the path still names what was
    // wanted.
    TFileName resolved = TComposedFileManager::ResolveGamePath(name);
    std::string found = FindFileNoCase(resolved.GetFullPath());
    return found.empty() ? resolved.GetFullPath() : found;
}

} // namespace

TVideoSource ChooseVideoSource(const TVideoRequest& request)
{
    TVideoSource source;
    TFileName videoFile;
    // Asked before the branches because the last fallback needs the answer too.
    const bool entry = TComposedFileManager::GetVideoFileName(request.file, videoFile);
    if (request.scrambled && entry) {
        source.path = GamePath(videoFile);
        source.scrambled = true;
        return source;
    }
    TFileName copy;
    if (TComposedFileManager::ExtractToTemporaryFile(request.file, TFileName("eqv.vid"), copy)) {
        source.path = copy.GetFullPath();
        source.temporary = true;
        return source;
    }
    // An entry gets here when it is not scrambled and could not be extracted; its own file is then
    // played directly.
    source.path = GamePath(entry ? videoFile : request.file);
    return source;
}

TMovieVideoPlayer::TMovieVideoPlayer(TMovieFrameSink& sink, TMovieEventSource& events, TMovieAudioOutput* audio)
    : m_Sink(sink), m_Events(events), m_Audio(audio)
{
}

bool TMovieVideoPlayer::Play(const TVideoRequest& request)
{
    m_QuitRequested = false;
    TVideoSource source = ChooseVideoSource(request);
    TMovieSettings settings;
    settings.path = source.path;
    // An empty key means that the file is read as it is.
    settings.key = source.scrambled ? GetVideoKey() : std::string();
    settings.sound = request.sound;
    settings.fonts = request.fonts;
    settings.subtitlePosition = request.subtitlePosition;
    settings.subtitleLanguage = request.subtitleLanguage;
    settings.audioLanguage = request.audioLanguage;
    // With scrambled videos a plain file name is read the way its start is understood
    // best, so that a project file can name a scrambled video itself.
    if (request.scrambled && !source.scrambled && !source.temporary &&
        TMovieInput::ProbeScore(source.path, GetVideoKey()) > TMovieInput::ProbeScore(source.path, "")) {
        // Needs a strictly higher score with the key: on a tie the file is read plain.
        LogMessage("Video '%s' is read deciphered", source.path.c_str());
        settings.key = GetVideoKey();
    }
    TMovieResult result = TMoviePlayer::Play(settings, m_Sink, m_Events, m_Audio);
    // The copy goes whether or not the video played, but only after the player has returned.
    if (source.temporary)
        ::unlink(source.path.c_str());
    m_QuitRequested = result.quitRequested;
    return result.played;
}
