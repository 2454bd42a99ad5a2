#pragma once
// What the player knows of sound: music, sound effects and speech, each with a volume
// from 0 to 100, a mute switch, a disabled switch and fades. A receiver of numbered
// messages as well, so texts, transitions and the video player can talk to it.
//
// Only the operations the game control uses so far are here; playback itself belongs
// to the sound implementation. Until it is part of the player, TSilentSound stands in:
// it keeps the volumes and flags and plays nothing.

#include <atomic>
#include <string>

#include "platform/SignalSlot.h"

// Kinds of sounds; kinds 1 and 3 use the sound volume.
enum TSoundKind : int {
    eSoundMusic = 0,
    eSoundEffect = 1,
    eSoundSpeech = 2,
    eSoundInMemory = 3,
};

class TSoundInterface : public TSignalSlot {
public:
    TSoundInterface() = default;
    ~TSoundInterface() override = default;
    TSoundInterface(const TSoundInterface&) = delete;
    TSoundInterface& operator=(const TSoundInterface&) = delete;

    // The queries are answered from the flags and volumes; 4098 mutes, 4111 stops,
    // 4112 advances the fade. Playing (4104) is the implementation's.
    void HandleMessage(const TSignalMessage& message, TSignalReply& reply) override;

    // Mutes or unmutes every sound; read from the video player's audio thread too.
    virtual void SetMuted(bool muted) { m_Muted = muted; }
    // Starts a sound of a kind; false when nothing was started. Nothing plays until the
    // sound back end plays files.
    virtual bool Play(const std::string& name, int volume, int balance, bool loop, int kind, bool fade)
    {
        return false;
    }
    virtual void ResumeAll() = 0;
    virtual void PauseAll() = 0;
    virtual void StopAll() = 0;
    virtual void Stop(const std::string& name) = 0;
    // One sound's volume (0..100) and balance (-100..100).
    virtual void SetVolume(const std::string& name, int volume, int balance, int kind) = 0;
    virtual bool IsPlaying(const std::string& name) = 0;
    // Advances the running fade; finish ends it at once.
    virtual void FadeTick(bool finish) = 0;
    // Re-applies the kind volumes to every sound (-1 leaves a kind as it is).
    virtual void ApplyVolumes(int music, int sound, int speech) = 0;

    bool IsMuted() const { return m_Muted; }
    void SetDisabled(bool disabled) { m_Disabled = disabled; }
    bool IsDisabled() const { return m_Disabled; }
    // Each value is taken only when it lies in 0..100.
    void SetVolumes(int music, int sound, int speech);
    int GetMusicVolume() const { return m_MusicVolume; }
    int GetSoundVolume() const { return m_SoundVolume; }
    int GetSpeechVolume() const { return m_SpeechVolume; }

private:
    std::atomic<bool> m_Muted {false};
    bool m_Disabled = false;
    int m_MusicVolume = 100;
    int m_SoundVolume = 100;
    int m_SpeechVolume = 100;
};

// Plays nothing; keeps the volumes and the flags.
class TSilentSound : public TSoundInterface {
public:
    void ResumeAll() override {}
    void PauseAll() override {}
    void StopAll() override {}
    void Stop(const std::string& name) override {}
    void SetVolume(const std::string& name, int volume, int balance, int kind) override {}
    bool IsPlaying(const std::string& name) override { return false; }
    void FadeTick(bool finish) override {}
    void ApplyVolumes(int music, int sound, int speech) override {}
};
