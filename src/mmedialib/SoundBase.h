#pragma once
// The sound object's list of playing sounds and its fades. Every operation holds the
// sound lock for its whole length, and so does the end notification that comes from
// the playback thread, so no item goes away while another operation uses it.
//
// The items themselves belong to a playback back end (TSoundOpenAL); this class only
// tells them to play, stop, seek and take volumes.

#include <memory>
#include <string>
#include <vector>

#include "mmedialib/SoundInterface.h"
#include "platform/CriticalSection.h"

// An item's part in the running fade.
enum TSoundItemFade : int {
    eItemFadeNone = 0,
    eItemFadingIn = 1,
    eItemFadingOut = 2,
    eItemKept = 10,
};

// "No Fade", "Fade In", ... as the console lists them; empty for unknown values.
const char* SoundFadeName(int fade);

class TSoundItem {
public:
    TSoundItem() = default;
    virtual ~TSoundItem() = default;
    TSoundItem(const TSoundItem&) = delete;
    TSoundItem& operator=(const TSoundItem&) = delete;

    virtual void Play() = 0;
    // Stops where it is; Play goes on from there.
    virtual void Stop() = 0;
    // In sample frames.
    virtual void SetPosition(int position) = 0;
    // Output volume := the scaled volume.
    virtual void ApplyVolume() { ApplyFadeFactor(1.0f); }
    virtual void Silence() = 0;
    // Output volume := the scaled volume x factor.
    virtual void ApplyFadeFactor(float factor) = 0;
    virtual int GetVolume() const { return static_cast<int>(m_ScaledVolume * 100.0f); }
    virtual int GetBalance() const { return static_cast<int>(m_Balance * 100.0f); }
    virtual bool IsPlaying() = 0;
    virtual bool IsSeekable() = 0;

    std::string m_Name; // a SoundKey
    bool m_Paused = false;
    bool m_Stopped = false;
    bool m_KeepInMemory = false;
    int m_Fade = eItemFadeNone;
    int m_Kind = eSoundEffect;
    int m_Volume = 100;
    float m_ScaledVolume = 1.0f; // 0..1
    float m_Balance = 0.0f;      // -1..1
};

class TSoundBase : public TSoundInterface {
public:
    TSoundBase() = default;
    ~TSoundBase() override;

    void SetMuted(bool muted) override;
    bool IsSeekable(const std::string& name) override;
    void ResumeAll() override;
    void PauseAll() override;
    void StopAll() override;
    bool OpenAndPlay(const std::string& name, int volume, int balance, bool loop, bool keepInMemory, bool fadeIn,
        int kind) override;
    void Stop(const std::string& name) override;
    void SetVolume(const std::string& name, int volume, int balance, int kind) override;
    void UpdateSound(const std::string& name) override;
    void SetPosition(const std::string& name, int position) override;
    bool IsPlaying(const std::string& name) override;
    void FinishFade() override;
    void StartFade(int mode, int duration, bool mark) override;
    void FadeTick(bool finish) override;
    void Dump(std::vector<std::string>& lines) override;
    void Keep(const std::string& name) override;
    void FadeOut(const std::string& name) override;
    void ApplyVolumes(int music, int sound, int speech) override;
    // Volume clamped to 0..100 and balance to -100..100, stored and applied (nothing
    // without an item).
    virtual void SetItemVolume(TSoundItem* item, int volume, int balance, int kind);
    virtual void UpdateItem(TSoundItem* item) {}

    // The playback thread's word that an item has played to its end: a kept item
    // stays, stopped, for the next play; any other is removed.
    void ItemEnded(TSoundItem* item);

    // For tests and the console: the items in list order (under the lock only).
    const std::vector<std::unique_ptr<TSoundItem>>& GetItems() const { return m_Items; }
    TCriticalSection& GetLock() { return m_Lock; }

protected:
    bool IsFadingOut(const std::string& name) override;

    // Whether sounds can be played at all.
    virtual bool HasDevice() const = 0;
    // A new item that has opened the file `name` (its full name, "#" suffix and all);
    // null after the error line when the file cannot be played.
    virtual std::unique_ptr<TSoundItem> LoadItem(const std::string& name, bool keepInMemory) = 0;
    // Sets the repeat flag and rewinds an item before it plays.
    virtual void PrepareItem(TSoundItem& item, bool loop) = 0;

    // The first item not stopped with that key, or null.
    TSoundItem* Find(const std::string& name);
    void RemoveItem(TSoundItem* item);

private:
    void RemoveFadedOut();
    void StartFadingIn();
    void FinishFades();

    TCriticalSection m_Lock;
    std::vector<std::unique_ptr<TSoundItem>> m_Items;
};
