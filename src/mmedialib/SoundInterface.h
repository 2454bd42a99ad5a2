#pragma once
// What the player knows of sound: music, sound effects and speech, each with a volume
// from 0 to 100, a mute switch, a disabled switch and fades. A receiver of numbered
// messages as well, so texts, transitions and the video player can talk to it.
//
// The interface keeps the current music and the volumes; playing, stopping and fading
// are the implementation's (TSoundBase and the OpenAL player). TSilentSound plays
// nothing and stands in where no sound is wanted.

#include <atomic>
#include <string>
#include <vector>

#include "platform/SignalSlot.h"
#include "platform/Stopwatch.h"

// Kinds of sounds; kinds 1 and 3 use the sound volume.
enum TSoundKind : int {
    eSoundMusic = 0,
    eSoundEffect = 1,
    eSoundSpeech = 2,
    eSoundInMemory = 3,
};

// The running fade.
enum TSoundFadeMode : int {
    eFadeNone = 0,
    eFadeIn = 1,
    eFadeOut = 2,
    eFadeInAndOut = 3,
    eFadeToNew = 4,
};

// The name sounds are known by: the name up to its first "#" (container entries carry
// a suffix from there), made absolute in the game's folder, so a relative name, its
// absolute form and its container entry name are the same sound.
std::string SoundKey(const std::string& name);
// Whether two names are the same sound: their keys are equal without regard to letter
// case, since games come from case-insensitive file systems.
bool IsSameSoundFile(const std::string& a, const std::string& b);

class TSoundInterface : public TSignalSlot {
public:
    TSoundInterface() = default;
    ~TSoundInterface() override = default;
    TSoundInterface(const TSoundInterface&) = delete;
    TSoundInterface& operator=(const TSoundInterface&) = delete;

    void HandleMessage(const TSignalMessage& message, TSignalReply& reply) override;

    // Mutes or unmutes every sound; sounds keep running. Read from the video player's
    // audio thread too.
    virtual void SetMuted(bool muted) { m_Muted = muted; }
    virtual bool IsSeekable(const std::string& name) = 0;
    virtual void ResumeAll() = 0;
    virtual void PauseAll() = 0;
    virtual void StopAll() = 0;
    // Opens and starts a sound; volume 0..100, balance -100..100. True on success.
    virtual bool OpenAndPlay(const std::string& name, int volume, int balance, bool loop, bool keepInMemory,
        bool fadeIn, int kind) = 0;
    virtual void Stop(const std::string& name) = 0;
    // One sound's volume (0..100) and balance (-100..100).
    virtual void SetVolume(const std::string& name, int volume, int balance, int kind) = 0;
    virtual void UpdateSound(const std::string& name) = 0;
    // In sample frames from the start.
    virtual void SetPosition(const std::string& name, int position) = 0;
    virtual bool IsPlaying(const std::string& name) = 0;
    virtual void FinishFade() = 0;
    // Starts a fade; mark makes every sound not kept or waiting fade out with it.
    virtual void StartFade(int mode, int duration, bool mark) = 0;
    // Advances the running fade; finish ends it at once.
    virtual void FadeTick(bool finish) = 0;
    // The sound listing for the console.
    virtual void Dump(std::vector<std::string>& lines) = 0;
    // The sound survives the next fade.
    virtual void Keep(const std::string& name) = 0;
    // The sound fades out with the next fade.
    virtual void FadeOut(const std::string& name) = 0;
    // Re-applies the kind volumes to every sound (-1 leaves a kind as it is).
    virtual void ApplyVolumes(int music, int sound, int speech) = 0;
    // Ends the object's own threads when the process must end without its shutdown (the
    // display is gone), so that none runs on while the process ends.
    virtual void StopThreads() {}

    bool IsMuted() const { return m_Muted; }
    void SetDisabled(bool disabled) { m_Disabled = disabled; }
    bool IsDisabled() const { return m_Disabled; }

    // Starts a sound of a kind; music (kind 0) is the one current music. False when
    // nothing was started, also when the music asked for already plays.
    bool Play(const std::string& name, int volume, int balance, bool loop, int kind, bool fade);
    // Fades the current music out with the next fade (fade) or stops it, and forgets it.
    void EndMusic(bool fade);
    void KeepMusic();
    void KeepMusicIfSame(const std::string& name);
    const std::string& GetMusicName() const { return m_MusicName; }

    // Each value is taken only when it lies in 0..100.
    void SetVolumes(int music, int sound, int speech);
    int GetMusicVolume() const { return m_MusicVolume; }
    int GetSoundVolume() const { return m_SoundVolume; }
    int GetSpeechVolume() const { return m_SpeechVolume; }
    // volume x the kind's volume / 100; 0 for unknown kinds.
    int ScaleVolume(int volume, int kind) const;

    int GetFadeMode() const { return m_FadeMode; }

protected:
    // Whether the named sound is marked to fade out with the running fade.
    virtual bool IsFadingOut(const std::string& name) { return false; }

    int m_FadeMode = eFadeNone;
    TStopwatch m_FadeStopwatch;
    float m_FadeDuration = 0.0f;

private:
    std::atomic<bool> m_Muted {false};
    bool m_Disabled = false;
    std::string m_MusicName; // a SoundKey; empty without music
    int m_MusicVolume = 100;
    int m_SoundVolume = 100;
    int m_SpeechVolume = 100;
};

// Plays nothing; keeps the volumes and the flags.
class TSilentSound : public TSoundInterface {
public:
    bool IsSeekable(const std::string& name) override { return false; }
    void ResumeAll() override {}
    void PauseAll() override {}
    void StopAll() override {}
    bool OpenAndPlay(const std::string& name, int volume, int balance, bool loop, bool keepInMemory, bool fadeIn,
        int kind) override
    {
        return false;
    }
    void Stop(const std::string& name) override {}
    void SetVolume(const std::string& name, int volume, int balance, int kind) override {}
    void UpdateSound(const std::string& name) override {}
    void SetPosition(const std::string& name, int position) override {}
    bool IsPlaying(const std::string& name) override { return false; }
    void FinishFade() override {}
    void StartFade(int mode, int duration, bool mark) override {}
    void FadeTick(bool finish) override {}
    void Dump(std::vector<std::string>& lines) override {}
    void Keep(const std::string& name) override {}
    void FadeOut(const std::string& name) override {}
    void ApplyVolumes(int music, int sound, int speech) override {}
};
