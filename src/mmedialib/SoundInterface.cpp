#include "mmedialib/SoundInterface.h"

namespace {

void Answer(const TSignalMessage& message, TSignalReply& reply, int value)
{
    reply.id = message.id;
    reply.values[0] = value;
}

} // namespace

void TSoundInterface::HandleMessage(const TSignalMessage& message, TSignalReply& reply)
{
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

void TSoundInterface::SetVolumes(int music, int sound, int speech)
{
    // Compared unsigned, so -1 leaves a volume as it is.
    if (static_cast<unsigned>(music) <= 100)
        m_MusicVolume = music;
    if (static_cast<unsigned>(sound) <= 100)
        m_SoundVolume = sound;
    if (static_cast<unsigned>(speech) <= 100)
        m_SpeechVolume = speech;
    ApplyVolumes(music, sound, speech);
}
