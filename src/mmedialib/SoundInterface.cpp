/*
 * Keeps track of the one current music and of the volume of each kind, and passes the actual
 * playing on to the virtual methods. Signals enter through HandleMessage and end in the same calls
 * that code makes directly. Music is known by its SoundKey in m_MusicName, which Play and EndMusic
 * update. Replacing or ending music with a fade only marks the old one; it goes with the next fade
 * that is started.
 */
#include "mmedialib/SoundInterface.h"

#include "data/ComposedFileManager.h"
#include "platform/Utf8.h"

namespace {

void Answer(const TSignalMessage& message, TSignalReply& reply, int value)
{
    reply.id = message.id;
    reply.values[0] = value;
}

} // namespace

std::string SoundKey(const std::string& name)
{
    const std::string cut = name.substr(0, name.find('#'));
    // An empty name, or one that starts with "#", gets an empty key and is not resolved to a path.
    if (cut.empty())
        return cut;
    TFileName file = TComposedFileManager::ResolveGamePath(TFileName(cut));
    if (file.IsAbsolute())
        file.Normalize();
    else
        file.MakeAbsolute();
    return file.GetFullPath();
}

bool IsSameSoundFile(const std::string& a, const std::string& b)
{
    return Utf8EqualsNoCase(SoundKey(a), SoundKey(b));
}

void TSoundInterface::HandleMessage(const TSignalMessage& message, TSignalReply& reply)
{
    // Stays 0 for messages that only give an order; the queries put their own id and the value in
    // through Answer.
    reply.id = 0;
    switch (message.id) {
    case eSignalSoundIsPlaying:
        Answer(message, reply, IsPlaying(message.file) ? 1 : 0);
        break;
    case eSignalSoundIsMuted:
        Answer(message, reply, IsMuted() ? 1 : 0);
        break;
    case eSignalSoundSetMuted:
        SetMuted(message.values[0] != 0);
        break;
    case eSignalSoundIsDisabled:
        Answer(message, reply, IsDisabled() ? 1 : 0);
        break;
    case eSignalSoundMusicVolume:
        Answer(message, reply, GetMusicVolume());
        break;
    case eSignalSoundSpeechVolume:
        Answer(message, reply, GetSpeechVolume());
        break;
    case eSignalSoundPlay:
        // The values are volume, balance, loop and kind, in that order. The fade is always on, and
        // whether the sound started is not reported back.
        Play(message.file, message.values[0], message.values[1], message.values[2] != 0, message.values[3], true);
        break;
    case eSignalSoundStop:
        Stop(message.file);
        break;
    case eSignalSoundFadeTick:
        FadeTick(message.values[0] != 0);
        break;
    default:
        break;
    }
}

bool TSoundInterface::Play(const std::string& name, int volume, int balance, bool loop, int kind, bool fade)
{
    if (IsDisabled())
        return false;
    // Other kinds start without a fade-in whatever `fade` says, and only eSoundInMemory is decoded
    // whole.
    if (kind != eSoundMusic)
        return OpenAndPlay(name, volume, balance, loop, kind == eSoundInMemory, false, kind);
    const std::string key = SoundKey(name);
    if (!m_MusicName.empty() && key == m_MusicName) {
        // Without this mark the coming fade could take out the music that was just asked for
        // again.
        if (fade)
            Keep(m_MusicName);
        return false;
    }
    if (!m_MusicName.empty()) {
        // Replaced without a fade, the old music would play on under no name.
        if (fade)
            FadeOut(m_MusicName);
        else if (!IsFadingOut(m_MusicName))
            Stop(m_MusicName);
    }
    // Set on success only, so a music that failed to open is tried again next time.
    const bool started = OpenAndPlay(name, volume, balance, true, false, fade, eSoundMusic);
    // By now the old music has been marked or stopped, so after a failure there is no current
    // music.
    m_MusicName = started ? key : std::string();
    return started;
}

void TSoundInterface::EndMusic(bool fade)
{
    if (m_MusicName.empty())
        return;
    if (fade)
        FadeOut(m_MusicName);
    else
        Stop(m_MusicName);
    // Cleared last, because the calls above receive this very string by reference.
    m_MusicName.clear();
}

void TSoundInterface::KeepMusic() { Keep(m_MusicName); }

void TSoundInterface::KeepMusicIfSame(const std::string& name)
{
    // The first test keeps a name with an empty key from matching the empty m_MusicName that means
    // no music.
    if (!m_MusicName.empty() && SoundKey(name) == m_MusicName)
        Keep(m_MusicName);
}

void TSoundInterface::SetVolumes(int music, int sound, int speech)
{
    // Compared unsigned, so -1 leaves a volume as it is; only what was stored reaches
    // the sounds.
    auto take = [](int value, int& stored) {
        // SetVolumes(80, -1, 150) stores only the 80 and goes on as ApplyVolumes(80, -1, -1).
        if (static_cast<unsigned>(value) > 100)
            return -1;
        stored = value;
        return value;
    };
    const int applyMusic = take(music, m_MusicVolume);
    const int applySound = take(sound, m_SoundVolume);
    const int applySpeech = take(speech, m_SpeechVolume);
    ApplyVolumes(applyMusic, applySound, applySpeech);
}

int TSoundInterface::ScaleVolume(int volume, int kind) const
{
    switch (kind) {
    case eSoundMusic:
        // Multiplied before dividing, since 75 / 100 alone would be 0 in integers: volume 50 at 75
        // gives 3750 / 100, cut to 37.
        return volume * m_MusicVolume / 100;
    case eSoundEffect:
    case eSoundInMemory:
        return volume * m_SoundVolume / 100;
    case eSoundSpeech:
        return volume * m_SpeechVolume / 100;
    default:
        return 0;
    }
}
